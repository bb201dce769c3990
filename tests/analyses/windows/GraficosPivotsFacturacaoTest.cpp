// The billing charts and pivots over the documents fixture: each opens from its command
// under its right with its caption, category and select; they count closed documents only
// (the fixture's voided invoice and a draft stay out) and offer the state as a filter; the
// chart by document drills from years into named months with totals equal to plain SQL;
// the pivots show rates through their format, month names, averaged ages and totals equal
// to plain SQL, and export as data.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "TestSupport.h"

#include "analyses/billing/engine/GraficosPivotsFacturacao.h"
#include "analyses/export/windows/GridExportDlg.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/analysis/windows/PivotOpcoes.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/FilterBuilder.h"
#include "core/forms/windows/PreFiltrosForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/Spreadsheet.h"
#include "platform/ui/CategoryChart.h"

#include <QAbstractBarSeries>
#include <QComboBox>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPieSeries>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// A failed opening gives an empty string, which SetUp turns into a test failure.
QString scriptDocumentos() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/documentos.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Beside opening windows, this fixture computes the expected figures with plain SQL, so the charts
// and pivots are checked against a second calculation and not against their own statement.
struct GraficosPivotsFacturacaoTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = scriptDocumentos();
        ASSERT_FALSE(script.isEmpty());
        // Only right 70808, that of the sales chart by document, is given here. A test that opens
        // another chart or pivot grants its right first.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70808, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Unlike a helper that grants, this one leaves the rights alone, so a test can run the same
    // command with the right denied and then given. Null means the command is unknown, did not
    // run, or left no visible window under the key.
    QWidget* abrir(const QString& comando, const QString& chave) {
        const TCommand* c = CommandRegistry::instance().commandByKey(comando);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(chave);
        return w && w->isVisible() ? w : nullptr;
    }
    // Builds the window's key from the command, so "AnalisePivotFactDocCli" is looked up as
    // "EnsureHostedAnalisePivotFactDocCliForm". A window of another class gives null, as a refused
    // command does.
    template <class Form> Form* abrir(const char* comando) {
        return qobject_cast<Form*>(abrir(QString::fromLatin1(comando),
                                         QStringLiteral("EnsureHosted%1Form").arg(QLatin1String(comando))));
    }
    // A null result turns into 0, so a sum over no rows can pass for a real zero; the tests
    // therefore also pin known totals such as 106 and 100.
    double sql(const QString& texto) { return workValue(texto).toDouble(); }
    // A column of the closed sales documents' lines summed, signed by their document, under
    // a condition.
    double somaLinhas(const char* coluna, const QString& condicao = {}) {
        // A condition has to start with AND, since it is appended to the WHERE, and it can use the
        // aliases L, D, T, A and F. The article is looked for by the line's reference first and by
        // its own code when there is none. The left joins keep lines without article or family in
        // the sum, unless the condition tests those tables.
        return sql(QStringLiteral("SELECT COALESCE(SUM(L.%1 * D.VALOR_DELTA), 0) FROM DOCUMENTOS_LINHAS L "
                                  "JOIN DOCUMENTOS D ON (D.TIPO_DOC = L.TIPO_DOC AND D.SERIE = L.SERIE AND "
                                  "D.ANO = L.ANO AND D.NUMERO = L.NUMERO) JOIN TAB_TIPODOC T ON (T.CODIGO = "
                                  "D.TIPO_DOC) LEFT JOIN ARTIGOS A ON (A.CODIGO = COALESCE(L.REF_ARTIGO, "
                                  "L.CODIGO)) LEFT JOIN TAB_FAMILIAS F ON (F.ID = A.FAMILIA_ID) "
                                  "WHERE T.TIPO_DOC = 0 AND T.DESTINO = 0 AND D.ESTADO = 1 %2")
                       .arg(QLatin1String(coluna), condicao));
    }
    // The sales pivot by line in a window of its own, read as it opens.
    std::unique_ptr<TAnalisePivotBaseForm> pivotPorLinha(QWidget& casa) {
        // The window has two owners, the returned pointer and its parent widget. The pointer must
        // be released while the parent is still alive: the child then leaves its parent's list,
        // whereas a parent that went first would delete it and leave the pointer dangling.
        auto w = std::make_unique<TAnalisePivotBaseForm>(
            *dm, PivotFacturacao(TTipoFacturacao::Facturas, TVistaFacturacao::Artigos, true), &casa);
        // A failed reading destroys the window and gives null, so a caller that gets a pointer has
        // a pivot with its data.
        return w->Execute() ? std::move(w) : nullptr;
    }
    static void shot(QWidget* w, const QString& name) {
        // Without the variable nothing is saved or checked, so an ordinary run does not depend on
        // a folder for pictures.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name));
    }
};

