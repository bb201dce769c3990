/*
 * Checks the about box in two settings: built on its own, and built over a data module whose
 * settings name the key made by a first run. Message boxes and URL launches are replaced by
 * recorders, so a test reads what would have been shown or opened. The launcher is swapped through
 * a setter that returns the previous one, and the first test puts that one back at its end.
 */
#include "ModalWindows.h"
#include "SystemFixture.h"
#include "core/common/engine/Environment.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/session/engine/ChaveLocal.h"
#include "core/session/engine/CoreVersion.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/windows/AboutDlg.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/MessageBoxes.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

TEST(About, ShowsTheBuildsVersionAndOpensTheContactPoints) {
    TAboutForm about;
    // The build's version, as four numbers.
    const QString version = GetAppVersion();
    EXPECT_EQ(version.split('.').size(), 4);
    EXPECT_TRUE(version.startsWith(QString::fromLatin1(kvVersion())));
    EXPECT_EQ(about.versionLabel()->text(), "Versão: " + version);
    EXPECT_FALSE(about.titleLabel()->text().isEmpty());

    QStringList texts;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(QMessageBox::Ok);
    });
    QList<QUrl> opened;
    bool launches = true;
    // The address is recorded before the flag is returned, so a launch that reports failure is
    // recorded too; the list is therefore checked before `launches` is turned off.
    const UrlLauncher previous = SetUrlLauncher([&](const QUrl& url) {
        opened << url;
        return launches;
    });
    EXPECT_TRUE(about.clickMail());
    EXPECT_TRUE(about.clickWeb());
    EXPECT_TRUE(about.clickLogo());
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].toString(), "mailto:" + kMakerMail);
    EXPECT_EQ(opened[1].toString(), kMakerWeb);
    EXPECT_EQ(opened[2].scheme(), "https");
    EXPECT_TRUE(texts.isEmpty());

    launches = false;
    EXPECT_FALSE(about.clickMail());
    EXPECT_FALSE(about.clickWeb());
    EXPECT_EQ(texts, (QStringList{"Não foi possível chamar o programa de correio!",
                                  "Não foi possível chamar o programa de acesso à Internet!"}));
    SetUrlLauncher(previous);

    // "Ok" closes the box with the OK result; the one instance is kept.
    kvtest::onModal<TAboutForm>([](TAboutForm* w) { w->okButton()->click(); });
    // Execute runs the modal loop, so the click has to be arranged before this call.
    EXPECT_EQ(EnsureAboutForm()->Execute(), int(QDialog::Accepted));
    EXPECT_EQ(EnsureAboutForm(), EnsureAboutForm());
}

// The key the first run made signs documents that are not certified: the about box says
// so while the settings name it.
TEST(About, SaysWhenDocumentsAreSignedWithTheKeyTheProgramMade) {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    kvtest::writeSettings(home, sys);
    QStringList texts;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        texts << text;
        return int(QMessageBox::Ok);
    });
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path())) << texts.join(" | ").toStdString();
    // The settings as a first run leaves them.
    dm.Settings()->WriteString(QStringLiteral("Certificacao"), QStringLiteral("Ficheiro_Chave"),
                               QString::fromLatin1(kChaveLocalFicheiro));
    ASSERT_TRUE(ChaveLocalEmUso(*dm.Settings()));
    // The form below is given no module, so the one just set up has to be the current one.
    ASSERT_EQ(CurrentDataModule(), &dm);
    TAboutForm about;
    // isVisibleTo asks whether the label would show if the form did; isVisible would be false here
    // because the form has not been shown.
    EXPECT_TRUE(about.chaveLocalLabel()->isVisibleTo(&about));
    EXPECT_EQ(about.chaveLocalLabel()->text(), QString::fromUtf8(kAvisoChaveLocal));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        about.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(about.grab().save(out + QStringLiteral("/acerca-chave-local.png")));
        about.hide();
    }
    // A key of the installation's own: nothing to say.
    dm.Settings()->WriteString(QStringLiteral("Certificacao"), QStringLiteral("Ficheiro_Chave"),
                               QStringLiteral("a-minha.pem"));
    // The settings changed after the form was built, so the label is brought up to date through
    // this call.
    about.ActualizarAvisoChave();
    EXPECT_FALSE(about.chaveLocalLabel()->isVisibleTo(&about));
}
