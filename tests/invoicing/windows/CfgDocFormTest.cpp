// "Configuração de Documentos" offscreen: the counters by year and issued number, what a
// category and a stock movement enable, the report lists, the sign given to documents
// already made, and the command that opens the window.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/common/engine/Reports.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/CfgDoc.h"
#include "invoicing/windows/CfgDocForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QDate>
#include <QTabWidget>

using namespace kv;

namespace {

// Drives the settings of document types on a seeded company, mostly through the form's own
// datasets, and compares what the controls show with what the tables hold. Each test starts with a
// new form that is not yet open: abrir or Execute must run before the datasets are used. Some
// refusals arrive as an Abort with a message in texts, others as the database's exception or as a
// message alone. The year is read from the clock once and shared by the seed script and the
// checks, so both speak of the same counters.
const int kAnoCfg = QDate::currentDate().year();

// The ready set of types; FT/A of this year has issued numbers up to 5 and its counter at 10; last year's
// counter is kept; two credit notes with a positive sign.
QString Script() {
    // The procedure has to run first, because the UPDATE statements only touch types and series
    // that already exist. The first arg fills every %1 with this year and the second fills %2 with
    // the year before.
    return QStringLiteral(
               "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
               "UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = 10 WHERE CODIGO = 'FT' AND SERIE = 'A' AND ANO = "
               "%1;\n"
               "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'A', %2, 40);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
               "TOTAL) "
               "  VALUES ('FT', 'A', %1, 5, CURRENT_DATE, 0, 0, 1, 10);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
               "TOTAL) "
               "  VALUES ('NC', 'A', %1, 1, CURRENT_DATE, 0, 0, 1, 10);\n"
               "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
               "TOTAL) "
               "  VALUES ('NC', 'A', %1, 2, CURRENT_DATE, 0, 0, 1, 10);\n"
               "UPDATE TAB_TIPODOC SET SINAL = -1 WHERE CODIGO = 'NC';\n")
        .arg(kAnoCfg)
        .arg(kAnoCfg - 1);
}

struct CfgDocFormTest : CompanyUserFixture {
    std::unique_ptr<TCfgDocForm> form;

    void SetUp() override {
        static const bool registado = (RegisterInvoicing(), true);
        Q_UNUSED(registado);
        // The company opens without a seed and the user gets all rights on this window's menu. The
        // script follows before the form is built, so the form finds its rows already there.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TCfgDoc::kMenu, kAllRights));
        exec(Script());
        form = std::make_unique<TCfgDocForm>(*dm);
    }
    void TearDown() override {
        // The form works on *dm, so it goes before the base fixture closes down.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    // Opens the form only when its dataset is not active yet, then moves to the type with the
    // given code.
    void abrir(const char* tipo) {
        if (!p().active()) {
            ASSERT_TRUE(form->Execute());
        }
        ASSERT_TRUE(form->LocateRecord(QStringLiteral("CODIGO"), QLatin1String(tipo)));
    }
    void mostrar(const char* pagina) {
        // The page is looked up by its object name, not by its caption.
        form->pcTipo->setCurrentWidget(form->pcTipo->findChild<QWidget*>(QLatin1String(pagina)));
    }
    // isEnabled is also false when a parent of the control is disabled, so this tells whether the
    // user could really reach it.
    bool activo(const char* campo) { return form->Editor(QLatin1String(campo))->isEnabled(); }
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

// The two years have opposite rules: last year's counter may be deleted but not edited, this
// year's may be edited but not deleted. The database adds that a counter cannot fall below a
// number already issued.
TEST_F(CfgDocFormTest, CountersKeepLastYearAndThisYearAndTheNumbersIssued) {
    abrir("FT");
    mostrar("tsNumeradores");
    FibDataSet& s = form->Dados().Series();
    ASSERT_TRUE(s.active());
    // One row is this year's from the ready set, the other is last year's from the seed.
    ASSERT_EQ(s.recordCount(), 2);
    EXPECT_TRUE(form->SeriesGrid->isEnabled());

    ASSERT_TRUE(s.locate(QStringLiteral("ANO"), kAnoCfg - 1));
    // The refusal comes before the row enters editing, so there is nothing to cancel afterwards.
    EXPECT_THROW(s.edit(), Abort);
    EXPECT_EQ(texts, QStringList{TCfgDoc::kAnoAnterior});
    texts.clear();
    ASSERT_TRUE(s.locate(QStringLiteral("ANO"), kAnoCfg));
    EXPECT_THROW(s.deleteRecord(), Abort);
    EXPECT_EQ(texts, QStringList{TCfgDoc::kAnoActual});

    // Lowered below a number issued: the database's refusal, and the counter as it was.
    s.edit();
    // Number 5 is already issued, so 3 is too low, while the 12 stored further down is accepted.
    s.setValue(QStringLiteral("NUMERADOR"), 3);
    try {
        s.post();
        ADD_FAILURE() << "a counter below an issued number was stored";
    } catch (const std::exception&) {
    }
    // A refused post also ends the editing, and the dataset shows 10 again instead of the rejected
    // 3.
    EXPECT_FALSE(s.isEditing());
    EXPECT_EQ(s.value(QStringLiteral("NUMERADOR")).toInt(), 10);
    // Asks the table itself, since the dataset could show the old value while another one was
    // stored.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'FT' AND SERIE = "
                                 "'A' AND ANO = :A"),
                  {{"A", kAnoCfg}})
            .toInt(),
        10);
    s.edit();
    s.setValue(QStringLiteral("NUMERADOR"), 12);
    s.post();

