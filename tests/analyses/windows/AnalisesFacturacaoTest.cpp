// The billing lists over the documents fixture: each opens from its command under its
// right with its title, category and side; the footers agree with plain SQL over the
// same documents; the origin columns follow their rules; the row actions reach the
// article, the supplier and the document's editor.
#include "CompanyUserFixture.h"
#include "SharedInstallation.h"
#include "SystemFixture.h"

#include "analyses/AnalysesSql.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <functional>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks the billing, delivery-note and miscellaneous lists on a company loaded from a script, and
// first that the named statements prepare on a new installation. Rights, titles and sides are
// tested through abrir, which runs the command in the main window; figures, columns and row
// actions mostly through lista, which executes a registered member directly. The lists read only
// the columns in use, so a test that wants a hidden column's value shows it first. Tests that need
// more data add it with exec before the list is executed. Record windows and document editors are
// replaced by callbacks that write to local lists.
QString documentos() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/documentos.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Needs no company, so it is a plain test outside the fixture. The names of the statements that
// fail are returned and compared with an empty list, so a failure prints which they are.
TEST(NamedStatements, TheAnalysesOnesPrepareOnANewInstallation) {
    kvtest::SystemFixture& f = kvtest::sharedInstallation(); // only read
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, AnalysesStatements(), prepared), QStringList());
    // An empty set of statements would also leave no failures; the lower bound keeps the check
    // above from passing on nothing.
    EXPECT_GE(prepared, 18);
}

struct AnalisesFacturacaoTest : CompanyUserFixture {
    // Reset before the base fixture's TearDown, as it is built on that fixture's data module.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A function's static is initialised once, so later tests in the same process don't
        // register the analyses again.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = documentos();
        ASSERT_FALSE(script.isEmpty());
        // Stops SetUp if the company doesn't open, as dm is dereferenced on the next line. Only
        // category 70802 is granted here; a test that opens another list by command has to grant
        // its own.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70802, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        // abrir asks for a visible window, and a hosted one is visible only while this one is.
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Returns null when the command is unknown or refused, and when the window is missing, hidden
    // or not a list, so callers need one check. The window belongs to the application, not to the
    // caller.
    TAnaliseBaseForm* abrir(const char* comando, const char* chave) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!c || !main->RunCommand(*c)) return nullptr;
        auto* w = qobject_cast<TAnaliseBaseForm*>(RegisteredWindow(QString::fromLatin1(chave)));
        return w && w->isVisible() ? w : nullptr;
    }
    // A member on its own, hosted, prepared and opened.
    std::unique_ptr<TAnaliseBaseForm> lista(const char* chave) {
        // Skips the command and its right: the tests execute lists of many categories with 70802
        // alone granted. An unknown key and a failed Execute both come back as null, which callers
        // have to assert before use.
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(chave));
        if (!m) return nullptr;
        auto w = std::make_unique<TAnaliseBaseForm>(*dm, *m, main.get());
        if (!w->Execute()) return nullptr;
        return w;
    }
    // The reference figure for a footer, taken without the list's own query. The table is passed
    // with its alias, as in "DOCUMENTOS_LINHAS X", and the expression may use X for it and D for
    // its document. "DOCUMENTOS X" works too: the document joins itself on its four key columns
    // and counts once. classe 0 with destino 0 selects sales, with destino 1 purchases.
    double somaSql(const char* expressao, const char* tabela, int classe, int destino) {
        const QString sql =
            QStringLiteral(
                "SELECT SUM(%1) FROM %2 JOIN DOCUMENTOS D ON (D.TIPO_DOC = X.TIPO_DOC AND "
                "D.SERIE = X.SERIE AND D.ANO = X.ANO AND D.NUMERO = X.NUMERO) JOIN TAB_TIPODOC T ON "
                "(T.CODIGO = D.TIPO_DOC) WHERE T.TIPO_DOC = %3 AND T.DESTINO = %4")
                .arg(QLatin1String(expressao), QLatin1String(tabela))
                .arg(classe)
                .arg(destino);
        // A sum over no rows is null in SQL and becomes 0 here.
        return workValue(sql).toDouble();
    }
    static QString rodape(TAnaliseBaseForm& w, const char* campo) {
        return w.MyGrid->footerText(QString::fromLatin1(campo));
    }
    // Gives a number the text its field would show, for quantities and rates as well as money, so
    // that it compares with a footer whatever the number of decimals.
    static QString dinheiro(TAnaliseBaseForm& w, const char* campo, double v) {
        return w.MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText(v);
    }
};

