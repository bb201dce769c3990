// "Pessoal (Ficha de Pessoal)" and "Equipamentos (Ficha de Equipamentos)" offscreen: the
// month names of the records, the clear buttons and the employer picker, the pay per
// unit, the hours filtered on the server, notes committed at once, serial numbers,
// brands, the cost tree, the policy, the openers.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/Ean.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaEquipamentos.h"
#include "masterdata/entities/engine/FichaPessoal.h"
#include "masterdata/entities/engine/FichaSeguros.h"
#include "masterdata/entities/windows/FichaEquipamentosForm.h"
#include "masterdata/entities/windows/FichaPessoalForm.h"
#include "masterdata/entities/windows/FichaSegurosForm.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace kv;
using A = kv::ui::TDataSetActions;

// Months 1 to 12 give the Portuguese name and any other number is kept as it is. The cases take
// both ends of the range and the first value beyond each, 0 and 13. Month 13 does occur in the
// data: the employee fixture below has a monthly record with it.
TEST(AnoMes, TheMonthByItsNameAndAnyOtherByItsNumber) {
    struct Caso {
        int ano, mes;
        const char* texto;
    };
    for (const Caso& c :
         {Caso{2024, 3, "2024, Março"}, Caso{2024, 1, "2024, Janeiro"}, Caso{2024, 12, "2024, Dezembro"},
          Caso{2024, 13, "2024, 13"}, Caso{2024, 0, "2024, 0"}})
        EXPECT_EQ(AnoMes(c.ano, c.mes), QString::fromUtf8(c.texto));
}

namespace {

// Opens a company with two employees and leaves the record window browsing on Artur, ID 1, whose
// employer is supplier 7. Several tests count on that starting record without locating it. Bruno's
// row of hours is there to show up wherever a reading is not limited to the current employee.
struct FichaPessoalTest : CompanyUserFixture {
    std::unique_ptr<TFichaPessoalForm> form;

    void SetUp() override {
        // The comma expression turns a call without a useful result into the initial value of a
        // static, so the registration runs once for this fixture however many tests use it.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // Hours of the two employees (their months follow) and two monthly records of Artur.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO FORNECEDORES (ID, NOME) VALUES (7, 'Subempreiteiro');"
                "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO) VALUES ('H', 'Hora') MATCHING (UN_ID);"
                "INSERT INTO PESSOAL (ID, NOME, PATRONO_ID) VALUES (1, 'Artur', 7);"
                "INSERT INTO PESSOAL (ID, NOME) VALUES (2, 'Bruno');"
                "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, DATA, HORAS, OBS) VALUES (1, 1, '2026-03-02', 8, "
                "'betão');"
                "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, DATA, HORAS, OBS) VALUES (2, 1, '2026-03-03', 6, "
                "'cofragem');"
                "INSERT INTO PESSOAL_HORAS (ID, PESSOAL_ID, DATA, HORAS, OBS) VALUES (3, 2, '2026-03-03', 7, "
                "'betão');"
                "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, A_RECEBER, NUMERO_HORAS) VALUES (1, 2024, "
                "3, 900, 160);"
                "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, A_RECEBER, NUMERO_HORAS) VALUES (1, 2024, "
                "13, 50, 0);"),
            TFichaPessoal::kMenu, kAllRights));
        // Built after openCompany, because the form works on the data module which that call
        // prepares.
        form = std::make_unique<TFichaPessoalForm>(*dm);
        // An empty id asks for no particular record; the tests then find employee 1 as the current
        // one.
        ASSERT_TRUE(form->Execute(QVariant()));
        // Messages from opening the window are dropped, so a test that counts texts sees its own.
        texts.clear();
    }
    void TearDown() override {
        // The form goes first, while the data module under its datasets still exists. Left to the
        // member's destructor, it would be destroyed after TearDown had already run.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    // Valid between SetUp and TearDown, as it goes through the form.
    FibDataSet& p() { return *form->ibtPrincipal; }
};

