// A window's "Vistas" page over a grid of a Firebird select: the page and the grid follow
// each other and a saved layout; advanced mode groups every row by customer and month
// with the sums the server gives, and leaving it sorts on the server again.
#include "platform/ui/GridViewOptions.h"
#include "SystemFixture.h"
#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridGrouping.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

// A window as the analyses make theirs: a grid over a select, and the "Vistas" page.
class TVendasForm : public TContentForm {
public:
    // The select is opened before the grid receives it, and the options page is added last, over a
    // grid that already has its captions and its sum, so the page's first state is read from a
    // finished grid.
    explicit TVendasForm(TMyDM& dm) : TContentForm(dm), ds(dm.WorkDatabase()) {
        ds.setSelectSql(
            QStringLiteral("SELECT V.ID, V.CLIENTE, V.DATA, V.VALOR, V.OBS FROM VENDAS V ORDER BY V.ID"));
        grid = new TDBGrid;
        grid->setObjectName(QStringLiteral("VendasGrid"));
        BodyLayout()->addWidget(grid);
        ds.open();
        grid->setDataSet(&ds);
        grid->setColumnCaption(QStringLiteral("CLIENTE"), QStringLiteral("Cliente"));
        grid->setColumnCaption(QStringLiteral("DATA"), QStringLiteral("Data"));
        grid->setColumnCaption(QStringLiteral("VALOR"), QStringLiteral("Valor"));
        grid->setFooterSummary(QStringLiteral("VALOR"), GridSummary::Sum);
        opcoes = AddVistasPage(grid);
        resize(900, 560);
    }
    FibDataSet ds;
    // Belongs to the widget whose layout it was added to, so nothing here deletes it.
    TDBGrid* grid;
    TGridViewOptions* opcoes;
};

struct GridViewOptionsFixture : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    // Answers Yes to every message, so that no box stops a test. It is declared before dm and so
    // is still in place while dm is being destroyed.
    ScopedMessageSink sink{[](MessageKind, const QString&, const QString&) { return int(QMessageBox::Yes); }};
    std::unique_ptr<TMyDM> dm;

    void SetUp() override {
        QString vendas =
            QStringLiteral("CREATE TABLE VENDAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(20), "
                           "DATA DATE, VALOR NUMERIC(15,2), OBS VARCHAR(200));");
        kvtest::SystemFixture::exec(sys.company(), vendas);
        // Three customers over four months, cents that add up only when summed exactly.
        QString linhas;
        const char* const clientes[] = {"Gama", "Alfa", "Beta"};
        // Row 1 is Alfa on 2024-01-08 with 13.07: index 1 % 3, 7 days after 1 January, 13 % 97 and
        // 7 % 100. Each customer gets 16 rows, and the day offset stays below 120, so every date
        // lies between January and April 2024.
        for (int i = 1; i <= 48; ++i) {
            const QDate d = QDate(2024, 1, 1).addDays((i * 7) % 120);
            linhas += QStringLiteral("INSERT INTO VENDAS VALUES (%1, '%2', '%3', %4.%5, 'Nota %1');")
                          .arg(i)
                          .arg(QString::fromLatin1(clientes[i % 3]))
                          .arg(d.toString(Qt::ISODate))
                          .arg(i * 13 % 97)
                          .arg(i * 7 % 100, 2, 10, QLatin1Char('0'));
        }
        kvtest::SystemFixture::exec(sys.company(), linhas);
        // The settings must be in the home folder before InitializeDataModule is given its path.
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path()));
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
        // The user's number also selects the ini file in which the bar's colours are kept.
        dm->UserID = 1;
        dm->UserAcessoTotal = true;
    }
    // Runs the statement in a read transaction of its own and copies out every row, so the
    // expected figures do not pass through the grid or its data set.
    QList<QVariantList> porSql(const QString& sql) {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList linha;
            for (int c = 0; c < q.columnCount(); ++c) linha << q.value(c);
            out << linha;
        }
        return out;
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set, so a normal run neither shows the window nor
    // writes a picture. Events are processed first so that the layout and painting are done before
    // the grab.
    static void shot(QWidget& w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QLatin1Char('/') + name));
    }
};

