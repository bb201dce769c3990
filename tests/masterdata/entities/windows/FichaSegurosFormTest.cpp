// "Ficha de Seguros" offscreen: the insured object by type, "Outro" on saving, the
// search by code, notes seen at once, the openers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaSeguros.h"
#include "masterdata/entities/windows/FichaSegurosForm.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Runs `f` once the picker shows in its own loop (it may read its data first).
void quandoVisivel(QWidget* w, std::function<void()> f) {
    // Looks again every 10 ms until the widget is visible, then runs `f` once and stops. The call
    // returns at once, so it can be made before the click that blocks in the picker's loop. With
    // `w` as the timer's context, nothing runs after the widget is destroyed. A widget that is
    // never shown keeps the checks going for as long as it lives.
    QTimer::singleShot(10, w, [w, f] {
        if (w->isVisible())
            f();
        else
            quandoVisivel(w, f);
    });
}

// Leaves the window browsing on policy 1, which insures works 7 and has insurer 2. Works,
// equipment and insurer have different IDs, so a link written to the wrong column would not pass
// for the right one.
struct FichaSegurosTest : CompanyUserFixture {
    std::unique_ptr<TFichaSegurosForm> form;

    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');"
                           "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO) VALUES (4, 'Grua', 0);"
                           "INSERT INTO FORNECEDORES (ID, NOME) VALUES (2, 'Seguradora');"
                           "INSERT INTO SEGUROS (ID, OBJECTO_TIPO, OBJECTO, OBRA_ID, APOLICE, SEGURADORA_ID) "
                           "VALUES (1, 0, 'Moradia', 7, 'AP-1', 2);"),
            TFichaSeguros::kMenu, kAllRights));
        form = std::make_unique<TFichaSegurosForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        texts.clear();
    }
    void TearDown() override {
        // The form is released while the data module it was built on still exists; the base class
        // then closes the rest.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
};

// Follows one policy through its types: from works to equipment, which empties the object and its
// link; through the picker, cancelled and then used; and to "Outro", which loses its links on
// saving.
TEST_F(FichaSegurosTest, TheInsuredObjectFollowsItsTypeAndTheObjectPicker) {
    EXPECT_EQ(form->lblSeguradora->text(), QStringLiteral("Seguradora"));
    // The button does nothing while the policy is only shown.
    form->btnObjecto->click();
    EXPECT_EQ(p().value("OBRA_ID").toInt(), 7);

    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // Changing the type empties the name and the link together. The old works would otherwise stay
    // linked to a policy that now insures equipment.
    p().setValue("OBJECTO_TIPO", TFichaSeguros::Equipamento);
    EXPECT_TRUE(p().value("OBJECTO").isNull());
    EXPECT_TRUE(p().value("OBRA_ID").isNull());
    // A picker left without a choice changes nothing; a chosen piece of equipment is the
    // object, by its name.
    TEquipamentosSearchForm& picker = EnsureEquipamentosSearchForm(*dm);
    // The cancelled round has to come first: after a choice EQUIPAMENTO_ID would be filled, and an
    // untouched field could no longer be told from a wrongly written one. Both rounds use the same
    // picker window.
    for (bool escolher : {false, true}) {
        // Arranged before the click, which does not return until the picker closes. The steps wait
        // for the picker to be visible, since it may read its data first.
        quandoVisivel(&picker, [&picker, escolher] {
            if (escolher) {
                // Every equipment ("#"), then the crane.
                for (int i = 0; i < picker.TabSet->count(); ++i)
                    if (picker.TabSet->tabText(i) == QLatin1String("#")) picker.TabSet->setCurrentIndex(i);
                // All rows are fetched before the crane is looked for, so finding it does not
                // depend on how many had been read.
                picker.tqTableQuery->fetchAll();
                if (picker.tqTableQuery->locate(QStringLiteral("ID"), 4)) picker.AcceptSelection();
            }
            // Never left open, whatever happened.
            if (picker.isVisible()) picker.reject();
        });
        form->btnObjecto->click();
        EXPECT_EQ(p().value("EQUIPAMENTO_ID").isNull(), !escolher);
    }
    EXPECT_EQ(p().value("EQUIPAMENTO_ID").toInt(), 4);
    EXPECT_EQ(p().value("OBJECTO").toString(), QStringLiteral("Grua"));

    // "Outro" keeps no link, whatever was there.
    p().setValue("OBJECTO_TIPO", TFichaSeguros::Outro);
    // Set after the type on purpose. Changing the type already empties the links, so a link put
    // back by hand shows that the save itself removes it.
    p().setValue("OBRA_ID", 7);
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(workValue(QStringLiteral("SELECT OBRA_ID FROM SEGUROS WHERE ID = 1")).isNull());
    EXPECT_TRUE(workValue(QStringLiteral("SELECT EQUIPAMENTO_ID FROM SEGUROS WHERE ID = 1")).isNull());
}