// The same clear button is pressed twice: while browsing the date must survive and the record stay
// in Browse; in edit the date becomes null, and the save writes that null to the table. Between
// the two presses the employer picker is cancelled, which must leave supplier 7 in place.
TEST_F(FichaPessoalTest, ClearButtonsActOnlyInEditAndACancelledPickerLeavesTheEmployer) {
    // Written directly to the table after the window has opened, so the locate that follows has to
    // bring the changed row; the first check expects this date.
    exec(QStringLiteral("UPDATE PESSOAL SET DATA_CESSACAO = '2025-01-31' WHERE ID = 1;"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
    form->Campo(QStringLiteral("DATA_CESSACAO"))->Button(QStringLiteral("X"))->click();
    EXPECT_EQ(p().value("DATA_CESSACAO").toDate(), QDate(2025, 1, 31));
    EXPECT_EQ(p().state(), DataSetState::Browse);
    // The label shows the supplier's name found through PATRONO_ID 7, not the number.
    EXPECT_EQ(form->lblPatrono->text(), QStringLiteral("Subempreiteiro"));
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    // The answer to the picker has to be arranged before PesquisarPatrono is called, since that
    // call does not come back until the picker is closed.
    kvtest::onModal<TForSearchForm>([](TForSearchForm* s) { s->reject(); });
    form->PesquisarPatrono();
    EXPECT_EQ(p().value("PATRONO_ID").toInt(), 7);
    form->Campo(QStringLiteral("DATA_CESSACAO"))->Button(QStringLiteral("X"))->click();
    EXPECT_TRUE(p().value("DATA_CESSACAO").isNull());
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(workValue(QStringLiteral("SELECT DATA_CESSACAO FROM PESSOAL WHERE ID = 1")).isNull());
}

// The pay rows depend on the employee. While the employee is being edited they accept no new row;
// once that edit is cancelled, the create right decides. Both refusals come as kv::Abort from
// append, before there is a row to fill in.
TEST_F(FichaPessoalTest, PayPerUnitWaitsForTheEmployeeAndNeedsTheCreateRight) {
    FibDataSet& unidades = form->Dados().Unidades();
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    EXPECT_FALSE(form->UnidadesGrid->isEnabled());
    // A disabled grid stops the user's typing, but not code that works on the dataset, so the
    // dataset has to refuse by itself.
    EXPECT_THROW(unidades.append(), kv::Abort);
    form->alPrincipal->run(A::Cancel);
    EXPECT_TRUE(form->UnidadesGrid->isEnabled());
    // Create is taken away while change and delete stay, which shows that those two do not stand
    // in for it. The form is not reopened: the next append must already see the new rights.
    grant(QStringLiteral("ACEDE = 1, CRIA = 0, ALTERA = 1, ELIMINA = 1"));
    EXPECT_THROW(unidades.append(), kv::Abort);
    grant(kAllRights);
    // The employee's ID is not set here. The query below looks the row up by PESSOAL_ID = 1, so
    // the link has to be filled in from the current employee.
    unidades.append();
    unidades.setValue("UN_ID", QStringLiteral("H"));
    unidades.setValue("VALOR", 12.5);
    unidades.post();
    // Read back from the table and not from the dataset, which would show the value even if it had
    // not been stored. The employee's own record is not posted for this.
    EXPECT_DOUBLE_EQ(
        workValue(QStringLiteral("SELECT VALOR FROM PESSOAL_UNIDADES WHERE PESSOAL_ID = 1")).toDouble(),
        12.5);
}

// Artur has two rows and Bruno one, and "betão" stands in a row of each. Filtering must give row 1
// alone: row 2 fails the text, and row 3 fails the employee. If the filter replaced the link to
// the employee instead of adding to it, the count would be 2.
TEST_F(FichaPessoalTest, TheHoursFilterIsAppliedOnTheServerToThisEmployeeOnly) {
    ASSERT_TRUE(form->HorasGrid);
    // The grid is not a page itself; its parent is, and showing that page gets the hours read.
    form->pcID->setCurrentWidget(form->HorasGrid->parentWidget());
    FibDataSet& horas = form->Dados().Horas();
    ASSERT_TRUE(horas.active());
    // Everything is fetched before counting, so the count covers the whole result.
    horas.fetchAll();
    EXPECT_EQ(horas.recordCount(), 2);
    form->HorasGrid->setFilterText(QStringLiteral("OBS"), QString::fromUtf8("betão"));
    horas.fetchAll();
    ASSERT_EQ(horas.recordCount(), 1);
    EXPECT_EQ(horas.value("ID").toInt(), 1);
    // An empty text takes the filter away. Were it compared as a value, no row would be left,
    // since all of them have a remark; the count must go back to 2.
    form->HorasGrid->setFilterText(QStringLiteral("OBS"), QString());
    horas.fetchAll();
    EXPECT_EQ(horas.recordCount(), 2);
}

// Three things of the monthly records and notes pages: the chart reads its data when its page is
// shown, the preview is refused without the print right, and a note is stored by its own post,
// with the employee never put in edit.
TEST_F(FichaPessoalTest, MonthlyRecordsChartByMonthNameAndANoteIsCommittedAtOnce) {
    ASSERT_TRUE(form->pcInfo);
    form->pcID->setCurrentWidget(form->pcInfo);
    form->pcInfo->setCurrentWidget(form->InfoGrafico);
    ASSERT_TRUE(form->Dados().Info().active());
    // The series takes its name from the column A_RECEBER, with a space for the underscore.
    // value(0) gives an empty text for an empty list, so a chart without series fails the check
    // instead of reading past the end.
    EXPECT_EQ(form->InfoGrafico->seriesNames().value(0), QStringLiteral("A RECEBER"));
    // The preview needs the print right.
    grant(QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1, IMPRIME = 0"));
    texts.clear();
    form->PreVisualizarInfo();
    // The refusal must be told, and told once; the other four rights are granted, so it comes from
    // the missing print right.
    EXPECT_EQ(texts.size(), 1) << shown();
    grant(kAllRights);

    FibDataSet& notas = form->Dados().Notas();
    notas.append();
    notas.setValue("DESCRICAO", QStringLiteral("Formação"));
    // No save of the employee follows; the count below must find the note from this post alone.
    notas.post();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_NOTAS WHERE PESSOAL_ID = 1")).toInt(),
              1);
}

// Opens the equipment window on the one piece of equipment, ID 1, which has no brand, cost code or
// policy, so the tests can tell a value they caused from one that was there. The cost codes form
// two levels, 05 and 05.01, for the tree.
struct FichaEquipamentosTest : CompanyUserFixture {
    std::unique_ptr<TFichaEquipamentosForm> form;

    void SetUp() override {
        // This static is separate from the one in FichaPessoalTest, so a run with both fixtures
        // calls RegisterMasterData again; it has to bear being repeated.
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // ID 1 is inserted by hand, so the sequence is moved well past it and cannot hand the same
        // number to equipment created in a test.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO TAB_MARCAS (ID, DESIGNACAO) VALUES (1, 'Makita');"
                           "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('05', 'Equip.', "
                           "'Equipamentos');"
                           "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('05.01', 'Gruas', "
                           "'Equipamentos / Gruas');"
                           "INSERT INTO SEGUROS (ID, OBJECTO, APOLICE) VALUES (1, 'Grua', 'AP-1');"
                           "INSERT INTO SEGUROS (ID, OBJECTO, APOLICE) VALUES (2, 'Betoneira', 'AP-2');"
                           "INSERT INTO EQUIPAMENTOS (ID, NOME) VALUES (1, 'Grua torre');"
                           "ALTER SEQUENCE GEN_EQUIPAMENTOS_ID RESTART WITH 10;"),
            TFichaEquipamentos::kMenu, kAllRights));
        // The policy window has a menu of its own, and the rights given to openCompany cover just
        // the equipment menu. Without this grant AbrirSeguro would lack the rights for its window.
        grant(kUserId, TFichaSeguros::kMenu, kAllRights);
        form = std::make_unique<TFichaEquipamentosForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        texts.clear();
    }
    void TearDown() override {
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
};

