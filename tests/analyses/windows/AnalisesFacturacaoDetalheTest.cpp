// The billing lists by colour/size cell, serial number and lot, and the pivot by colour/size,
// over a fixture with one of each detail: each opens from its command under its right; the
// rows of a line carry their share of it, so footers equal plain SQL over the line; lots read
// to the thousandth; the entity opened follows the row's document.
#include "CompanyUserFixture.h"

#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// Checks the detail lists and pivots against a company database loaded from a script, by two
// routes. abrir runs a command in the main window, so rights and window registration take part;
// lista builds the form straight from its registered member and executes it, so a test can look at
// the figures alone. These are compared as displayed text or as raw values row by row. SetUp
// registers the analyses, opens the company and shows the main window in that order, and the tests
// lean on all three. A script that can't be read comes back empty and stops SetUp at its first
// assertion.
QString detalhes() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/detalhes.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct AnalisesFacturacaoDetalheTest : CompanyUserFixture {
    // Built on the company's data module, so it has to go before the base fixture takes the
    // company down.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The comma expression turns a void call into a value for a static, so the registration
        // runs once per process however many tests call SetUp.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = detalhes();
        ASSERT_FALSE(script.isEmpty());
        // A fatal failure inside openCompany returns only from openCompany. The wrapper makes
        // SetUp return too, before dm is dereferenced below.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70805, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        // Qt reports a child as visible only when its ancestors are shown, so without this abrir
        // would return null for every hosted window.
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Gives null for an unknown command, a refused one, a window that isn't registered and one
    // that isn't visible, so a single null check covers them all. The window's key is derived from
    // the command's: AnaliseFactLotesCli is looked up as EnsureHostedAnaliseFactLotesCliForm.
    QWidget* abrir(const QString& comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(comando);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(QStringLiteral("EnsureHosted%1Form").arg(comando));
        return w && w->isVisible() ? w : nullptr;
    }
    // Goes round RunCommand, which is why the tests below can list lots and serial numbers
    // although SetUp grants category 70805 alone. The caller owns the form, and as a local of the
    // test body it is destroyed before TearDown resets the main window it was given.
    std::unique_ptr<TAnaliseBaseForm> lista(const char* membro) {
        const TAnaliseMembro* m =
            TAnaliseMembros::instance().find(QStringLiteral("EnsureHosted%1Form").arg(QLatin1String(membro)));
        if (!m) return nullptr;
        auto w = std::make_unique<TAnaliseBaseForm>(*dm, *m, main.get());
        if (!w->Execute()) return nullptr;
        return w;
    }
    static QString rodape(TAnaliseBaseForm& w, const char* campo) {
        return w.MyGrid->footerText(QString::fromLatin1(campo));
    }
    // Formats an expected number through the field itself, so it can be compared with a footer
    // without knowing the decimals or separators. Two amounts that differ only beyond the digits
    // shown count as equal.
    static QString mostrado(TAnaliseBaseForm& w, const char* campo, double v) {
        return w.MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText(v);
    }
};

