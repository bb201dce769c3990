// The sheet grid and its printer: lines, spans and hidden columns as painted, formulas
// and R1C1 titles shown, editing in place through the undo list, the clipboard, and a
// print area printed to one Letter page of a PDF file.
#include "output/spreadsheet/windows/SheetGrid.h"
#include "output/spreadsheet/windows/SheetModifyDialog.h"
#include "output/spreadsheet/windows/SheetPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the sheet grid, its printer and its insert and delete dialog on a small workbook in memory,
// without a database. SheetCalc works on the book, SheetEditor on the calculator and the grid on
// the editor, so a test changes cells through edit and then looks at the grid's pixels, its model,
// the clipboard or a printed PDF. The members are declared in that order of dependence:
// destruction runs backwards and the grid goes before the editor it points to. Rows and columns
// count from zero, and ranges read top, left, bottom, right.
class SheetGridTest : public ::testing::Test {
protected:
    Workbook book;
    std::unique_ptr<SheetCalc> calc;
    std::unique_ptr<SheetEditor> edit;
    std::unique_ptr<TSheetGrid> grid;

    SheetGridTest() {
        book.sheets.resize(1);
        book.sheets[0].name = QStringLiteral("Folha1");
        calc = std::make_unique<SheetCalc>(book);
        edit = std::make_unique<SheetEditor>(*calc);
        grid = std::make_unique<TSheetGrid>();
        grid->SetEditor(edit.get(), 0);
        grid->resize(800, 500);
        // The grid has to be shown and its events run before column and row positions can be
        // matched to painted pixels.
        grid->show();
        QApplication::processEvents();
    }

    // Runs pending events first so that the latest edits are laid out. It grabs the viewport and
    // not the whole widget, which leaves the headers out and lets columnViewportPosition and
    // rowViewportPosition serve as pixel coordinates.
    QImage painted() {
        QApplication::processEvents();
        return grid->viewport()->grab().toImage();
    }
    // Grey runs from 0 to 255; below 80 passes for a border line, while paper and pale grid lines
    // stay above it.
    static bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 80; }
    // Does nothing unless KV_SCREENSHOT_DIR is set. It resizes the widget, so it is called after
    // the pixels have been checked.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        w->resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(SheetGridTest, PaintsDoubleLinesMergedSpansAndHidesColumns) {
    edit->setText(0, 1, 1, QStringLiteral("duplo"));
    edit->setBorders(0, {1, 1, 1, 1}, 1); // "Limite Inferior Duplo" on B2
    edit->setText(0, 0, 4, QStringLiteral("E1, depois da coluna oculta"));
    edit->setBorders(0, {7, 1, 9, 3}, 11); // "Limites de Caixa Espesso"
    edit->setBorders(0, {7, 5, 9, 6}, 5);  // "Todos os Limites"
    edit->setText(0, 4, 1, QStringLiteral("unidas"));
    // B5:C6, two rows by two columns, hence the two spans of 2 expected at row 4, column 1.
    edit->merge(0, {4, 1, 5, 2});
    edit->setHidden(0, {0, 3, 0, 3}, HideTarget::Columns, true);

    const QImage image = painted();
    // B2's bottom edge is the top line of B3: two dark lines with a light one between.
    const int x = grid->columnViewportPosition(1) + grid->columnWidth(1) / 2;
    // One pixel above the top of row 3, the middle of the double line; y - 1 and y + 1 are its two
    // strokes. x is halfway across column B, away from the vertical edges.
    const int y = grid->rowViewportPosition(2) - 1;
    EXPECT_TRUE(dark(image, x, y - 1));
    EXPECT_FALSE(dark(image, x, y));
    EXPECT_TRUE(dark(image, x, y + 1));
    // No such line under A2.
    const int xa = grid->columnViewportPosition(0) + grid->columnWidth(0) / 2;
    EXPECT_FALSE(dark(image, xa, y - 1));

    EXPECT_EQ(grid->rowSpan(4, 1), 2);
    EXPECT_EQ(grid->columnSpan(4, 1), 2);
    // Inside the span no grid line is drawn between B5 and C5.
    const int inside = grid->columnViewportPosition(2) - 1;
    // Two pixels below the top of row 5, clear of the horizontal line there.
    const int row5 = grid->rowViewportPosition(4) + 2;
    // The pixel where B would end is compared with one three pixels further left, inside the cell:
    // equal colours mean no line was painted between them.
    EXPECT_EQ(image.pixel(inside, row5), image.pixel(inside - 3, row5));
    EXPECT_TRUE(grid->isColumnHidden(3));
    // Hidden column D takes no width, so E starts at the same place as D.
    EXPECT_EQ(grid->columnViewportPosition(4), grid->columnViewportPosition(3));

    screenshot(grid.get(), QStringLiteral("folha_grelha"));
    // Steps come back newest first, so hiding is undone before the merge.
    edit->undo(); // the hidden column
    EXPECT_FALSE(grid->isColumnHidden(3));
    edit->undo(); // the merge
    EXPECT_EQ(grid->columnSpan(4, 1), 1);
}