// The button fills the serial number while the record is still being inserted. A second press must
// keep the number, and the next record must get another. The number has 13 digits: the prefix 211,
// further digits and a check digit at the end.
TEST_F(FichaEquipamentosTest, TwoNewEquipmentsGetTwoDifferentSerialNumbers) {
    QStringList codigos;
    for (const char* nome : {"Betoneira", "Martelo"}) {
        ASSERT_TRUE(form->alPrincipal->run(A::Insert));
        p().setValue("NOME", QString::fromLatin1(nome));
        form->NumeroSerie();
        const QString codigo = p().value("NUMERO_SERIE").toString();
        // A second press leaves it.
        form->NumeroSerie();
        EXPECT_EQ(p().value("NUMERO_SERIE").toString(), codigo);
        ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
        codigos << codigo;
    }
    // Both indexes exist here: a failed assertion in the loop would have left the test before this
    // point.
    EXPECT_NE(codigos[0], codigos[1]);
    for (const QString& c : codigos) {
        EXPECT_EQ(c.size(), 13);
        EXPECT_TRUE(c.startsWith(QLatin1String("211"))) << c.toStdString();
        // Taking the first 12 digits and adding the check digit again must give the same code. By
        // the EAN-13 rule the weights alternate 1 and 3: for 211000000001 the sum is 2 + 3 + 1 + 3
        // = 9, so the check digit is 1 and the code 2110000000011.
        EXPECT_EQ(AddEANCheckDigit(c.left(12)), c);
    }
}