TEST_F(AnalisesFacturacaoDetalheTest, EveryListAndPivotOpensFromItsCommandUnderItsRight) {
    // rodapes says whether at least one column of the member has a footer. It is read for the
    // lists only; the pivot rows carry a false that nothing checks.
    struct Caso {
        const char* comando;
        int categoria;
        const char* titulo;
        const char* query;
        bool rodapes;
    };
    // The categories follow a pattern that helps when adding a row: suppliers are customers plus
    // 50 (70805, 70855) and a pivot is its colour/size list plus 12 (70805, 70817). A pivot also
    // names the same query as that list.
    const Caso casos[] = {
        {"AnaliseFactGrelhasCli", 70805, "LISTAGEM DE VENDAS POR CORES E TAMANHOS (CLIENTES)",
         "ANALISE_FACTGRELHAS_CLI", true},
        {"AnaliseFactNumSeriesCli", 70806, "LISTAGEM DE VENDAS POR NÚMEROS DE SÉRIE (CLIENTES)",
         "ANALISE_FACTNUMSERIES_CLI", false},
        {"AnaliseFactLotesCli", 70807, "LISTAGEM DE VENDAS POR LOTES (CLIENTES)", "ANALISE_FACTLOTES_CLI",
         true},
        {"AnaliseFactGrelhasFor", 70855, "LISTAGEM DE COMPRAS POR CORES E TAMANHOS (FORNECEDORES)",
         "ANALISE_FACTGRELHAS_FOR", true},
        {"AnaliseFactNumSeriesFor", 70856, "LISTAGEM DE COMPRAS POR NÚMEROS DE SÉRIE (FORNECEDORES)",
         "ANALISE_FACTNUMSERIES_FOR", false},
        {"AnaliseFactLotesFor", 70857, "LISTAGEM DE COMPRAS POR LOTES (FORNECEDORES)",
         "ANALISE_FACTLOTES_FOR", true},
        {"AnaliseGuiasGrelhasCli", 71205, "LISTAGEM DE GUIAS POR CORES E TAMANHOS (CLIENTES)",
         "ANALISE_GUIASGRELHAS_CLI", true},
        {"AnaliseGuiasNumSeriesCli", 71206, "LISTAGEM DE GUIAS POR NÚMEROS DE SÉRIE (CLIENTES)",
         "ANALISE_GUIASNUMSERIES_CLI", false},
        {"AnaliseGuiasLotesCli", 71207, "LISTAGEM DE GUIAS POR LOTES (CLIENTES)", "ANALISE_GUIASLOTES_CLI",
         true},
        {"AnaliseGuiasGrelhasFor", 71255, "LISTAGEM DE GUIAS POR CORES E TAMANHOS (FORNECEDORES)",
         "ANALISE_GUIASGRELHAS_FOR", true},
        {"AnaliseGuiasNumSeriesFor", 71256, "LISTAGEM DE GUIAS POR NÚMEROS DE SÉRIE (FORNECEDORES)",
         "ANALISE_GUIASNUMSERIES_FOR", false},
        {"AnaliseGuiasLotesFor", 71257, "LISTAGEM DE GUIAS POR LOTES (FORNECEDORES)",
         "ANALISE_GUIASLOTES_FOR", true},
        {"AnaliseOutrosGrelhasCli", 71305, "LISTAGEM DE DOCUMENTOS DIVERSOS POR CORES E TAMANHOS (CLIENTES)",
         "ANALISE_OUTROSGRELHAS_CLI", true},
        {"AnaliseOutrosNumSeriesCli", 71306,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR NÚMEROS DE SÉRIE (CLIENTES)", "ANALISE_OUTROSNUMSERIES_CLI",
         false},
        {"AnaliseOutrosLotesCli", 71307, "LISTAGEM DE DOCUMENTOS DIVERSOS POR LOTES (CLIENTES)",
         "ANALISE_OUTROSLOTES_CLI", true},
        {"AnaliseOutrosGrelhasFor", 71355,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR CORES E TAMANHOS (FORNECEDORES)", "ANALISE_OUTROSGRELHAS_FOR",
         true},
        {"AnaliseOutrosNumSeriesFor", 71356,
         "LISTAGEM DE DOCUMENTOS DIVERSOS POR NÚMEROS DE SÉRIE (FORNECEDORES)", "ANALISE_OUTROSNUMSERIES_FOR",
         false},
        {"AnaliseOutrosLotesFor", 71357, "LISTAGEM DE DOCUMENTOS DIVERSOS POR LOTES (FORNECEDORES)",
         "ANALISE_OUTROSLOTES_FOR", true},
        {"AnalisePivotFactGrelhasCli", 70817, "Análise Dinâmica de Vendas por Cores e Tamanhos",
         "ANALISE_FACTGRELHAS_CLI", false},
        {"AnalisePivotFactGrelhasFor", 70867, "Análise Dinâmica de Compras por Cores e Tamanhos",
         "ANALISE_FACTGRELHAS_FOR", false},
        {"AnalisePivotGuiasGrelhasCli", 71217, "Análise Dinâmica de Guias por Cores e Tamanhos (Clientes)",
         "ANALISE_GUIASGRELHAS_CLI", false},
        {"AnalisePivotGuiasGrelhasFor", 71267,
         "Análise Dinâmica de Guias por Cores e Tamanhos (Fornecedores)", "ANALISE_GUIASGRELHAS_FOR", false},
        {"AnalisePivotOutrosGrelhasCli", 71317,
         "Análise Dinâmica de Documentos Diversos por Cores e Tamanhos (Clientes)",
         "ANALISE_OUTROSGRELHAS_CLI", false},
        {"AnalisePivotOutrosGrelhasFor", 71367,
         "Análise Dinâmica de Documentos Diversos por Cores e Tamanhos (Fornecedores)",
         "ANALISE_OUTROSGRELHAS_FOR", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString comando = QString::fromLatin1(c.comando);
        // Denied explicitly rather than left unset, because SetUp has already granted 70805, the
        // category of the first case.
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(comando));
        CompanyFixture::grant(kUserId, c.categoria, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(comando);
        // Fatal, since the window is dereferenced from here on; it ends the whole test, so the
        // cases after a failing one are not run.
        ASSERT_TRUE(w) << shown();
        // The titles hold accented capitals in UTF-8, which fromLatin1 would turn into two
        // characters each. The keys and query names are plain ASCII.
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        // The member is looked up apart from the window, so the registry's category and query are
        // checked as well as what the window shows.
        const TAnaliseMembro* m =
            TAnaliseMembros::instance().find(QStringLiteral("EnsureHosted%1Form").arg(comando));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        EXPECT_EQ(m->query, QString::fromLatin1(c.query));
        if (comando.startsWith(QLatin1String("AnalisePivot"))) {
            EXPECT_TRUE(qobject_cast<TAnalisePivotBaseForm*>(w));
        } else {
            auto* g = qobject_cast<TAnaliseBaseForm*>(w);
            ASSERT_TRUE(g);
            EXPECT_EQ(g->MyCategoria, c.categoria);
            EXPECT_TRUE(g->MyDataSet->active());
            bool algum = false;
            // True as soon as one column has a footer of whatever kind. The serial number lists
            // are expected to have none at all.
            for (const TAnaliseColuna& col : m->colunas) algum = algum || col.rodape != TRodape::Nenhum;
            EXPECT_EQ(algum, c.rodapes);
            for (QAction* a : {g->AbrirEntidadeAct, g->AbrirArtigoAct, g->AbrirObraAct,
                               g->ConsultarDocumentoAct, g->PreVisualizarDocumentoAct})
                EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
        }
        w->close();
    }
}

TEST_F(AnalisesFacturacaoDetalheTest, CellsAndLotsCarryTheirShareOfTheLine) {
    auto grelhas = lista("AnaliseFactGrelhasCli");
    ASSERT_TRUE(grelhas) << shown();
    // Three cells of the sale and the credited one.
    EXPECT_EQ(grelhas->MyDataSet->recordCount(), 4);
    // 2 + 3 + 5 sold, 2 credited; 100.00 sold, 20.00 credited.
    EXPECT_EQ(rodape(*grelhas, "QTD"), mostrado(*grelhas, "QTD", 8));
    EXPECT_EQ(rodape(*grelhas, "TOTAL"), mostrado(*grelhas, "TOTAL", 80));
    // Sums whole lines without joining the cells, so the line split over three cells counts once:
    // 100 from the sale and -20 from the credit give 80. If the list repeated the line's total in
    // each cell, its footer would be far above this. The statement does not filter by kind or
    // side, so it holds only while the fixture has such lines in these two documents alone.
    const double sql =
        workValue(
            QStringLiteral("SELECT SUM(L.TOTAL * D.VALOR_DELTA) FROM DOCUMENTOS_LINHAS L JOIN DOCUMENTOS D "
                           "ON (D.TIPO_DOC = L.TIPO_DOC AND D.SERIE = L.SERIE AND D.ANO = L.ANO AND "
                           "D.NUMERO = L.NUMERO) WHERE L.TEM_GRELHAS = 1"))
            .toDouble();
    EXPECT_EQ(rodape(*grelhas, "TOTAL"), mostrado(*grelhas, "TOTAL", sql));
    // One expected row. The amounts are signed as the list gives them, negative for the credit
    // note, and nomeHor is the name that the HOR code must resolve to.
    struct Celula {
        const char* tipo;
        const char* hor;
        const char* ver;
        double qtd;
        double total;
        const char* nomeHor;
    };
    // The sale's line has 10 pieces for 100.00, shared by quantity: 2 of 10 make 20, 3 make 30 and
    // 5 make 50.
    const Celula celulas[] = {{"XFT", "AZ", "M", 2, 20, "Azul"},
                              {"XFT", "AZ", "L", 3, 30, "Azul"},
                              {"XFT", "VD", "M", 5, 50, "Verde"},
                              {"XNC", "AZ", "M", -2, -20, "Azul"}};
    int vistas = 0;
    for (grelhas->MyDataSet->first(); !grelhas->MyDataSet->eof(); grelhas->MyDataSet->next())
        for (const Celula& c : celulas) {
            // The document type is part of the match because the cell AZ, M appears twice, once
            // sold and once credited.
            if (grelhas->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString() != QLatin1String(c.tipo) ||
                grelhas->MyDataSet->value(QStringLiteral("HOR")).toString() != QLatin1String(c.hor) ||
                grelhas->MyDataSet->value(QStringLiteral("VER")).toString() != QLatin1String(c.ver))
                continue;
            SCOPED_TRACE(std::string(c.tipo) + c.hor + c.ver);
            ++vistas;
            EXPECT_DOUBLE_EQ(grelhas->MyDataSet->value(QStringLiteral("QTD")).toDouble(), c.qtd);
            // The share of a line comes out of a calculation, hence a tolerance here and in the
            // tax below, which is 23% of the share: 4.60 for the first cell and -4.60 for the
            // credited one.
            EXPECT_NEAR(grelhas->MyDataSet->value(QStringLiteral("TOTAL")).toDouble(), c.total, 1e-9);
            EXPECT_NEAR(grelhas->MyDataSet->value(QStringLiteral("VALOR_IVA_BASE")).toDouble(),
                        c.total * 0.23, 1e-9);
            // The unit price keeps its sign in the credited row too: -2 pieces at 10 give -20.
            EXPECT_DOUBLE_EQ(grelhas->MyDataSet->value(QStringLiteral("PRECO")).toDouble(), 10);
            EXPECT_EQ(grelhas->MyDataSet->value(QStringLiteral("NOME_MEDIDA_HOR")).toString(),
                      QString::fromLatin1(c.nomeHor));
            EXPECT_EQ(grelhas->MyDataSet->value(QStringLiteral("NOME_DO_ARTIGO")).toString(),
                      QStringLiteral("T-shirt de obra"));
        }
    // A row that matches no expected cell fails nothing inside the loop; the count is what brings
    // it out.
    EXPECT_EQ(vistas, 4);

    auto lotes = lista("AnaliseFactLotesCli");
    ASSERT_TRUE(lotes) << shown();
    // Fatal, because the checks below read the current row and take the footer to equal that one
    // row.
    ASSERT_EQ(lotes->MyDataSet->recordCount(), 1);
    // The weight to the thousandth in the cell and the footer; the amounts to the cent.
    const QString kg = lotes->MyDataSet->fieldByName(QStringLiteral("QTD")).displayText(1.25);
    // Only the ending is compared, so either decimal separator will do: 1.25 has to show as 1,250
    // or 1.250.
    EXPECT_TRUE(kg.endsWith(QLatin1String("250"))) << kg.toStdString();
    EXPECT_EQ(lotes->MyDataSet->fieldByName(QStringLiteral("QTD")).displayText(), kg);
    EXPECT_EQ(rodape(*lotes, "QTD"), kg);
    EXPECT_EQ(rodape(*lotes, "TOTAL"), mostrado(*lotes, "TOTAL", 10));
    EXPECT_EQ(rodape(*lotes, "INCIDENCIA"), mostrado(*lotes, "INCIDENCIA", 10));
    // The next test builds on this: it uses the same list as its case without an entity.
    EXPECT_TRUE(lotes->MyDataSet->value(QStringLiteral("ENTIDADE_ID")).isNull());

    // A serial number is a row of its own, with its line's article and document.
    auto series = lista("AnaliseFactNumSeriesFor");
    ASSERT_TRUE(series) << shown();
    // Checked before the loop, which would pass without a single check on an empty list.
    ASSERT_EQ(series->MyDataSet->recordCount(), 2);
    for (series->MyDataSet->first(); !series->MyDataSet->eof(); series->MyDataSet->next()) {
        EXPECT_EQ(series->MyDataSet->value(QStringLiteral("CODIGO")).toString(), QStringLiteral("BER"));
        EXPECT_EQ(series->MyDataSet->value(QStringLiteral("NOME_DO_ARTIGO")).toString(),
                  QStringLiteral("Berbequim"));
        EXPECT_EQ(series->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(), QStringLiteral("XFC"));
    }
    // None of these on the customers' side.
    auto nenhuma = lista("AnaliseFactNumSeriesCli");
    // An empty result is still a list that opened: lista must return a form, and only its rows are
    // missing.
    ASSERT_TRUE(nenhuma) << shown();
    EXPECT_EQ(nenhuma->MyDataSet->recordCount(), 0);
}

TEST_F(AnalisesFacturacaoDetalheTest, TheEntityOpenedFollowsTheRowsDocument) {
    // The callbacks registered below write here through a reference, so they are unregistered at
    // the end of the test, before this list goes away.
    QStringList abertos;
    for (const char* tipo : {"CLIENTES", "FORNECEDORES", "ARTIGOS"}) {
        const QString t = QString::fromLatin1(tipo);
        // Stands in for the real record windows: the first function supplies a blank widget and
        // the second notes which type was asked for and with what key, such as "CLIENTES 501".
        RegisterRecordWindow(
            t, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
            [&abertos, t](QWidget*, const QVariant& key, bool) {
                abertos << t + QLatin1Char(' ') + key.toString();
                return true;
            });
    }
    struct Caso {
        const char* membro;
        const char* esperado;
    };
    const Caso casos[] = {
        {"AnaliseFactNumSeriesFor", "FORNECEDORES 601"}, // a purchase's serial number
        {"AnaliseFactGrelhasCli", "CLIENTES 501"},       // a sale's cell
        {"AnaliseFactLotesCli", ""},                     // a sale without an entity
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.membro);
        abertos.clear();
        auto w = lista(c.membro);
        ASSERT_TRUE(w) << shown();
        w->MyDataSet->first();
        // The action's handler runs inside trigger, so the list can be read on the next line.
        w->AbrirEntidadeAct->trigger();
        // Joining an empty list gives an empty text, so the expected "" of the last case means
        // that nothing was opened, not even with an empty key.
        EXPECT_EQ(abertos.join(QLatin1Char('|')), QString::fromLatin1(c.esperado));
    }
    // The article of the row's code.
    abertos.clear();
    auto lotes = lista("AnaliseFactLotesCli");
    ASSERT_TRUE(lotes);
    lotes->AbrirArtigoAct->trigger();
    EXPECT_EQ(abertos, QStringList{"ARTIGOS CIM"});
    for (const char* tipo : {"CLIENTES", "FORNECEDORES", "ARTIGOS"})
        UnregisterRecordWindow(QString::fromLatin1(tipo));
}