TEST_F(GraficosPivotsFacturacaoTest, EveryChartAndPivotOpensFromItsCommandUnderItsRight) {
    struct Caso {
        const char* comando;
        int categoria;
        const char* legenda;
        const char* query;
    };
    // One number is both the right and the category in each row. A chart and a pivot of the same
    // view share their select: 70808 and 70814 both read ANALISE_FACTDOC_CLI.
    const Caso casos[] = {
        {"AnaliseGraficaFactDocCli", 70808, "Análise Gráfica de Documentos (Clientes)",
         "ANALISE_FACTDOC_CLI"},
        {"AnaliseGraficaFactStkCli", 70809, "Análise Gráfica de Vendas por Artigo", "ANALISE_FACTSTK_CLI"},
        {"AnaliseGraficaFactIvasCli", 70810, "Análise Gráfica de Vendas por Ivas (Clientes)",
         "ANALISE_FACTIVAS_CLI"},
        {"AnaliseGraficaFactDocFor", 70858, "Análise Gráfica de Documentos (Fornecedores)",
         "ANALISE_FACTDOC_FOR"},
        {"AnaliseGraficaFactStkFor", 70859, "Análise Gráfica de Compras por Artigo (Fornecedores)",
         "ANALISE_FACTSTK_FOR"},
        {"AnaliseGraficaFactIvasFor", 70860, "Análise Gráfica de Compras por Ivas (Fornecedores)",
         "ANALISE_FACTIVAS_FOR"},
        {"AnaliseGraficaGuiasDocCli", 71208, "Análise Gráfica de Guias (Clientes)", "ANALISE_GUIASDOC_CLI"},
        {"AnaliseGraficaGuiasStkCli", 71209, "Análise Gráfica de Guias por Artigo (Clientes)",
         "ANALISE_GUIASSTK_CLI"},
        {"AnaliseGraficaGuiasIvasCli", 71210, "Análise Gráfica de Guias por Ivas (Clientes)",
         "ANALISE_GUIASIVAS_CLI"},
        {"AnaliseGraficaGuiasDocFor", 71258, "Análise Gráfica de Guias (Fornecedores)",
         "ANALISE_GUIASDOC_FOR"},
        {"AnaliseGraficaGuiasStkFor", 71259, "Análise Gráfica de Guias por Artigo (Fornecedores)",
         "ANALISE_GUIASSTK_FOR"},
        {"AnaliseGraficaGuiasIvasFor", 71260, "Análise Gráfica de Guias por Ivas (Fornecedores)",
         "ANALISE_GUIASIVAS_FOR"},
        {"AnaliseGraficaOutrosDocCli", 71308, "Análise Gráfica de Documentos Diversos (Clientes)",
         "ANALISE_OUTROSDOC_CLI"},
        {"AnaliseGraficaOutrosStkCli", 71309, "Análise Gráfica de Documentos Diversos por Artigo (Clientes)",
         "ANALISE_OUTROSSTK_CLI"},
        {"AnaliseGraficaOutrosIvasCli", 71310, "Análise Gráfica de Documentos Diversos por Ivas (Clientes)",
         "ANALISE_OUTROSIVAS_CLI"},
        {"AnaliseGraficaOutrosDocFor", 71358, "Análise Gráfica de Documentos Diversos (Fornecedores)",
         "ANALISE_OUTROSDOC_FOR"},
        {"AnaliseGraficaOutrosStkFor", 71359,
         "Análise Gráfica de Documentos Diversos por Artigo (Fornecedores)", "ANALISE_OUTROSSTK_FOR"},
        {"AnaliseGraficaOutrosIvasFor", 71360,
         "Análise Gráfica de Documentos Diversos por Ivas (Fornecedores)", "ANALISE_OUTROSIVAS_FOR"},
        {"AnalisePivotFactDocCli", 70814, "Análise Dinâmica de Vendas (Clientes)", "ANALISE_FACTDOC_CLI"},
        {"AnalisePivotFactStkCli", 70815, "Análise Dinâmica de Vendas por Artigos (Clientes)",
         "ANALISE_FACTSTK_CLI"},
        {"AnalisePivotFactIvasCli", 70816, "Análise Dinâmica de Vendas por Ivas", "ANALISE_FACTIVAS_CLI"},
        {"AnalisePivotFactDocFor", 70864, "Análise Dinâmica de Compras (Fornecedores)",
         "ANALISE_FACTDOC_FOR"},
        {"AnalisePivotFactStkFor", 70865, "Análise Dinâmica de Compras por Artigos (Fornecedores)",
         "ANALISE_FACTSTK_FOR"},
        {"AnalisePivotFactIvasFor", 70866, "Análise Dinâmica de Compras por Ivas", "ANALISE_FACTIVAS_FOR"},
        {"AnalisePivotGuiasDocCli", 71214, "Análise Dinâmica de Guias (Clientes)", "ANALISE_GUIASDOC_CLI"},
        {"AnalisePivotGuiasStkCli", 71215, "Análise Dinâmica de Guias por Artigos (Clientes)",
         "ANALISE_GUIASSTK_CLI"},
        {"AnalisePivotGuiasIvasCli", 71216, "Análise Dinâmica de Guias por Ivas (Clientes)",
         "ANALISE_GUIASIVAS_CLI"},
        {"AnalisePivotGuiasDocFor", 71264, "Análise Dinâmica de Guias (Fornecedores)",
         "ANALISE_GUIASDOC_FOR"},
        {"AnalisePivotGuiasStkFor", 71265, "Análise Dinâmica de Guias por Artigos (Fornecedores)",
         "ANALISE_GUIASSTK_FOR"},
        {"AnalisePivotGuiasIvasFor", 71266, "Análise Dinâmica de Guias por Ivas (Fornecedores)",
         "ANALISE_GUIASIVAS_FOR"},
        {"AnalisePivotOutrosDocCli", 71314, "Análise Dinâmica de Documentos Diversos (Clientes)",
         "ANALISE_OUTROSDOC_CLI"},
        {"AnalisePivotOutrosStkCli", 71315, "Análise Dinâmica de Documentos Diversos por Artigos (Clientes)",
         "ANALISE_OUTROSSTK_CLI"},
        {"AnalisePivotOutrosIvasCli", 71316, "Análise Dinâmica de Documentos Diversos por Ivas (Clientes)",
         "ANALISE_OUTROSIVAS_CLI"},
        {"AnalisePivotOutrosDocFor", 71364, "Análise Dinâmica de Documentos Diversos (Fornecedores)",
         "ANALISE_OUTROSDOC_FOR"},
        {"AnalisePivotOutrosStkFor", 71365,
         "Análise Dinâmica de Documentos Diversos por Artigos (Fornecedores)", "ANALISE_OUTROSSTK_FOR"},
        {"AnalisePivotOutrosIvasFor", 71366,
         "Análise Dinâmica de Documentos Diversos por Ivas (Fornecedores)", "ANALISE_OUTROSIVAS_FOR"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString comando = QString::fromLatin1(c.comando);
        const QString chave = QStringLiteral("EnsureHosted%1Form").arg(comando);
        // Denied first and then given, so that the opening below is shown to depend on this right.
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(comando, chave));
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(comando, chave);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.legenda));
        // The member is registered under the same key as the window, so a mismatch between the two
        // registers shows up here and not as a wrong category later.
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(chave);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        EXPECT_EQ(m->query, QString::fromLatin1(c.query));
        // The start of the command's name decides which window class to expect; the table has no
        // column for it.
        if (comando.startsWith(QLatin1String("AnaliseGrafica"))) {
            ASSERT_TRUE(qobject_cast<TAnaliseGraficaBaseForm*>(w));
            // Charts have no row actions.
            EXPECT_TRUE(w->findChildren<QMenu*>(QStringLiteral("Accoes")).isEmpty());
        } else {
            ASSERT_TRUE(qobject_cast<TAnalisePivotBaseForm*>(w));
        }
        w->close();
    }
    // The suppliers' delivery-note pivot: the supplier's note only, not the customers'.
    auto* guias = abrir<TAnalisePivotBaseForm>("AnalisePivotGuiasDocFor");
    // No grant is needed here, as the loop has just left right 71264 granted.
    ASSERT_TRUE(guias) << shown();
    // A filter field's values, as its header lists them (read then).
    EXPECT_EQ(guias->Opcoes->Valores(QStringLiteral("TIPO_DOC")), QStringList{"XGF"});
}