// The brand column holds the name in capitals, MAKITA, and not the ID 1 or the text of the list.
// The cost tree is used twice with the same choice: while browsing it must leave the record alone,
// in edit it must write the code.
TEST_F(FichaEquipamentosTest, ABrandIsStoredByItsNameAndTheCostTreeWritesOnlyInEdit) {
    kv::ui::TLookupComboBox* marca = form->Campo(QStringLiteral("MARCA"))->Combo();
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    const int i = marca->findText(QStringLiteral("Makita"));
    ASSERT_GE(i, 0);
    marca->setCurrentIndex(i);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the test
    // sends it to have the choice handled as if it were made by hand.
    emit marca->activated(i);
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT MARCA FROM EQUIPAMENTOS WHERE ID = 1")).toString(),
              QStringLiteral("MAKITA"));

    // Browsing: the tree changes nothing.
    TTreePopupField* arvore = form->Classificacao;
    arvore->Popup();
    // The first top item is 05 and its first child 05.01. Here the record is back to browsing
    // after the save, so closing the tree on this item must write nothing.
    arvore->Tree()->setCurrentItem(arvore->Tree()->topLevelItem(0)->child(0));
    arvore->ClosePopup();
    EXPECT_TRUE(p().value("RUBRICA_ID").isNull());
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    arvore->Popup();
    arvore->Tree()->setCurrentItem(arvore->Tree()->topLevelItem(0)->child(0));
    arvore->ClosePopup();
    EXPECT_EQ(p().value("RUBRICA_ID").toString(), QStringLiteral("05.01"));
    // The field keeps the code while the box shows the full text with its parent, not the short
    // "Gruas".
    EXPECT_EQ(arvore->Box()->text(), QStringLiteral("Equipamentos / Gruas"));
}

// The equipment has no policy, so the window must come up on policy 1 and not on an empty record.
TEST_F(FichaEquipamentosTest, ThePolicyButtonOpensTheFirstPolicyWhenNoneIsChosen) {
    QVariant mostrado;
    kvtest::onModal<TFichaSegurosForm>([&mostrado](TFichaSegurosForm* w) {
        // The ID is taken while the window is still open. If no window appears, mostrado stays
        // invalid, converts to 0 and fails the check below.
        mostrado = w->ibtPrincipal->value("ID");
        w->reject();
    });
    form->AbrirSeguro();
    EXPECT_EQ(mostrado.toInt(), 1);
}

// Two ways into a record window: the main window's command, known by the window's name, and
// OpenRecord, known by the table's name and an ID. The employee fixture brings the rights of its
// own menu only, so the equipment row and the rights for the second window are added here.
TEST_F(FichaPessoalTest, EachOfTheTwoOpensFromItsCommandAndItsPicker) {
    exec(QStringLiteral("INSERT INTO EQUIPAMENTOS (ID, NOME) VALUES (1, 'Grua');"));
    grant(kUserId, TFichaEquipamentos::kMenu, kAllRights);
    TMainForm main(*dm);
    // Otherwise closing the main window could stop the test with a question.
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    for (auto [comando, kind] :
         {std::pair{"FichaPessoal", "PESSOAL"}, std::pair{"FichaEquipamentos", "EQUIPAMENTOS"}}) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        ASSERT_TRUE(c);
        EXPECT_TRUE(main.RunCommand(*c, QString())) << comando << shown();
        EXPECT_TRUE(HasRecordWindow(QString::fromLatin1(kind)));
        // ID 1 exists in both tables, the equipment through the insert above, so one call serves
        // both kinds.
        EXPECT_TRUE(OpenRecord(QString::fromLatin1(kind), 1)) << kind;
    }
}