    texts.clear();
    ASSERT_TRUE(s.locate(QStringLiteral("ANO"), kAnoCfg - 1));
    s.deleteRecord();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(s.recordCount(), 1);

    // A new counter takes its code from the type on show, starts at 1 and belongs to the current
    // year.
    s.append();
    EXPECT_EQ(s.value(QStringLiteral("CODIGO")).toString(), QStringLiteral("FT"));
    EXPECT_EQ(s.value(QStringLiteral("NUMERADOR")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("ANO")).toInt(), kAnoCfg);
    // The company's series is proposed only when the type uses series and one is set; otherwise
    // the row gets "-".
    const bool usaSeries = p().value(QStringLiteral("DOC_SERIES")).toInt() == 1 && !dm->Serie().isEmpty();
    EXPECT_EQ(s.value(QStringLiteral("SERIE")).toString(), usaSeries ? dm->Serie() : QStringLiteral("-"));
    s.cancel();
    screenshot(form.get(), QStringLiteral("cfgdoc-numeradores"));

    // Numbered by hand, or while the type is edited: the counters stay as they are.
    p().edit();
    EXPECT_FALSE(form->SeriesGrid->isEnabled());
    EXPECT_THROW(s.append(), Abort);
    p().cancel();
    EXPECT_TRUE(form->SeriesGrid->isEnabled());
}

