// The billing charts and pivots over the documents fixture: each opens from its command
// under its right with its caption, category and select; the chart by document drills
// from years into named months with totals equal to plain SQL; the pivots show rates
// through their format, month names, averaged ages and totals equal to plain SQL.
#include "CompanyUserFixture.h"

#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/ui/CategoryChart.h"

#include <QAbstractBarSeries>
#include <QFile>
#include <QMenu>
#include <QGraphicsSimpleTextItem>
#include <QPieSeries>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

QString scriptDocumentos() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/documentos.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct GraficosPivotsFacturacaoTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = scriptDocumentos();
        ASSERT_FALSE(script.isEmpty());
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
    QWidget* abrir(const QString& comando, const QString& chave) {
        const TCommand* c = CommandRegistry::instance().commandByKey(comando);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(chave);
        return w && w->isVisible() ? w : nullptr;
    }
    template <class Form> Form* abrir(const char* comando) {
        return qobject_cast<Form*>(abrir(QString::fromLatin1(comando),
                                         QStringLiteral("EnsureHosted%1Form").arg(QLatin1String(comando))));
    }
    double sql(const QString& texto) { return workValue(texto).toDouble(); }
    static void shot(QWidget* w, const QString& name) {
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
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(comando, chave));
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(comando, chave);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.legenda));
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(chave);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        EXPECT_EQ(m->query, QString::fromLatin1(c.query));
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
    ASSERT_TRUE(guias) << shown();
    TPivotEngine& motor = guias->Motor();
    EXPECT_EQ(motor.Textos(motor.Campo(QStringLiteral("TIPO_DOC"))), QStringList{"XGF"});
}

TEST_F(GraficosPivotsFacturacaoTest, TheChartByDocumentDrillsFromYearsIntoNamedMonths) {
    auto* w = abrir<TAnaliseGraficaBaseForm>("AnaliseGraficaFactDocCli");
    ASSERT_TRUE(w) << shown();
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE FACTURAÇÃO"));
    TAgregacaoGrafico& a = w->Agregacao();
    QVector<TCategoriaGrafico> anos = a.Categorias(*w->MyDataSet());
    ASSERT_EQ(anos.size(), 1);
    EXPECT_EQ(anos[0].legenda, QStringLiteral("2026"));
    // TOTAL, IVA and LIQUIDO; the other series and "ENTIDADE" wait in "Personalizar Vista".
    EXPECT_EQ(a.Series().size(), 3);
    QStringList grupos;
    for (const TGrupoGrafico& g : a.Grupos()) grupos << g.campo;
    EXPECT_EQ(grupos, QStringList({"ANO", "MES"}));

    w->EntrarNaCategoria(0);
    const QVector<TCategoriaGrafico> meses = a.Categorias(*w->MyDataSet());
    ASSERT_EQ(meses.size(), 2);
    EXPECT_EQ(meses[0].legenda.toLower(), QString::fromUtf8("março"));
    EXPECT_EQ(meses[1].legenda.toLower(), QStringLiteral("abril"));
    const double marco = sql(QStringLiteral("SELECT SUM(D.TOTAL_BASE * D.VALOR_DELTA) FROM DOCUMENTOS D JOIN "
                                            "TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC) "
                                            "WHERE T.TIPO_DOC = 0 AND T.DESTINO = 0 AND D.MES = 3"));
    EXPECT_DOUBLE_EQ(marco, 106.0);
    EXPECT_NEAR(meses[0].valores.value(0), marco, 0.005);
    // The member's title stays through the drill.
    EXPECT_EQ(w->Chart->title(), QString::fromUtf8("GRÁFICO DE FACTURAÇÃO"));
    shot(main.get(), QStringLiteral("grafico-vendas-por-documento.png"));
    // Columns carry their figures; a pie's slices read value and share.
    auto* colunas = qobject_cast<QAbstractBarSeries*>(w->Chart->chart()->series().value(0));
    ASSERT_TRUE(colunas);
    QStringList figuras;
    for (QGraphicsItem* i : w->Chart->chart()->childItems())
        if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i); t && t->data(0).toString() == "rotuloBarra")
            figuras << t->text();
    // Series by series, each month's figure in the program's mask.
    EXPECT_EQ(figuras, QStringList({"106,00", "61,50", "6,00", "11,50", "100,00", "50,00"}));
    w->SeleccionarTipo(3);
    auto* tarte = qobject_cast<QPieSeries*>(w->Chart->chart()->series().value(0));
    ASSERT_TRUE(tarte);
    QStringList fatias;
    for (QPieSlice* f : tarte->slices()) fatias << f->label().toLower();
    EXPECT_EQ(fatias, QStringList({QString::fromUtf8("março: 106,00 (63,3 %)"),
                                   QStringLiteral("abril: 61,50 (36,7 %)")}));
    shot(main.get(), QStringLiteral("grafico-vendas-circular.png"));
    w->SeleccionarTipo(1);

    w->Voltar();
    w->EscolherGruposESeries({QStringLiteral("NOME_DA_ENTIDADE"), QStringLiteral("ANO")},
                             {QStringLiteral("TOTAL_BASE")});
    const QVector<TCategoriaGrafico> entidades = w->Agregacao().Categorias(*w->MyDataSet());
    ASSERT_EQ(entidades.size(), 1);
    EXPECT_EQ(entidades[0].legenda, QStringLiteral("Obras do Norte Lda"));
}

