#pragma once

// Reading spreadsheet files for the imports: ".xls" (the binary workbook), ".xlsx" (the
// zipped XML workbook) and ".csv" text, all given as sheets of rows of typed cells.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace kv {

// A file that cannot be read as a spreadsheet; what() says why, in Portuguese.
class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cell's value: null (empty), QString, qlonglong, double, bool, QDate or QDateTime.
// Whole numbers come as qlonglong whatever the file stored them as, so the same sheet
// reads alike from every format.
using SheetCell = QVariant;

// One sheet: rows from 0, each as long as its last cell with content.
class Sheet {
public:
    QString name;

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The widest row's length.
    int columnCount() const;
    // Null outside the rows and columns with content.
    SheetCell cell(int row, int column) const;
    // The text the cell shows (CellText).
    QString text(int row, int column) const { return CellText(cell(row, column)); }
    // An empty value (null or empty text) takes nothing; rows and columns grow as needed.
    void setCell(int row, int column, const SheetCell& value);
    void clear() { m_rows.clear(); }
    // Rows and columns of trailing empty cells dropped.
    void trim();

    // How a cell shows: whole numbers as digits, others with up to 15 significant digits
    // and the decimal separator given, dates as dd-MM-yyyy (with hh:mm:ss when there is a
    // time), true/false as "VERDADEIRO"/"FALSO", empty as "".
    static QString CellText(const SheetCell& value, QChar decimalSeparator = QLatin1Char(','));

private:
    QVector<QVector<SheetCell>> m_rows;
};

class Workbook {
public:
    QVector<Sheet> sheets;

    bool isEmpty() const { return sheets.isEmpty(); }

    // Reads by the name's extension (".xls", ".xlsx", ".csv"; ".txt" as text too).
    // Throws SpreadsheetError for a missing, unreadable, corrupt or unknown file.
    static Workbook Read(const QString& fileName);
    static Workbook ReadXls(const QString& fileName);
    static Workbook ReadXlsx(const QString& fileName);
    // One sheet named after the file. The separator is the one of ";", "," and tab found
    // most often outside quotes in the first line; text is UTF-8 (a leading mark is
    // dropped), else Windows-1252.
    static Workbook ReadCsv(const QString& fileName);
    static Workbook ReadCsvText(const QByteArray& bytes, const QString& sheetName);
    // Which texts of a ".csv" become typed cells: integers without leading zeros, numbers
    // with "," or "." as decimal separator, dates as dd-mm-yyyy, dd/mm/yyyy or yyyy-mm-dd
    // (with hh:mm or hh:mm:ss after them); anything else stays text.
    static SheetCell CsvValue(const QString& text);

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