TEST_F(GraficosPivotsFacturacaoTest, TheChartByDocumentDrillsFromYearsIntoNamedMonths) {
    auto* w = abrir<TAnaliseGraficaBaseForm>("AnaliseGraficaFactDocCli");
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE FACTURAÇÃO"));
    // This is a reference to the window's own aggregation, not a snapshot. The same Categorias
    // call therefore gives years now and months once a year has been entered.
    TAgregacaoGrafico& a = w->Agregacao();
    QVector<TCategoriaGrafico> anos = a.Categorias(*w->MyDataSet());
    ASSERT_EQ(anos.size(), 1);
    EXPECT_EQ(anos[0].legenda, QStringLiteral("2026"));
    // TOTAL, IVA and LIQUIDO; the other series and "ENTIDADE" wait in "Personalizar Vista".
    EXPECT_EQ(a.Series().size(), 3);
    QStringList grupos;
    for (const TGrupoGrafico& g : a.Grupos()) grupos << g.campo;
    EXPECT_EQ(grupos, QStringList({"ANO", "MES"}));

    // The index is that of the category in the list just read; 0 is 2026, checked above to be the
    // only year.
    w->EntrarNaCategoria(0);
    // April's only invoice is voided: no April.
    const QVector<TCategoriaGrafico> meses = a.Categorias(*w->MyDataSet());
    ASSERT_EQ(meses.size(), 1);
    EXPECT_EQ(meses[0].legenda.toLower(), QString::fromUtf8("março"));
    // This sum has no condition on the state and relies on the month instead: the voided invoice
    // is in April, so March holds closed documents alone. VALOR_DELTA gives each document its
    // sign.
    const double marco = sql(QStringLiteral("SELECT SUM(D.TOTAL_BASE * D.VALOR_DELTA) FROM DOCUMENTOS D JOIN "
                                            "TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC) "
                                            "WHERE T.TIPO_DOC = 0 AND T.DESTINO = 0 AND D.MES = 3"));
    // The SQL is pinned to a fixed figure first. Without this, a fixture that lost its documents
    // could let an empty chart and an empty sum agree.
    EXPECT_DOUBLE_EQ(marco, 106.0);
    EXPECT_NEAR(meses[0].valores.value(0), marco, 0.005);
    // The member's title stays through the drill.
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE FACTURAÇÃO"));
    shot(main.get(), QStringLiteral("grafico-vendas-por-documento.png"));
    // Columns carry their figures; a pie's slices read value and share.
    auto* colunas = qobject_cast<QAbstractBarSeries*>(w->Chart->chart()->series().value(0));
    ASSERT_TRUE(colunas);
    // The chart's child items also include texts that are not figures, so those marked
    // "rotuloBarra" are picked. The three series have one month each: the total 106,00, the VAT
    // 6,00 and the net 100,00, and 6 + 100 gives the 106.
    QStringList figuras;
    for (QGraphicsItem* i : w->Chart->chart()->childItems())
        if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i); t && t->data(0).toString() == "rotuloBarra")
            figuras << t->text();
    // Series by series, each month's figure in the program's mask.
    EXPECT_EQ(figuras, QStringList({"106,00", "6,00", "100,00"}));
    // The cast that follows checks that this type really swaps the bars for a pie series.
    w->SeleccionarTipo(3);
    auto* tarte = qobject_cast<QPieSeries*>(w->Chart->chart()->series().value(0));
    ASSERT_TRUE(tarte);
    // With a single month its slice is the whole, 106 of 106, hence 100,0 %. The label is lowered
    // because the month's name may come with a capital.
    QStringList fatias;
    for (QPieSlice* f : tarte->slices()) fatias << f->label().toLower();
    EXPECT_EQ(fatias, QStringList({QString::fromUtf8("março: 106,00 (100,0 %)")}));
    shot(main.get(), QStringLiteral("grafico-vendas-circular.png"));
    w->SeleccionarTipo(1);

    // The chart goes back up to the years before its groups are replaced, since the month level
    // belongs to the groups being dropped.
    w->Voltar();
    w->EscolherGruposESeries({QStringLiteral("NOME_DA_ENTIDADE"), QStringLiteral("ANO")},
                             {QStringLiteral("TOTAL_BASE")});
    const QVector<TCategoriaGrafico> entidades = w->Agregacao().Categorias(*w->MyDataSet());
    // The order of the groups sets the levels: with the entity before the year, the top level now
    // has one category per customer, and the fixture's sales documents have one customer.
    ASSERT_EQ(entidades.size(), 1);
    EXPECT_EQ(entidades[0].legenda, QStringLiteral("Obras do Norte Lda"));
}