TEST_F(GraficosPivotsFacturacaoTest, PivotsShowRatesMonthsAndAveragesAndAgreeWithSql) {
    CompanyFixture::grant(kUserId, 70816, QStringLiteral("ACEDE = 1"));
    auto* ivas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactIvasCli");
    ASSERT_TRUE(ivas) << shown();
    TPivotEngine& m = ivas->Motor();
    // Through its format, with the decimal comma every figure of the program has.
    EXPECT_EQ(m.Textos(m.Campo(QStringLiteral("TAXA"))), QStringList({"6,00 %", "23,00 %"}));
    const QVector<int> dados = m.CamposEm(TArea::Dados);
    const int total = int(dados.indexOf(m.Campo(QStringLiteral("TOTAL_BASE"))));
    ASSERT_GE(total, 0);
    const double soma = sql(QStringLiteral(
        "SELECT SUM((I.INCIDENCIA_BASE + I.VALOR_BASE) * D.VALOR_DELTA) FROM DOCUMENTOS_IVAS I JOIN "
        "DOCUMENTOS D "
        "ON (D.TIPO_DOC = I.TIPO_DOC AND D.SERIE = I.SERIE AND D.ANO = I.ANO AND D.NUMERO = I.NUMERO) "
        "JOIN TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC) WHERE T.TIPO_DOC = 0 AND T.DESTINO = 0"));
    EXPECT_NEAR(soma, 167.5, 0.005);
    ASSERT_TRUE(m.Valor({}, {}, total));
    EXPECT_NEAR(*m.Valor({}, {}, total), soma, 0.005);
    shot(main.get(), QStringLiteral("pivot-vendas-por-ivas.png"));

    CompanyFixture::grant(kUserId, 70815, QStringLiteral("ACEDE = 1"));
    auto* linhas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactStkCli");
    ASSERT_TRUE(linhas) << shown();
    TPivotEngine& l = linhas->Motor();
    QStringList meses = l.Textos(l.Campo(QStringLiteral("MES_DATA")));
    for (QString& t : meses) t = t.toLower();
    EXPECT_EQ(meses, QStringList({QString::fromUtf8("março"), QStringLiteral("abril")}));
    // The age shown as data: the average of the lines' ages (45, 45, 46, 46), never their sum.
    const int idade = l.Campo(QStringLiteral("IDADE_ENTIDADE"));
    l.Campos()[idade].visivel = true;
    l.Pivotar();
    const int pos = int(l.CamposEm(TArea::Dados).indexOf(idade));
    ASSERT_GE(pos, 0);
    ASSERT_TRUE(l.Valor({}, {}, pos));
    EXPECT_NEAR(*l.Valor({}, {}, pos), 45.5, 0.001);
}

} // namespace

namespace {

TEST_F(GraficosPivotsFacturacaoTest, AFilterSavedInThePurchasesPivotIsKeptUnderItsCategory) {
    FilterCriteria estrangeira;
    estrangeira.root.addItem(QStringLiteral("MOEDA_ID"), FilterOperator::Equal, QStringLiteral("USD"));
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, 70864, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("EM DÓLARES"), {}, false, estrangeira.toData(), {}, 1));
    CompanyFixture::grant(kUserId, 70864, QStringLiteral("ACEDE = 1"));
    auto* compras = abrir<TAnalisePivotBaseForm>("AnalisePivotFactDocFor");
    ASSERT_TRUE(compras) << shown();
    compras->Filtro->CarregarFiltros();
    QStringList nomes;
    for (QAction* a : compras->Filtro->FiltrosGuardados->actions()) nomes << a->text();
    EXPECT_TRUE(nomes.contains(QString::fromUtf8("EM DÓLARES")))
        << nomes.join(QLatin1Char('|')).toStdString();
    // Not a filter of the customers' pivot.
    CompanyFixture::grant(kUserId, 70814, QStringLiteral("ACEDE = 1"));
    auto* vendas = abrir<TAnalisePivotBaseForm>("AnalisePivotFactDocCli");
    ASSERT_TRUE(vendas) << shown();
    vendas->Filtro->CarregarFiltros();
    for (QAction* a : vendas->Filtro->FiltrosGuardados->actions())
        EXPECT_NE(a->text(), QString::fromUtf8("EM DÓLARES"));
}

} // namespace
