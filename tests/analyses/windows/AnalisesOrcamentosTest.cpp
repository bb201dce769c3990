// The budget analyses over a customer budget in two versions and a supplier budget: every
// member opens from its command under its right; every version is a row; cost lines weigh
// in their budget line; the row actions reach the right version, side and article; the
// suppliers' budget pivot shares its saved filters with the purchases pivot.
#include "CompanyUserFixture.h"

#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::pivot;

namespace {

// Loads a company with budgets for each test and reads the budget analyses in two ways. Where
// rights, titles or saved filters matter, abrir runs the real command in the main window; where
// figures and row actions matter, lista builds the list form directly from its registered member.
// Both start from the script read here, and an unreadable script gives an empty string that stops
// SetUp. Callbacks that the tests register hold references to local logs, so each such test
// removes them before it ends.
QString orcamentosSql() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/orcamentos.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct AnalisesOrcamentosTest : CompanyUserFixture {
    // Parent of the forms that lista builds and user of *dm: test locals go first, then this
    // window in TearDown, then the base fixture's data.
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // Once per process, shared by every test of this fixture; repeated SetUp calls find the
        // static already set.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = orcamentosSql();
        ASSERT_FALSE(script.isEmpty());
        // Grants 70902 alone at the start. Other commands need their own grant before abrir can
        // open them.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70902, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Null stands for an unknown key, a refused command, no window under the opener, or a hidden
    // one.
    QWidget* abrir(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!c || !main->RunCommand(*c)) return nullptr;
        QWidget* w = RegisteredWindow(QString::fromLatin1(c->opener));
        return w && w->isVisible() ? w : nullptr;
    }
    // Bypasses the command: the member's name is set into the opener pattern, so
    // "AnaliseOrcDocCli" looks up "EnsureHostedAnaliseOrcDocCliForm". The form has main as parent
    // but belongs to the caller's unique_ptr, and deleting it detaches it from the parent. A form
    // whose Execute fails is destroyed here and null returned.
    std::unique_ptr<TAnaliseBaseForm> lista(const char* membro) {
        const TAnaliseMembro* m =
            TAnaliseMembros::instance().find(QStringLiteral("EnsureHosted%1Form").arg(QLatin1String(membro)));
        if (!m) return nullptr;
        auto w = std::make_unique<TAnaliseBaseForm>(*dm, *m, main.get());
        if (!w->Execute()) return nullptr;
        return w;
    }
    // Gives a number the field's own display format, so that footers compare as text.
    static QString mostrado(TAnaliseBaseForm& w, const char* campo, double v) {
        return w.MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText(v);
    }
};

TEST_F(AnalisesOrcamentosTest, EveryMemberOpensFromItsCommandUnderItsRight) {
    struct Caso {
        const char* comando;
        int direito;
        int categoria;
        const char* titulo;
        // Whether the list offers to open the article: false by document, true by article and by
        // cost. It isn't read for the pivots.
        bool artigo;
    };
    // Right and category agree except in the suppliers' budget pivot, which opens under 70960 but
    // belongs to category 70864.
    const Caso casos[] = {
        {"AnaliseOrcDocCli", 70902, 70902, "LISTAGEM DE ORÇAMENTOS POR DOCUMENTO (CLIENTES)", false},
        {"AnaliseOrcStkCli", 70903, 70903, "LISTAGEM DE ORÇAMENTOS POR ARTIGOS (CLIENTES)", true},
        {"AnaliseOrcCustosCli", 70904, 70904, "LISTAGEM DE ORÇAMENTOS POR CUSTOS (CLIENTES)", true},
        {"AnaliseOrcDocFor", 70952, 70952, "LISTAGEM DE ORÇAMENTOS POR DOCUMENTO (FORNECEDORES)", false},
        {"AnaliseOrcStkFor", 70953, 70953, "LISTAGEM DE ORÇAMENTOS POR ARTIGOS (FORNECEDORES)", true},
        {"AnaliseOrcCustosFor", 70954, 70954, "LISTAGEM DE ORÇAMENTOS POR CUSTOS (FORNECEDORES)", true},
        {"AnalisePivotOrcDocCli", 70910, 70910, "ANÁLISE DINÂMICA DE ORÇAMENTOS (CLIENTES)", false},
        {"AnalisePivotOrcDocFor", 70960, 70864, "ANÁLISE DINÂMICA DE ORÇAMENTOS (FORNECEDORES)", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        // The refusal comes first: 70902 is already granted by SetUp, and without taking it away
        // the first row would prove nothing about its right.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(c.comando));
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        QWidget* w = abrir(c.comando);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QString::fromLatin1(cmd->opener));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->categoria, c.categoria);
        if (auto* g = qobject_cast<TAnaliseBaseForm*>(w)) {
            EXPECT_TRUE(g->MyDataSet->active());
            EXPECT_EQ(g->AbrirArtigoAct->isVisible(), c.artigo);
            // These four actions are offered by each list, on either side, whereas the article
            // action above depends on the kind of row.
            for (QAction* a : {g->AbrirEntidadeAct, g->AbrirObraAct, g->ConsultarDocumentoAct,
                               g->PreVisualizarDocumentoAct})
                EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
        } else {
            // A window that isn't a list has to be a pivot; any other type fails here instead of
            // passing unchecked.
            EXPECT_TRUE(qobject_cast<TAnalisePivotBaseForm*>(w));
        }
        w->close();
    }
}