TEST_F(GraficosPivotsFacturacaoTest, PivotsShowRatesMonthsAndAveragesAndAgreeWithSql) {
    // SetUp gave the right of the sales chart by document only, so this pivot needs its own.
    CompanyFixture::grant(kUserId, 70816, QStringLiteral("ACEDE = 1"));
    auto* ivas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactIvasCli");
    ASSERT_TRUE(ivas) << shown();
    // The engine belongs to the window, so the reference is good for as long as the window is.
    TPivotEngine& m = ivas->Motor();
    // Through its format, with the decimal comma every figure of the program has.
    EXPECT_EQ(m.Textos(m.Campo(QStringLiteral("TAXA"))), QStringList({"6,00 %", "23,00 %"}));
    const QVector<int> dados = m.CamposEm(TArea::Dados);
    // Valor takes the position of a figure among the data fields, not the field's own index. The
    // position is -1 when the field is not in the data area, hence the check before it is used.
    const int total = int(dados.indexOf(m.Campo(QStringLiteral("TOTAL_BASE"))));
    ASSERT_GE(total, 0);
    // The select by VAT rate has no total column to add up, so a rate's total is its taxable
    // amount plus its VAT, signed by the document.
    const double soma = sql(QStringLiteral(
        "SELECT SUM((I.INCIDENCIA_BASE + I.VALOR_BASE) * D.VALOR_DELTA) FROM DOCUMENTOS_IVAS I JOIN "
        "DOCUMENTOS D "
        "ON (D.TIPO_DOC = I.TIPO_DOC AND D.SERIE = I.SERIE AND D.ANO = I.ANO AND D.NUMERO = I.NUMERO) "
        "JOIN TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC) WHERE T.TIPO_DOC = 0 AND T.DESTINO = 0 AND D.ESTADO = 1"));
    // Without the voided invoice's 61.50.
    EXPECT_NEAR(soma, 106.0, 0.005);
    // Two empty paths ask for the grand total over the rows and columns. The value is optional, so
    // its presence is asserted before it is read.
    ASSERT_TRUE(m.Valor({}, {}, total));
    EXPECT_NEAR(*m.Valor({}, {}, total), soma, 0.005);
    shot(main.get(), QStringLiteral("pivot-vendas-por-ivas.png"));

    CompanyFixture::grant(kUserId, 70815, QStringLiteral("ACEDE = 1"));
    auto* linhas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactStkCli");
    ASSERT_TRUE(linhas) << shown();
    TPivotEngine& l = linhas->Motor();
    QStringList meses = l.Textos(l.Campo(QStringLiteral("MES_DATA")));
    // Month names are compared in lower case, so the test does not depend on how the locale
    // capitalises them.
    for (QString& t : meses) t = t.toLower();
    EXPECT_EQ(meses, QStringList({QString::fromUtf8("março")}));
    // The age put among the data: the average of the closed lines' ages (45, 45, 46),
    // never their sum.
    const int idade = l.Campo(QStringLiteral("IDADE_ENTIDADE"));
    ASSERT_TRUE(linhas->MoverCampo(QStringLiteral("IDADE_ENTIDADE"), TArea::Dados, 9));
    // The position is looked up after the move, since the field had no place among the data before
    // it.
    const int pos = int(l.CamposEm(TArea::Dados).indexOf(idade));
    ASSERT_GE(pos, 0);
    ASSERT_TRUE(l.Valor({}, {}, pos));
    // The average is 136 / 3, about 45.33; a plain sum would show 136 and be far outside the
    // tolerance.
    EXPECT_NEAR(*l.Valor({}, {}, pos), (45.0 + 45 + 46) / 3, 0.001);
}

} // namespace

namespace {

TEST_F(GraficosPivotsFacturacaoTest, AFilterSavedInThePurchasesPivotIsKeptUnderItsCategory) {
    // The filter goes through its stored form, the same data a saved filter is loaded from, so
    // what the menu lists has come from the store and not from an open window.
    FilterCriteria estrangeira;
    estrangeira.root.addItem(QStringLiteral("MOEDA_ID"), FilterOperator::Equal, QStringLiteral("USD"));
    // The store is opened for one category and one user, 70864 being the suppliers' pivot. The
    // filter is saved before that pivot is opened.
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, 70864, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("EM DÓLARES"), {}, false, estrangeira.toData(), {}, 1));
    CompanyFixture::grant(kUserId, 70864, QStringLiteral("ACEDE = 1"));
    auto* compras = abrir<TAnalisePivotBaseForm>("AnalisePivotFactDocFor");
    ASSERT_TRUE(compras) << shown();
    // The menu is filled on request, so the saved filters are loaded before its actions are read.
    compras->Filtro->CarregarFiltros();
    QStringList nomes;
    for (QAction* a : compras->Filtro->FiltrosGuardados->actions()) nomes << a->text();
    // Only the presence of the name is checked, as the menu may hold other actions; on failure the
    // message lists what it did hold.
    EXPECT_TRUE(nomes.contains(QString::fromUtf8("EM DÓLARES")))
        << nomes.join(QLatin1Char('|')).toStdString();
    // Not a filter of the customers' pivot.
    CompanyFixture::grant(kUserId, 70814, QStringLiteral("ACEDE = 1"));
    // The user is the same and the category differs, so the name's absence here shows that the
    // category separates the two lists.
    auto* vendas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactDocCli");
    ASSERT_TRUE(vendas) << shown();
    vendas->Filtro->CarregarFiltros();
    for (QAction* a : vendas->Filtro->FiltrosGuardados->actions())
        EXPECT_NE(a->text(), QString::fromUtf8("EM DÓLARES"));
}

} // namespace

