#include "core/session/windows/DBUpgradeDlg.h"
#include "SystemFixture.h"
#include "TestSupport.h"
#include "core/backups/engine/BackupsSetup.h"
#include "core/session/engine/DBUpgrade.h"
#include "core/session/engine/MainModule.h"
#include "core/session/windows/StartUp.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// How often the upgrade window showed while the spy lived.
struct UpgradeWindowSpy : QObject {
    int shown = 0;
    UpgradeWindowSpy() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (qobject_cast<TDBUpgradeForm*>(watched) && event->type() == QEvent::Show) ++shown;
        return false;
    }
};

} // namespace

// Every company opening of the run (change of company or user, the reopening after a
// restore) upgrades through the window and names the failing script as the start does.
TEST(DBUpgradeForm, EveryCompanyOpeningShowsTheUpgradeAndItsFailure) {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    kvtest::writeSettings(home, sys);
    QStringList texts;
    ScopedMessageSink sink{[&](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(AnswerOk);
    }};

    TMyDM dm;
    TStartUp road;
    road.login = [](TMyDM&) { return true; };
    road.chooseCompany = [](TMyDM& d) { return d.InitEmpresa(kvtest::SystemFixture::companyName()); };
    road.createMainWindow = [](TMyDM&) { return std::make_unique<QMainWindow>(); };
    auto main = road.Run(dm, {}, home.path());
    ASSERT_TRUE(main) << texts.join(" | ").toStdString();

    DBVersion current;
    {
        Transaction tr(sys.company(), TransactionOptions::reading());
        current = TDBUpgrade::ReadVersion(tr).version;
    }
    const QDate due = current.date.addDays(1);
    kvtest::SystemFixture::exec(
        sys.system(),
        QStringLiteral("INSERT INTO UPDATES_EMPRESAS (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT) VALUES "
                       "('%1', 'C', 'INSERT INTO TABELA_INEXISTENTE (X) VALUES (1);');")
            .arg(due.toString(Qt::ISODate)));
    const QString statement = QStringLiteral("INSERT INTO TABELA_INEXISTENTE (X) VALUES (1)");

    auto expectFailureShown = [&](const std::function<bool()>& open, const char* road) {
        SCOPED_TRACE(road);
        texts.clear();
        UpgradeWindowSpy spy;
        EXPECT_FALSE(open());
        EXPECT_EQ(spy.shown, 1);
        ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
        // The date and letter, the line, the server's text and the statement; then the opening's own message.
        EXPECT_TRUE(texts[0].startsWith(
            QStringLiteral("A aplicar a actualização nº: %1.C\nOcorreu um erro ao executar SQL: \nLinha: ")
                .arg(due.toString(Qt::ISODate))))
            << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("TABELA_INEXISTENTE"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("SQL: ") + statement)) << texts[0].toStdString();
        EXPECT_EQ(texts[1], QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!"));
    };
    // What "Mudar de Empresa" and "Mudar de Utilizador" call once a company is chosen.
    expectFailureShown([&] { return dm.InitEmpresa(kvtest::SystemFixture::companyName()); },
                       "change of company");
    // The reopening after a restore.
    expectFailureShown(
        [&] {
            BackupsContextOf(dm).openCompany();
            return false;
        },
        "after a restore");
    // The company that was open stays open.
    EXPECT_TRUE(dm.WorkConnected());
    EXPECT_EQ(dm.NomeZona, kvtest::SystemFixture::companyName());
}
