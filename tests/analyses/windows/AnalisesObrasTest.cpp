// The works analyses over one works with a movement of each kind: every member opens from
// its command under its right; the works list shows the figures of the works window; a
// movement list holds its kind only and its footers equal plain SQL; the chart names its
// months; the pivots share saved filters by category; the in-line list keeps its own filter.
#include "CompanyUserFixture.h"

#include "analyses/windows/AnalysesWindows.h"
#include "analyses/works/engine/AnalisesObras.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// Builds a fresh company from one SQL script for each test and drives the works analyses through
// the main window, as a user would. The script read here goes through SetUp into openCompany;
// abrir then turns a command key into its visible window, and the tests read figures from that
// window's data set, grid, chart or pivot engine. Rights granted in a test stay granted until it
// ends, so later steps reopen windows without a new grant. A script that can't be opened gives an
// empty string, which SetUp turns into a failure before any database work.
QString obrasSql() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/obras.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct AnalisesObrasTest : CompanyUserFixture {
    // Built on *dm, so it must be gone before the base fixture takes the data module down;
    // TearDown resets it first.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static runs RegisterAnalyses once for the whole process, however many tests call
        // SetUp; the comma expression is there to give the call a value to initialise with.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = obrasSql();
        ASSERT_FALSE(script.isEmpty());
        // A fatal failure inside openCompany leaves just that function, so the macro is needed to
        // stop SetUp too; otherwise the main window would be built on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70310, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        // The window has to be shown: a child widget reports isVisible() as false while its parent
        // is hidden, and abrir would then return null for the windows hosted in it.
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Returns null in four cases: the key is unknown, RunCommand refuses, no window is registered
    // under the command's opener, or that window isn't visible. A refused right and a window that
    // failed to open therefore look the same to the caller, which is why the tests also check the
    // granted case.
    QWidget* abrir(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(QString::fromLatin1(c->opener));
        return w && w->isVisible() ? w : nullptr;
    }
    // Takes a single value from the company's database. A null or a text that is no number reads
    // as 0.
    double sql(const char* texto) { return workValue(QString::fromLatin1(texto)).toDouble(); }
    // Formats a number as the field itself would show it, so a footer can be compared as text
    // without the test repeating decimals or separators.
    static QString mostrado(TAnaliseBaseForm& w, const char* campo, double v) {
        return w.MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText(v);
    }
    // Reads the row the data set stands on, so callers locate() first. A null field comes back as
    // 0.
    static double valor(TAnaliseBaseForm& w, const char* campo) {
        return w.MyDataSet->value(QString::fromLatin1(campo)).toDouble();
    }
};