namespace {

// The group of a field whose text reads `texto` (-1 none).
int Grupo(TPivotEngine& m, const char* campo, const QString& texto) {
    // The groups are searched by their displayed text, not by the stored value, so a month is
    // found as "março" and a year as "2026". Letter case is ignored and the first match wins.
    const int c = m.Campo(QLatin1String(campo));
    for (int g = 0; g < m.Textos(c).size(); ++g)
        if (m.Texto(c, g).compare(texto, Qt::CaseInsensitive) == 0) return g;
    return -1;
}

// Gives the position among the data fields, which Valor expects, or -1 when the field is
// elsewhere. Moving fields can change it, so the tests ask again for each figure and do not keep
// the number.
int Dado(TPivotEngine& m, const char* campo) {
    return int(m.CamposEm(TArea::Dados).indexOf(m.Campo(QLatin1String(campo))));
}

// The pivot by line reads from the server only the fields it uses as it stands (its rows,
// columns and data; a month reads its date); a field put in an area, filtered, listed or
// brought by a saved view reads the rows again with it, and the figures stay plain SQL's.
TEST_F(GraficosPivotsFacturacaoTest, ThePivotByLineReadsTheFieldsItUsesAndMoreAsTheyArePlaced) {
    const QString vestuario = QString::fromUtf8("Vestuário");
    // Declared before the pivots it will hold, so it is destroyed after them; pivotPorLinha relies
    // on that order.
    QWidget casa;
    // A case is an action on a fresh pivot, the field that the action brings in, and the figure to
    // find afterwards. The callbacks take the pivot or engine as an argument because the table is
    // filled before any of the pivots exist.
    struct Caso {
        const char* accao;
        const char* campo;
        std::function<void(TAnalisePivotBaseForm&)> fazer;
        // The figure the field brings, by the pivot and by plain SQL.
        std::function<std::optional<double>(TPivotEngine&)> valor;
        // Worked out by plain SQL while the table is being filled, hence before a pivot is read.
        double esperado;
        // Written with its leading "AND ", as somaLinhas takes it; the check that turns it round
        // cuts off those four characters. Empty when the action hides nothing.
        QString fora; // the SQL condition of the lines the pivot then leaves out
    };
    // The closure copies both arguments, as it runs long after this call has returned. An ASSERT
    // inside it ends the closure alone; the checks on the field and the number of readings then
    // show that the move did not happen.
    const auto mover = [](const char* campo, TArea area) {
        return [=](TAnalisePivotBaseForm& w) { ASSERT_TRUE(w.MoverCampo(QLatin1String(campo), area, 9)); };
    };
    // The position is looked up when the figure is read, not when the case is built. That matters
    // for VALOR_IVA_BASE, which has no place among the data until its action has run.
    const auto totalDe = [](const char* dado) {
        return [=](TPivotEngine& m) { return m.Valor({}, {}, Dado(m, dado)); };
    };
    const Caso casos[] = {
        {"into the rows",
         "NOME_DA_FAMILIA",
         mover("NOME_DA_FAMILIA", TArea::Linha),
         [&](TPivotEngine& m) {
             // A path lists one group per level, from the outside in. The family was added below
             // the year, so the row is 2026 and then "Vestuário"; the empty column path adds up
             // its months.
             return m.Valor({Grupo(m, "ANO", "2026"), Grupo(m, "NOME_DA_FAMILIA", vestuario)}, {},
                            Dado(m, "TOTAL_BASE"));
         },
         somaLinhas("TOTAL_BASE", QStringLiteral("AND F.TEXTO_COMPLETO = '%1'").arg(vestuario)),
         {}},
        {"into the columns",
         "TIPO_DOC",
         mover("TIPO_DOC", TArea::Coluna),
         [](TPivotEngine& m) {
             // The document type was added under the month, so the column path needs both, while
             // the row path stays at the year.
             return m.Valor({Grupo(m, "ANO", "2026")},
                            {Grupo(m, "MES_DATA", QString::fromUtf8("março")), Grupo(m, "TIPO_DOC", "XNC")},
                            Dado(m, "TOTAL_BASE"));
         },
         somaLinhas("TOTAL_BASE", QStringLiteral("AND D.TIPO_DOC = 'XNC'")),
         {}},
        {"into the data",
         "VALOR_IVA_BASE",
         mover("VALOR_IVA_BASE", TArea::Dados),
         totalDe("VALOR_IVA_BASE"),
         somaLinhas("VALOR_IVA_BASE"),
         {}},
        {"into the filter area, then listed",
         "DESTINO",
         [](TAnalisePivotBaseForm& w) {
             // Placing the field in the filter area must not read the rows again, so the count is
             // still 1 after it. Listing its values is what causes the second reading.
             ASSERT_TRUE(w.MoverCampo(QStringLiteral("DESTINO"), TArea::Filtro, 9));
             // Its values wait until they are listed.
             EXPECT_EQ(w.Motor().Leituras(), 1);
             EXPECT_EQ(w.Opcoes->Valores(QStringLiteral("DESTINO")), QStringList{"0"});
         },
         totalDe("TOTAL_BASE"),
         somaLinhas("TOTAL_BASE"),
         {}},
        {"listed and a value left out", "NOME_DA_FAMILIA",
         [](TAnalisePivotBaseForm& w) {
             // Listing reads the field, and leaving a value out afterwards works on the rows
             // already there. The loop's count of 2 would fail if the exclusion read them once
             // more.
             EXPECT_EQ(w.Opcoes->Valores(QStringLiteral("NOME_DA_FAMILIA")),
                       QStringList({QStringLiteral("Materiais"), QString::fromUtf8("Vestuário")}));
             w.ExcluirValores(QStringLiteral("NOME_DA_FAMILIA"), {QStringLiteral("Materiais")});
         },
         totalDe("TOTAL_BASE"),
         somaLinhas("TOTAL_BASE", QStringLiteral("AND F.TEXTO_COMPLETO <> 'Materiais'")),
         QStringLiteral("AND F.TEXTO_COMPLETO = 'Materiais'")},
        {"by a saved view", "TIPO_DOC",
         [this, &casa](TAnalisePivotBaseForm& w) {
             // The view is made in a second pivot with its own engine, so its readings do not
             // count in the one under test, which still stands at 1 when the view is applied.
             auto outra = pivotPorLinha(casa);
             ASSERT_TRUE(outra);
             ASSERT_TRUE(outra->MoverCampo(QStringLiteral("NOME_DA_FAMILIA"), TArea::Linha, 9));
             outra->ExcluirValores(QStringLiteral("TIPO_DOC"), {QStringLiteral("XNC")});
             // The view brings two unread fields together, the family as a row and the document
             // type through its excluded value. They must arrive in a single reading, as the loop
             // expects 2 in all.
             ASSERT_TRUE(w.AplicarVista(outra->VistaActual()));
             EXPECT_TRUE(w.Motor().Lido(w.Motor().Campo(QStringLiteral("NOME_DA_FAMILIA"))));
         },
         [&](TPivotEngine& m) {
             // Both parts of the view show in this figure: the family's row has to exist and the
             // XNC lines have to be gone from it, which is why the SQL carries both conditions.
             return m.Valor({Grupo(m, "ANO", "2026"), Grupo(m, "NOME_DA_FAMILIA", "Materiais")}, {},
                            Dado(m, "TOTAL_BASE"));
         },
         somaLinhas("TOTAL_BASE",
                    QStringLiteral("AND F.TEXTO_COMPLETO = 'Materiais' AND D.TIPO_DOC <> 'XNC'")),
         QStringLiteral("AND D.TIPO_DOC = 'XNC'")},
    };
    // Grand total and March's cell of "TOTAL $", against plain SQL without the lines left out.
    const auto figurasIguaisAoSql = [this](TPivotEngine& m, const QString& fora) {
        // Turns the left-out condition into its opposite: "AND D.TIPO_DOC = 'XNC'" loses its first
        // four characters and becomes "AND NOT (D.TIPO_DOC = 'XNC')". With nothing left out there
        // is no condition to add.
        const QString dentro = fora.isEmpty() ? QString() : QStringLiteral("AND NOT (%1)").arg(fora.mid(4));
        const int total = Dado(m, "TOTAL_BASE");
        ASSERT_TRUE(m.Valor({}, {}, total));
        EXPECT_NEAR(*m.Valor({}, {}, total), somaLinhas("TOTAL_BASE", dentro), 0.005);
        // The paths stop at the year and the month, so the cell is a subtotal. It stays comparable
        // when a case has added a family below the year or a document type below the month.
        const auto marco =
            m.Valor({Grupo(m, "ANO", "2026")}, {Grupo(m, "MES_DATA", QString::fromUtf8("março"))}, total);
        ASSERT_TRUE(marco);
        EXPECT_NEAR(*marco, somaLinhas("TOTAL_BASE", dentro + QStringLiteral(" AND D.MES = 3")), 0.005);
    };
    // Fixes the helper's own result before it serves as the measure for the pivots.
    EXPECT_NEAR(somaLinhas("TOTAL_BASE"), 100.0, 0.005);
    casa.resize(1000, 500);
    casa.show();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.accao);
        // A new pivot for each case, so that the readings start from 1 and no field placed or
        // value hidden by the previous case remains.
        auto w = pivotPorLinha(casa);
        ASSERT_TRUE(w) << shown();
        w->resize(casa.size());
        TPivotEngine& m = w->Motor();
        // Read once, with its rows, columns and data; a filter field's date comes with the month.
        EXPECT_EQ(m.Leituras(), 1);
        for (const char* campo : {"ANO", "MES_DATA", "DATA", "QTD", "TOTAL_BASE"})
            EXPECT_TRUE(m.Lido(m.Campo(QLatin1String(campo)))) << campo;
        // These include the fields that the cases bring in. They must start unread, or finding
        // them read after the action would prove nothing.
        for (const char* campo : {"NOME_DA_ENTIDADE", "NOME_DA_FAMILIA", "TIPO_DOC", "IDADE_ENTIDADE",
                                  "VALOR_IVA_BASE", "DESTINO"})
            EXPECT_FALSE(m.Lido(m.Campo(QLatin1String(campo)))) << campo;
        // The figures are compared before the action too, so a later difference can be blamed on
        // the action.
        figurasIguaisAoSql(m, {});

