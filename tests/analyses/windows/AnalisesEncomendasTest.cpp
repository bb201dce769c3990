// The order lists, charts and pivots over the orders fixture, whose control rows the order
// postings made: each opens from its command under its right with its title and
// category; the by-line list reads the stored satisfaction, its footers agree with plain
// SQL and average the rates; the pivots by colour and size share the billing ones' saved
// filters; the VAT pivot shows its rate through its format; the row actions reach the
// article and the order editor of the row's side.
#include "CompanyUserFixture.h"

#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnaliseGraficaBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// Reads the fixture script as UTF-8 from the folder the build sets in KV_ANALYSES_FIXTURES. A file
// that can't be opened gives an empty string, which SetUp turns into a failure before any company
// is opened.
QString encomendas() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/encomendas.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The main window lives for the whole test, and the windows are opened in it through their
// commands, several at once in some tests. The pointers the helpers return belong to the
// application's windows and must not be used after TearDown.
struct AnalisesEncomendasTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = encomendas();
        ASSERT_FALSE(script.isEmpty());
        // Only the right of the customers' by-line list is granted here; the others are granted as
        // each window is opened.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70703, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        // The main window works over *dm, so it goes before the fixture takes the company down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Runs a command and finds its window under the command's opener name. A window that is
    // registered but not visible counts as not opened, so a refused command and a hidden form both
    // give null.
    QWidget* abrir(const QString& comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(comando);
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(QString::fromLatin1(c->opener));
        return w && w->isVisible() ? w : nullptr;
    }
    // Grants the access right before running the command, so a null result means a failed opening
    // or a window of another class, and not a missing right.
    template <class Form> Form* abrir(const char* comando, int direito) {
        CompanyFixture::grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        return qobject_cast<Form*>(abrir(QString::fromLatin1(comando)));
    }
    // The by-line row of an order's line.
    static bool focar(TAnaliseBaseForm& w, int numero, int linha) {
        // Both numbers are needed, because an order can have several lines: order 4 has 1 and 2.
        // On success the cursor stays on the row, which is what the checks and row actions then
        // use; on failure it is left past the end.
        for (w.MyDataSet->first(); !w.MyDataSet->eof(); w.MyDataSet->next())
            if (w.MyDataSet->value(QStringLiteral("NUMERO")).toInt() == numero &&
                w.MyDataSet->value(QStringLiteral("LINHA")).toInt() == linha)
                return true;
        return false;
    }
    // The text as the field formats it for display, so that expectations such as "60,00" cover the
    // decimals as well as the value.
    static QString texto(TAnaliseBaseForm& w, const char* campo) {
        return w.MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText();
    }
};

