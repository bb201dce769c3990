/*
 * Drives the spreadsheet import window from the clipboard to the target data set. Text is pasted,
 * cut, marked, saved and loaded through the form, and results are read from its sheet model, which
 * follows whichever tab is current. Modal windows are handled by a callback given to onModal
 * before the call that opens them, since that call returns only once the window is closed. The
 * last test joins the steps: rows typed and marked inside the running window end up as records in
 * a MemTable.
 */
#include "core/forms/windows/ImportFromExcelForm.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "platform/data/CellFormat.h"
#include "platform/data/MemTable.h"
#include "platform/ui/CellFormatDialog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>
#include <tuple>
#include <xlsxwriter.h>

using namespace kv;

namespace {

struct ImportFromExcelWindow : CompanyUserFixture {
    void SetUp() override { openCompany(QString(), 10200, QStringLiteral("ACEDE = 1")); }

    // Sets the current cell as well as the selection, because pasting starts at the current cell
    // while copying, marking and formatting work on the selected range. The current cell goes
    // first: setCurrentIndex may change the selection, and ClearAndSelect then replaces it with
    // the exact rectangle.
    static void select(QTableView* view, int top, int left, int bottom, int right) {
        const QAbstractItemModel* m = view->model();
        view->setCurrentIndex(m->index(top, left));
        view->selectionModel()->select(QItemSelection(m->index(top, left), m->index(bottom, right)),
                                       QItemSelectionModel::ClearAndSelect);
    }
};

TEST_F(ImportFromExcelWindow, TypingPastingAndCuttingWorkOnTheSheet) {
    TImportFromExcelForm form(*dm);
    const Sheet& sheet = form.SheetModel()->Sheet();
    select(form.SheetView(), 1, 1, 1, 1);
    // Tabs part the columns and line breaks the rows. Text that reads as a number is stored as
    // one, with a decimal comma ("1,5" becomes 1.5), but leading zeros keep "007" a string.
    QApplication::clipboard()->setText("Código\tNome\r\n007\tÁgua\r\n8\t1,5\r\n");
    form.PasteAtCurrent();
    EXPECT_EQ(sheet.cell(1, 1), "Código");
    EXPECT_EQ(sheet.cell(2, 1), "007") << "codes keep their zeros";
    EXPECT_EQ(sheet.cell(3, 1), qlonglong(8));
    EXPECT_EQ(sheet.cell(3, 2), 1.5);
    // Three lines pasted from row 1 fill rows 1 to 3, and the empty row 0 counts too, giving 4.
    // The line break at the end of the text adds no row.
    EXPECT_EQ(sheet.rowCount(), 4);

    select(form.SheetView(), 2, 1, 3, 2);
    // With true the copied cells are also emptied. Rows 2 and 3 then hold nothing, so the row
    // count falls to 2.
    form.CopySelection(true);
    EXPECT_EQ(QApplication::clipboard()->text(), "007\tÁgua\n8\t1,5");
    EXPECT_EQ(sheet.rowCount(), 2);
    // The selection still covers rows 2 and 3 after the cut, so both are marked although they now
    // lie past the last filled row. imNenhuma removes the entries instead of storing a third kind
    // of mark.
    form.MarkCurrentRows(imIgnorar);
    EXPECT_EQ(form.SheetModel()->Marks(), (QHash<int, int>{{2, imIgnorar}, {3, imIgnorar}}));
    form.MarkCurrentRows(imNenhuma);
    EXPECT_TRUE(form.SheetModel()->Marks().isEmpty());

    // What "Guardar" writes, "Abrir" reads back alike.
    const QString file = home.path() + "/folha.csv";
    // The current cell is still (2, 1) and the clipboard holds the cut block, so this restores the
    // four cells before saving.
    form.PasteAtCurrent();
    ASSERT_TRUE(form.SaveFile(file));
    // A copy is needed here: sheet refers to the live sheet, which Novo empties.
    const Sheet saved = sheet;
    form.Novo();
    EXPECT_EQ(sheet.rowCount(), 0);
    ASSERT_TRUE(form.LoadFile(file));
    // The range takes in the empty row 0 and column 0, so a file that dropped the blank edge would
    // shift the cells and fail.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(sheet.cell(r, c), saved.cell(r, c)) << r << "," << c;
}

// "Formatar Células": the spreadsheet tool's dialog, without the lines this grid does not
// draw; the selected cells show their new number format, the others stay as they were.
TEST_F(ImportFromExcelWindow, FormatCellsChangesTheSelectionsNumberFormat) {
    TImportFromExcelForm form(*dm);
    QApplication::clipboard()->setText("1234,5\t2\r\n0,251\tx\r\n");
    select(form.SheetView(), 0, 0, 0, 0);
    form.PasteAtCurrent();
    const QAbstractItemModel* m = form.SheetView()->model();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("1234,5"));
    // Only column 0 is selected. The "2" at (0, 1) stays outside as the cell that must not change.
    select(form.SheetView(), 0, 0, 1, 0);
    kvtest::onModal<ui::TCellFormatDialog>([](ui::TCellFormatDialog* d) {
        QStringList paginas;
        for (int i = 0; i < d->Paginas->count(); ++i) paginas << d->Paginas->tabText(i);
        EXPECT_FALSE(paginas.contains(QStringLiteral("Limites")));
        EXPECT_TRUE(paginas.contains(QStringLiteral("Número")));
        d->cbCategoria->setCurrentIndex(int(NumberCategory::Number));
        // QComboBox emits activated only when a user picks an entry, so the test emits it after
        // setting the index.
        emit d->cbCategoria->activated(int(NumberCategory::Number));
        d->edCasas->setValue(2);
        d->cbMilhares->setChecked(true);
        d->accept();
    });
    form.FormatCells();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("0,25")) << "0,251 in two decimals";
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("2")) << "outside the selection";
    // The values themselves stay as they were; a cancelled dialog changes nothing.
    EXPECT_EQ(form.SheetModel()->Sheet().cell(0, 0), 1234.5);
    kvtest::onModal<ui::TCellFormatDialog>([](ui::TCellFormatDialog* d) {
        d->cbCategoria->setCurrentIndex(int(NumberCategory::Percent));
        emit d->cbCategoria->activated(int(NumberCategory::Percent));
        d->reject();
    });
    form.FormatCells();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("1.234,50"));
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        form.resize(1366, 768);
        form.show();
        // Lets pending layout and paint events run before the window is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/importar-excel-formatos.png")));
    }
}