        c.fazer(*w);
        EXPECT_TRUE(m.Lido(m.Campo(QLatin1String(c.campo))));
        // Exactly one more reading, whichever way the field came in: fewer would mean figures
        // without the field, more would mean a repeated trip to the server.
        EXPECT_EQ(m.Leituras(), 2);
        const std::optional<double> v = c.valor(m);
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, c.esperado, 0.005);
        figurasIguaisAoSql(m, c.fora);
        // The strip made again on a shown window: its field buttons scroll, none squeezed.
        QCoreApplication::processEvents();
        // A squeezed button would be narrower than its own size hint, which depends on its
        // caption; comparing the two needs no fixed widths.
        for (const QToolButton* b : w->BarraCampos->findChildren<QToolButton*>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        // The loop variable is a reference into the table, so its address tells the first case,
        // the one with the family in the rows.
        if (&c == casos) shot(w.get(), QStringLiteral("pivot-linhas-por-familia.png"));
    }
}

} // namespace

namespace {

// A draft (open) invoice in May besides the fixture's voided one in April: the charts and
// pivots of sales and purchases count the closed documents only, by document, by VAT rate
// and by line, and offer the state as a filter field; the lists keep every state.
TEST_F(GraficosPivotsFacturacaoTest, OnlyClosedDocumentsCountAndTheStateIsAFilterField) {
    // The draft is written at three levels, document, line and VAT, because each pivot below reads
    // a different one. Counted by mistake, it would add 12.3 by document or by rate, giving 118.3,
    // and 10 by line, giving 110.
    exec(QStringLiteral(
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, MES, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, ENTIDADE_PK, NOME, MOEDA_ID, CAMBIO, T_ILIQUIDO, T_LIQUIDO, T_IVA, TOTAL, T_ILIQUIDO_BASE, "
        "T_LIQUIDO_BASE, T_IVA_BASE, TOTAL_BASE, LINHAS) VALUES ('XFT', 'A', 2026, 3, 5, '2026-05-04', 0, 0, 1, "
        "501, 'C501', 'Obras do Norte Lda', 'EUR', 1, 10, 10, 2.3, 12.3, 10, 10, 2.3, 12.3, 1);\n"
        "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, ENTIDADE_ID, CODIGO, "
        "REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, PRECO_BASE, TOTAL, TOTAL_BASE, IVA_ID, IVA_TAXA, VALOR_IVA, "
        "VALOR_IVA_BASE, INCIDENCIA, INCIDENCIA_BASE) VALUES ('XFT', 'A', 2026, 3, 1, '2026-05-04', 0, 501, "
        "'TIJ', 'TIJ', 'Tijolo', 4, 4, 2.5, 2.5, 10, 10, 91, 23, 2.3, 2.3, 10, 10);\n"
        "INSERT INTO DOCUMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, IVA_ID, DESIGNACAO, TAXA, VALOR, VALOR_BASE, "
        "INCIDENCIA, INCIDENCIA_BASE) VALUES ('XFT', 'A', 2026, 3, 91, 'Normal', 23, 2.3, 2.3, 10, 10);\n"));
    struct Caso {
        const char* comando;
        int direito;
        const char* total; // the data field summed
        double fechados;   // the closed documents' sum: the invoice less the credit note
    };
    // The line pivot expects 100 and the others 106 because the lines' TOTAL_BASE is without VAT,
    // while the document and rate totals include the 6 of VAT.
    const Caso pivots[] = {
        {"AnalisePivotFactDocCli", 70814, "TOTAL_BASE", 106.0},
        {"AnalisePivotFactIvasCli", 70816, "TOTAL_BASE", 106.0},
        {"AnalisePivotFactStkCli", 70815, "TOTAL_BASE", 100.0},
    };
    for (const Caso& c : pivots) {
        SCOPED_TRACE(c.comando);
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        auto* w = abrir<TAnalisePivotBaseForm>(c.comando);
        ASSERT_TRUE(w) << shown();
        TPivotEngine& m = w->Motor();
        const int estado = m.Campo(QStringLiteral("ESTADO"));
        // An unknown field would give a negative index, so this stops the test before the list of
        // fields is indexed with it.
        ASSERT_GE(estado, 0);
        EXPECT_EQ(m.Campos()[estado].area, TArea::Filtro);
        EXPECT_EQ(m.Campos()[estado].Legenda(), QStringLiteral("ESTADO"));
        // The field lists one state alone, although the tables now also hold the draft and the
        // voided invoice: those rows do not reach the pivot.
        EXPECT_EQ(w->Opcoes->Valores(QStringLiteral("ESTADO")), QStringList{"1"});
        const auto v = m.Valor({}, {}, Dado(m, c.total));
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, c.fechados, 0.005);
        // Taking the state's filter off brings nothing back.
        w->ExcluirValores(QStringLiteral("ESTADO"), {});
        // An empty list excludes nothing. The total staying the same shows that the open and
        // voided documents are kept out by the reading itself, not by a filter the user could
        // lift.
        EXPECT_NEAR(*m.Valor({}, {}, Dado(m, c.total)), c.fechados, 0.005);
        w->close();
    }
    // The document by document pivot of the suppliers: its closed invoice in dollars.
    CompanyFixture::grant(kUserId, 70864, QStringLiteral("ACEDE = 1"));
    auto* compras = abrir<TAnalisePivotBaseForm>("AnalisePivotFactDocFor");
    ASSERT_TRUE(compras) << shown();
    // The sum is over the base amounts, so the invoice in dollars is compared by its TOTAL_BASE
    // and not by its total in the document's currency.
    EXPECT_NEAR(*compras->Motor().Valor({}, {}, Dado(compras->Motor(), "TOTAL_BASE")), 221.4, 0.005);
    EXPECT_TRUE(compras->Motor().Campo(QStringLiteral("TERMINAL_PK")) >= 0);
    EXPECT_EQ(compras->Motor().Campos()[compras->Motor().Campo(QStringLiteral("TERMINAL_PK"))].area,
              TArea::Filtro);