TEST_F(AnalisesFacturacaoTest, EveryListOpensFromItsCommandUnderItsRight) {
    // destino is the value expected in the form's MyDestino, not the side of its documents: the
    // suppliers' lists by article and by tax rate expect 0 although their rows are of side 1. The
    // side of the rows is worked out from the category further down. artigo tells whether the
    // article action is offered, which is so in the lists by article alone.
    struct Caso {
        const char* comando;
        const char* chave;
        int categoria;
        const char* titulo;
        int destino;
        bool artigo;
    };
    const Caso casos[] = {
        {"AnaliseFactDocCli", "EnsureHostedAnaliseFactDocCliForm", 70802,
         "LISTAGEM DE VENDAS POR DOCUMENTO (CLIENTES)", 0, false},
        {"AnaliseFactStkCli", "EnsureHostedAnaliseFactStkCliForm", 70803,
         "LISTAGEM DE VENDAS POR ARTIGOS (CLIENTES)", 0, true},
        {"AnaliseFactIvasCli", "EnsureHostedAnaliseFactIvasCliForm", 70804,
         "LISTAGEM DE VENDAS POR IVAS (CLIENTES)", 0, false},
        {"AnaliseFactDocFor", "EnsureHostedAnaliseFactDocForForm", 70852,
         "LISTAGEM DE COMPRAS POR DOCUMENTO (FORNECEDORES)", 1, false},
        {"AnaliseFactStkFor", "EnsureHostedAnaliseFactStkForForm", 70853,
         "LISTAGEM DE COMPRAS POR ARTIGOS (FORNECEDORES)", 0, true},
        {"AnaliseFactIvasFor", "EnsureHostedAnaliseFactIvasForForm", 70854,
         "LISTAGEM DE COMPRAS POR IVAS (FORNECEDORES)", 0, false},
        {"AnaliseGuiasDocCli", "EnsureHostedAnaliseGuiasDocCliForm", 71202,
         "LISTAGEM DE GUIAS POR DOCUMENTO (CLIENTES)", 0, false},
        {"AnaliseGuiasStkCli", "EnsureHostedAnaliseGuiasStkCliForm", 71203,
         "LISTAGEM DE GUIAS POR ARTIGOS (CLIENTES)", 0, true},
        {"AnaliseGuiasIvasCli", "EnsureHostedAnaliseGuiasIvasCliForm", 71204,
         "LISTAGEM DE GUIAS POR IVAS (CLIENTES)", 0, false},
        {"AnaliseGuiasDocFor", "EnsureHostedAnaliseGuiasDocForForm", 71252,
         "LISTAGEM DE GUIAS POR DOCUMENTO (FORNECEDORES)", 1, false},
        {"AnaliseGuiasStkFor", "EnsureHostedAnaliseGuiasStkForForm", 71253,
         "LISTAGEM DE GUIAS POR ARTIGOS (FORNECEDORES)", 0, true},
        {"AnaliseGuiasIvasFor", "EnsureHostedAnaliseGuiasIvasForForm", 71254,
         "LISTAGEM DE GUIAS POR IVAS (FORNECEDORES)", 0, false},
        {"AnaliseOutrosDocCli", "EnsureHostedAnaliseOutrosDocCliForm", 71302,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR DOCUMENTO (CLIENTES)", 0, false},
        {"AnaliseOutrosStkCli", "EnsureHostedAnaliseOutrosStkCliForm", 71303,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR ARTIGOS (CLIENTES)", 0, true},
        {"AnaliseOutrosIvasCli", "EnsureHostedAnaliseOutrosIvasCliForm", 71304,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR IVAS (CLIENTES)", 0, false},
        {"AnaliseOutrosDocFor", "EnsureHostedAnaliseOutrosDocForForm", 71352,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR DOCUMENTO (FORNECEDORES)", 1, false},
        {"AnaliseOutrosStkFor", "EnsureHostedAnaliseOutrosStkForForm", 71353,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR ARTIGOS (FORNECEDORES)", 0, true},
        {"AnaliseOutrosIvasFor", "EnsureHostedAnaliseOutrosIvasForForm", 71354,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR IVAS (FORNECEDORES)", 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        // An explicit refusal, since the first case's category was granted in SetUp.
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(c.comando, c.chave));
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 1"));
        TAnaliseBaseForm* w = abrir(c.comando, c.chave);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(w->MyPrintTitle, QString::fromUtf8(c.titulo));
        EXPECT_EQ(w->MyCategoria, c.categoria);
        EXPECT_EQ(w->MyDestino, c.destino);
        EXPECT_TRUE(w->MyDataSet->active());
        EXPECT_EQ(w->AbrirArtigoAct->isVisible(), c.artigo);
        for (QAction* a :
             {w->AbrirEntidadeAct, w->AbrirObraAct, w->ConsultarDocumentoAct, w->PreVisualizarDocumentoAct})
            EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
        // Every row is of the list's kind and side.
        const int classe = c.categoria % 1000 / 100 == 8 ? 0 : c.categoria % 1000 / 100 == 2 ? 5 : 3;
        // The last two digits tell the side: 52 in 70852 is a supplier's list, 04 in 71204 a
        // customer's.
        const int lado = c.categoria % 100 >= 50 ? 1 : 0;
        // Shown first: the lists read only the columns they show.
        w->MyGrid->setColumnVisible(QStringLiteral("CLASSE_DOCUMENTO"), true);
        for (w->MyDataSet->first(); !w->MyDataSet->eof(); w->MyDataSet->next()) {
            EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CLASSE_DOCUMENTO")).toInt(), classe);
            EXPECT_EQ(w->MyDataSet->value(QStringLiteral("DESTINO")).toInt(), lado);
        }
        w->close();
    }
}

TEST_F(AnalisesFacturacaoTest, FootersAgreeWithPlainSqlOverTheSameDocuments) {
    auto vendas = lista("EnsureHostedAnaliseFactDocCliForm");
    ASSERT_TRUE(vendas) << shown();
    // The invoice, the credit note (negative) and the voided invoice, each listed once.
    EXPECT_EQ(vendas->MyDataSet->recordCount(), 3);
    // The credit note counts against the sales and the voided invoice counts in full, so the
    // footer is 167.50. The same footer is then held against the database, which ties the fixed
    // figure to the fixture.
    EXPECT_EQ(rodape(*vendas, "TOTAL_BASE"), dinheiro(*vendas, "TOTAL_BASE", 136.75 - 30.75 + 61.50));
    EXPECT_EQ(rodape(*vendas, "TOTAL_BASE"),
              dinheiro(*vendas, "TOTAL_BASE", somaSql("D.TOTAL_BASE * D.VALOR_DELTA", "DOCUMENTOS X", 0, 0)));
    // Moves to the credit note, whose values the next lines read. The amount is negative in the
    // row itself, not only in the footer.
    ASSERT_TRUE(vendas->MyDataSet->locate(QStringLiteral("TIPO_DOC"), QStringLiteral("XNC")));
    EXPECT_DOUBLE_EQ(vendas->MyDataSet->value(QStringLiteral("TOTAL")).toDouble(), -30.75);
    EXPECT_EQ(vendas->MyDataSet->value(QStringLiteral("ESTADO")).toInt(), 1);
    // Whole years to the document's date: the birthday two days after the invoice.
    EXPECT_EQ(vendas->MyDataSet->value(QStringLiteral("IDADE_ENTIDADE")).toInt(), 46);
    vendas->MyDataSet->first();
    EXPECT_EQ(vendas->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("XFT"));
    EXPECT_EQ(vendas->MyDataSet->value(QStringLiteral("IDADE_ENTIDADE")).toInt(), 45);

    auto compras = lista("EnsureHostedAnaliseFactIvasForForm");
    ASSERT_TRUE(compras) << shown();
    // Purchases by tax rate: 41.40 over the supplier's documents, with no change of sign in the
    // plain sum.
    EXPECT_EQ(rodape(*compras, "VALOR_BASE"), dinheiro(*compras, "VALOR_BASE", 41.40));
    EXPECT_EQ(rodape(*compras, "VALOR_BASE"),
              dinheiro(*compras, "VALOR_BASE", somaSql("X.VALOR_BASE", "DOCUMENTOS_IVAS X", 0, 1)));
    // Tested for null and not through toInt, which would give 0 for an unknown age.
    EXPECT_TRUE(compras->MyDataSet->value(QStringLiteral("IDADE_ENTIDADE")).isNull());

    auto artigos = lista("EnsureHostedAnaliseFactStkCliForm");
    ASSERT_TRUE(artigos) << shown();
    EXPECT_EQ(artigos->MyDataSet->recordCount(), 4);
    // Two lines of the first invoice, the credited line and the line of the voided invoice: 21 in
    // all.
    EXPECT_EQ(rodape(*artigos, "QTD"), dinheiro(*artigos, "QTD", 10 + 1 - 10 + 20));
    EXPECT_EQ(rodape(*artigos, "QTD"),
              dinheiro(*artigos, "QTD", somaSql("X.QTD * D.VALOR_DELTA", "DOCUMENTOS_LINHAS X", 0, 0)));
    // Rates are averaged, not summed: 20, 40, 20 and a line without one.
    EXPECT_EQ(rodape(*artigos, "LUCRO_PERCENT"), dinheiro(*artigos, "LUCRO_PERCENT", 80.0 / 3));
    EXPECT_EQ(rodape(*artigos, "DESCONTO_2"), dinheiro(*artigos, "DESCONTO_2", 20.0 / 3));

    // The delivery-note lists hold the note only, the customers' the customer's.
    for (const char* chave : {"EnsureHostedAnaliseGuiasDocCliForm", "EnsureHostedAnaliseGuiasIvasCliForm",
                              "EnsureHostedAnaliseGuiasStkCliForm"}) {
        SCOPED_TRACE(chave);
        auto guias = lista(chave);
        ASSERT_TRUE(guias) << shown();
        // Fatal before the row is read. The supplier's note is in the same database, so a count of
        // one also tells that the sides are kept apart.
        ASSERT_EQ(guias->MyDataSet->recordCount(), 1);
        EXPECT_EQ(guias->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("XGR"));
    }
    auto guiasFor = lista("EnsureHostedAnaliseGuiasDocForForm");
    ASSERT_TRUE(guiasFor) << shown();
    ASSERT_EQ(guiasFor->MyDataSet->recordCount(), 1);
    // The counterpart of the loop above: the suppliers' list holds their note and not the
    // customer's.
    EXPECT_EQ(guiasFor->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("XGF"));
}

TEST_F(AnalisesFacturacaoTest, OriginColumnsFollowTheirRulesAndChartFieldsWaitToBeAdded) {
    // visivel is the state when the list opens, escolhivel whether the user may bring the column
    // up. Three pairs occur: hidden for good, hidden but on offer, and shown.
    struct Caso {
        const char* chave;
        bool visivel;
        bool escolhivel;
    };
    const Caso casos[] = {
        {"EnsureHostedAnaliseFactDocCliForm", false, false},
        {"EnsureHostedAnaliseGuiasDocCliForm", false, false},
        {"EnsureHostedAnaliseFactStkCliForm", false, true},
        {"EnsureHostedAnaliseOutrosStkCliForm", false, true},
        {"EnsureHostedAnaliseFactIvasCliForm", true, true},
        {"EnsureHostedAnaliseFactIvasForForm", true, true},
        {"EnsureHostedAnaliseFactDocForForm", true, true},
        {"EnsureHostedAnaliseFactStkForForm", true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.chave);
        auto w = lista(c.chave);
        ASSERT_TRUE(w) << shown();
        for (const char* campo : {"NUMERO_ORIGEM", "DATA_ORIGEM"}) {
            // The field has to be in the dataset even where the column may not be chosen, so
            // hiding it is the grid's doing and not a gap in the query.
            ASSERT_TRUE(w->MyDataSet->findField(QString::fromLatin1(campo))) << campo;
            EXPECT_EQ(w->MyGrid->isColumnVisible(QString::fromLatin1(campo)), c.visivel) << campo;
            EXPECT_EQ(w->MyGrid->isColumnCustomizable(QString::fromLatin1(campo)), c.escolhivel) << campo;
        }
        // Read for the charts and pivots: offered in the chooser, not shown.
        EXPECT_FALSE(w->MyGrid->isColumnVisible(QStringLiteral("ENTIDADE_PK")));
        EXPECT_TRUE(w->MyGrid->isColumnCustomizable(QStringLiteral("ENTIDADE_PK")));
    }
    // The customers' by-line list lets them be shown, and hides them at the next preparation.
    auto w = lista("EnsureHostedAnaliseFactStkCliForm");
    ASSERT_TRUE(w);
    // Changes a column that starts hidden but on offer, to see which of the two calls to Execute
    // puts it back.
    w->MyGrid->setColumnVisible(QStringLiteral("NUMERO_ORIGEM"), true);
    ASSERT_TRUE(w->Execute()); // shown again: what the user did stays
    EXPECT_TRUE(w->MyGrid->isColumnVisible(QStringLiteral("NUMERO_ORIGEM")));
    // Closing the datasets is what makes the next Execute prepare the list anew, and with that the
    // column's starting state returns. Without it, as above, Execute leaves the grid as the user
    // set it.
    w->CloseDataSets();
    ASSERT_TRUE(w->Execute());
    EXPECT_FALSE(w->MyGrid->isColumnVisible(QStringLiteral("NUMERO_ORIGEM")));
}

// The list by line reads from the server only the columns it shows and the row actions'
// keys; a column shown, grouped or sorted on reads them all, back on the same row, and the
// next refresh reads again only those then shown.
TEST_F(AnalisesFacturacaoTest, TheListByLineReadsTheColumnsItShows) {
    // One way of bringing a hidden column into use. accao labels the trace and also picks the
    // check that applies to one case alone.
    struct Caso {
        const char* accao;
        std::function<void(TAnaliseBaseForm&)> fazer;
    };
    // All three cases use CLASSE_DOCUMENTO, which the list doesn't show at first and which no row
    // action needs, so nothing else can be the cause of its being read.
    const Caso casos[] = {
        {"shown", [](TAnaliseBaseForm& w) { w.MyGrid->setColumnVisible(QStringLiteral("CLASSE_DOCUMENTO"), true); }},
        {"grouped", [](TAnaliseBaseForm& w) { w.MyGrid->setGroupColumns({QStringLiteral("CLASSE_DOCUMENTO")}); }},
        {"sorted",
         [](TAnaliseBaseForm& w) {
             w.MyGrid->setSorting({{QStringLiteral("CLASSE_DOCUMENTO"), Qt::AscendingOrder}});
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.accao);
        // A new form for each case, as one that has already read the column couldn't show what
        // triggers the reading.
        auto w = lista("EnsureHostedAnaliseFactStkCliForm");
        ASSERT_TRUE(w) << shown();
        FibDataSet& ds = *w->MyDataSet;
        // A star would mean that the rows are fetched with all their columns; here they must be
        // named one by one.
        EXPECT_FALSE(ds.rowsSelectSql().contains(QLatin1Char('*')));
        for (const char* campo : {"CODIGO", "NOME_DA_FAMILIA", "ID", "TIPO_DOC", "SERIE", "ANO", "NUMERO",
                                  "ENTIDADE_ID", "REF_ARTIGO", "OBRA_ID", "DESTINO"})
            EXPECT_TRUE(ds.readsField(QString::fromLatin1(campo))) << campo;
        EXPECT_FALSE(ds.readsField(QStringLiteral("CLASSE_DOCUMENTO")));
        // Reading a field that was not fetched is no error and gives null. The row actions' keys
        // are therefore in the list above: left out while hidden, they would hand an empty key to
        // the action.
        EXPECT_TRUE(ds.value(QStringLiteral("CLASSE_DOCUMENTO")).isNull());

        // Moves to a known row, so that the rereading has a position to restore.
        ASSERT_TRUE(ds.locate(QStringLiteral("CODIGO"), QStringLiteral("CAM.AZUL.M")));
        c.fazer(*w);
        // No refresh is asked for: the change in the grid is itself enough to have the column
        // read.
        EXPECT_TRUE(ds.readsField(QStringLiteral("CLASSE_DOCUMENTO")));
        // The position is checked after showing a column only; for grouping and sorting this test
        // says nothing about the current row.
        if (QLatin1String(c.accao) == QLatin1String("shown")) {
            EXPECT_EQ(ds.value(QStringLiteral("CODIGO")).toString(), QStringLiteral("CAM.AZUL.M"));
        }
        // The expected 0 is also what a null would give, so this loop means something only
        // together with the readsField check above.
        for (ds.first(); !ds.eof(); ds.next())
            EXPECT_EQ(ds.value(QStringLiteral("CLASSE_DOCUMENTO")).toInt(), 0);

        w->Actualizar->trigger();
        EXPECT_FALSE(ds.rowsSelectSql().contains(QLatin1Char('*')));
        // Still read after the refresh, and in the second and third cases this is due to the
        // grouping or the sorting, as the column was not shown by hand.
        EXPECT_TRUE(ds.readsField(QStringLiteral("CLASSE_DOCUMENTO")));
        // No step of this test brings QTD_A into use, so its absence shows that the refresh went
        // back to the narrow set instead of keeping what the full reading had fetched.
        EXPECT_FALSE(ds.readsField(QStringLiteral("QTD_A")));
    }
}

TEST_F(AnalisesFacturacaoTest, RowActionsReachTheArticleTheSupplierAndTheEditor) {
    QStringList abertos;
    // Registers a blank record window for one type and notes each opening as "TYPE key". The type
    // is captured by value because the callback outlives this call; the list is captured by
    // reference and must outlive the registration.
    const auto ficha = [&abertos](const QString& tipo) {
        RegisterRecordWindow(
            tipo, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
            [&abertos, tipo](QWidget*, const QVariant& key, bool) {
                abertos << tipo + QLatin1Char(' ') + key.toString();
                return true;
            });
    };
    for (const char* tipo : {"ARTIGOS", "CLIENTES", "FORNECEDORES"}) ficha(QString::fromLatin1(tipo));
    QStringList documentosAbertos;
    // Takes the place of a document editor and notes the key it is given as type, series, number
    // and year, as in "XFT A 1/2026". The same pair 0, 0 has to be passed to Unregister.
    TDocEditorRegistry::instance().Register(0, 0, [&documentosAbertos](const TDocKey& k) {
        documentosAbertos << QStringLiteral("%1 %2 %3/%4").arg(k.TipoDoc, k.Serie).arg(k.Numero).arg(k.Ano);
    });

    auto artigos = lista("EnsureHostedAnaliseFactStkCliForm");
    ASSERT_TRUE(artigos) << shown();
    // The colour/size line: its code is the cell's, the article is CAM.
    ASSERT_TRUE(artigos->MyDataSet->locate(QStringLiteral("CODIGO"), QStringLiteral("CAM.AZUL.M")));
    artigos->AbrirArtigoAct->trigger();
    artigos->AbrirEntidadeAct->trigger();
    artigos->ConsultarDocumentoAct->trigger();
    // The row's code is CAM.AZUL.M but the article opened is CAM, so the action goes by the
    // article's key and not by the code on display. The order is that of the triggers above.
    EXPECT_EQ(abertos, QStringList({"ARTIGOS CAM", "CLIENTES 501"}));
    EXPECT_EQ(documentosAbertos, QStringList{"XFT A 1/2026"});

    abertos.clear();
    auto compras = lista("EnsureHostedAnaliseFactDocForForm");
    ASSERT_TRUE(compras) << shown();
    ASSERT_EQ(compras->MyDataSet->recordCount(), 1);
    compras->AbrirEntidadeAct->trigger();
    // A purchase's row leads to the supplier's record, while the same action on the sale above
    // opened the customer's.
    EXPECT_EQ(abertos, QStringList{"FORNECEDORES 601"});

    // Without a row nothing opens.
    abertos.clear();
    auto vazia = lista("EnsureHostedAnaliseOutrosStkForForm");
    ASSERT_TRUE(vazia) << shown();
    // A filter that no code matches empties the list whatever the fixture holds, and the assertion
    // below makes sure of it before the actions are tried.
    vazia->MyGrid->setFilterText(QStringLiteral("CODIGO"), QStringLiteral("NADA"));
    ASSERT_EQ(vazia->MyDataSet->recordCount(), 0);
    vazia->AbrirArtigoAct->trigger();
    vazia->AbrirEntidadeAct->trigger();
    EXPECT_TRUE(abertos.isEmpty());

    // The callbacks point to lists local to this test, so they are withdrawn before it returns.
    TDocEditorRegistry::instance().Unregister(0, 0);
    for (const char* tipo : {"ARTIGOS", "CLIENTES", "FORNECEDORES"})
        UnregisterRecordWindow(QString::fromLatin1(tipo));
}

TEST_F(AnalisesFacturacaoTest, TheSalesByDocumentListLooksRight) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // No grant is needed, since SetUp gives the right to this very list.
    TAnaliseBaseForm* w = abrir("AnaliseFactDocCli", "EnsureHostedAnaliseFactDocCliForm");
    ASSERT_TRUE(w) << shown();
    w->MyDataSet->first();
    QCoreApplication::processEvents();
    // The test passes once the picture is written; save returns false when the folder can't be
    // written to.
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/vendas-por-documento.png")));
}

// The list by line names the references of its line, of its document and of its article;
// a reference left empty shows no name, and the filter row finds lines by a name.
TEST_F(AnalisesFacturacaoTest, TheListByLineNamesTheReferencesOfItsLineDocumentAndArticle) {
    // Completes the fixture before the list is executed. The references hang at different levels:
    // the work, seller and payment terms on invoice XFT 1, the warehouse on its first line only,
    // and the brand, category and gender on article TIJ. Some are linked by number and others by a
    // text key, such as the brand's 'M51', so both kinds of join are exercised. The series is
    // updated or inserted because it may be there already.
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A') MATCHING (SERIE_ID);"
        "INSERT INTO TAB_TIPO_ENTIDADES (ID, DESIGNACAO) VALUES (41, 'Empresa');"
        "UPDATE CLIENTES SET TIPO = 41 WHERE ID = 501;"
        "INSERT INTO OBRAS (ID, NOME) VALUES (61, 'Moradia da Foz');"
        "INSERT INTO VENDEDORES (ID, PK, NOME) VALUES (71, 'V71', 'Ana Vendas');"
        "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO) VALUES (81, '30 dias');"
        "INSERT INTO TAB_FORMAS_PAGAMENTO (ID, DESIGNACAO) VALUES (82, 'Transferência');"
        "UPDATE DOCUMENTOS SET OBRA_ID = 61, VENDEDOR_ID = 71, COND_PAG_ID = 81, FORMA_PAG_ID = 82 "
        "  WHERE TIPO_DOC = 'XFT' AND NUMERO = 1;"
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (91, 'Estaleiro');"
        "UPDATE DOCUMENTOS_LINHAS SET ARMAZEM_ID = 91 WHERE TIPO_DOC = 'XFT' AND NUMERO = 1 AND LINHA = 1;"
        "INSERT INTO TAB_SUB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('MAT.CER', 'Cerâmicos', "
        "  'Materiais / Cerâmicos');"
        "INSERT INTO TAB_MARCAS (ID, PK, DESIGNACAO) VALUES (51, 'M51', 'Barro Forte');"
        "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (52, 'Alvenaria');"
        "INSERT INTO TAB_GENEROS (ID, PK, DESIGNACAO) VALUES (53, 'G53', 'Unissexo');"
        "UPDATE ARTIGOS SET SUB_FAMILIA_ID = 'MAT.CER', MARCA_PK = 'M51', CATEGORIA_ID = 52, "
        "  GENERO_PK = 'G53' WHERE CODIGO = 'TIJ';"));
    auto artigos = lista("EnsureHostedAnaliseFactStkCliForm");
    ASSERT_TRUE(artigos) << shown();
    FibDataSet& ds = *artigos->MyDataSet;
    // The names shown, as the list reads only the columns it shows.
    for (int c = 0; c < ds.fieldCount(); ++c)
        if (ds.field(c).name().startsWith(QLatin1String("NOME_")))
            artigos->MyGrid->setColumnVisible(ds.field(c).name(), true);
    // Filled once from the rows and then asked column by column, so the checks don't depend on the
    // order of the list or on its current row.
    QMap<QString, QVariantMap> linhas; // "XFT 1/1": the row's names
    for (ds.first(); !ds.eof(); ds.next()) {
        QVariantMap nomes;
        for (int c = 0; c < ds.fieldCount(); ++c)
            if (ds.field(c).name().startsWith(QLatin1String("NOME_")))
                nomes.insert(ds.field(c).name(), ds.field(c).value());
        linhas.insert(QStringLiteral("%1 %2/%3")
                          .arg(ds.value(QStringLiteral("TIPO_DOC")).toString())
                          .arg(ds.value(QStringLiteral("NUMERO")).toInt())
                          .arg(ds.value(QStringLiteral("LINHA")).toInt()),
                      nomes);
    }
    // A map returns its keys sorted, whatever the order of the rows. The check has to come before
    // the lookups below: the index operator creates an empty entry for a missing key, and that
    // would pass wherever no name is expected.
    ASSERT_EQ(linhas.keys(), (QStringList{"XFT 1/1", "XFT 1/2", "XFT 2/1", "XNC 1/1"}));

    // The invoice's brick line has every reference; its shirt line its document's and its
    // family; the credit note's brick line its article's and its customer's only.
    struct Caso {
        const char* campo;
        const char* tijolo;
        const char* camisola;
        const char* nota;
    };
    // The nulls follow from where each reference hangs. The work is set on XFT 1 alone, so both
    // its lines have it and the credit note doesn't; the brand is the article's, so the two brick
    // lines have it across documents and the shirt doesn't; the warehouse is in a single line.
    const Caso casos[] = {
        {"NOME_DO_DOCUMENTO", "Factura", "Factura", "Nota de crédito"},
        {"NOME_DA_SERIE", "Série A", "Série A", "Série A"},
        {"NOME_DA_OBRA", "Moradia da Foz", "Moradia da Foz", nullptr},
        {"NOME_DO_VENDEDOR", "Ana Vendas", "Ana Vendas", nullptr},
        {"NOME_COND_PAG", "30 dias", "30 dias", nullptr},
        {"NOME_FORMA_PAG", "Transferência", "Transferência", nullptr},
        {"NOME_DA_ENTIDADE", "Obras do Norte Lda", "Obras do Norte Lda", "Obras do Norte Lda"},
        {"NOME_TIPO_ENTIDADE", "Empresa", "Empresa", "Empresa"},
        {"NOME_DA_REGIAO", "Norte", "Norte", "Norte"},
        {"NOME_DO_ARMAZEM", "Estaleiro", nullptr, nullptr},
        {"NOME_DA_FAMILIA", "Materiais", "Vestuário", "Materiais"},
        {"NOME_DA_SUB_FAMILIA", "Materiais / Cerâmicos", nullptr, "Materiais / Cerâmicos"},
        {"NOME_DA_MARCA", "Barro Forte", nullptr, "Barro Forte"},
        {"NOME_CATEGORIA_ARTIGO", "Alvenaria", nullptr, "Alvenaria"},
        {"NOME_GENERO", "Unissexo", nullptr, "Unissexo"},
    };
    // No name reads as "-", not as an empty text.
    auto texto = [](const char* s) { return s ? QString::fromUtf8(s) : QStringLiteral("-"); };
    // Null is told apart from an empty text, which would stay empty and fail against the expected
    // "-".
    auto nome = [](const QVariant& v) { return v.isNull() ? QStringLiteral("-") : v.toString(); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        const QString campo = QString::fromLatin1(c.campo);
        EXPECT_EQ(nome(linhas[QStringLiteral("XFT 1/1")].value(campo)), texto(c.tijolo));
        EXPECT_EQ(nome(linhas[QStringLiteral("XFT 1/2")].value(campo)), texto(c.camisola));
        EXPECT_EQ(nome(linhas[QStringLiteral("XNC 1/1")].value(campo)), texto(c.nota));
    }

    // Part of a name is enough: "Vest" finds Vestuário, the family of the shirt line alone.
    artigos->MyGrid->setFilterText(QStringLiteral("NOME_DA_FAMILIA"), QStringLiteral("Vest"));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.value(QStringLiteral("CODIGO")).toString(), QStringLiteral("CAM.AZUL.M"));
    // Cleared first, as the filters add up and no line has both that family and this brand.
    artigos->MyGrid->setFilterText(QStringLiteral("NOME_DA_FAMILIA"), QString());
    artigos->MyGrid->setFilterText(QStringLiteral("NOME_DA_MARCA"), QStringLiteral("Barro"));
    // The brick lines of both invoices and of the credit note.
    EXPECT_EQ(ds.recordCount(), 3);
}

} // namespace

namespace {

// The lists by document carry the order a document's lines were copied from ("type
// series/number", the first linked line's) and the point of sale's terminal, which no
// document here writes; both offered under their captions.
TEST_F(AnalisesFacturacaoTest, TheListsByDocumentShowTheOrderAndTheTerminal) {
    exec(QStringLiteral("UPDATE DOCUMENTOS_LINHAS SET REF_DOCUMENTO = 4, REF_DOC_TIPO_DOC = 'ECL', REF_DOC_SERIE = 'B', "
                        "REF_DOC_ANO = 2026, REF_DOC_NUMERO = 12 WHERE TIPO_DOC = 'XFT' AND NUMERO = 1 AND LINHA = 2;"
                        "UPDATE DOCUMENTOS_LINHAS SET REF_DOCUMENTO = 1, REF_DOC_TIPO_DOC = 'ORC', REF_DOC_SERIE = 'A', "
                        "REF_DOC_ANO = 2026, REF_DOC_NUMERO = 3 WHERE TIPO_DOC = 'XFT' AND NUMERO = 1 AND LINHA = 1;"));
    auto vendas = lista("EnsureHostedAnaliseFactDocCliForm");
    ASSERT_TRUE(vendas) << shown();
    for (const char* campo : {"ENCOMENDA", "TERMINAL_PK"}) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(vendas->MyGrid->columnCaption(QLatin1String(campo)),
                  QLatin1String(campo) == QLatin1String("ENCOMENDA") ? QStringLiteral("ENCOMENDA")
                                                                     : QStringLiteral("TERMINAL"));
        // Shown so that their values are read; a null found in an unread column would say nothing
        // about the terminal.
        vendas->MyGrid->setColumnVisible(QLatin1String(campo), true);
    }
    QMap<QString, QString> encomendas; // "XFT 1": its order, "-" none
    FibDataSet& ds = *vendas->MyDataSet;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QVariant e = ds.value(QStringLiteral("ENCOMENDA"));
        // Keyed by type and number, which tell the three documents of this fixture apart.
        encomendas.insert(ds.value(QStringLiteral("TIPO_DOC")).toString() + QLatin1Char(' ') +
                              ds.value(QStringLiteral("NUMERO")).toString(),
                          e.isNull() ? QStringLiteral("-") : e.toString());
        // Checked in each row, as no document has a terminal and an empty text would not do for a
        // missing one.
        EXPECT_TRUE(ds.value(QStringLiteral("TERMINAL_PK")).isNull());
    }
    // The text is made of type, series and number, without the year 2026 that the link also
    // carries.
    EXPECT_EQ(encomendas.value(QStringLiteral("XFT 1")), QStringLiteral("ECL B/12"));
    // A document absent from the list would give an empty text here and not "-", so these lines
    // also confirm that the unlinked documents are listed.
    EXPECT_EQ(encomendas.value(QStringLiteral("XFT 2")), QStringLiteral("-"));
    EXPECT_EQ(encomendas.value(QStringLiteral("XNC 1")), QStringLiteral("-"));
}

} // namespace
