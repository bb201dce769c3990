/*
 * Follows a grid onto paper: its visible columns, in screen order, become a report template, which
 * a Report fills from the grid's data set and exports to PDF. The first test measures the template
 * alone, while the others read the PDF back through pdftotext, which must be installed. The data
 * set has to be bound under the name the template was built with, here "Grelha", and prepare()
 * comes before the export or the page count.
 */
#include "ReportTestSupport.h"
#include "ModalWindows.h"
#include "TestSupport.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/ReportPreview.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// Uses the oriented page size, so the result holds for upright and landscape templates alike.
double usableWidth(const ReportTemplate& t) {
    return t.orientedPageSize().width() - t.marginLeft - t.marginRight;
}

// Adds up the cells of the data band, which equals the row's width as long as they stand side by
// side without gaps. The template must have a MasterData band.
double rowWidth(const ReportTemplate& t) {
    double w = 0;
    for (const ReportObject& o : t.band(BandType::MasterData)->objects) w += o.rect.width();
    return w;
}

} // namespace

TEST(GridReport, ColumnsScaleToThePageAndTurnItWhenTooWide) {
    QVector<GridPrintColumn> few{{QStringLiteral("A"), QStringLiteral("A"), 100, Qt::AlignLeft, {}},
                                 {QStringLiteral("B"), QStringLiteral("B"), 300, Qt::AlignRight, {}}};
    ReportTemplate t = GridReportTemplate(few, QStringLiteral("G"), QStringLiteral("T"), {}, {});
    EXPECT_FALSE(t.landscape);
    EXPECT_NEAR(rowWidth(t), usableWidth(t), 1e-6);
    const auto& cells = t.band(BandType::MasterData)->objects;
    // Scaling keeps the proportions: 100 and 300 pixels stay at 1 to 3 whatever the page width.
    EXPECT_NEAR(cells[1].rect.width(), 3 * cells[0].rect.width(), 1e-6);

    QVector<GridPrintColumn> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("F%1").arg(i), 80, Qt::AlignLeft, {}});
    t = GridReportTemplate(many, QStringLiteral("G"), QStringLiteral("T"), {}, {});
    EXPECT_TRUE(t.landscape); // 960 screen pixels are about 254 mm
    EXPECT_NEAR(rowWidth(t), usableWidth(t), 1e-6);
}

