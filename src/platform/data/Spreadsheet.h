#pragma once

// Reading spreadsheet files for the imports: ".xls" (the binary workbook), ".xlsx" (the
// zipped XML workbook) and ".csv" text, all given as sheets of rows of typed cells.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <stdexcept>

namespace kv {

// What a file may hold before it is refused: the format's own sheet size, the cells
// held at once (a sheet and a whole workbook), and the limits below. No file can make
// the reading take all the memory.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxColumns = 16384;
inline constexpr qsizetype kSheetMaxCells = 2000000;

// The bytes a zipped part may inflate to (and a binary workbook's size) and the size of
// a text file; a reader may ask for less.
struct WorkbookLimits {
    qint64 partBytes = 256LL * 1024 * 1024;
    qint64 textBytes = 64LL * 1024 * 1024;
};

// A file that cannot be read as a spreadsheet; what() says why, in Portuguese.
class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cell's value: null (empty), QString, qlonglong, double, bool, QDate or QDateTime.
// Whole numbers come as qlonglong whatever the file stored them as, so the same sheet
// reads alike from every format.
using SheetCell = QVariant;

// One sheet: rows from 0, each as long as its last cell with content. Only the cells
// with content are held, so a lone cell far down or right costs one cell.
class Sheet {
public:
    QString name;

    // Up to the last row with content.
    int rowCount() const { return m_rows.empty() ? 0 : m_rows.rbegin()->first + 1; }
    // The widest row's length.
    int columnCount() const;
    // The cells with content.
    qsizetype cellCount() const { return m_cells; }
    // Null outside the rows and columns with content.
    SheetCell cell(int row, int column) const;
    // The text the cell shows (CellText).
    QString text(int row, int column) const { return CellText(cell(row, column)); }
    // An empty value (null or empty text) takes nothing. Throws SpreadsheetError for a
    // cell beyond the format's rows or columns, or one more than kSheetMaxCells.
    void setCell(int row, int column, const SheetCell& value);
    // Each cell with content, by row then column; `visit` may change the value but not
    // empty it.
    void forEachCell(const std::function<void(int row, int column, SheetCell& value)>& visit);
    void clear() {
        m_rows.clear();
        m_cells = 0;
    }

    // How a cell shows: whole numbers as digits, others with up to 15 significant digits
    // and the decimal separator given, dates as dd-MM-yyyy (with hh:mm:ss when there is a
    // time), true/false as "VERDADEIRO"/"FALSO", empty as "".
    static QString CellText(const SheetCell& value, QChar decimalSeparator = QLatin1Char(','));

private:
    std::map<int, std::map<int, SheetCell>> m_rows;
    qsizetype m_cells = 0;
};

class Workbook {
public:
    QVector<Sheet> sheets;

    bool isEmpty() const { return sheets.isEmpty(); }

    // Reads by the name's extension (".xls", ".xlsx", ".csv"; ".txt" as text too).
    // Throws SpreadsheetError for a missing, unreadable, corrupt, unknown or too large
    // file (the limits above), and when memory runs out.
    static Workbook Read(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadXls(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadXlsx(const QString& fileName, const WorkbookLimits& limits = {});
    // One sheet named after the file. The separator is the one of ";", "," and tab found
    // most often outside quotes in the first line; text is UTF-8 (a leading mark is
    // dropped), else Windows-1252. Numbers are read by the file's locale: with ";" or tab
    // between the fields, Portuguese ("1.500,25"), with ",", English ("1,500.25"); a
    // column whose numbers only the other locale reads is read by that one, so every
    // cell of a column follows the same rule.
    static Workbook ReadCsv(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadCsvText(const QByteArray& bytes, const QString& sheetName);
    // Which texts of a ".csv" become typed cells: integers without leading zeros, numbers
    // with the decimal separator given and the other of "," and "." grouping thousands
    // (with no separator given, "," or "." as decimal separator and no grouping), dates
    // as dd-mm-yyyy, dd/mm/yyyy or yyyy-mm-dd (with hh:mm or hh:mm:ss after them);
    // anything else stays text.
    static SheetCell CsvValue(const QString& text, QChar decimalSeparator = QChar());

    // Writes the sheet as ";"-separated UTF-8 text (with the mark other programs read
    // it by), texts quoted when they hold a separator, a quote or a line break, numbers
    // with "," as decimal separator. Throws SpreadsheetError when it cannot be written.
    static void WriteCsv(const Sheet& sheet, const QString& fileName);

    // The names the file dialogs offer.
    static QString FileFilter();
};

// Column letters from a 0-based index: 0 "A", 25 "Z", 26 "AA"; and back (-1 when the
// text is not column letters).
QString ColumnLetters(int column);
int ColumnIndex(const QString& letters);

} // namespace kv