TEST_F(CfgDocFormTest, TheCategoryChoosesTheReportsAndTheStockRulesTheControls) {
    // One file is registered under 11 and one under 13. FT is offered the first and not the
    // second; category 1, set further down, brings in the second.
    RegisterReportFile(11, QStringLiteral("factura.fr3"));
    RegisterReportFile(13, QStringLiteral("orcamento.fr3"));
    abrir("FT");
    // Reads the list from the registry at every call, because its contents change with the
    // category.
    auto formularios = [] {
        QStringList out;
        for (const LookupItem& i :
             LookupRegistry::instance().get(QStringLiteral("CFGDOC_FORMULARIOS")).items())
            out << i.value.toString();
        return out;
    };
    EXPECT_TRUE(formularios().contains(QStringLiteral("factura.fr3")));
    EXPECT_FALSE(formularios().contains(QStringLiteral("orcamento.fr3")));
    EXPECT_TRUE(activo("CLASSE_SAFT"));

    p().edit();
    // Each row gives a category and a stock movement, then whether six controls are enabled. In
    // category 0, movement -1 enables STK_MOV_NEG but neither price update, 1 does the reverse,
    // and 0 turns off all three and the warehouse. Category 1 disables all six even with movement
    // 1, and category 4 leaves only the warehouse.
    const struct {
        QVariant categoria, tipoStk;
        bool saft, stk, pcusto, pvenda, negativo, armazem;
    } casos[] = {
        {0, -1, true, true, false, false, true, true},   {0, 1, true, true, true, true, false, true},
        {0, 0, true, true, false, false, false, false},  {1, 1, false, false, false, false, false, false},
        {4, 1, false, false, false, false, false, true}, {11, 1, false, true, true, true, false, true},
    };
    for (const auto& c : casos) {
        // The controls depend on the pair, so both values are set before any of them is checked.
        p().setValue(QStringLiteral("TIPO_DOC"), c.categoria);
        p().setValue(QStringLiteral("TIPO_STK"), c.tipoStk);
        const int n = c.categoria.toInt();
        EXPECT_EQ(activo("CLASSE_SAFT"), c.saft) << n;
        EXPECT_EQ(activo("TIPO_STK"), c.stk) << n;
        EXPECT_EQ(activo("STK_ACT_PCUSTO"), c.pcusto) << n;
        EXPECT_EQ(activo("STK_ACT_PVENDA"), c.pvenda) << n;
        EXPECT_EQ(activo("STK_MOV_NEG"), c.negativo) << n;
        EXPECT_EQ(activo("ARMAZEM_ID"), c.armazem) << n;
    }
    p().setValue(QStringLiteral("TIPO_DOC"), 1);
    // The budgets' templates (the shipped one first), and the one the type names stays in sight.
    EXPECT_EQ(formularios(), QStringList({QStringLiteral("Orcamento.xml"), QStringLiteral("orcamento.fr3"),
                                          QStringLiteral("Factura.xml")}));
    p().setValue(QStringLiteral("TIPO_DOC"), 10);
    // Category 10 has no templates, and here not even the file named by the type is kept.
    EXPECT_TRUE(formularios().isEmpty());
    // Nothing was posted, so the stored type is unchanged and the list goes back to that of its
    // own category.
    p().cancel();
    EXPECT_TRUE(formularios().contains(QStringLiteral("factura.fr3")));
    for (const char* pagina : {"tsGeral", "tsDiversos", "tsImpressao", "tsPOS", "tsUtilizadores"}) {
        // Each page is brought to the front first, since the picture shows only the current one.
        mostrar(pagina);
        screenshot(form.get(), QStringLiteral("cfgdoc-") + QLatin1String(pagina));
    }
}

TEST_F(CfgDocFormTest, TheSignNeedsTheChangeRightAndSaysHowManyDocumentsTookIt) {
    // Sums the sign over the two credit notes, which tells a partial change from a whole one: 2 is
    // both positive, -2 both negative, and 0 would mean that only one had changed.
    auto sinais = [this] {
        return workValue(QStringLiteral("SELECT SUM(VALOR_DELTA) FROM DOCUMENTOS WHERE TIPO_DOC = 'NC'"))
            .toInt();
    };
    abrir("NC");
    // Leaves the user with access to the window but without the right to change.
    grant(QStringLiteral("ACEDE = 1"));
    form->btnSinal->click();
    // The refusal is the only message, so the question was never asked.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    EXPECT_EQ(sinais(), 2);

    grant(kAllRights);
    texts.clear();
    form->btnSinal->click();
    // The question comes first, then the result with the number of documents changed.
    ASSERT_EQ(texts.size(), 2) << shown();
    EXPECT_EQ(texts[0], QStringLiteral("Quer mesmo aplicar o sinal a todos os documentos já criados?"));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("2 documentos alterados"))) << shown();
    EXPECT_EQ(sinais(), -2);
    // The FT of the fixture keeps its own.
    EXPECT_EQ(workValue(QStringLiteral("SELECT VALOR_DELTA FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(),
              1);

    // A refusal half-way changes none of them and is told.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE_SINAL 'sinal recusado';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_TESTE_SINAL FOR DOCUMENTOS BEFORE UPDATE AS\n"
                        "BEGIN IF (NEW.NUMERO = 2) THEN EXCEPTION E_TESTE_SINAL; END^\n"
                        "SET TERM ; ^\n"
                        "UPDATE TAB_TIPODOC SET SINAL = 1 WHERE CODIGO = 'NC';\n"));
    // The sign was changed by a script behind the form's back, so the dataset is read again before
    // the button is used.
    form->Dados().Dados().refresh();
    ASSERT_EQ(p().value(QStringLiteral("SINAL")).toInt(), 1);
    texts.clear();
    form->btnSinal->click();
    ASSERT_EQ(texts.size(), 2) << shown();
    EXPECT_TRUE(texts[1].startsWith(TCfgDoc::kErroSinal)) << shown();
    // The new sign is 1 and the trigger refuses only number 2. Had number 1 kept its change the
    // sum would be 0; -2 shows that the whole update was undone.
    EXPECT_EQ(sinais(), -2);
}

