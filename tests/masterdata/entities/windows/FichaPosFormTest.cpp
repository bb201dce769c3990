// The point-of-sale device windows offscreen: a new terminal's defaults and its document
// types, the generators and a new register's state, the ranges of the numbers, the
// rights of the id 0, the openers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/Environment.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaPos.h"
#include "masterdata/entities/windows/FichaPosForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

using namespace kv;
using A = kv::ui::TDataSetActions;
using Tipo = kv::TFichaPos::TTipo;

namespace {

// Prepares six document types for the tests. ZV1 and ZV2 may be issued at a terminal. The other
// four differ from ZV1 in one column apiece: ZX1 is inactive, ZX2 is not issued at the point of
// sale, ZX3 has another DESTINO and ZX4 another TIPO_DOC. A type that wrongly appears in the list
// thus tells which condition failed.
struct FichaPosTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZV1', 'Venda', 0, 0, 1, 0);"
                                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZV2', 'Encomenda', 4, 0, 1, 0);"
                                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZX1', 'Inactivo', 0, 0, 1, 1);"
                                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZX2', 'Fora do POS', 0, 0, 0, 0);"
                                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZX3', 'Fornecedor', 0, 1, 1, 0);"
                                       "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, "
                                       "DOC_EMISSAO_POS, INACTIVO) VALUES "
                                       "('ZX4', 'Liquidação', 2, 0, 1, 0);"),
                        TFichaPos::kMenu, kAllRights));
    }
};

// Inserting fills in the computer's name and the number of touch buttons, and the list of document
// types offers the two that meet all the conditions. Saving needs no more than a designation from
// the user; PK is filled in on the way.
TEST_F(FichaPosTest, ANewTerminalTakesThisMachineAndOffersOnlyTheTypesItMayIssue) {
    TTerminaisForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    ASSERT_TRUE(form.alPrincipal->run(A::Insert));
    EXPECT_EQ(form.ibtPrincipal->value("COMPUTADOR").toString(), GetComputerNameUpper());
    // 25 is also the upper end of the range tested in NumbersKeepTheirRanges, so the default is a
    // value that can be saved.
    EXPECT_EQ(form.ibtPrincipal->value("TOUCH_MAX_BOTOES").toInt(), 25);
    QStringList tipos;
    // The list is shared through the registry and may hold types that the company brings along.
    // The initial Z keeps those of this fixture, so the comparison does not depend on the others.
    for (const auto& item : LookupRegistry::instance().get(QStringLiteral("POS_TIPOS_DOC")).items())
        if (item.value.toString().startsWith(QLatin1Char('Z'))) tipos << item.value.toString();
    EXPECT_EQ(tipos, (QStringList{"ZV1", "ZV2"}));
    form.ibtPrincipal->setValue("DESIGNACAO", QStringLiteral("Balcão 1"));
    ASSERT_TRUE(form.alPrincipal->run(A::Post)) << shown();
    EXPECT_FALSE(form.ibtPrincipal->value("PK").toString().isEmpty());
}