    // The sales chart by document: one year, one month, the closed total; a filter lifted
    // keeps it so.
    auto* grafico = abrir<TAnaliseGraficaBaseForm>("AnaliseGraficaFactDocCli");
    ASSERT_TRUE(grafico) << shown();
    TAgregacaoGrafico& a = grafico->Agregacao();
    const QVector<TCategoriaGrafico> anos = a.Categorias(*grafico->MyDataSet());
    // The draft is dated 2026 as well, so one year would appear with or without it; the total
    // below is what tells, 106 and not 118.3.
    ASSERT_EQ(anos.size(), 1);
    EXPECT_NEAR(anos[0].valores.value(0), 106.0, 0.005);
    grafico->EntrarNaCategoria(0);
    // The draft would bring May and the voided invoice April, so a single month shows that both
    // stay out.
    EXPECT_EQ(a.Categorias(*grafico->MyDataSet()).size(), 1); // March alone
    grafico->Voltar();
    // Clearing the filter is the chart's counterpart of lifting the state's exclusion in the
    // pivots; the year is read again after it.
    grafico->Filtro->Limpar();
    EXPECT_NEAR(a.Categorias(*grafico->MyDataSet()).value(0).valores.value(0), 106.0, 0.005);
    QStringList grupos;
    // The definition is read directly because the window's aggregation holds just the groups in
    // use, the year and the month. The state is among those on offer, which are listed here.
    for (const TGrupoGrafico& g : GraficoFacturacao(TTipoFacturacao::Facturas, TVistaFacturacao::Documento, true).grupos)
        grupos << g.campo;
    EXPECT_TRUE(grupos.contains(QStringLiteral("ESTADO")));

    // The list by document still shows the draft and the voided invoice.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM V_ANALISE_FACTDOC_CLI WHERE CLASSE_DOCUMENTO = 0 "
                                       "AND DESTINO = 0 AND ESTADO <> 1"))
                  .toInt(),
              2);
}