TEST_F(CfgDocFormTest, ANewTypeIsStoredInCapitalsWithItsDefaultsAndListedByCategory) {
    ASSERT_TRUE(form->Execute());
    p().append();
    EXPECT_EQ(p().value(QStringLiteral("TIPO_CC")).toInt(), -1);
    EXPECT_EQ(p().value(QStringLiteral("TIPO_DOC")).toInt(), 0);
    p().setValue(QStringLiteral("CODIGO"), QStringLiteral("vdx"));
    p().setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("venda extra"));
    p().setValue(QStringLiteral("DESTINO"), 0);
    // Manual numbering is asked for on purpose: the post turns it back to 0 and says so, but still
    // stores the type.
    p().setValue(QStringLiteral("NUMERADOR_MANUAL"), 1);
    p().post();
    EXPECT_EQ(texts, QStringList{TCfgDoc::kSemNumeracaoManual});
    // One string checks three things: the designation in capitals, manual numbering off and the -1
    // that append proposed.
    EXPECT_EQ(workValue(QStringLiteral("SELECT DESIGNACAO || '/' || NUMERADOR_MANUAL || '/' || TIPO_CC FROM "
                                       "TAB_TIPODOC WHERE CODIGO = 'VDX'"))
                  .toString(),
              QStringLiteral("VENDA EXTRA/0/-1"));
    // The test never set an ID, so it was filled in while storing.
    EXPECT_FALSE(workValue(QStringLiteral("SELECT ID FROM TAB_TIPODOC WHERE CODIGO = 'VDX'")).isNull());

    // The code is not changed afterwards.
    p().edit();
    p().setValue(QStringLiteral("CODIGO"), QStringLiteral("OUTRO"));
    p().post();
    // The post goes through without an error and the code simply stays VDX.
    EXPECT_EQ(p().value(QStringLiteral("CODIGO")).toString(), QStringLiteral("VDX"));

    form->pcMain->setCurrentWidget(form->TodosGrid->parentWidget());
    FibDataSet& todos = form->Dados().Todos();
    ASSERT_TRUE(todos.active());
    EXPECT_TRUE(todos.locate(QStringLiteral("CODIGO"), QStringLiteral("VDX")));
    // Typing a name in "Designação" finds its type.
    QTableView* v = form->TodosGrid->view();
    // The search works on the current column, so a cell of DESIGNACAO is made current first.
    v->setCurrentIndex(v->model()->index(0, form->TodosGrid->columnOf(QStringLiteral("DESIGNACAO"))));
    EXPECT_TRUE(form->TodosGrid->incSearchType(QStringLiteral("nota de d")));
    EXPECT_EQ(todos.value(QStringLiteral("CODIGO")).toString(), QStringLiteral("ND"));
    screenshot(form.get(), QStringLiteral("cfgdoc-todos"));
}

TEST_F(CfgDocFormTest, TheCommandOpensItOnlyWithItsRight) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("CfgDoc"));
    ASSERT_NE(command, nullptr);
    // The command asks for the same right that grant changes here, so the two grants below decide
    // whether it opens.
    EXPECT_EQ(command->rightId, TCfgDoc::kMenu);
    main.show();
    QApplication::setActiveWindow(&main);
    // The right to create alone does not open the window.
    grant(QStringLiteral("CRIA = 1"));
    main.RunCommand(*command, QString());
    auto* janela = qobject_cast<TCfgDocForm*>(RegisteredWindow(QStringLiteral("EnsureCfgDocForm")));
    // Passes both when no window was created and when one exists but is not shown.
    EXPECT_FALSE(janela && janela->isVisible());
    grant(kAllRights);
    ASSERT_TRUE(main.RunCommand(*command, QString()));
    // Looked up again, because the earlier search may have found nothing.
    janela = qobject_cast<TCfgDocForm*>(RegisteredWindow(QStringLiteral("EnsureCfgDocForm")));
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    janela->hide();
}

} // namespace