// The two sequences start at different numbers, 40 and 70, so a window that took its code from the
// wrong one would show it. The codes expected are 41 and 71, as the value given to RESTART is the
// last one used here and the next code is one more.
TEST_F(FichaPosTest, DevicesTakeTheirCodesFromGeneratorsAndANewRegisterIsClosed) {
    exec(QStringLiteral("ALTER SEQUENCE GEN_POS_CAIXAS_ID RESTART WITH 40;"
                        "ALTER SEQUENCE GEN_POS_VISORES_ID RESTART WITH 70;"));
    TCaixasForm caixas(*dm);
    ASSERT_TRUE(caixas.OpenData());
    ASSERT_TRUE(caixas.alPrincipal->run(A::Insert));
    // State 1 is the closed register. It must be set by the insert itself, before anything is
    // saved, and the session cannot be typed in.
    EXPECT_EQ(caixas.ibtPrincipal->value("ESTADO_ID").toInt(), 1);
    EXPECT_TRUE(caixas.Editor(QStringLiteral("SESSAO"))->isReadOnly());
    caixas.ibtPrincipal->setValue("DESIGNACAO", QStringLiteral("Caixa 1"));
    ASSERT_TRUE(caixas.alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(caixas.ibtPrincipal->value("ID").toInt(), 41);
    TVisoresForm visores(*dm);
    ASSERT_TRUE(visores.OpenData());
    ASSERT_TRUE(visores.alPrincipal->run(A::Insert));
    visores.ibtPrincipal->setValue("DESIGNACAO", QStringLiteral("Visor"));
    ASSERT_TRUE(visores.alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(visores.ibtPrincipal->value("ID").toInt(), 71);
}

// The limits are kept in two places: the editor's validator, which restrains typing, and the
// record, which refuses a value set past the editor. Both ends are checked on the validator; on
// the record, the upper end and the first value above it.
TEST_F(FichaPosTest, NumbersKeepTheirRanges) {
    struct Caso {
        Tipo tipo;
        const char* campo;
        int de, a;
    };
    const Caso casos[] = {{Tipo::Terminais, "TOUCH_MAX_BOTOES", 2, 25},
                          {Tipo::Visores, "LINHAS", 1, 2},
                          {Tipo::Visores, "COLUNAS", 1, 20},
                          {Tipo::Visores, "COM_NUMBER", 1, 10},
                          {Tipo::Balancas, "COM_NUMBER", 1, 10}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        TFichaPosForm form(*dm, c.tipo);
        ASSERT_TRUE(form.OpenData());
        // The cast gives null for an editor without a validator or with one of another kind, and
        // the assertion then stops before the limits are read.
        const auto* v = qobject_cast<const QIntValidator*>(form.Editor(QLatin1String(c.campo))->validator());
        ASSERT_TRUE(v);
        EXPECT_EQ(v->bottom(), c.de);
        EXPECT_EQ(v->top(), c.a);
        // Past the box, the record refuses it.
        ASSERT_TRUE(form.alPrincipal->run(A::Insert));
        // Setting the field directly goes round the editor. For LINHAS, with the range 1 to 2,
        // this is 3: the save must fail with a single message.
        form.ibtPrincipal->setValue(QLatin1String(c.campo), c.a + 1);
        texts.clear();
        EXPECT_FALSE(form.alPrincipal->run(A::Post));
        EXPECT_EQ(texts.size(), 1);
        // The insert is not started again: a refused save has to leave the record open, so that
        // the corrected value can be saved in the same insert.
        form.ibtPrincipal->setValue(QLatin1String(c.campo), c.a);
        EXPECT_TRUE(form.alPrincipal->run(A::Post)) << shown();
    }
}

// With all the user's rights deleted, the window refuses to open and says so. A single grant then
// opens all five windows, which share the same rights, and each is started by its own command from
// the main window.
TEST_F(FichaPosTest, OnlyAUserWithTheRightsOfTheIdZeroOpensThemAndEachOpensFromItsCommand) {
    // The rights are kept in the main database, not in the company's, so the statement has to go
    // there.
    exec(dm->MainDatabase(), QStringLiteral("DELETE FROM USER_ACESSOS WHERE USER_ID = %1;").arg(kUserId));
    texts.clear();
    TBalancasForm recusada(*dm);
    // No answer to a modal window is prepared here, because the refusal must come before the
    // window is shown; otherwise the call would wait for somebody to close it.
    EXPECT_FALSE(recusada.ExecuteModal(QVariant()));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    grant(kAllRights);
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    for (const char* comando : {"Terminais", "Caixas", "Impressoras", "Balancas", "Visores"}) {
        SCOPED_TRACE(comando);
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        ASSERT_TRUE(c);
        QString titulo;
        // Set anew for each command and before RunCommand, which returns after the window is
        // closed. The title is read inside, while the window exists; if none appears, it stays
        // empty and fails the check at the end of the round.
        kvtest::onModal<TFichaPosForm>([&](TFichaPosForm* w) {
            titulo = w->windowTitle();
            if (!out.isEmpty()) {
                w->resize(860, 560);
                QCoreApplication::processEvents();
                w->grab().save(out + QStringLiteral("/ficha-pos-%1.png").arg(QLatin1String(comando)));
            }
            w->reject();
        });
        main.RunCommand(*c, QString());
        EXPECT_TRUE(titulo.startsWith(QStringLiteral("Ficha de "))) << titulo.toStdString();
    }
}

} // namespace