TEST_F(AnalisesEncomendasTest, EveryMemberOpensFromItsCommandUnderItsRight) {
    // Decides which window class a case must produce and which further checks it gets.
    enum Tipo { Lista, Grafico, Pivot };
    // The right and the category are kept apart because they are not always the same number.
    struct Caso {
        const char* comando;
        int direito;
        int categoria;
        const char* titulo;
        Tipo tipo;
    };
    // Right and category agree except in the two pivots by colour and size: the customers' one has
    // right 70713 and category 70817, the suppliers' one 70763 and 70867. Those categories are the
    // numbers the billing pivots use as rights, which is how the saved filters come to be shared.
    const Caso casos[] = {
        {"AnaliseEncDocCli", 70702, 70702, "LISTAGEM DE ENCOMENDAS POR DOCUMENTO (CLIENTES)", Lista},
        {"AnaliseEncStkCli", 70703, 70703, "LISTAGEM DE ENCOMENDAS POR ARTIGOS (CLIENTES)", Lista},
        {"AnaliseEncIvasCli", 70704, 70704, "LISTAGEM DE ENCOMENDAS POR IVAS (CLIENTES)", Lista},
        {"AnaliseEncGrelhasCli", 70705, 70705, "LISTAGEM DE ENCOMENDAS POR CORES E TAMANHOS (CLIENTES)",
         Lista},
        {"AnaliseEncDocFor", 70752, 70752, "LISTAGEM DE ENCOMENDAS POR DOCUMENTO (FORNECEDORES)", Lista},
        {"AnaliseEncStkFor", 70753, 70753, "LISTAGEM DE ENCOMENDAS POR ARTIGOS (FORNECEDORES)", Lista},
        {"AnaliseEncIvasFor", 70754, 70754, "LISTAGEM DE ENCOMENDAS POR IVAS (FORNECEDORES)", Lista},
        {"AnaliseEncGrelhasFor", 70755, 70755, "LISTAGEM DE ENCOMENDAS POR CORES E TAMANHOS (FORNECEDORES)",
         Lista},
        {"AnaliseGraficaEncDocCli", 70706, 70706, "Análise Gráfica de Encomendas (Clientes)", Grafico},
        {"AnaliseGraficaEncStkCli", 70707, 70707, "Análise Gráfica de Encomendas por Artigo (Clientes)",
         Grafico},
        {"AnaliseGraficaEncIvasCli", 70708, 70708, "Análise Gráfica de Encomendas por Ivas (Clientes)",
         Grafico},
        {"AnaliseGraficaEncDocFor", 70756, 70756, "Análise Gráfica de Encomendas (Fornecedores)", Grafico},
        {"AnaliseGraficaEncStkFor", 70757, 70757, "Análise Gráfica de Encomendas por Artigo (Fornecedores)",
         Grafico},
        {"AnaliseGraficaEncIvasFor", 70758, 70758, "Análise Gráfica de Encomendas por Ivas (Fornecedores)",
         Grafico},
        {"AnalisePivotEncDocCli", 70710, 70710, "Análise Dinâmica de Encomendas (Clientes)", Pivot},
        {"AnalisePivotEncStkCli", 70711, 70711, "Análise Dinâmica de Encomendas por Artigos (Clientes)",
         Pivot},
        {"AnalisePivotEncIvasCli", 70712, 70712, "Análise Dinâmica de Encomendas por Ivas (Clientes)", Pivot},
        {"AnalisePivotEncGrelhasCli", 70713, 70817,
         "Análise Dinâmica de Encomendas por Cores e Tamanhos (Clientes)", Pivot},
        {"AnalisePivotEncDocFor", 70760, 70760, "Análise Dinâmica de Encomendas (Fornecedores)", Pivot},
        {"AnalisePivotEncStkFor", 70761, 70761, "Análise Dinâmica de Encomendas por Artigos (Fornecedores)",
         Pivot},
        {"AnalisePivotEncIvasFor", 70762, 70762, "Análise Dinâmica de Encomendas por Ivas (Fornecedores)",
         Pivot},
        {"AnalisePivotEncGrelhasFor", 70763, 70867,
         "Análise Dinâmica de Encomendas por Cores e Tamanhos (Fornecedores)", Pivot},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString comando = QString::fromLatin1(c.comando);
        const TCommand* cmd = CommandRegistry::instance().commandByKey(comando);
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->rightId, c.direito);
        // Refused first and granted afterwards, on the same command. The opening that follows can
        // then only be due to the right, and the refusal can't be hidden by a window left visible
        // from before.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(comando));
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(comando);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        // The opener name of the command is also the key of the member, which links command,
        // window and definition.
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(cmd->opener));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        switch (c.tipo) {
        case Lista: {
            auto* lista = qobject_cast<TAnaliseBaseForm*>(w);
            ASSERT_TRUE(lista);
            EXPECT_EQ(lista->MyCategoria, c.categoria);
            EXPECT_EQ(lista->MyPrintTitle, QString::fromUtf8(c.titulo));
            // The fixture has no supplier order by colour and size.
            if (c.direito != 70755) {
                EXPECT_GT(lista->MyDataSet->recordCount(), 0);
            }
            break;
        }
        case Grafico:
            EXPECT_TRUE(qobject_cast<TAnaliseGraficaBaseForm*>(w));
            break;
        case Pivot: {
            auto* pivot = qobject_cast<TAnalisePivotBaseForm*>(w);
            ASSERT_TRUE(pivot);
            // The suppliers' colour and size pivot has no rows for the same reason as list 70755
            // above, so only its opening is checked.
            if (c.direito != 70763) {
                EXPECT_GT(pivot->Motor().Linhas(), 0);
            }
            break;
        }
        }
        // Closed before the next member opens, so the windows don't pile up in the main window.
        w->close();
    }
}