TEST_F(AnalisesObrasTest, EveryMemberOpensFromItsCommandUnderItsRight) {
    struct Caso {
        const char* comando;
        // The right that lets the command run. It can differ from the category: the costs pivot
        // opens under 70338 but keeps its saved items under 70336.
        int direito;
        int categoria;
        // UTF-8 bytes, since titles hold letters such as Ç and á; they must be read with fromUtf8,
        // while the plain ASCII keys use fromLatin1.
        const char* titulo;
        const char* query;
    };
    const Caso casos[] = {
        {"ListagemObras", 70310, 70310, "LISTAGEM DE OBRAS", "LISTAGEM_OBRAS"},
        {"ListaObras", 70310, 70310, "LISTAGEM DE OBRAS", "LISTAGEM_OBRAS"},
        {"AnaliseMovimentos0Obras", 70322, 70322, "LISTAGEM DE MOVIMENTOS DE OBRAS (CUSTOS)",
         "ANALISE_MOVIMENTOS0"},
        {"AnaliseMovimentos1Obras", 70324, 70324, "LISTAGEM DE MOVIMENTOS DE OBRAS (RECEITAS)",
         "ANALISE_MOVIMENTOS1"},
        {"AnaliseMovimentos2Obras", 70326, 70326, "LISTAGEM DE MOVIMENTOS DE OBRAS (ORÇAMENTOS COMPRA)",
         "ANALISE_MOVIMENTOS2"},
        {"AnaliseMovimentos3Obras", 70328, 70328, "LISTAGEM DE MOVIMENTOS DE OBRAS (ORÇAMENTOS VENDA)",
         "ANALISE_MOVIMENTOS3"},
        {"AnaliseMovimentosObras", 70320, 70320, "LISTAGEM DE MOVIMENTOS DE OBRAS (TUDO)",
         "ANALISE_MOVIMENTOS"},
        {"AnaliseMovs0DetalheObras", 70323, 70323, "LISTAGEM DE MOVIMENTOS DE CUSTOS POR ARTIGOS",
         "ANALISE_MOVIMENTOS0_DETALHE"},
        {"AnaliseMovs1DetalheObras", 70325, 70325, "LISTAGEM DE MOVIMENTOS DE RECEITAS POR ARTIGOS",
         "ANALISE_MOVIMENTOS1_DETALHE"},
        {"AnaliseMovs2DetalheObras", 70327, 70327,
         "LISTAGEM DE MOVIMENTOS DE ORÇAMENTOS (COMPRA) POR ARTIGOS", "ANALISE_MOVIMENTOS2_DETALHE"},
        {"AnaliseMovs3DetalheObras", 70329, 70329, "LISTAGEM DE MOVIMENTOS DE ORÇAMENTOS (VENDA) POR ARTIGOS",
         "ANALISE_MOVIMENTOS3_DETALHE"},
        {"AnaliseMovsDetalheObras", 70321, 70321, "LISTAGEM DE MOVIMENTOS POR ARTIGOS (TUDO)",
         "ANALISE_MOVIMENTOS_DETALHE"},
        {"AnaliseGraficaObrasMovimentos", 70334, 70334, "Análise Gráfica de Movimentos de Obras",
         "ANALISE_MOVIMENTOS"},
        {"AnalisePivotObras", 70310, 70336, "Análise Dinâmica de Obras", "LISTAGEM_OBRAS"},
        {"AnalisePivotObrasMovimentos", 70336, 70336, "Análise Dinâmica de Movimentos de Obras",
         "ANALISE_MOVIMENTOS"},
        {"AnalisePivotObrasMovimentosCustos", 70338, 70336,
         "Análise Dinâmica de Movimentos de Obras (Custos)", "ANALISE_MOVIMENTOS0"},
        {"AnalisePivotObrasMovimentosReceitas", 70340, 70336,
         "Análise Dinâmica de Movimentos de Obras (Receitas)", "ANALISE_MOVIMENTOS1"},
        {"AnalisePivotObrasMovimentosOrcamentos0", 70342, 70336,
         "Análise Dinâmica de Movimentos de Obras (Orçamentos Compra)", "ANALISE_MOVIMENTOS2"},
        {"AnalisePivotObrasMovimentosOrcamentos1", 70344, 70336,
         "Análise Dinâmica de Movimentos de Obras (Orçamentos Venda)", "ANALISE_MOVIMENTOS3"},
        {"AnalisePivotObrasMovimentosDetalhe", 70337, 70337,
         "Análise Dinâmica de Movimentos de Obras por Artigos", "ANALISE_MOVIMENTOS_DETALHE"},
        {"AnalisePivotObrasMovimentosCustosDetalhe", 70339, 70337,
         "Análise Dinâmica de Movimentos de Obras por Artigos (Custos)", "ANALISE_MOVIMENTOS0_DETALHE"},
        {"AnalisePivotObrasMovimentosReceitasDetalhe", 70341, 70337,
         "Análise Dinâmica de Movimentos de Obras por Artigos (Receitas)", "ANALISE_MOVIMENTOS1_DETALHE"},
        {"AnalisePivotObrasMovimentosOrcamentos0Detalhe", 70343, 70337,
         "Análise Dinâmica de Movimentos de Obras por Artigos (Orçamentos Compra)",
         "ANALISE_MOVIMENTOS2_DETALHE"},
        {"AnalisePivotObrasMovimentosOrcamentos1Detalhe", 70345, 70337,
         "Análise Dinâmica de Movimentos de Obras por Artigos (Orçamentos Venda)",
         "ANALISE_MOVIMENTOS3_DETALHE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        // Access is taken away explicitly because it may already be there: openCompany grants
        // 70310, and the first row leaves it granted for the second, which uses the same right.
        // Refusal first and success second, with nothing else changed between them, ties the
        // command to this very number.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(c.comando));
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(c.comando);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        // Not checked for null: abrir has just found the same key. The opener name links three
        // registries, as it finds the window in abrir and the member's category and query here.
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(cmd->opener));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        EXPECT_EQ(m->query, QString::fromLatin1(c.query));
        // Charts and pivots are no TAnaliseBaseForm, so they skip this block. Among the lists, the
        // entity action shows just for the two that read LISTAGEM_OBRAS, and the article action
        // stays hidden even in the lists by article.
        if (auto* g = qobject_cast<TAnaliseBaseForm*>(w)) {
            EXPECT_TRUE(g->MyDataSet->active());
            EXPECT_TRUE(g->AbrirObraAct->isVisible());
            EXPECT_FALSE(g->AbrirArtigoAct->isVisible());
            EXPECT_EQ(g->AbrirEntidadeAct->isVisible(), m->query == QLatin1String("LISTAGEM_OBRAS"));
        }
        // Closed before the next row so that the windows don't pile up in the main window over the
        // whole table.
        w->close();
    }
}

