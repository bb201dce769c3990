// The staff and equipment commands of the main window: each opens its window, modal,
// only with its access right.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "QStringPrinter.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "works/windows/WorksWindows.h"

#include <QApplication>
#include <QDialog>

using namespace kv;

namespace {

// Runs staff and equipment commands through the main window, each first without and then with its
// access right. The refused run must give the message; in the allowed run a callback, registered
// beforehand, notes the title of the modal window and rejects it so that RunCommand can return.
// Pending waits are cancelled in TearDown before the fixture is taken down.
struct ComandosHorasTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterWorks(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), 40200, kAllRights));
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        CompanyUserFixture::TearDown();
    }
};

} // namespace

TEST_F(ComandosHorasTest, EachCommandOpensItsModalWindowOnlyWithItsRight) {
    // Each case ties a command key to the menu number that guards it and the title its window must
    // show.
    const struct {
        const char* comando;
        int menu;
        const char* titulo;
    } casos[] = {
        {"RegHorasPessoal", 40200, "Registo de Horas de Pessoal"},
        {"GestaoHorasPessoal", 40210, "Gestão de Horas de Pessoal"},
        {"RegFinanPessoal", 40150, "Registo de Informação Financeira de Pessoal"},
        {"RegHorasEquipamentos", 50200, "Registo de Utilização de Equipamentos"},
        {"GestaoHorasEquip", 50250, "Gestão de Utilização de Equipamentos"},
    };
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    for (const auto& c : casos) {
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        // Fatal, because the pointer is dereferenced below.
        ASSERT_TRUE(cmd) << c.comando;
        grant(kUserId, c.menu, QStringLiteral("ACEDE = 0"));
        texts.clear();
        main.RunCommand(*cmd, QString());
        EXPECT_EQ(texts.value(0), QString::fromUtf8("Opção não autorizada!")) << c.comando;

        grant(kUserId, c.menu, kAllRights);
        texts.clear();
        // Fresh for each case, so it stays empty and fails the title check when no window opens.
        QString visto;
        kvtest::onModal<QDialog>([&](QDialog* d) {
            visto = d->windowTitle();
            d->reject();
        });
        main.RunCommand(*cmd, QString());
        EXPECT_EQ(visto, QString::fromUtf8(c.titulo)) << c.comando << shown();
    }
}