TEST_F(SheetGridTest, ShowsFormulasAndNumberedColumnTitles) {
    edit->setText(0, 0, 0, QStringLiteral("2"));
    edit->setText(0, 0, 1, QStringLiteral("=A1*3"));
    TSpreadsheetModel* model = grid->Model();
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("6"));
    // The edit role gives the formula while the display role gives its result, 2 * 3 = 6; an
    // in-place editor would otherwise start from the 6 and lose the formula.
    EXPECT_EQ(model->index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("=A1*3"));
    grid->SetShowFormulas(true);
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("=A1*3"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("B"));
    grid->SetR1C1(true);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("2"));
    // The same formula seen from B1: A1 is in its own row and one column to the left, so it reads
    // RC[-1].
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("=RC[-1]*3"));
    grid->SetShowGrid(false);
    EXPECT_FALSE(grid->showGrid());
    grid->SetShowHeaders(false);
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());

    // Styles reach the view.
    FontChange bold;
    bold.bold = true;
    // Alpha, red, green, blue from the high byte down: FF, 12, 34, 56, matched by the QColor
    // below.
    bold.color = 0xFF123456;
    edit->format(0, {0, 0, 0, 0}, bold, QStringLiteral("Negrito"));
    EXPECT_TRUE(model->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0x12, 0x34, 0x56));
}

TEST_F(SheetGridTest, EditingInPlaceWritesThroughTheUndoListAndDisablesUndoMeanwhile) {
    edit->setText(0, 0, 0, QStringLiteral("1"));
    grid->setCurrentIndex(grid->Model()->index(2, 0));
    grid->edit(grid->Model()->index(2, 0));
    EXPECT_TRUE(edit->editingInPlace());
    // While a cell is open for typing nothing can be undone, although the step that wrote A1 is on
    // the list.
    EXPECT_FALSE(edit->canUndo());
    auto* line = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("=A1+1"));
    QTest::keyClick(line, Qt::Key_Return);
    // Qt's item delegates commit on Return through the event loop, so events must run before the
    // cell is read. A3 then holds 1 + 1 = 2.
    QApplication::processEvents();
    EXPECT_FALSE(edit->editingInPlace());
    EXPECT_EQ(book.sheets[0].text(2, 0), QStringLiteral("2"));
    // Entry 0 is the newest step; writing A1 came earlier.
    EXPECT_EQ(edit->undoList().value(0), QStringLiteral("Escrever em A3"));

    // A formula that does not read is refused with a message, and nothing changes.
    QString refused;
    QObject::connect(grid.get(), &TSheetGrid::Refused, [&](const QString& m) { refused = m; });
    // setData answers false and emits Refused instead of throwing, so a view can keep going after
    // a bad formula.
    EXPECT_FALSE(grid->Model()->setData(grid->Model()->index(3, 0), QStringLiteral("=1+"), Qt::EditRole));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(book.sheets[0].text(3, 0), QString());
}

TEST_F(SheetGridTest, TheClipboardCarriesTabbedTextAndTheProgramsOwnCells) {
    edit->setText(0, 0, 0, QStringLiteral("3"));
    edit->setText(0, 0, 1, QStringLiteral("=A1*2"));
    edit->setText(0, 2, 0, QStringLiteral("5"));
    grid->SelectRange({0, 0, 0, 1});
    grid->CopyToClipboard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The text form carries results, 3 and 3 * 2 = 6, with a tab between columns; the formula in
    // B1 does not show in it.
    EXPECT_EQ(mime->text(), QStringLiteral("3\t6"));
    EXPECT_TRUE(mime->hasHtml());
    grid->SelectRange({0, 1, 0, 1});
    grid->CopyToClipboard();
    grid->SelectRange({2, 1, 2, 1});
    grid->PasteFromClipboard();
    // The cell came from B1 and lands two rows lower, so its relative reference moves from A1 to
    // A3, and 5 * 2 gives 10.
    EXPECT_EQ(book.sheets[0].formula(2, 1), QStringLiteral("=A3*2"));
    EXPECT_EQ(book.sheets[0].text(2, 1), QStringLiteral("10"));
    // Text from another program is read as typed.
    auto* other = new QMimeData;
    other->setText(QStringLiteral("7\t=A5*2"));
    // The clipboard takes ownership of other, so it is not deleted here.
    QApplication::clipboard()->setMimeData(other);
    grid->SelectRange({4, 0, 4, 0});
    grid->PasteFromClipboard();
    // The tab splits the text over A5 and B5, and the second part is read as a formula: 7 * 2 =
    // 14.
    EXPECT_EQ(book.sheets[0].text(4, 1), QStringLiteral("14"));
}