TEST_F(AnalisesObrasTest, TheWorksListShowsTheWorksWindowsFigures) {
    auto* w = qobject_cast<TAnaliseBaseForm*>(abrir("ListagemObras"));
    ASSERT_TRUE(w) << shown();
    // Every figure below is read from the current row, so a missing works must stop the test here
    // instead of comparing another row's values.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("ID"), 7));
    struct Caso {
        const char* campo;
        double esperado;
    };
    // Expected figures for works 7, fixed as literals so that an error in the query can't hide in
    // a computed expectation. Two of them complete each other: RECEBIDO_P 75 and A_RECEBER_P 25
    // make 100.
    const Caso casos[] = {{"SALDO", 900},          {"CUSTO_M2", 4.5},      {"SALDO_FACTURADO", 1100},
                          {"SALDO_RECEBIDO", 500}, {"DESVIO_CUSTO", -300}, {"DESVIO_VENDA", -500},
                          {"MATERIAIS", 600},      {"MAO_OBRA", 400},      {"RESULTADO_P", 55},
                          {"RECEBIDO_P", 75},      {"A_RECEBER_P", 25}};
    for (const Caso& c : casos) EXPECT_NEAR(valor(*w, c.campo), c.esperado, 1e-9) << c.campo;
    // Compared as displayed, since the value is a repeating fraction: two thirds shows as 66,67,
    // with two decimals and a decimal comma.
    EXPECT_EQ(w->MyDataSet->fieldByName(QStringLiteral("MATERIAIS_P")).displayText(),
              QStringLiteral("66,67"));
    // The same numbers as the works window reads.
    const double saldo = sql("SELECT SALDO FROM OBRAS_INFO WHERE OBRA_ID = 7");
    EXPECT_DOUBLE_EQ(valor(*w, "SALDO"), saldo);
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("NOME_CLIENTE")).toString(),
              QStringLiteral("Obras do Norte Lda"));
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("NOME_DO_ESTADO")).toString(), QStringLiteral("Em curso"));
    // A works without movements reads nothing invoiced and no percentage.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("ID"), 8));
    // valor reads null as 0, so these two lines accept either a null or a zero for a works with
    // nothing to divide.
    EXPECT_DOUBLE_EQ(valor(*w, "RESULTADO_P"), 0);
    EXPECT_DOUBLE_EQ(valor(*w, "CUSTO_M2"), 0);

    QStringList abertos;
    for (const char* tipo : {"OBRAS", "CLIENTES"}) {
        const QString t = QString::fromLatin1(tipo);
        // Replaces the record windows by a bare widget and a callback that logs type and key, so
        // the row actions can be checked without opening real records. The log is captured by
        // reference, the type by value because t ends with each turn of the loop.
        RegisterRecordWindow(
            t, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
            [&abertos, t](QWidget*, const QVariant& key, bool) {
                abertos << t + QLatin1Char(' ') + key.toString();
                return true;
            });
    }
    // The checks above left the data set on works 8; the actions use the current row, so it goes
    // back to 7 first.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("ID"), 7));
    w->AbrirObraAct->trigger();
    w->AbrirEntidadeAct->trigger();
    // The log keeps the order of the triggers. The works action passes the works' own ID, 7, and
    // the entity action the customer's key, 501.
    EXPECT_EQ(abertos, QStringList({"OBRAS 7", "CLIENTES 501"}));
    // The callbacks hold a reference to the local list, so they have to leave the registry before
    // this test returns.
    for (const char* tipo : {"OBRAS", "CLIENTES"}) UnregisterRecordWindow(QString::fromLatin1(tipo));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        // Pending layout and paint events run first, so the picture shows the settled window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/listagem-obras.png")));
    }
}