// The two costs differ in type and in being applied: 100 of type 0 with OK = 1, and 70 of type 1
// with OK = 0. The profitability page must count the applied one alone, 100 and not 170, while the
// maintenance page picks by type and shows the 70.
TEST_F(FichaEquipamentosTest, ProfitabilityAndUsagePagesReadTheEquipmentsFigures) {
    exec(QStringLiteral("INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL, OK) "
                        "VALUES (1, '2026-03-02', 0, 100, 1);"
                        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL, OK) "
                        "VALUES (1, '2026-03-03', 1, 70, 0);"
                        "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, DATA, QTD, VALOR_UN) "
                        "VALUES (1, '2026-03-02', 8, 25);"));
    ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
    ASSERT_TRUE(form->Rentabilidade);
    // A page's parent is the stacked widget inside QTabWidget, and that one's parent is the tab
    // widget itself, hence the two steps up. The cast gives null if the page is ever placed
    // otherwise.
    auto* financeiro = qobject_cast<QTabWidget*>(form->Rentabilidade->parentWidget()->parentWidget());
    ASSERT_TRUE(financeiro);
    // The outer page has to be shown before the inner one, since the figures are read when
    // Rentabilidade itself becomes visible.
    form->pcID->setCurrentWidget(financeiro);
    financeiro->setCurrentWidget(form->Rentabilidade);
    QCoreApplication::processEvents();
    kv::FibDataSet& info = form->Dados().Info();
    ASSERT_TRUE(info.active()) << shown();
    EXPECT_DOUBLE_EQ(info.value("CUSTOS").toDouble(), 100);
    EXPECT_DOUBLE_EQ(info.value("CONSUMOS_P").toDouble(), 100);
    auto* custos = form->findChild<QLabel*>(QStringLiteral("lblCUSTOS"));
    ASSERT_TRUE(custos);
    // Just the beginning is compared, which leaves the decimals and their separator to the label's
    // format.
    EXPECT_TRUE(custos->text().startsWith(QStringLiteral("100"))) << custos->text().toStdString();

    ASSERT_TRUE(form->HorasGrid);
    form->pcID->setCurrentWidget(form->HorasGrid->parentWidget());
    kv::FibDataSet& horas = form->Dados().Horas();
    ASSERT_TRUE(horas.active()) << shown();
    horas.fetchAll();
    ASSERT_EQ(horas.recordCount(), 1);
    // The insert gives no total; it must come out as 8 x 25 = 200.
    EXPECT_DOUBLE_EQ(horas.value("VALOR_TOTAL").toDouble(), 200);

    // The maintenance page lists the costs of the type "Manutenções", applied or not.
    ASSERT_TRUE(form->ManutencoesGrid);
    form->pcID->setCurrentWidget(form->ManutencoesGrid->parentWidget());
    kv::FibDataSet& manutencoes = form->Dados().Manutencoes();
    ASSERT_TRUE(manutencoes.active()) << shown();
    manutencoes.fetchAll();
    // One row, although the equipment has two costs: the one of type 0 does not belong here.
    ASSERT_EQ(manutencoes.recordCount(), 1);
    EXPECT_DOUBLE_EQ(manutencoes.value("VALOR").toDouble(), 70);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// Without the variable the test is reported as skipped, so a run without images does not look as
// if it had made them.
TEST_F(FichaEquipamentosTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1100, 720);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-equipamentos.png")));
}

TEST_F(FichaPessoalTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1100, 720);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-pessoal.png")));
    // The chart lies on an inner tab, so both levels are switched and the events processed before
    // the second image is taken.
    form->pcID->setCurrentWidget(form->pcInfo);
    form->pcInfo->setCurrentWidget(form->InfoGrafico);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-pessoal-grafico.png")));
}

} // namespace