TEST_F(SheetGridTest, APrintAreaPrintsOnOneLetterPage) {
    // Each text names its own place counted from one, so c10x3 is row 10, column C, and a printed
    // text tells which cell it came from.
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 6; ++column)
            edit->setText(0, row, column, QStringLiteral("c%1x%2").arg(row + 1).arg(column + 1));
    edit->merge(0, {0, 0, 0, 1});
    edit->setBorders(0, {1, 0, 3, 2}, 11);
    // A1:C10, a part of the 30 by 6 cells filled above.
    edit->setPrintArea(0, {0, 0, 9, 2});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("folha.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TSheetPrinter::ApplyPage(printer, book.sheets[0].page);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    // 12.7 mm is half an inch; the tolerance leaves room for rounding between units in the page
    // layout.
    EXPECT_NEAR(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 12.7, 0.01);
    EXPECT_EQ(TSheetPrinter(book, 0).Print(printer), 1);
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty())
        QFile::copy(pdf, out + QStringLiteral("/folha_impressa.pdf"));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // pdfinfo and pdftotext are outside programs and must be on the path: if one cannot start,
    // waitForFinished gives false and the assertion ends the test.
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << meta.toStdString();
    // Letter is 8.5 by 11 inches, at 72 points an inch 612 by 792.
    EXPECT_TRUE(meta.contains(QStringLiteral("612 x 792"))) << meta.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The corners and the inside of the area are looked for first; c11x1 and c1x4 further down are
    // the first cells just outside it, below and to the right.
    for (const char* cell : {"c1x1", "c2x1", "c10x3", "c5x2"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(cell))) << cell;
    EXPECT_FALSE(printed.contains(QStringLiteral("c1x2"))); // under the merge
    EXPECT_FALSE(printed.contains(QStringLiteral("c11x1")));
    EXPECT_FALSE(printed.contains(QStringLiteral("c1x4")));

    // Without a print area the used range goes, pages down then across.
    edit->setPrintArea(0, CellRange());
    const QString all = dir.filePath(QStringLiteral("tudo.pdf"));
    printer.setOutputFileName(all);
    PageSetup narrow;
    narrow.marginLeft = narrow.marginRight = 80;  // three columns a page
    narrow.marginTop = narrow.marginBottom = 100; // seventeen rows a page
    // The narrow page goes to the printer and is not stored in the book. Letter is 215.9 by 279.4
    // mm, which leaves 55.9 by 79.4 mm between these margins.
    TSheetPrinter::ApplyPage(printer, narrow);
    EXPECT_EQ(TSheetPrinter(book, 0).Area(), (CellRange{0, 0, 29, 5}));
    const int pages = TSheetPrinter(book, 0).Print(printer);
    // Six columns at three a page make two pages across, and thirty rows at seventeen make two
    // down: 2 * 2 = 4.
    EXPECT_EQ(pages, 4);
    QProcess second;
    // Takes out page 2 alone. Going down first it holds rows 18 to 30 of columns A to C, so c30x1
    // is on it and c1x4 waits for page 3.
    second.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"), all,
                  QStringLiteral("-")});
    ASSERT_TRUE(second.waitForFinished(20000));
    const QString page2 = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_TRUE(page2.contains(QStringLiteral("c30x1"))) << page2.toStdString(); // down first
    EXPECT_FALSE(page2.contains(QStringLiteral("c1x4")));
}

TEST_F(SheetGridTest, TheInsertAndDeleteDialogOffersTheFourKinds) {
    struct Case {
        TSheetModifyDialog::Mode mode;
        const char* caption;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {TSheetModifyDialog::Insert, "Inserir", "Deslocar células para a direita",
         "Deslocar células para baixo"},
        {TSheetModifyDialog::Delete, "Eliminar", "Deslocar células para a esquerda",
         "Deslocar células para cima"},
    };
    for (const Case& k : cases) {
        TSheetModifyDialog dialog(k.mode);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(k.caption));
        QStringList texts;
        for (QRadioButton* b : dialog.findChildren<QRadioButton*>()) texts.append(b->text());
        EXPECT_EQ(texts, (QStringList{QString::fromUtf8(k.first), QString::fromUtf8(k.second),
                                      QStringLiteral("Linha completa"), QStringLiteral("Coluna completa")}));
        // Both modes start on the first option, shifting along the row, so accepting at once never
        // takes a whole row or column.
        EXPECT_EQ(dialog.Kind(), ModifyKind::ShiftColumns);
        dialog.SetKind(ModifyKind::AllRows);
        EXPECT_EQ(dialog.Kind(), ModifyKind::AllRows);
    }
    // Escape answers nothing.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(TSheetModifyDialog::Ask(grid.get(), TSheetModifyDialog::Insert));
}

} // namespace