TEST_F(AnalisesObrasTest, AMovementListHoldsItsKindOnlyAndAddsUpLikeSql) {
    struct Caso {
        const char* comando;
        int direito;
        // Rows and total are checked apart, so a foreign movement whose amount cancels out would
        // still be noticed by the count.
        int linhas;
        double total;
        // Pasted after WHERE in the plain SQL. Costs and income are told by TIPOMOV, the two
        // budget kinds by TIPOVALOR, and "1 = 1" keeps every row.
        const char* condicao;
    };
    // The list of everything is the sum of the four kinds above it: 2 + 2 + 1 + 1 gives 6 rows,
    // and 900 + 500 + 1200 + 2500 gives 5100. The last case covers a list with no rows at all.
    const Caso casos[] = {
        {"AnaliseMovimentos0Obras", 70322, 2, 900, "TIPOMOV = 0"},
        {"AnaliseMovimentos1Obras", 70324, 2, 500, "TIPOMOV = 1"},
        {"AnaliseMovimentos2Obras", 70326, 1, 1200, "TIPOVALOR = 4"},
        {"AnaliseMovimentos3Obras", 70328, 1, 2500, "TIPOVALOR = 5"},
        {"AnaliseMovimentosObras", 70320, 6, 5100, "1 = 1"},
        {"AnaliseMovs0DetalheObras", 70323, 2, 1000, "TIPOMOV = 0"},
        {"AnaliseMovs1DetalheObras", 70325, 0, 0, "TIPOMOV = 1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        auto* w = qobject_cast<TAnaliseBaseForm*>(abrir(c.comando));
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->MyDataSet->recordCount(), c.linhas);
        // The command's name chooses the table to add up: keys with "Detalhe" read the article
        // lines, the others the movements.
        const bool detalhe = QByteArray(c.comando).contains("Detalhe");
        // SUM over no rows is null in SQL; COALESCE makes it a plain 0, as the income by article
        // case expects.
        const double soma =
            sql(QByteArray("SELECT COALESCE(SUM(TOTAL_BASE), 0) FROM ") +
                (detalhe ? "OBRAS_MOVIMENTOS_DETALHE" : "OBRAS_MOVIMENTOS") + " WHERE " + c.condicao);
        // Pins the script's own data before the footer is compared with it. Without this, a script
        // that lost its rows could leave both sides agreeing on a wrong sum.
        EXPECT_DOUBLE_EQ(soma, c.total);
        // With no rows the footer text is left unchecked; the row count above is what that case
        // proves.
        if (c.linhas > 0) {
            EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("TOTAL_BASE")), mostrado(*w, "TOTAL_BASE", soma));
        }
        w->close();
    }
    // Each row's share of its works' total of its kind, and its amount per square metre.
    auto* custos = qobject_cast<TAnaliseBaseForm*>(abrir("AnaliseMovimentos0Obras"));
    ASSERT_TRUE(custos);
    ASSERT_TRUE(custos->MyDataSet->locate(QStringLiteral("DOCUMENTO"), QStringLiteral("C1")));
    EXPECT_DOUBLE_EQ(valor(*custos, "PER_TOTAL"), 100);
    EXPECT_DOUBLE_EQ(valor(*custos, "TOTAL_M2"), 5);
    EXPECT_EQ(custos->MyDataSet->value(QStringLiteral("NOME_DA_ENTIDADE")).toString(),
              QString::fromUtf8("Importadora Atlântica"));
    EXPECT_EQ(custos->MyDataSet->value(QStringLiteral("NOME_TIPOVALOR")).toString(),
              QString::fromUtf8("Custos -> Débitos"));
    auto* receitas = qobject_cast<TAnaliseBaseForm*>(abrir("AnaliseMovimentos1Obras"));
    ASSERT_TRUE(receitas);
    // No locate() here: the value comes from the row the list stands on after opening. The name is
    // the same customer that the works list shows for works 7.
    EXPECT_EQ(receitas->MyDataSet->value(QStringLiteral("NOME_DA_ENTIDADE")).toString(),
              QStringLiteral("Obras do Norte Lda"));
}

TEST_F(AnalisesObrasTest, TheChartNamesItsMonthsAndOffersTheEntity) {
    CompanyFixture::grant(kUserId, 70334, QStringLiteral("ACEDE = 1"));
    auto* w = qobject_cast<TAnaliseGraficaBaseForm*>(abrir("AnaliseGraficaObrasMovimentos"));
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE MOVIMENTOS DE OBRA"));
    // A reference to the chart's own aggregation, so each later EscolherGruposESeries call shows
    // through it without fetching it again.
    TAgregacaoGrafico& a = w->Agregacao();
    QStringList grupos;
    for (const TGrupoGrafico& g : a.Grupos()) grupos << g.campo;
    // The entity isn't among the groups the chart starts with; it is chosen further down, which
    // shows that it can still be grouped by.
    EXPECT_FALSE(grupos.contains(QStringLiteral("ENTIDADE_ID")));
    w->EscolherGruposESeries({QStringLiteral("MES")}, {QStringLiteral("TOTAL_BASE")});
    QStringList meses;
    // Lower case on both sides, as the spelling of the month is tested and not its capital. The
    // order matters: by calendar it is fevereiro, março, abril, while by alphabet abril would
    // lead.
    for (const TCategoriaGrafico& c : a.Categorias(*w->MyDataSet())) meses << c.legenda.toLower();
    EXPECT_EQ(meses, QStringList(
                         {QStringLiteral("fevereiro"), QString::fromUtf8("março"), QStringLiteral("abril")}));
    w->EscolherGruposESeries({QStringLiteral("ENTIDADE_ID")}, {QStringLiteral("TOTAL_BASE")});
    EXPECT_EQ(a.Categorias(*w->MyDataSet()).size(), 2);
}

