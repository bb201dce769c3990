// The grid analysis window over member rows: the customers listing from its command,
// its select by name or from QUERIES (read only), the pre-filter step, server sorting,
// row documents reaching their editors, and the rights on print and export.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/NamedSql.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/GridViewOptions.h"
#include "platform/ui/ReportPreview.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Three customers and one document type for each TIPO_DOC from 0 to 11. The names go in out of
// alphabetical order, so a sorted list can't pass by chance, and two customers share Porto, which
// the filter tests rely on. The CC_PLAFOND values add up to 1250.40. DESTINO is 1 for ORF and C3
// only, which gives the row document test both sides to reach.
const char* kClientes = R"(
INSERT INTO CLIENTES (ID, PK, NOME, NIF, LOCALIDADE, CC_PLAFOND) VALUES (1, 'C1', 'Obras Lda', '501000001', 'Porto', 1000.10);
INSERT INTO CLIENTES (ID, PK, NOME, NIF, LOCALIDADE, CC_PLAFOND) VALUES (2, 'C2', 'Betões SA', '501000002', 'Braga', 250.25);
INSERT INTO CLIENTES (ID, PK, NOME, NIF, LOCALIDADE, CC_PLAFOND) VALUES (3, 'C3', 'Alvenarias', '501000003', 'Porto', 0.05);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (901, 'AM1', 'Auto de medição', 8, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (902, 'VL1', 'Vale', 10, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (903, 'ORF', 'Orçamento fornecedor', 1, 1);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (904, 'FT1', 'Factura', 0, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (905, 'C2', 'Recibo', 2, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (906, 'C3', 'Outro', 3, 1);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (907, 'C4', 'Encomenda', 4, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (908, 'C5', 'Guia', 5, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (909, 'C6', 'Mov. armazém', 6, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (910, 'C7', 'Mov. obra', 7, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (911, 'C9', 'Produção', 9, 0);
INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES (912, 'C11', 'Inventário', 11, 0);
)";

// One number plays several parts: the right granted in SetUp, the window's MyCategoria, the TIPO
// of its REPORTS rows and the category its saved views and filters are kept under.
constexpr int kCategoriaClientes = 70101;

// The main window is made only by abrirPeloComando. Tests that don't need the command build the
// form directly over a bare parent widget and leave main empty.
struct AnaliseBaseTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The comma expression runs RegisterAnalyses once per process, at the first SetUp. The
        // registries are singletons that outlive a test, so a registration per test would repeat
        // the same members.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        // A fatal failure inside openCompany would only leave that function; the macro makes it
        // end SetUp too, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kClientes), kCategoriaClientes,
                                            QStringLiteral("ACEDE = 1, IMPRIME = 1")));
    }
    void TearDown() override {
        // Modal waits go first, before the window and the company they could touch.
        kvtest::cancelModalWaits();
        // The window was built over *dm, so it has to go before the base fixture takes the company
        // down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Collects NOME in the order the rows stand at that moment, so it checks both content and
    // sorting. It moves the cursor and leaves it past the last row; a caller that needs a current
    // row must position it again.
    QStringList nomes(DataSet& ds) {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next()) out << ds.value(QStringLiteral("NOME")).toString();
        return out;
    }
    // Takes the user's path: main window, command, hosted form. It gives null if the command is
    // not registered, is refused, or the registered window is of another class, so callers assert
    // on it. The form is hosted by the main window and the caller doesn't own it.
    TAnaliseBaseForm* abrirPeloComando() {
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 760);
        main->show();
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("ListagemClientes"));
        if (!c || !main->RunCommand(*c)) return nullptr;
        return qobject_cast<TAnaliseBaseForm*>(
            RegisteredWindow(QStringLiteral("EnsureHostedListagemClientesForm")));
    }
};

TEST_F(AnaliseBaseTest, TheCustomersListingOpensFromItsCommandByNameOrFromQueries) {
    TAnaliseBaseForm* w = abrirPeloComando();
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("LISTAGEM DE CLIENTES"));
    EXPECT_EQ(w->MyCategoria, kCategoriaClientes);
    ASSERT_TRUE(w->MyDataSet->active());
    // Its named select, ordered by name.
    EXPECT_EQ(nomes(*w->MyDataSet), QStringList({"Alvenarias", QString::fromUtf8("Betões SA"), "Obras Lda"}));
    ui::TDBGrid& g = *w->MyGrid;
    EXPECT_EQ(g.columnCaption(QStringLiteral("CODPOSTAL")), QString::fromUtf8("CÓD. POSTAL"));
    EXPECT_EQ(g.bands().size(), 8);
    EXPECT_EQ(g.bandCaption(QStringLiteral("NOME")), QString::fromUtf8("Identificação"));
    // The sum is 1000.10 + 250.25 + 0.05 = 1250.40. Formatting it through the field itself keeps
    // the check free of the separators and decimals in use.
    EXPECT_EQ(g.footerText(QStringLiteral("CC_PLAFOND")),
              w->MyDataSet->fieldByName(QStringLiteral("CC_PLAFOND")).displayText(1250.40));
    EXPECT_FALSE(g.isColumnVisible(QStringLiteral("PK")));
    // The row actions shown depend on the member: this one offers the entity of a row and no
    // document.
    EXPECT_TRUE(w->AbrirEntidadeAct->isVisible());
    EXPECT_FALSE(w->ConsultarDocumentoAct->isVisible());
    EXPECT_EQ(w->Ribbon()->pages().size(), 2);
    EXPECT_EQ(w->Ribbon()->pages()[0]->caption(), QStringLiteral("Principal"));

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // A picture is saved only when the variable names a folder. The cursor goes back to the first
    // row because nomes left it past the end, and pending events are handled so the grab shows the
    // painted state.
    if (!out.isEmpty()) {
        w->MyDataSet->first();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/analise-clientes.png")));
    }

    // A QUERIES row of the name takes the named select's place.
    exec(dm->SystemDatabase(),
         QStringLiteral("INSERT INTO QUERIES (ID, NOME, \"SQL\") VALUES (9001, 'LISTAGEM_CLIENTES', "
                        "'SELECT C.ID, C.PK AS ENTIDADE_PK, C.NOME, C.CC_PLAFOND FROM CLIENTES C "
                        "WHERE C.LOCALIDADE = ''Porto'' ORDER BY C.NOME DESC');"));
    // A new form is needed to see the QUERIES row, since a form that already has its rows keeps
    // them when executed again.
    TAnaliseBaseForm outra(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm")),
        main.get());
    ASSERT_TRUE(outra.Execute());
    // The stored text keeps only Porto and sorts by name descending, so Betões from Braga is gone
    // and Obras comes before Alvenarias. The named select would have given three rows the other
    // way round.
    EXPECT_EQ(nomes(*outra.MyDataSet), QStringList({"Obras Lda", "Alvenarias"}));

    // The select only reads: a text that writes fails and writes nothing.
    exec(dm->SystemDatabase(),
         QStringLiteral("UPDATE QUERIES SET \"SQL\" = 'INSERT INTO CLIENTES (ID, PK, NOME) "
                        "VALUES (9, ''C9'', ''Intruso'') RETURNING ID' WHERE ID = 9001;"));
    TAnaliseBaseForm escreve(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm")),
        main.get());
    // RETURNING makes the insert give back a value much as a select does, so the text is not
    // turned down merely for having no result. The count of 3 afterwards shows that customer 9 was
    // not kept.
    EXPECT_FALSE(escreve.Execute());
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")).toInt(), 3);
}