TEST_F(AnalisesEncomendasTest, TheByLineListReadsTheStoredSatisfactionAndAveragesRates) {
    auto* w = abrir<TAnaliseBaseForm>("AnaliseEncStkCli", 70703);
    ASSERT_TRUE(w) << shown();
    // The expected display texts of one order line, found by order number and line number.
    struct Caso {
        int numero, linha;
        const char* satisfeita;
        const char* pendente;
        const char* percentagem;
        const char* situacao;
        int manual;
    };
    const Caso casos[] = {
        {1, 1, "60,00", "40,00", "60,00", "Parcialmente satisfeito", 0},
        {2, 1, "0,00", "20,00", "0,00", "Nada satisfeito", 0},
        {3, 1, "10,00", "0,00", "100,00", "Totalmente satisfeito", 0},
        // Marked by hand: nothing pending, though nothing was delivered; the order is then
        // partly satisfied.
        {4, 1, "0,00", "0,00", "0,00", "Parcialmente satisfeito", 1},
        {4, 2, "0,00", "5,00", "0,00", "Parcialmente satisfeito", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.numero << "/" << c.linha);
        ASSERT_TRUE(focar(*w, c.numero, c.linha));
        EXPECT_EQ(texto(*w, "QTD_SATISFEITA"), QString::fromLatin1(c.satisfeita));
        EXPECT_EQ(texto(*w, "QTD_PENDENTE"), QString::fromLatin1(c.pendente));
        EXPECT_EQ(texto(*w, "PER_SATISFEITA"), QString::fromLatin1(c.percentagem));
        // As the column shows it, through its list.
        EXPECT_EQ(LookupRegistry::instance()
                      .get(w->MyGrid->columnLookup(QStringLiteral("SITUACAO")))
                      .textOf(w->MyDataSet->value(QStringLiteral("SITUACAO"))),
                  QString::fromUtf8(c.situacao));
        // Tells a line closed by hand from one that was delivered: 4/1 has zero pending like 3/1,
        // but its delivered quantity and its rate are zero too.
        EXPECT_EQ(w->MyDataSet->value(QStringLiteral("SATISFEITO_MANUAL")).toInt(), c.manual);
    }
    // The footers: quantities summed to what the control rows hold; rates averaged.
    const QVariant pendente = workValue(QStringLiteral(
        "SELECT SUM(C.QTD_PENDENTE) FROM ENCOMENDAS_CONTROLO C JOIN ENCOMENDAS_LINHAS L ON (L.TIPO_DOC = "
        "C.TIPO_DOC AND L.SERIE = C.SERIE AND L.ANO = C.ANO AND L.NUMERO = C.NUMERO AND L.LINHA = C.LINHA "
        "AND "
        "L.IS_REFERENCIA = C.IS_REFERENCIA) WHERE C.DESTINO = 0 AND C.IS_REFERENCIA = 0"));
    // A fixed figure keeps the footer check from passing on two sums that are wrong in the same
    // way or both empty. The five lines above account for 40 + 20 + 0 + 0 + 5 = 65; the other 5
    // are on lines outside the table.
    EXPECT_NEAR(pendente.toDouble(), 70.0, 1e-9);
    EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("QTD_PENDENTE")),
              w->MyDataSet->fieldByName(QStringLiteral("QTD_PENDENTE")).displayText(pendente.toDouble()));
    // A sum of rates would mean nothing: the five lines above alone would give 160 per cent, where
    // their average is 32. The cast averages in floating point, so that no digits are cut before
    // the field rounds the result for display.
    const double media = workValue(QStringLiteral("SELECT AVG(CAST(PER_SATISFEITA AS DOUBLE PRECISION)) FROM "
                                                  "V_ANALISE_ENCSTK_CLI WHERE DESTINO = 0"))
                             .toDouble();
    EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("PER_SATISFEITA")),
              w->MyDataSet->fieldByName(QStringLiteral("PER_SATISFEITA")).displayText(media));
    // The same check for the profit rate, a second column whose footer has to average.
    const double lucro = workValue(QStringLiteral("SELECT AVG(CAST(LUCRO_PERCENT AS DOUBLE PRECISION)) FROM "
                                                  "V_ANALISE_ENCSTK_CLI WHERE DESTINO = 0"))
                             .toDouble();
    EXPECT_EQ(w->MyGrid->footerText(QStringLiteral("LUCRO_PERCENT")),
              w->MyDataSet->fieldByName(QStringLiteral("LUCRO_PERCENT")).displayText(lucro));

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Only when a folder is named in the variable. The last focar call left the cursor on order 4,
    // so it is moved back to the first row for the picture.
    if (!out.isEmpty()) {
        w->MyDataSet->first();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/encomendas-por-artigos.png")));
    }
}