TEST_F(AnalisesObrasTest, PivotsShareTheirSavedFiltersByCategory) {
    FilterCriteria grandes;
    grandes.root.addItem(QStringLiteral("TOTAL_BASE"), FilterOperator::Greater, 1000);
    // Writes the filter straight into the store under category 70336, with no pivot involved in
    // saving it. Whoever offers it later can have found it by that category and this user alone.
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, 70336, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("GRANDES"), {}, false, grandes.toData(), {}, 1));
    struct Caso {
        const char* comando;
        int direito;
        // True where the member's category is 70336. The works pivot reads another query than the
        // movement pivots and still gets the filter; the costs by article pivot has category 70337
        // and doesn't.
        bool oferecido;
    };
    const Caso casos[] = {
        {"AnalisePivotObrasMovimentosCustos", 70338, true},
        {"AnalisePivotObrasMovimentosReceitas", 70340, true},
        {"AnalisePivotObrasMovimentosOrcamentos1", 70344, true},
        {"AnalisePivotObras", 70310, true},
        {"AnalisePivotObrasMovimentosCustosDetalhe", 70339, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        auto* w = qobject_cast<TAnalisePivotBaseForm*>(abrir(c.comando));
        ASSERT_TRUE(w) << shown();
        // Fills the menu from the store; the names are read from its actions afterwards. The
        // joined names are printed on failure, so the log shows what was offered instead.
        w->Filtro->CarregarFiltros();
        QStringList nomes;
        for (QAction* a : w->Filtro->FiltrosGuardados->actions()) nomes << a->text();
        EXPECT_EQ(nomes.contains(QStringLiteral("GRANDES")), c.oferecido) << nomes.join('|').toStdString();
        w->close();
    }
    // The works pivot: deviations and the percentages averaged.
    auto* obras = qobject_cast<TAnalisePivotBaseForm*>(abrir("AnalisePivotObras"));
    ASSERT_TRUE(obras);
    TPivotEngine& m = obras->Motor();
    // Position of the field within the data area, or -1 when it isn't placed there, which the next
    // check catches before the index is used.
    const int desvio = int(m.CamposEm(TArea::Dados).indexOf(m.Campo(QStringLiteral("DESVIO_CUSTO"))));
    ASSERT_GE(desvio, 0);
    // Empty row and column paths ask for the grand total. The result may hold no value, so it is
    // tested before being dereferenced.
    ASSERT_TRUE(m.Valor({}, {}, desvio));
    // The same -300 that the works list shows as DESVIO_CUSTO for works 7.
    EXPECT_NEAR(*m.Valor({}, {}, desvio), -300, 1e-9);
}

TEST_F(AnalisesObrasTest, AFilterTypedInTheInLineListLeavesTheTabAsItWas) {
    auto* separador = qobject_cast<TAnaliseBaseForm*>(abrir("ListagemObras"));
    auto* embutida = qobject_cast<TAnaliseBaseForm*>(abrir("ListaObras"));
    ASSERT_TRUE(separador && embutida) << shown();
    // Both commands share right, title and query, so this check is what proves two separate
    // windows; with a single one, the comparison below would mean nothing.
    ASSERT_NE(separador, embutida);
    // Typed into one grid while both windows are open. The filter keeps 1 of the 2 works there,
    // and the other list must still count 2 and show no filter text.
    embutida->MyGrid->setFilterText(QStringLiteral("CONCELHO"), QStringLiteral("Gaia"));
    EXPECT_EQ(embutida->MyDataSet->recordCount(), 1);
    EXPECT_EQ(separador->MyDataSet->recordCount(), 2);
    EXPECT_TRUE(separador->MyGrid->filterDisplayText().isEmpty());
}

} // namespace