TEST_F(AnalisesOrcamentosTest, VersionsLinesAndCostsAddUpLikeTheStoredBudget) {
    auto doc = lista("AnaliseOrcDocCli");
    ASSERT_TRUE(doc) << shown();
    // Both versions of the customer's budget; not the supplier's.
    ASSERT_EQ(doc->MyDataSet->recordCount(), 2);
    // The expected total comes from the stored budgets of DESTINO 0, so a supplier's budget
    // slipping into the list would change the footer and not this sum.
    const double total =
        workValue(QStringLiteral("SELECT SUM(TOTAL_BASE) FROM ORCAMENTOS WHERE DESTINO = 0")).toDouble();
    EXPECT_EQ(doc->MyGrid->footerText(QStringLiteral("TOTAL")), mostrado(*doc, "TOTAL", total));
    // Margins average in the footer: 20 and 30.
    EXPECT_EQ(doc->MyGrid->footerText(QStringLiteral("MARGEM_1")), mostrado(*doc, "MARGEM_1", 25));
    ASSERT_TRUE(doc->MyDataSet->locate(QStringLiteral("VERSAO"), QStringLiteral("A")));
    EXPECT_DOUBLE_EQ(doc->MyDataSet->value(QStringLiteral("QTD_SATISFEITA")).toDouble(), 4);

    auto linhas = lista("AnaliseOrcStkCli");
    ASSERT_TRUE(linhas) << shown();
    EXPECT_EQ(linhas->MyDataSet->recordCount(), 3);
    // Lines of both versions together: 250 + 100 + 270 = 620, the same total that the customers'
    // pivot shows in the last test.
    EXPECT_EQ(linhas->MyGrid->footerText(QStringLiteral("TOTAL")),
              mostrado(*linhas, "TOTAL", 250 + 100 + 270));
    // The chapter leads to a single row to check, and the version read next confirms that it
    // belongs to A.
    ASSERT_TRUE(linhas->MyDataSet->locate(QStringLiteral("CAPITULO"), QStringLiteral("01.01")));
    EXPECT_EQ(linhas->MyDataSet->value(QStringLiteral("VERSAO")).toString(), QStringLiteral("A"));
    // The measured control row of the line.
    EXPECT_DOUBLE_EQ(linhas->MyDataSet->value(QStringLiteral("QTD_SATISFEITA")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(linhas->MyDataSet->value(QStringLiteral("VALOR_PENDENTE")).toDouble(), 150);

    auto custos = lista("AnaliseOrcCustosCli");
    ASSERT_TRUE(custos) << shown();
    ASSERT_EQ(custos->MyDataSet->recordCount(), 2);
    struct Custo {
        const char* codigo;
        double peso;
        double total;
    };
    // Each weight is the cost's share of its budget line: 150 of 200 is 75 and 50 of 200 is 25.
    // The tolerance allows for the division.
    for (const Custo& c : {Custo{"MAT", 75, 150}, Custo{"MO", 25, 50}}) {
        SCOPED_TRACE(c.codigo);
        ASSERT_TRUE(custos->MyDataSet->locate(QStringLiteral("CODIGO"), QString::fromLatin1(c.codigo)));
        EXPECT_NEAR(custos->MyDataSet->value(QStringLiteral("PESO_CUSTO")).toDouble(), c.peso, 1e-9);
        EXPECT_NEAR(custos->MyDataSet->value(QStringLiteral("T_TOTAL")).toDouble(), c.total, 1e-9);
        EXPECT_EQ(custos->MyDataSet->value(QStringLiteral("DESCRICAO_LINHA")).toString(),
                  QStringLiteral("Pavimento"));
    }
    // The footer of the two costs, 150 + 50. A literal is used here, so the expectation doesn't
    // depend on the rows just read.
    EXPECT_EQ(custos->MyGrid->footerText(QStringLiteral("T_TOTAL")), mostrado(*custos, "T_TOTAL", 200));
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        // The picture is of the main window, so the list is opened by its command this time. That
        // route checks the right, which lista never needed.
        CompanyFixture::grant(kUserId, 70904, QStringLiteral("ACEDE = 1"));
        ASSERT_TRUE(abrir("AnaliseOrcCustosCli"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/orcamentos-por-custos.png")));
    }
}

TEST_F(AnalisesOrcamentosTest, RowActionsReachTheRowsVersionSideAndArticle) {
    QStringList abertos;
    for (const char* tipo : {"CLIENTES", "FORNECEDORES", "ARTIGOS"}) {
        const QString t = QString::fromLatin1(tipo);
        // Bare widgets take the place of the record windows, and the callback logs which type was
        // asked for and with which key.
        RegisterRecordWindow(
            t, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
            [&abertos, t](QWidget*, const QVariant& key, bool) {
                abertos << t + QLatin1Char(' ') + key.toString();
                return true;
            });
    }
    QStringList orcamentos;
    // Registered for both values of destino, so a budget opened on the wrong side would be logged
    // as well and not go unseen.
    for (int destino : {0, 1})
        TDocEditorRegistry::instance().Register(1, destino, [&orcamentos](const TDocKey& k) {
            // Writes the whole key, for example "XOC 1/2026 A". The version is part of it, because
            // number and year are the same for A and B.
            orcamentos << QStringLiteral("%1 %2/%3 %4").arg(k.TipoDoc).arg(k.Numero).arg(k.Ano).arg(k.Versao);
        });
    auto cli = lista("AnaliseOrcDocCli");
    ASSERT_TRUE(cli) << shown();
    // Version A, though B is the latest.
    ASSERT_TRUE(cli->MyDataSet->locate(QStringLiteral("VERSAO"), QStringLiteral("A")));
    cli->ConsultarDocumentoAct->trigger();
    cli->AbrirEntidadeAct->trigger();
    EXPECT_EQ(orcamentos, QStringList{"XOC 1/2026 A"});
    auto forn = lista("AnaliseOrcStkFor");
    ASSERT_TRUE(forn) << shown();
    // Row actions work on the current row, so the list is put on a known one before they are
    // triggered.
    forn->MyDataSet->first();
    forn->AbrirEntidadeAct->trigger();
    forn->AbrirArtigoAct->trigger();
    // One log across both lists, in the order of the triggers: the customer from the first list,
    // then supplier 601 and article MAT from the second.
    EXPECT_EQ(abertos, QStringList({"CLIENTES 501", "FORNECEDORES 601", "ARTIGOS MAT"}));
    // Editors and record windows both captured local lists by reference; they are removed while
    // those lists still exist.
    for (int destino : {0, 1}) TDocEditorRegistry::instance().Unregister(1, destino);
    for (const char* tipo : {"CLIENTES", "FORNECEDORES", "ARTIGOS"})
        UnregisterRecordWindow(QString::fromLatin1(tipo));
}

TEST_F(AnalisesOrcamentosTest, TheSuppliersBudgetPivotSharesThePurchasesPivotsFilters) {
    FilterCriteria grandes;
    grandes.root.addItem(QStringLiteral("TOTAL_BASE"), FilterOperator::Greater, 50);
    // Stored under 70864, the right of the purchases pivot and the category of the suppliers'
    // budget pivot, so both find it. The customers' pivot has category 70910 and must not.
    TSavedStore filtros(dm->MainDatabase(), TSavedStore::Filtros, 70864, dm->UserID);
    ASSERT_TRUE(filtros.save(QStringLiteral("GRANDES"), {}, false, grandes.toData(), {}, 1));
    struct Caso {
        const char* comando;
        int direito;
        bool oferecido;
    };
    for (const Caso& c :
         {Caso{"AnalisePivotOrcDocFor", 70960, true}, Caso{"AnalisePivotFactDocFor", 70864, true},
          Caso{"AnalisePivotOrcDocCli", 70910, false}}) {
        SCOPED_TRACE(c.comando);
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        auto* w = qobject_cast<TAnalisePivotBaseForm*>(abrir(c.comando));
        ASSERT_TRUE(w) << shown();
        // Reads the store into the menu, after the filter was saved; the action texts are the
        // names offered.
        w->Filtro->CarregarFiltros();
        QStringList nomes;
        for (QAction* a : w->Filtro->FiltrosGuardados->actions()) nomes << a->text();
        EXPECT_EQ(nomes.contains(QStringLiteral("GRANDES")), c.oferecido) << nomes.join('|').toStdString();
        w->close();
    }
    // The customers' pivot: both versions' totals.
    auto* cli = qobject_cast<TAnalisePivotBaseForm*>(abrir("AnalisePivotOrcDocCli"));
    ASSERT_TRUE(cli);
    TPivotEngine& m = cli->Motor();
    // indexOf gives -1 if the field isn't in the data area, and the check below stops before Valor
    // is asked with it.
    const int total = int(m.CamposEm(TArea::Dados).indexOf(m.Campo(QStringLiteral("TOTAL_BASE"))));
    ASSERT_GE(total, 0);
    ASSERT_TRUE(m.Valor({}, {}, total));
    // Grand total over no row and no column: 250 + 100 + 270 for versions A and B together.
    EXPECT_NEAR(*m.Valor({}, {}, total), 620, 1e-9);
}

} // namespace