// Every sheet of a workbook is a tab; each keeps its edits and marks while another shows.
TEST_F(ImportFromExcelWindow, TheWorkbooksSheetsAreTabsAndEachKeepsItsMarks) {
    const QString file = home.path() + "/livro.xlsx";
    lxw_workbook* wb = workbook_new(QFile::encodeName(file).constData());
    worksheet_write_string(workbook_add_worksheet(wb, "Artigos"), 0, 0, "A1", nullptr);
    lxw_worksheet* prices = workbook_add_worksheet(wb, "Preços");
    worksheet_write_number(prices, 0, 0, 1.5, nullptr);
    worksheet_write_number(prices, 1, 0, 2.5, nullptr);
    // workbook_close writes the file and frees the workbook, so wb and prices must not be used
    // after it.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    TImportFromExcelForm form(*dm);
    ASSERT_EQ(form.SheetTabs()->count(), 1);
    EXPECT_EQ(form.SheetTabs()->tabText(0), "Folha1");
    ASSERT_TRUE(form.LoadFile(file));
    // The loaded sheets replace the blank "Folha1"; kept beside them, it would make three tabs.
    ASSERT_EQ(form.SheetTabs()->count(), 2);
    EXPECT_EQ(form.SheetTabs()->tabText(1), "Preços");
    EXPECT_EQ(form.SheetModel()->Sheet().cell(0, 0), "A1");
    form.SheetModel()->SetRowMark(0, imIgnorar);
    // The other sheet has 2.5 in this same cell and no marks, so edits or marks leaking between
    // tabs would show.
    form.SheetModel()->SetText(1, 0, "novo");

    form.SheetTabs()->setCurrentIndex(1);
    EXPECT_EQ(form.SheetModel()->Sheet().cell(1, 0), 2.5);
    EXPECT_TRUE(form.SheetModel()->Marks().isEmpty());
    // The way back goes through SelectSheet instead of the tab bar, and the tab shown has to
    // follow it.
    form.SelectSheet(0);
    EXPECT_EQ(form.SheetTabs()->currentIndex(), 0);
    EXPECT_EQ(form.SheetModel()->Sheet().cell(1, 0), "novo");
    EXPECT_EQ(form.SheetModel()->Marks(), (QHash<int, int>{{0, imIgnorar}}));

    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        form.show();
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(out + "/importar-excel.png"));
    }

    form.Novo();
    EXPECT_EQ(form.SheetTabs()->count(), 1);
    EXPECT_EQ(form.SheetModel()->Sheet().rowCount(), 0);
}

TEST_F(ImportFromExcelWindow, ImportsTheMarkedSheetIntoTheDataSetAndShowsTheCounts) {
    MemTable target;
    target.addField("CODIGO", FieldType::String, 10);
    target.addField("PRECO", FieldType::Float);
    TImportFromExcelForm form(*dm);
    // Without a data set the answer is false at once. No handler is waiting yet, so a window
    // opened here would have nobody to close it.
    EXPECT_FALSE(form.Execute(nullptr));
    kvtest::onModal<TImportFromExcelForm>([&](TImportFromExcelForm* w) {
        for (const auto& [row, code, price] :
             {std::tuple{0, "CODIGO", "PRECO"}, {1, "A1", "2,5"}, {2, "A2", "3"}, {3, "A3", "4"}}) {
            w->SheetModel()->SetText(row, 0, code);
            w->SheetModel()->SetText(row, 1, price);
        }
        // Marks count rows from 0, so this is the row of "A2".
        w->SheetModel()->SetRowMark(2, imIgnorar);
        w->Settings().Items = {"CODIGO=A", "PRECO=B"};
        // The first line counts from 1, as the user sees it: 2 skips the heading in row 0 and
        // starts at "A1".
        w->Settings().primeiraLinha = 2;
        w->ImportRows();
        w->reject();
    });
    EXPECT_FALSE(form.Execute(&target)) << "Sair never answers OK";
    // Of the three data rows "A1" and "A3" are imported. The ignored "A2" is in neither number of
    // the result text.
    EXPECT_EQ(texts, QStringList{TSpreadsheetImport::ResultText(2, 0)});
    ASSERT_EQ(target.recordCount(), 2);
    target.last();
    EXPECT_EQ(target.value("CODIGO").toString(), "A3");
    EXPECT_EQ(target.value("PRECO").toDouble(), 4.0);
}

} // namespace