TEST_F(AnaliseBaseTest, ThePreFilterRunsOnceAndHeaderClicksSortOnTheServer) {
    exec(QStringLiteral("UPDATE TAB_GERAL SET PRE_FILTROS = 1;"));
    // Cancelled: the analysis closes without rows.
    kvtest::onModal<TPreFiltrosForm>([](TPreFiltrosForm* f) { f->btnCancelar->click(); });
    // The dialog is modal and runs inside this call, so its answer had to be set up beforehand.
    // The window is still found in the registry although the analysis was cancelled.
    TAnaliseBaseForm* w = abrirPeloComando();
    ASSERT_TRUE(w) << shown();
    EXPECT_FALSE(w->MyDataSet->active());
    EXPECT_FALSE(w->isVisible());
    // Ignored: every row; shown again, no second pre-filter and the rows stay.
    kvtest::onModal<TPreFiltrosForm>([](TPreFiltrosForm* f) { f->btnIgnorar->click(); });
    // The cancelled opening doesn't count as the one pre-filter, so the same form asks again here.
    ASSERT_TRUE(w->Execute());
    ASSERT_EQ(w->MyDataSet->recordCount(), 3);
    // The cursor is put on the last row as a mark. Had the second Execute opened the select again,
    // it would stand on the first row; display rows count from 0, so the third of three is 2.
    w->MyDataSet->last();
    ASSERT_TRUE(w->Execute());
    EXPECT_TRUE(w->MyDataSet->eof() || w->MyDataSet->currentDisplayRow() == 2);

    // Header clicks: descending, ascending, none; Shift adds a second column.
    ui::TDBGrid& g = *w->MyGrid;
    const int nome = g.columnOf(QStringLiteral("NOME"));
    // The second argument stands for Shift. The select already sorts by name ascending, so the
    // first click must turn the order round to show any effect: Obras Lda first, then Alvenarias
    // after the second click.
    g.headerClicked(nome, false);
    EXPECT_EQ(nomes(*w->MyDataSet).first(), QStringLiteral("Obras Lda"));
    g.headerClicked(nome, false);
    EXPECT_EQ(nomes(*w->MyDataSet).first(), QStringLiteral("Alvenarias"));
    g.headerClicked(g.columnOf(QStringLiteral("LOCALIDADE")), true);
    const QString legenda =
        g.view()->model()->headerData(g.columnOf(QStringLiteral("LOCALIDADE")), Qt::Horizontal).toString();
    // The caption carries the column's place in the sort: NOME is the first key and LOCALIDADE,
    // added with Shift, the second.
    EXPECT_TRUE(legenda.startsWith(QStringLiteral("2: "))) << legenda.toStdString();
    EXPECT_TRUE(g.view()->model()->headerData(nome, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // The added column appears in the data set's order clause, so the sort is part of the SQL and
    // not a reordering inside the grid.
    EXPECT_TRUE(w->MyDataSet->orderClause().contains(QStringLiteral("LOCALIDADE")));
    // Without Shift the others go, and the third click on the column leaves the select's own order.
    g.headerClicked(nome, false);
    // NOME had been clicked twice, so this plain click is its third and clears it, and LOCALIDADE
    // goes because Shift was not held. What remains is the ORDER BY written in the select.
    EXPECT_TRUE(g.sortState().isEmpty());
    EXPECT_EQ(w->MyDataSet->orderClause().simplified(), QStringLiteral("C.NOME"));
}

// A member with a hook of its own.
class TContaAberturas : public TAnaliseBaseForm {
public:
    using TAnaliseBaseForm::TAnaliseBaseForm;
    // Counts the calls the base form makes, so the test can tell an opening of the data from a
    // mere showing of the window.
    void AposAbrirDados() override { ++aberturas; }
    int aberturas = 0;
};

TEST_F(AnaliseBaseTest, TheHookRunsAfterEveryRealOpeningOnly) {
    // Declared before the form so that it is destroyed after it. A Qt parent that went first would
    // delete its children, and the form is a local variable.
    QWidget casa;
    TContaAberturas w(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm")), &casa);
    ASSERT_TRUE(w.Execute());
    EXPECT_EQ(w.aberturas, 1);
    ASSERT_TRUE(w.Execute()); // shown again: its rows stay
    EXPECT_EQ(w.aberturas, 1);
    // Sorting on the server means running the select again, so the hook counts it just like the
    // refresh below: 1 after Execute, 2 after the click, 3 after Actualizar.
    w.MyGrid->headerClicked(w.MyGrid->columnOf(QStringLiteral("NIF")), false);
    EXPECT_EQ(w.aberturas, 2);
    w.Actualizar->trigger();
    EXPECT_EQ(w.aberturas, 3);
    EXPECT_EQ(w.MyDataSet->recordCount(), 3);
}

TEST_F(AnaliseBaseTest, RowDocumentsReachTheirEditorsAndThePreviewByCategory) {
    // A member over documents of every category, its rows from a select of its own.
    static const NamedSql sql({"-- name: TESTE_DOCS\n"
                               "SELECT T.CODIGO AS TIPO_DOC, 'A' AS SERIE, 7 AS NUMERO, 2026 AS ANO, "
                               "CAST(2 AS INTEGER) AS VERSAO, T.TIPO_DOC AS CATEGORIA "
                               "FROM TAB_TIPODOC T ORDER BY T.CODIGO\n"});
    // A member made by hand and passed straight to the form, without entering the registry. Its
    // query name is looked up in the NamedSql it points to, which is static and so outlives the
    // form.
    TAnaliseMembro m;
    m.chave = QStringLiteral("TesteDocumentos");
    m.categoria = kCategoriaClientes;
    m.titulo = QStringLiteral("Documentos");
    m.query = QStringLiteral("TESTE_DOCS");
    m.sql = &sql;
    m.accoes = AccaoDocumento | AccaoPreVisualizar;
    QStringList abertos;
    // Categories 8 and 10 get no editor, which matches the empty editor text of AM1 and VL1 below.
    // Both sides are registered for the others, so a wrong side shows up as a wrong text and not
    // as silence.
    for (int categoria : {0, 1, 2, 3, 4, 5, 6, 7, 9, 11})
        for (int lado : {0, 1})
            TDocEditorRegistry::instance().Register(categoria, lado,
                                                    [&abertos, categoria, lado](const TDocKey& k) {
                                                        // Gives texts such as "1/1 ORF 7/2026 v2":
                                                        // category/side, type, number/year, version. The
                                                        // rows all carry version 2, but the key passes it on
                                                        // only for category 1; elsewhere the text ends in a
                                                        // bare "v".
                                                        abertos << QStringLiteral("%1/%2 %3 %4/%5 v%6")
                                                                       .arg(categoria)
                                                                       .arg(lado)
                                                                       .arg(k.TipoDoc)
                                                                       .arg(k.Numero)
                                                                       .arg(k.Ano)
                                                                       .arg(k.Versao);
                                                    });
    QStringList vistos;
    // Install swaps the handlers of the whole process and returns the earlier ones, kept to be put
    // back at the end. Only the preview handler is filled in; it records the call instead of
    // showing anything.
    const DocPrintService::Handlers antes = DocPrintService::Install(
        {{}, {}, [&vistos](const TDocKey& k, const QString&, int tipo, int destino, bool semSaida) {
             vistos << QStringLiteral("%1 %2 %3%4")
                           .arg(k.TipoDoc)
                           .arg(tipo)
                           .arg(destino)
                           .arg(semSaida ? " só ver" : "");
             return true;
         }});
    QWidget casa;
    TAnaliseBaseForm w(*dm, m, &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    EXPECT_TRUE(w.ConsultarDocumentoAct->isVisible());
    // One document type with the text its editor should record and the one its preview should
    // record.
    struct Caso {
        const char* tipo;
        const char* editor; // empty: none
        const char* preview;
    };
    // The side comes from the type's DESTINO: ORF and C3 give 1, the rest 0. Several categories
    // share a preview kind: 0, 3 and 5 use 11, while 6 and 7 use 15. Those using 11 are the
    // look-only ones. AM1 has a preview but no editor, and VL1 has neither.
    const Caso casos[] = {
        {"FT1", "0/0 FT1 7/2026 v", "FT1 11 0 só ver"},
        {"ORF", "1/1 ORF 7/2026 v2", "ORF 13 1"},
        {"C2", "2/0 C2 7/2026 v", "C2 12 0"},
        {"C3", "3/1 C3 7/2026 v", "C3 11 1 só ver"},
        {"C4", "4/0 C4 7/2026 v", "C4 14 0"},
        {"C5", "5/0 C5 7/2026 v", "C5 11 0 só ver"},
        {"C6", "6/0 C6 7/2026 v", "C6 15 0"},
        {"C7", "7/0 C7 7/2026 v", "C7 15 0"},
        {"AM1", "", "AM1 16 0"},
        {"C9", "9/0 C9 7/2026 v", "C9 17 0"},
        {"VL1", "", ""},
        {"C11", "11/0 C11 7/2026 v", "C11 20 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        ASSERT_TRUE(w.MyDataSet->locate(QStringLiteral("TIPO_DOC"), QString::fromLatin1(c.tipo)));
        // Emptied for each case, so a list holds only what this row caused, and an expected empty
        // list proves that nothing was called.
        abertos.clear();
        vistos.clear();
        w.AbrirDocumento();
        // The star reads the first character of the text: an empty text is zero there and stands
        // for no call at all.
        EXPECT_EQ(abertos, *c.editor ? QStringList{QString::fromUtf8(c.editor)} : QStringList());
        w.PreVisualizarDocumento();
        EXPECT_EQ(vistos, *c.preview ? QStringList{QString::fromUtf8(c.preview)} : QStringList());
    }
    // A type that is not there: said, nothing opened.
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC WHERE CODIGO = 'AM1';"));
    // The rows were loaded before the deletion, so AM1 can still be found in the list. Its preview
    // worked a moment ago in the loop; only the missing type makes the difference now.
    ASSERT_TRUE(w.MyDataSet->locate(QStringLiteral("TIPO_DOC"), QStringLiteral("AM1")));
    texts.clear();
    w.PreVisualizarDocumento();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Documento não encontrado.")});
    // The installed handler writes to vistos and the editors to abertos, both locals. They have to
    // leave the shared registries before this function ends, or a later call would write to
    // variables that are gone.
    DocPrintService::Install(antes);
    for (int categoria : {0, 1, 2, 3, 4, 5, 6, 7, 9, 11})
        for (int lado : {0, 1}) TDocEditorRegistry::instance().Unregister(categoria, lado);
}

TEST_F(AnaliseBaseTest, EveryMemberOpensAndHasItsReportKind) {
    // Goes through the registry itself, so a newly registered member is covered without touching
    // the test. It must open on this company, take its title from its definition, and have exactly
    // one TIPO_REPORTS row for its category: none or a duplicate both fail.
    for (const TAnaliseMembro& m : TAnaliseMembros::instance().all()) {
        SCOPED_TRACE(m.chave.toStdString());
        QWidget casa;
        TAnaliseBaseForm w(*dm, m, &casa);
        EXPECT_TRUE(w.Execute()) << shown();
        EXPECT_TRUE(w.MyDataSet->active());
        EXPECT_EQ(w.windowTitle(), m.titulo);
        EXPECT_EQ(kvtest::scalar(dm->SystemDatabase(),
                                 QStringLiteral("SELECT COUNT(*) FROM TIPO_REPORTS WHERE TIPO = :T"),
                                 {{QStringLiteral("T"), m.categoria}})
                      .toInt(),
                  1);
    }
}

TEST_F(AnaliseBaseTest, AReportPrintsTheListAsItIsFiltered) {
    QFile modelo(dm->ReportsDir + QStringLiteral("/clientes.xml"));
    ASSERT_TRUE(modelo.open(QIODevice::WriteOnly));
    // The template takes its rows from a data set named Lista and prints the value [Filtro]. The
    // analysis has to supply both names for the report to run without a message.
    modelo.write(R"(<report><band type="masterData" name="Linhas" dataset="Lista" height="6">
<field x="0" y="0" w="100" h="5" expr="Lista.NOME"/><text x="100" y="0" w="80" h="5">[Filtro]</text>
</band></report>)");
    // Closing writes out what is still buffered, so the report later reads a whole file.
    modelo.close();
    exec(dm->MainDatabase(),
         QStringLiteral("INSERT INTO REPORTS (ID, TIPO, FICHEIRO) VALUES (9001, %1, 'clientes.xml');")
             .arg(kCategoriaClientes));
    QWidget casa;
    TAnaliseBaseForm w(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm")), &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    // Porto leaves Obras Lda and Alvenarias, 2 of the 3 customers. The filter is set before
    // printing and must still hold afterwards.
    w.MyGrid->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Porto"));
    ASSERT_EQ(w.MyDataSet->recordCount(), 2);
    // The reports menu is filled when it is about to show. Nobody opens it here, so the signal is
    // sent by hand; the single entry is the REPORTS row inserted above.
    emit w.Relatorios->aboutToShow();
    ASSERT_EQ(w.Relatorios->actions().size(), 1);
    EXPECT_EQ(w.Relatorios->actions()[0]->text(), QStringLiteral("clientes.xml"));
    // Stays -1 if the preview never appears, so the 0 expected below proves both that it opened
    // and that it stood on its first page. Rejecting the dialog lets the trigger call return.
    int paginas = -1;
    kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
        paginas = p->currentPage();
        p->reject();
    });
    texts.clear();
    w.Relatorios->actions()[0]->trigger();
    // The template's list is the analysis's own rows: nothing unknown, and the preview shown.
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(paginas, 0);
    EXPECT_EQ(w.MyDataSet->recordCount(), 2);
}

TEST_F(AnaliseBaseTest, SavedViewsAndFiltersOfTheCategoryApplyFromTheirMenus) {
    QWidget casa;
    const TAnaliseMembro& m =
        *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm"));
    TAnaliseBaseForm w(*dm, m, &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    // A view made on the grid, kept, and the grid put back as it was.
    w.MyGrid->setColumnCaption(QStringLiteral("NOME"), QStringLiteral("Designação"));
    // Hidden is set on purpose: the Always expected after applying the view can then not be a
    // leftover of the grid's earlier state.
    w.MyGrid->setGroupFooters(ui::GroupFooters::Hidden);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ui::SaveBandedViewToStream(w.MyGrid, &b));
    TSavedStore vistas(dm->MainDatabase(), TSavedStore::Vistas, kCategoriaClientes, dm->UserID);
    ASSERT_TRUE(vistas.save(QStringLiteral("DESIGNAÇÃO"), {}, false, b.data(), {}, 1));
    // A view with a name but no content, to show that the menu offers it and that applying it ends
    // in a message.
    ASSERT_TRUE(vistas.save(QStringLiteral("VAZIA"), {}, false, {}, {}, 1));
    FilterCriteria porto;
    porto.root.addItem(QStringLiteral("LOCALIDADE"), FilterOperator::Equal, QStringLiteral("Porto"));
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, kCategoriaClientes, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("PORTO"), {}, false, porto.toData(), {}, 1));
    // Back to another caption, so only applying the saved view can bring Designação again.
    w.MyGrid->setColumnCaption(QStringLiteral("NOME"), QStringLiteral("Nome"));

    // The menus are loaded after the saves, so that the new entries are among their actions.
    w.CarregarVistasGuardadas();
    w.CarregarFiltrosGuardados();
    const auto botao = [](QMenu* menu, const QString& nome) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == nome) return a;
        return nullptr;
    };
    QAction* vista = botao(w.VistasGuardadas, QString::fromUtf8("DESIGNAÇÃO"));
    ASSERT_TRUE(vista);
    vista->trigger();
    EXPECT_EQ(w.MyGrid->columnCaption(QStringLiteral("NOME")), QString::fromUtf8("Designação"));
    // A view applied shows its group footers always, and the page reads it again.
    EXPECT_EQ(w.MyGrid->groupFooters(), ui::GroupFooters::Always);
    EXPECT_EQ(w.Opcoes->rodapeGrupos->currentText(), QString::fromUtf8("Sempre visíveis"));
    texts.clear();
    botao(w.VistasGuardadas, QStringLiteral("VAZIA"))->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Definições inválidas!")});

    QAction* filtro = botao(w.FiltrosGuardados, QStringLiteral("PORTO"));
    ASSERT_TRUE(filtro);
    filtro->trigger();
    EXPECT_EQ(nomes(*w.MyDataSet), QStringList({"Alvenarias", "Obras Lda"}));
    EXPECT_FALSE(w.MyGrid->filterDisplayText().isEmpty());
    // "Limpar Filtro Actual" asks first.
    answer = kv::AnswerNo;
    // With No as the answer the filter stays and 2 rows remain; with Yes the next call brings back
    // all 3.
    w.LimparFiltroActual();
    EXPECT_EQ(w.MyDataSet->recordCount(), 2);
    answer = kv::AnswerYes;
    w.LimparFiltroActual();
    EXPECT_EQ(w.MyDataSet->recordCount(), 3);
}

TEST_F(AnaliseBaseTest, PrintExportAndReportsNeedTheCategorysRights) {
    // Access alone is granted now, without the print right that SetUp gave. The window must still
    // open, and only its outputs are refused.
    grant(QStringLiteral("ACEDE = 1"));
    QWidget casa;
    TAnaliseBaseForm w(
        *dm, *TAnaliseMembros::instance().find(QStringLiteral("EnsureHostedListagemClientesForm")), &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    texts.clear();
    w.PreVisualizar();
    w.ExportarGrelha(2);
    w.ImprimirRelatorio(QStringLiteral("clientes.fr3"));
    // One message for each of the three calls, in place of any preview, export or report. The
    // report named here is not created by this test, so the refusal doesn't depend on finding it.
    EXPECT_EQ(texts, QStringList(3, QString::fromUtf8("Opção não autorizada!")));
}

} // namespace
