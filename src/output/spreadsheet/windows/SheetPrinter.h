#pragma once

// Prints one sheet of a workbook: its print area, else the range it uses, in pages down
// then across, with the cells' fonts, fills and lines, merged cells as one, and the grid
// lines when the sheet shows them. The page set-up is the sheet's own (the files keep
// it): paper, orientation, margins, header and footer.

#include "platform/data/Spreadsheet.h"

#include <QString>

class QPrinter;
class QWidget;

class TSheetPrinter {
public:
    TSheetPrinter(const kv::Workbook& book, int sheet);

    // The cells printed: the print area, else from A1 to the last used cell (none for
    // an empty sheet).
    kv::CellRange Area() const;
    // Paints the pages on the printer; answers how many.
    int Print(QPrinter& printer) const;

    // The sheet's set-up on a printer and back.
    static void ApplyPage(QPrinter& printer, const kv::PageSetup& page);
    static kv::PageSetup PageOf(const QPrinter& printer);

    // "Pré-visuali&zar": the preview dialog over the sheet.
    static void Preview(QWidget* parent, const kv::Workbook& book, int sheet);
    // "&Imprimir": the print dialog, then the pages.
    static bool PrintWithDialog(QWidget* parent, const kv::Workbook& book, int sheet);
    // "Config&urar página...": the page set-up dialog; true with `page` changed on OK.
    static bool ConfigurePage(QWidget* parent, kv::PageSetup& page);

private:
    const kv::Workbook& m_book;
    int m_sheet;
};