TEST_F(AnalisesFacturacaoDetalheTest, ThePivotByColourAndSizeAddsUpToTheList) {
    CompanyFixture::grant(kUserId, 70817, QStringLiteral("ACEDE = 1"));
    // The cast passes a null through, so a refused command and a window of another type both end
    // at the assertion below.
    auto* w = qobject_cast<TAnalisePivotBaseForm*>(abrir(QStringLiteral("AnalisePivotFactGrelhasCli")));
    ASSERT_TRUE(w) << shown();
    TPivotEngine& m = w->Motor();
    // The vectors compare in order, so this fixes the nesting of the rows as well as which fields
    // they hold.
    EXPECT_EQ(m.CamposEm(TArea::Linha),
              QVector<int>({m.Campo(QStringLiteral("NOME_DO_ARTIGO")),
                            m.Campo(QStringLiteral("NOME_MEDIDA_HOR")), m.Campo(QStringLiteral("VER"))}));
    EXPECT_EQ(m.CamposEm(TArea::Coluna),
              QVector<int>({m.Campo(QStringLiteral("ANO")), m.Campo(QStringLiteral("MES_DATA"))}));
    // Lowered before comparing, so a capital initial makes no difference. A single month also
    // tells that the sale and its credit fall in the same one.
    QStringList meses = m.Textos(m.Campo(QStringLiteral("MES_DATA")));
    for (QString& t : meses) t = t.toLower();
    EXPECT_EQ(meses, QStringList{QString::fromUtf8("março")});
    // Valor takes a position within the data area, not a field index, hence the search. A field
    // that isn't there gives -1, which the assertions below stop before it is used.
    const QVector<int> dados = m.CamposEm(TArea::Dados);
    const int total = int(dados.indexOf(m.Campo(QStringLiteral("TOTAL_BASE"))));
    const int qtd = int(dados.indexOf(m.Campo(QStringLiteral("QTD"))));
    ASSERT_GE(total, 0);
    ASSERT_GE(qtd, 0);
    // Empty row and column paths ask for the grand total, which must be the 80 and 8 of the list's
    // footers.
    ASSERT_TRUE(m.Valor({}, {}, total));
    EXPECT_NEAR(*m.Valor({}, {}, total), 80, 1e-9);
    EXPECT_NEAR(*m.Valor({}, {}, qtd), 8, 1e-9);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Saving a picture is optional and comes last; the checks above run with or without the
    // variable.
    if (!out.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/pivot-vendas-cores-tamanhos.png")));
    }
}

TEST_F(AnalisesFacturacaoDetalheTest, TheSalesByLotListLooksRight) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Skipping also returns from the test, so no window is opened when there is nowhere to save.
    // The picture isn't compared with anything: the test checks only that it could be written.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    // SetUp grants 70805 only, and abrir goes through the command, which needs the right to this
    // list.
    CompanyFixture::grant(kUserId, 70807, QStringLiteral("ACEDE = 1"));
    QWidget* w = abrir(QStringLiteral("AnaliseFactLotesCli"));
    ASSERT_TRUE(w) << shown();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/vendas-por-lotes.png")));
}

} // namespace