TEST(GridReport, GridPrintsAsTheUserSeesIt) {
    kv::MemTable t;
    t.addField(QStringLiteral("CODIGO"), kv::FieldType::String, 10);
    t.addField(QStringLiteral("ESCONDIDO"), kv::FieldType::String, 10);
    t.addField(QStringLiteral("VALOR"), kv::FieldType::Float);
    t.open();
    for (int i = 1; i <= 3; ++i) {
        t.append();
        t.setValue(QStringLiteral("CODIGO"), QStringLiteral("C%1").arg(i));
        t.setValue(QStringLiteral("ESCONDIDO"), QStringLiteral("segredo"));
        // The values are 1.5, 3 and 4.5, so the footer sums 9.
        t.setValue(QStringLiteral("VALOR"), i * 1.5);
        t.post();
    }
    kv::ui::TDBGrid grid;
    grid.setDataSet(&t);
    grid.setColumnCaption(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    grid.setColumnVisible(QStringLiteral("ESCONDIDO"), false);
    grid.setFooterSummary(QStringLiteral("VALOR"), kv::ui::GridSummary::Sum);
    QHeaderView* header = grid.view()->horizontalHeader();
    // moveSection() works with positions on screen, while columnOf() gives the column's own index,
    // hence the conversion. VALOR was last and is now first, an order the data set does not have.
    header->moveSection(header->visualIndex(grid.columnOf(QStringLiteral("VALOR"))), 0);

    const auto columns = kv::ui::GridPrintColumns(grid);
    // An assertion, because the entries are indexed below. Two of the three fields are left once
    // ESCONDIDO is hidden.
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].field, QStringLiteral("VALOR"));
    EXPECT_EQ(columns[0].caption, QStringLiteral("Valor"));
    EXPECT_EQ(columns[0].align, Qt::AlignRight);
    EXPECT_FALSE(columns[0].footer.isEmpty());
    EXPECT_EQ(columns[1].field, QStringLiteral("CODIGO"));

    Report r(GridReportTemplate(columns, QStringLiteral("Grelha"), QStringLiteral("Listagem de Artigos"),
                                QStringLiteral("Cabeçalho"), QStringLiteral("Empresa Teste")));
    r.setDataSet(QStringLiteral("Grelha"), &t);
    r.prepare();
    kvtest::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("grelha.pdf"));
    ASSERT_TRUE(ExportToPdf(r, pdf));
    // The "-" sends the text to standard output, and -layout keeps cells of one row on one line in
    // their order, which the comparison of positions below needs.
    const QString text =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString& s :
         {QStringLiteral("Listagem de Artigos"), QStringLiteral("Cabeçalho"), QStringLiteral("Empresa Teste"),
          QStringLiteral("Valor"), QStringLiteral("C3"), QStringLiteral("Página 1 de 1"), columns[0].footer})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("segredo")));
    // The search respects case, so "Valor" finds the caption and not the field name. CODIGO was
    // given no caption and prints under its own name.
    EXPECT_LT(text.indexOf(QStringLiteral("Valor")), text.indexOf(QStringLiteral("CODIGO")));

    bool shown = false;
    // Must be set up before PreviewGrid, which does not return while its window is open. reject()
    // closes the window, and the flag proves that it appeared at all.
    kvtest::onModal<kv::ui::TReportPreviewForm>([&](kv::ui::TReportPreviewForm* p) {
        shown = true;
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Pré-Visualização"));
        p->setZoom(0.75);
        p->grab().save(QStringLiteral("grid-preview.png"));
        p->reject();
    });
    EXPECT_TRUE(
        kv::ui::PreviewGrid(grid, QStringLiteral("Listagem de Artigos"), QStringLiteral("Cabeçalho")));
    EXPECT_TRUE(shown);
}

// A long grid: every page reaches the PDF, numbered against the true page count.
TEST(GridReport, ThousandRowsRenderEveryPage) {
    kv::MemTable t;
    t.addField(QStringLiteral("CODIGO"), kv::FieldType::String, 10);
    t.addField(QStringLiteral("VALOR"), kv::FieldType::Float);
    t.open();
    for (int i = 1; i <= 1000; ++i) {
        t.append();
        t.setValue(QStringLiteral("CODIGO"), QStringLiteral("C%1").arg(i));
        t.setValue(QStringLiteral("VALOR"), i * 0.25);
        t.post();
    }
    kv::ui::TDBGrid grid;
    grid.setDataSet(&t);
    Report r(GridReportTemplate(kv::ui::GridPrintColumns(grid), QStringLiteral("Grelha"),
                                QStringLiteral("Listagem Longa"), {}, {}));
    r.setDataSet(QStringLiteral("Grelha"), &t);
    r.prepare();
    const int pages = r.pageCount();
    // Guards the numbering checks below: with a page or two they would show little.
    ASSERT_GT(pages, 10);
    kvtest::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("longa.pdf"));
    ASSERT_TRUE(ExportToPdf(r, pdf));
    const QString text =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Listagem Longa")));
    EXPECT_TRUE(text.contains(QStringLiteral("C1000")));
    // arg() replaces both %1 with the same number, so this looks for the last page, as in "Página
    // 20 de 20". The next check makes sure no page is numbered beyond it.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
    EXPECT_FALSE(text.contains(QStringLiteral("Página %1 de").arg(pages + 1)));
    // The word boundaries keep C1 from being found inside C10, and the digits keep out the heading
    // CODIGO. Exactly 1000 matches mean that no row was lost at a page break or printed twice.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\bC\\d+\\b"))), 1000);
}