// "Definir Filtro" of a chart and of a pivot lists the fields by the captions the member
// gives them, not by their column names; the chart's fields beside its groups and series
// by the captions of the list over the same statement.
TEST_F(GraficosPivotsFacturacaoTest, TheFilterDialogListsTheFieldsByTheirCaptions) {
    // Only the pivot needs a grant; the chart opens under the right given in SetUp.
    CompanyFixture::grant(kUserId, 70816, QStringLiteral("ACEDE = 1"));
    auto* pivot = abrir<TAnalisePivotBaseForm>("AnalisePivotFactIvasCli");
    ASSERT_TRUE(pivot) << shown();
    auto* grafico = abrir<TAnaliseGraficaBaseForm>("AnaliseGraficaFactDocCli");
    ASSERT_TRUE(grafico) << shown();
    // The table points into both windows, so it is filled once they are open. Each case pairs
    // captions that must be listed with column names that must not appear in their place.
    struct Caso {
        QWidget* janela;
        TFiltroAnalise* filtro;
        QStringList esperadas, ausentes;
    } casos[] = {
        {pivot, pivot->Filtro, {"Incidência $", "TAXA IVA %", "NOME ENTIDADE", "DATA"}, {"INCIDENCIA_BASE", "TAXA"}},
        {grafico, grafico->Filtro, {"ENTIDADE", "COND. PAGAMENTO", "TOTAL", "ESTADO", "TIPO DOC.", "NUMERO"},
         {"NOME_DA_ENTIDADE", "TIPO_DOC", "T_ILIQUIDO_BASE"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela->windowTitle().toStdString());
        QStringList campos;
        // The handler is set before the trigger because the dialog is modal: the trigger does not
        // return until the dialog closes, so the fields have to be read from inside.
        kvtest::onModal<TDBFiltrosForm>([&](TDBFiltrosForm* f) {
            TFilterBuilder* b = f->GetFilterControl();
            // A condition is added first, since its row is what holds the combo with the fields.
            b->addCondition();
            for (QComboBox* cb : b->tree()->findChildren<QComboBox*>())
                if (cb->findData(QStringLiteral("ESTADO")) >= 0 || cb->findData(QStringLiteral("TAXA")) >= 0)
                    for (int i = 0; i < cb->count(); ++i) campos << cb->itemText(i);
            shot(f, c.janela == pivot ? QStringLiteral("definir-filtro-pivot.png")
                                      : QStringLiteral("definir-filtro-grafico.png"));
            // Closes the dialog without accepting the condition, which also lets the trigger
            // return.
            f->reject();
        });
        c.filtro->actDefinir->trigger();
        // Guards the checks on absent names, which would pass on an empty list if the dialog had
        // not opened or no combo had been recognised.
        ASSERT_FALSE(campos.isEmpty());
        for (const QString& e : c.esperadas) EXPECT_TRUE(campos.contains(e)) << e.toStdString();
        for (const QString& a : c.ausentes) EXPECT_FALSE(campos.contains(a)) << a.toStdString();
    }
}

// A pivot exported from its window: rows of data under one row of named captions, no
// tree signs, figures as numbers in their mask; the same to XML (named columns) and text.
TEST_F(GraficosPivotsFacturacaoTest, APivotExportsItsDataNotItsScreen) {
    CompanyFixture::grant(kUserId, 70816, QStringLiteral("ACEDE = 1"));
    auto* ivas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactIvasCli");
    ASSERT_TRUE(ivas) << shown();
    kvtest::TempDir dir;
    // Runs the window's export with the file already chosen, so no file dialog waits for an
    // answer. The name passed decides the path; the format comes from the kind.
    const auto exportar = [&](int kind, const QString& nome) {
        TExportDialogOptions o;
        o.title = ivas->windowTitle();
        o.chooseFile = [&](int) { return dir.file(nome); };
        return ExportPivotGridDialog(ivas->Grelha, kind, o);
    };
    ASSERT_TRUE(exportar(2, QStringLiteral("ivas.xlsx")));
    const Workbook livro = Workbook::ReadXlsxWhole(dir.file(QStringLiteral("ivas.xlsx")));
    ASSERT_FALSE(livro.sheets.isEmpty());
    const Sheet& folha = livro.sheets.first();
    QStringList legendas;
    // The captions are read up to the first empty cell, so a gap in the heading row would cut the
    // list short and show as a missing total or a different count further on.
    for (int c = 0; !folha.cell(0, c).isNull(); ++c) legendas << folha.cell(0, c).toString();
    EXPECT_EQ(legendas.value(0), QStringLiteral("IVA #"));
    EXPECT_EQ(legendas.value(1), QStringLiteral("TAXA IVA %"));
    // The pivot's two levels of headings become one caption, the year followed by the figure's
    // name. The column is found by that text and not by a fixed position.
    const int total2026 = int(legendas.indexOf(QStringLiteral("2026 - Total $")));
    ASSERT_GE(total2026, 0) << legendas.join(QLatin1Char('|')).toStdString();
    bool achou = false;
    // A row counts while either of its first two cells has something in it, so one with a single
    // caption does not end the walk.
    for (int r = 1; !folha.cell(r, 0).isNull() || !folha.cell(r, 1).isNull(); ++r) {
        for (int c = 0; c < legendas.size(); ++c) {
            const QString t = folha.text(r, c);
            // These two characters are the boxed plus and minus, the signs of a branch that can be
            // opened or closed on screen.
            EXPECT_FALSE(t.contains(QChar(0x229E)) || t.contains(QChar(0x229F))) << t.toStdString();
        }
        // The row of the 6 % rate holds the whole 106: 100 of taxable amount and 6 of VAT.
        if (folha.cell(r, 0).toString() == QStringLiteral("92") && folha.cell(r, 1).toString() == "6,00 %") {
            achou = true;
            const SheetCell v = folha.cell(r, total2026);
            // The type is checked apart from the value because a text that looks like a number
            // would also convert to a double and pass the next line.
            EXPECT_NE(v.typeId(), QMetaType::QString);
            EXPECT_NEAR(v.toDouble(), 106.0, 0.005);
            EXPECT_EQ(livro.style(folha.style(r, total2026)).numberFormat, QStringLiteral("#,##0.00"));
        }
    }
    // The figure is checked inside a condition, so without this a sheet lacking that row would
    // pass unnoticed.
    EXPECT_TRUE(achou);

    ASSERT_TRUE(exportar(3, QStringLiteral("ivas.xml")));
    QFile xml(dir.file(QStringLiteral("ivas.xml")));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader leitor(&xml);
    QStringList nomes;
    // The loop gathers the columns' names, which must be present and different from one another,
    // since a reader of the file tells the columns apart by them; the caption travels beside them
    // in its own attribute.
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (!leitor.isStartElement() || leitor.name() != QLatin1String("campo")) continue;
        const QString nome = leitor.attributes().value(QStringLiteral("nome")).toString();
        EXPECT_FALSE(nome.isEmpty());
        EXPECT_FALSE(leitor.attributes().value(QStringLiteral("titulo")).isEmpty());
        EXPECT_FALSE(nomes.contains(nome)) << nome.toStdString();
        nomes << nome;
    }
    // The reader also reports its end when it meets malformed XML, so leaving the loop does not
    // yet mean that the file was read through.
    EXPECT_FALSE(leitor.hasError());
    // The XML must have as many columns as the sheet has captions. Its first name is the field's,
    // IVA_ID, where the sheet shows "IVA #".
    EXPECT_EQ(nomes.size(), legendas.size());
    EXPECT_EQ(nomes.value(0), QStringLiteral("IVA_ID"));

    ASSERT_TRUE(exportar(0, QStringLiteral("ivas.txt")));
    QFile texto(dir.file(QStringLiteral("ivas.txt")));
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    // Trimming takes off the line end, which would otherwise stay on the last caption and spoil
    // the comparison.
    const QString primeira = QString::fromUtf8(texto.readLine()).trimmed();
    // The text file's first line is the sheet's captions in the same order, separated by tabs, so
    // the two formats are held to one layout.
    EXPECT_EQ(primeira, legendas.join(QLatin1Char('\t')));
}

} // namespace