// Three searches: 999 is a valid number without a policy, x is no number, and 1 exists. The first
// two give a message apiece and the third none, which nullptr stands for. Policy 1 must be current
// after all three, so a failed search does not move the window.
TEST_F(FichaSegurosTest, TheSearchByCodeSaysWhatItCouldNotFindAndNotesAreSeenAtOnce) {
    struct Caso {
        const char* texto;
        const char* mensagem;
    } casos[] = {{"999", "Seguro não encontrado!"}, {"x", "O valor indicado é inválido!"}, {"1", nullptr}};
    for (const Caso& c : casos) {
        texts.clear();
        form->SearchIDText(QString::fromLatin1(c.texto));
        EXPECT_EQ(texts, c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList{}) << c.texto;
        EXPECT_EQ(p().value("ID").toInt(), 1);
    }
    FibDataSet& notas = form->Dados().Notas();
    notas.append();
    notas.setValue("DESCRICAO", QStringLiteral("Renovar em Março"));
    // The policy is not saved after this. The count below is made from the company's own
    // connection, where an uncommitted note would count as 0.
    notas.post();
    // Another connection sees it.
    EXPECT_EQ(kvtest::count(sys.company(),
                            QStringLiteral("SELECT COUNT(*) FROM SEGUROS_NOTAS WHERE SEGURO_ID = 1")),
              1);
}

// Three ways of reaching a policy: the command, which opens a separate window on the first one;
// OpenRecord, which shows the one asked for; and ExecuteModal on a window already on screen, which
// must go to the record and return.
TEST_F(FichaSegurosTest, ItOpensFromItsCommandAndAShownWindowJustGoesToThePolicy) {
    EXPECT_TRUE(HasRecordWindow(QStringLiteral("SEGUROS")));
    // From the main window's command: a window of its own (not a tab) on the first policy.
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaSeguros"));
    ASSERT_TRUE(c);
    ASSERT_TRUE(main.RunCommand(*c, QString()));
    // Looked up in the registry because the command makes its own window; the fixture's form is
    // another one and would prove nothing here.
    auto* janela =
        qobject_cast<TFichaSegurosForm*>(RegisteredWindow(QStringLiteral("CreateFichaSegurosForm")));
    ASSERT_TRUE(janela);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->ibtPrincipal->value("ID").toInt(), 1);
    // What a picker's "Abrir Ficha da Entidade" asks: the policy in its window.
    exec(QStringLiteral("INSERT INTO SEGUROS (ID, OBJECTO_TIPO, OBJECTO) VALUES (3, 3, 'Carrinha');"));
    ASSERT_TRUE(OpenRecord(QStringLiteral("SEGUROS"), 3));
    bool mostrado = false;
    // All widgets are searched, so it does not matter which window OpenRecord used; one visible
    // window on policy 3 is enough.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaSegurosForm*>(w);
            f && f->isVisible() && f->ibtPrincipal->value("ID").toInt() == 3)
            mostrado = true;
    EXPECT_TRUE(mostrado);
    janela->close();
    // Policy 2 is inserted after the fixture's form has read its data, so going to it has to reach
    // a row that was not there at first.
    exec(QStringLiteral("INSERT INTO SEGUROS (ID, OBJECTO_TIPO, OBJECTO) VALUES (2, 3, 'Armazém');"));
    form->show();
    // Nothing is prepared to close the window: as it is already visible, the call must not wait in
    // a modal loop, or the test would hang here. Afterwards the window is still shown and its data
    // open.
    ASSERT_TRUE(form->ExecuteModal(2));
    EXPECT_EQ(p().value("ID").toInt(), 2);
    EXPECT_TRUE(p().active());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FichaSegurosTest, Screenshot) {
    // The image is made on request; without a folder the test counts as skipped, not as passed.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1000, 640);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-seguros.png")));
}

} // namespace