TEST_F(AnalisesEncomendasTest, PivotsShowTheRateThroughItsFormatAndAgreeWithTheGrid) {
    auto* ivas = abrir<TAnalisePivotBaseForm>("AnalisePivotEncIvasCli", 70712);
    ASSERT_TRUE(ivas) << shown();
    TPivotEngine& m = ivas->Motor();
    // The orders hold a single VAT rate, so the field has one text. It must come out formatted,
    // with two decimals and the per cent sign, and not as the bare number.
    EXPECT_EQ(m.Textos(m.Campo(QStringLiteral("TAXA"))), QStringList{"23,00 %"});

    auto* grelhas = abrir<TAnalisePivotBaseForm>("AnalisePivotEncGrelhasCli", 70713);
    ASSERT_TRUE(grelhas) << shown();
    TPivotEngine& g = grelhas->Motor();
    // Valor takes the position of a field among the data fields, not the field itself. indexOf
    // gives -1 when QTD is not in the data area, and the assertion below stops the test before
    // that is used as an index.
    const int qtd = int(g.CamposEm(TArea::Dados).indexOf(g.Campo(QStringLiteral("QTD"))));
    ASSERT_GE(qtd, 0);
    // Empty row and column paths ask for the grand total. The result can be absent, so it is
    // checked here before it is dereferenced further down.
    ASSERT_TRUE(g.Valor({}, {}, qtd));
    auto* lista = abrir<TAnaliseBaseForm>("AnaliseEncGrelhasCli", 70705);
    ASSERT_TRUE(lista) << shown();
    EXPECT_NEAR(*g.Valor({}, {}, qtd), 5.0, 1e-9);
    // The pivot total of 5 is formatted by the list's own field and must equal the list's footer:
    // two separate ways of summing the same lines.
    EXPECT_EQ(lista->MyGrid->footerText(QStringLiteral("QTD")),
              lista->MyDataSet->fieldByName(QStringLiteral("QTD")).displayText(*g.Valor({}, {}, qtd)));
    // The cell's control row: 1 of the blue M delivered.
    ASSERT_TRUE(lista->MyDataSet->locate(QStringLiteral("REFERENCIA"), QStringLiteral("CAM.AZUL.M")));
    // The quantities come from the control row of this one colour and size, not from the article
    // as a whole: 1 delivered and 2 still pending.
    EXPECT_EQ(texto(*lista, "QTD_SATISFEITA"), QStringLiteral("1,00"));
    EXPECT_EQ(texto(*lista, "QTD_PENDENTE"), QStringLiteral("2,00"));
    // The reference carries the code M, while this column shows the name of the size.
    EXPECT_EQ(texto(*lista, "NOME_MEDIDA_VER"), QString::fromUtf8("Médio"));
}