TEST_F(GridViewOptionsFixture, ThePageAndTheGridFollowEachOtherAndASavedLayout) {
    TVendasForm w(*dm);
    TGridViewOptions& o = *w.opcoes;
    TDBGrid& g = *w.grid;
    // What the grid has shows on the page.
    EXPECT_EQ(o.mostrarRodape->isChecked(), g.footerVisible());
    EXPECT_EQ(o.rodapeGrupos->currentText(), QString::fromUtf8("Visíveis se expandidos"));
    EXPECT_EQ(o.agrupamento->currentText(), QString::fromUtf8("Pré-definido"));
    EXPECT_EQ(o.filtros->text(), QStringLiteral("(todos)"));

    // Each control into the grid.
    o.fonte->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    // If the text were not in the list, findText would give -1 and the combo would be left with no
    // choice, which the checks on the grid below would then show.
    o.tamanho->setCurrentIndex(o.tamanho->findText(QStringLiteral("12")));
    o.negrito->setChecked(true);
    // Flips whatever the grid started with, so this is a real change for either default; the
    // result is kept for comparing the second window.
    o.mostrarRodape->setChecked(!g.footerVisible());
    const bool rodape = o.mostrarRodape->isChecked();
    o.rodapeGrupos->setCurrentIndex(o.rodapeGrupos->findText(QString::fromUtf8("Sempre visíveis")));
    o.agrupamento->setCurrentIndex(o.agrupamento->findText(QString::fromUtf8("Mês")));
    o.formatoData->setCurrentText(QStringLiteral("dd/MM/yyyy"));
    o.filtrosMenu->actions()[4]->setChecked(false); // "Relativo a Anos"
    o.larguraAutomatica->setChecked(true);
    EXPECT_EQ(g.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(g.font().pointSize(), 12);
    EXPECT_TRUE(g.font().bold());
    EXPECT_EQ(g.footerVisible(), rodape);
    EXPECT_EQ(g.groupFooters(), GroupFooters::Always);
    EXPECT_EQ(g.dateGrouping(), DateGrouping::Month);
    EXPECT_EQ(g.dateFormat(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(g.dateFilters(), DateFilterAll & ~DateFilterRelativeYears);
    EXPECT_EQ(o.filtros->text(), QStringLiteral("(7 de 8)"));
    EXPECT_TRUE(g.columnAutoWidth());

    // The grid changed elsewhere: the page reads it again.
    g.setGroupFooters(GroupFooters::Hidden);
    o.ActualizarOpcoesVista();
    EXPECT_EQ(o.rodapeGrupos->currentText(), QString::fromUtf8("Invisíveis"));

    // A saved layout brings all of it back into a fresh window, and onto its page.
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    ASSERT_TRUE(SaveBandedViewToStream(&g, &b));
    TVendasForm outra(*dm);
    // Writing left the buffer's position at its end, and the load reads from the current position.
    b.seek(0);
    ASSERT_TRUE(LoadBandedViewFromStream(outra.grid, &b));
    // The layout is loaded into the grid only; its page shows the new values after reading them.
    outra.opcoes->ActualizarOpcoesVista();
    TDBGrid& n = *outra.grid;
    EXPECT_EQ(n.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(n.font().pointSize(), 12);
    EXPECT_TRUE(n.font().bold());
    EXPECT_EQ(n.footerVisible(), rodape);
    EXPECT_EQ(n.groupFooters(), GroupFooters::Hidden);
    EXPECT_EQ(n.dateGrouping(), DateGrouping::Month);
    EXPECT_EQ(n.dateFormat(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(n.dateFilters(), g.dateFilters());
    EXPECT_EQ(outra.opcoes->tamanho->currentText(), QStringLiteral("12"));
    EXPECT_TRUE(outra.opcoes->negrito->isChecked());
    EXPECT_EQ(outra.opcoes->mostrarRodape->isChecked(), rodape);
    EXPECT_EQ(outra.opcoes->rodapeGrupos->currentText(), QString::fromUtf8("Invisíveis"));
    EXPECT_EQ(outra.opcoes->agrupamento->currentText(), QString::fromUtf8("Mês"));
    EXPECT_FALSE(outra.opcoes->filtrosMenu->actions()[4]->isChecked());

    // The bar's colours are the user's, in every window opened after.
    o.preto->trigger();
    EXPECT_EQ(w.Ribbon()->colorScheme(), TRibbonBar::SchemeBlack);
    EXPECT_EQ(TMyIniFile(dm->GetUserIniFile(dm->UserID))
                  .ReadInteger(QStringLiteral("ToolBars"), QStringLiteral("CoresBarra")),
              TRibbonBar::SchemeBlack);
    // Puts the shared default back to blue, so the black of the next window can only come from the
    // user's ini file.
    TRibbonBar::SetDefaultColorScheme(TRibbonBar::SchemeBlue);
    TVendasForm depois(*dm);
    EXPECT_EQ(depois.Ribbon()->colorScheme(), TRibbonBar::SchemeBlack);
    EXPECT_TRUE(depois.opcoes->preto->isChecked());
    // Goes back to blue so that the black chosen here does not outlast the test.
    depois.opcoes->azul->trigger();
}

TEST_F(GridViewOptionsFixture, AdvancedModeGroupsByCustomerAndMonthWithTheServersSums) {
    TVendasForm w(*dm);
    TDBGrid& g = *w.grid;
    w.opcoes->modoAvancado->trigger();
    ASSERT_TRUE(g.advancedMode());
    EXPECT_TRUE(w.opcoes->mostrarRodape->isChecked());
    // The order of the two calls below gives the levels: customers are level 0 and, inside each
    // one, the dates are level 1, grouped by month.
    g.setDateGrouping(DateGrouping::Month);
    g.groupByColumn(QStringLiteral("CLIENTE"));
    g.groupByColumn(QStringLiteral("DATA"));
    // A reference into the grid's model, so it shows the groups as they are at each use below; it
    // is last read before advanced mode is left.
    const TGridGrouping& grupos = g.groupedModel()->grouping();
    const Field& valor = w.ds.fieldByName(QStringLiteral("VALOR"));

    // Every group, in order, with the count and sum the server works out.
    struct Caso {
        QString nome;
        QString sql;
        // Also the number of extra key columns in the select: the count is in column nivel + 1 and
        // the sum in nivel + 2, so 1 and 2 for customers, 2 and 3 for customer and month.
        int nivel;
    };
    const QList<Caso> casos{
        {QStringLiteral("cliente"),
         QStringLiteral("SELECT CLIENTE, COUNT(*), SUM(VALOR) FROM VENDAS GROUP BY CLIENTE ORDER BY CLIENTE"),
         0},
        {QStringLiteral("cliente e mês"),
         QStringLiteral("SELECT CLIENTE, EXTRACT(MONTH FROM DATA), COUNT(*), SUM(VALOR) FROM VENDAS "
                        "GROUP BY 1, 2 ORDER BY 1, 2"),
         1},
    };
    // Position of VALOR among the summaries. Each group, and the grand total, keep their results
    // under this same position.
    const int soma = int(std::find_if(grupos.summaries().begin(), grupos.summaries().end(),
                                      [&](const TGridGrouping::Summary& s) {
                                          return s.field == w.ds.fieldByName(QStringLiteral("VALOR")).index();
                                      }) -
                         grupos.summaries().begin());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        QList<QVariantList> vistos;
        for (const auto& r : grupos.visibleRows(GroupFooters::Hidden)) {
            // The list mixes the groups of both levels with the records; only the headings of the
            // level being compared are kept, in the order shown.
            if (r.kind != TGridGrouping::RowKind::Group || r.level != c.nivel) continue;
            const TGridGroup& x = grupos.groups()[r.index];
            QVariantList linha;
            if (c.nivel == 0)
                linha << x.caption;
            else
                linha << grupos.groups()[x.parent].caption << x.value.toDate().month();
            // Both sides go through the field's own display text, so they are compared as the user
            // reads them, whatever number type each sum has.
            linha << x.rowCount << valor.displayText(x.summaries.value(soma));
            vistos << linha;
        }
        QList<QVariantList> esperados;
        for (QVariantList l : porSql(c.sql)) {
            QVariantList linha;
            linha << l[0].toString().trimmed();
            if (c.nivel == 1) linha << l[1].toInt();
            linha << l[c.nivel + 1].toInt() << valor.displayText(l[c.nivel + 2]);
            esperados << linha;
        }
        EXPECT_EQ(vistos, esperados);
    }
    const double total = porSql(QStringLiteral("SELECT SUM(VALOR) FROM VENDAS")).first().first().toDouble();
    // The footer must show the sum of all the records, formatted by the same field.
    EXPECT_EQ(g.footerText(QStringLiteral("VALOR")),
              w.ds.fieldByName(QStringLiteral("VALOR")).displayText(total));
    // The tolerance is a tenth of a cent, so a single cent lost in adding up would fail.
    EXPECT_NEAR(grupos.totals().value(soma).toDouble(), total, 0.001);

    // Collapsing and expanding act on every group.
    QAbstractItemModel* m = g.view()->model();
    w.opcoes->encolherGrupos->trigger();
    // Collapsed, only the three customer headings are left; the month groups, records and group
    // footers are hidden.
    EXPECT_EQ(m->rowCount(), 3);
    w.opcoes->expandirGrupos->trigger();
    // Each group adds a heading and a footer row around the 48 records. Three customers with four
    // months each make 15 groups, so 15 + 48 + 15 = 78 rows.
    EXPECT_EQ(m->rowCount(), int(grupos.groups().size()) + 48 + int(grupos.groups().size()));
    shot(w, QStringLiteral("vistas-agrupada.png"));
    w.Ribbon()->setCurrentIndex(1);
    w.resize(1280, 560);
    shot(w, QStringLiteral("vistas-pagina.png"));

    // Sorted in memory while advanced: the select is not touched.
    const QString ordem = w.ds.orderClause();
    g.headerClicked(g.columnOf(QStringLiteral("VALOR")), false);
    EXPECT_EQ(w.ds.orderClause(), ordem);
    // Leaving: no group left, and the server sorts as the header says.
    w.opcoes->modoAvancado->trigger();
    EXPECT_FALSE(g.advancedMode());
    EXPECT_TRUE(g.groupColumns().isEmpty());
    EXPECT_FALSE(g.isGrouped());
    EXPECT_FALSE(w.opcoes->mostrarRodape->isChecked());
    // The click made in advanced mode is not lost: on leaving, its column and direction become the
    // order of the select.
    EXPECT_TRUE(w.ds.orderClause().contains(QStringLiteral("VALOR DESC")))
        << w.ds.orderClause().toStdString();
    const QList<QVariantList> maiores =
        porSql(QStringLiteral("SELECT FIRST 1 VALOR FROM VENDAS ORDER BY VALOR DESC"));
    // The data set's first row must now hold the largest value. Only the values are compared, so
    // it does not matter which row comes first in a tie.
    w.ds.first();
    EXPECT_DOUBLE_EQ(w.ds.value(QStringLiteral("VALOR")).toDouble(), maiores.first().first().toDouble());
}

} // namespace