TEST_F(AnalisesEncomendasTest, FiltersOfTheColourAndSizePivotsAreTheBillingOnes) {
    // An order pivot with the billing pivot of the same side, the filter saved in this pass and
    // the filter of the other side.
    struct Caso {
        const char* encomendas; // the order pivot's command and right
        int direitoEncomendas;
        const char* facturacao; // the billing pivot's
        int direitoFacturacao;
        const char* filtro;
        const char* outro;
    };
    // Customers first, then suppliers. The order matters for the last check of the loop: when the
    // suppliers' pass runs, the customers' filter is already stored and must stay out of sight.
    const Caso casos[] = {{"AnalisePivotEncGrelhasCli", 70713, "AnalisePivotFactGrelhasCli", 70817,
                           "SÓ AZUIS (CLIENTES)", "SÓ AZUIS (FORNECEDORES)"},
                          {"AnalisePivotEncGrelhasFor", 70763, "AnalisePivotFactGrelhasFor", 70867,
                           "SÓ AZUIS (FORNECEDORES)", "SÓ AZUIS (CLIENTES)"}};
    // Loads the menu again before reading it, so a filter saved after the window was opened is
    // seen too.
    const auto nomes = [](TAnalisePivotBaseForm& w) {
        w.Filtro->CarregarFiltros();
        QStringList n;
        for (QAction* a : w.Filtro->FiltrosGuardados->actions()) n << a->text();
        return n;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.encomendas);
        auto* encomendas = abrir<TAnalisePivotBaseForm>(c.encomendas, c.direitoEncomendas);
        ASSERT_TRUE(encomendas) << shown();
        // Saved where the order pivot saves its filters: its category.
        FilterCriteria azuis;
        azuis.root.addItem(QStringLiteral("HOR"), FilterOperator::Equal, QStringLiteral("AZUL"));
        // The store is addressed by kind, category and user. The category is taken from the open
        // pivot and not from its right, 70817 and not 70713 for the customers, since that is what
        // the billing pivot looks under.
        TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, encomendas->Membro().categoria,
                            dm->UserID);
        ASSERT_TRUE(filtros.save(QString::fromUtf8(c.filtro), {}, false, azuis.toData(), {}, 1));
        // Offered in the billing pivot of the same side, and back in the order pivot.
        auto* facturacao = abrir<TAnalisePivotBaseForm>(c.facturacao, c.direitoFacturacao);
        ASSERT_TRUE(facturacao) << shown();
        // Equal categories are the cause, and the two menu checks below are the effect.
        EXPECT_EQ(facturacao->Membro().categoria, encomendas->Membro().categoria);
        EXPECT_TRUE(nomes(*facturacao).contains(QString::fromUtf8(c.filtro)));
        EXPECT_TRUE(nomes(*encomendas).contains(QString::fromUtf8(c.filtro)));
        // Sharing goes across orders and billing but not across sides.
        EXPECT_FALSE(nomes(*encomendas).contains(QString::fromUtf8(c.outro)));
    }
}

TEST_F(AnalisesEncomendasTest, RowActionsReachTheArticleAndTheOrderEditorOfTheRowsSide) {
    // Collects the calls of both kinds in the order they come, so one comparison at the end checks
    // targets, keys and sequence.
    QStringList abertos;
    RegisterRecordWindow(
        QStringLiteral("ARTIGOS"), [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
        [&abertos](QWidget*, const QVariant& key, bool) {
            // The first function only supplies an empty window; this second one receives the key
            // of the record to show and notes it. Returning true reports the record as loaded.
            abertos << QStringLiteral("ARTIGOS ") + key.toString();
            return true;
        });
    // Category 4 is that of orders. An editor is registered for each side, 0 for customers and 1
    // for suppliers, and puts its side in front of the text, so reaching the wrong one is visible.
    for (int lado : {0, 1})
        TDocEditorRegistry::instance().Register(4, lado, [&abertos, lado](const TDocKey& k) {
            abertos << QStringLiteral("%1: %2 %3 %4/%5")
                           .arg(lado)
                           .arg(k.TipoDoc, k.Serie)
                           .arg(k.Numero)
                           .arg(k.Ano);
        });
    auto* clientes = abrir<TAnaliseBaseForm>("AnaliseEncStkCli", 70703);
    ASSERT_TRUE(clientes) << shown();
    // Order 3 has to be the current row, because both actions take their key from it: the article
    // CIM for the first and document EC A 3/2026 for the second.
    ASSERT_TRUE(focar(*clientes, 3, 1));
    clientes->AbrirArtigoAct->trigger();
    clientes->ConsultarDocumentoAct->trigger();
    auto* fornecedores = abrir<TAnaliseBaseForm>("AnaliseEncDocFor", 70752);
    ASSERT_TRUE(fornecedores) << shown();
    // There is a single supplier order, so the action works on it without any search for the row.
    ASSERT_EQ(fornecedores->MyDataSet->recordCount(), 1);
    fornecedores->ConsultarDocumentoAct->trigger();
    EXPECT_EQ(abertos, QStringList({"ARTIGOS CIM", "0: EC A 3/2026", "1: EF A 1/2026"}));
    // The registries outlive the test while abertos does not, so the editors that write to it are
    // taken out before the function ends, and the article window with them.
    for (int lado : {0, 1}) TDocEditorRegistry::instance().Unregister(4, lado);
    UnregisterRecordWindow(QStringLiteral("ARTIGOS"));
}

} // namespace
