#pragma once

// The program's one workbook model: sheets of typed cells, each with the formula it was
// calculated from and its style, the sheets' layout (merges, widths, heights, hidden rows
// and columns, print area, page and view) and the workbook's style table and palette.
// The imports read ".xls" (the binary workbook), ".xlsx" (the zipped XML workbook) and
// ".csv" text into it; the formula engine (output/spreadsheet) calculates it.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace kv {

// What a file may hold before it is refused: the format's own sheet size, the cells
// held at once (a sheet and a whole workbook), and the limits below. No file can make
// the reading take all the memory.
inline constexpr int kSheetMaxRows = 1048576;
inline constexpr int kSheetMaxColumns = 16384;
inline constexpr qsizetype kSheetMaxCells = 2000000;

// The bytes a zipped part may inflate to (and a binary workbook's size), the bytes all
// the parts read may inflate to together, and the size of a text file; a reader may ask
// for less. A zipped workbook is refused by the sizes its archive declares, before any
// part is inflated, and no part is inflated beyond what it declares.
// maxRows, when set, is the rows a sheet may reach: a sheet with content further down is
// refused as it is read (SpreadsheetRowsError), the rest of the file left unread.
struct WorkbookLimits {
    qint64 partBytes = 256LL * 1024 * 1024;
    qint64 workbookBytes = 512LL * 1024 * 1024;
    qint64 textBytes = 64LL * 1024 * 1024;
    int maxRows = 0;
};

// A file that cannot be read as a spreadsheet; what() says why, in Portuguese.
class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sheet with content beyond WorkbookLimits::maxRows.
class SpreadsheetRowsError : public SpreadsheetError {
public:
    explicit SpreadsheetRowsError(int maxRows);
    int maxRows() const { return m_maxRows; }

private:
    int m_maxRows;
};

// A cell's value: null (empty), QString, qlonglong, double, bool, QDate, QDateTime or a
// CellError. Whole numbers come as qlonglong whatever the file stored them as, so the
// same sheet reads alike from every format.
using SheetCell = QVariant;

// The error values a formula can give; a cell holds one as QVariant::fromValue(error).
enum class CellError : quint8 { Div0 = 1, Value, Ref, Name, NA, Num };
QString CellErrorText(CellError error);
// The error a text names ("#DIV/0!", ...), or none (0) for any other text.
CellError CellErrorFromText(QStringView text);
inline SheetCell ErrorCell(CellError error) {
    return QVariant::fromValue(error);
}
inline bool IsErrorCell(const SheetCell& value) {
    return value.metaType() == QMetaType::fromType<CellError>();
}

// A rectangle of cells, 0-based and inclusive; the default one is no range.
struct CellRange {
    int top = -1, left = -1, bottom = -1, right = -1;
    bool isValid() const { return top >= 0 && left >= 0 && bottom >= top && right >= left; }
    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool operator==(const CellRange&) const = default;
};

// The lines a cell draws on its left and top edge (its right and bottom edges are its
// neighbours' left and top lines).
enum class LineStyle : quint8 { None, Thin, Thick, Double };
enum class HAlign : quint8 { General, Left, Center, Right, Fill, Justify };

// How a cell shows. Colours are 0xAARRGGBB; a fill with alpha 0 is no fill.
struct CellStyle {
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10;
    quint32 color = 0xFF000000;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    HAlign align = HAlign::General;
    LineStyle left = LineStyle::None, top = LineStyle::None;
    quint32 fill = 0;
    QString numberFormat = QStringLiteral("General");
    bool hidden = false;
    bool operator==(const CellStyle&) const = default;
};
size_t qHash(const CellStyle& style, size_t seed = 0);

// Paper by the workbook format's code (1 Letter, 9 A4) and margins in millimetres.
struct PageSetup {
    int paperSize = 1;
    bool landscape = false;
    double marginLeft = 12.7, marginRight = 12.7, marginTop = 12.7, marginBottom = 12.7;
    double marginHeader = 6.35, marginFooter = 6.35;
    bool operator==(const PageSetup&) const = default;
};

struct SheetView {
    bool showGrid = true, showHeaders = true, showFormulas = false, r1c1 = false;
    bool operator==(const SheetView&) const = default;
};

// What one cell holds: its value (for a formula, the last one calculated), the formula's
// text ("=..." in A1 style; empty for a plain value) and its entry in the style table.
struct SheetCellData {
    SheetCell value;
    QString formula;
    quint32 style = 0;
};

// One sheet: rows from 0, each as long as its last cell with content. Only the cells
// with content are held, so a lone cell far down or right costs one cell (and the short
// list of the block of rows it is in).
class Sheet {
public:
    Sheet();
    Sheet(const Sheet& other);
    Sheet(Sheet&& other) noexcept = default;
    Sheet& operator=(const Sheet& other);
    Sheet& operator=(Sheet&& other) noexcept = default;

    QString name;
    QVector<CellRange> merges;
    std::map<int, double> columnWidths; // in characters
    std::map<int, double> rowHeights;   // in points
    QSet<int> hiddenRows, hiddenColumns;
    CellRange printArea;
    PageSetup page;
    SheetView view;

    // Up to the last row with content.
    int rowCount() const;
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
    void clear();

    // The formula ("=..."; empty for none) and the style of a cell. A cell with a formula
    // or a style other than 0 is held even while its value is empty.
    QString formula(int row, int column) const;
    void setFormula(int row, int column, const QString& text);
    quint32 style(int row, int column) const;
    void setStyle(int row, int column, quint32 style);

    // The cell's whole entry, or null when the sheet holds nothing there. The pointer
    // stays valid while the cell is held: other cells added or removed leave it where it
    // is (the calculation keeps such pointers). layoutStamp() tells when cells came or
    // went, or moved (remapCells).
    const SheetCellData* find(int row, int column) const;
    SheetCellData* find(int row, int column);
    // The entry, added empty when missing (bounded like setCell).
    SheetCellData& entry(int row, int column);
    // Removes the cell whatever it holds.
    void erase(int row, int column);
    // Every entry, by row then column.
    void forEachEntry(const std::function<void(int row, int column, const SheetCellData& data)>& visit) const;
    // The entries within the range, by row then column.
    void
    forEachInRange(const CellRange& range,
                   const std::function<void(int row, int column, const SheetCellData& data)>& visit) const;
    // Moves every cell to where `move` puts it; a cell for which it answers false goes.
    void remapCells(const std::function<bool(int& row, int& column)>& move);
    // Changes whenever a cell is added or removed, and differs between two sheets, so
    // whoever keeps pointers from find() knows when to look them up again.
    quint64 layoutStamp() const { return (m_id << 32) ^ m_layout; }

    // How a cell shows: whole numbers as digits, others with up to 15 significant digits
    // and the decimal separator given, dates as dd-MM-yyyy (with hh:mm:ss when there is a
    // time), true/false as "VERDADEIRO"/"FALSO", empty as "".
    static QString CellText(const SheetCell& value, QChar decimalSeparator = QLatin1Char(','));

private:
    // The entries sit in m_store, where they stay while they exist (a removed one's place
    // is taken by the next one added); a row lists its cells by column, and rows come in
    // pages of 64, so a large sheet pays little beside its entries and a lone cell far
    // down pays one page.
    struct RowCell {
        qint32 column;
        quint32 slot; // in m_store
    };
    // Up to two cells without an allocation of their own (most rows of a list).
    class Row {
    public:
        Row() = default;
        Row(const Row& other);
        Row& operator=(const Row& other);
        ~Row() { release(); }
        quint32 size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const RowCell* begin() const { return m_capacity > kInline ? m_heap : m_inline; }
        const RowCell* end() const { return begin() + m_size; }
        RowCell* begin() { return m_capacity > kInline ? m_heap : m_inline; }
        RowCell* end() { return begin() + m_size; }
        const RowCell* lowerBound(int column) const;
        void insert(const RowCell* at, RowCell cell);
        void erase(const RowCell* at);
        void append(RowCell cell) { insert(end(), cell); }

    private:
        static constexpr quint32 kInline = 2;
        void release();
        quint32 m_size = 0, m_capacity = kInline;
        union {
            RowCell m_inline[kInline];
            RowCell* m_heap;
        };
    };
    static constexpr int kPageRows = 64;
    struct Page {
        std::array<Row, kPageRows> rows;
        int used = 0; // rows with cells
    };
    using Pages = std::map<int, Page>; // by row / kPageRows

    const Row* findRow(int row) const;
    quint32 newSlot();
    void freeSlot(quint32 slot);
    template <typename Visit> void visitAll(Visit&& visit) const;

    Pages m_pages;
    std::deque<SheetCellData> m_store;
    std::vector<quint32> m_freeSlots;
    qsizetype m_cells = 0;
    quint64 m_id = 0;
    quint64 m_layout = 0;
};

class Workbook {
public:
    QVector<Sheet> sheets;
    // Entry 0 is the default style; a cell names its entry.
    QVector<CellStyle> styles{CellStyle()};
    std::array<quint32, 56> palette = DefaultPalette();
    int activeSheet = 0;
    bool autoRecalc = true;

    bool isEmpty() const { return sheets.isEmpty(); }

    // The style of an entry (the default one for an unknown entry).
    const CellStyle& style(quint32 index) const;
    // The entry of a style, added when new. Throws SpreadsheetError past kMaxStyles.
    quint32 addStyle(const CellStyle& style);
    static constexpr int kMaxStyles = 65536;
    // The workbook format's 56 colours (0xRRGGBB) a new workbook starts with.
    static std::array<quint32, 56> DefaultPalette();

    // Reads by the name's extension (".xls", ".xlsx", ".csv"; ".txt" as text too).
    // Throws SpreadsheetError for a missing, unreadable, corrupt, unknown or too large
    // file (the limits above), and when memory runs out.
    static Workbook Read(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadXls(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadXlsx(const QString& fileName, const WorkbookLimits& limits = {});
    // A formula's text as it reads in another cell (its relative references moved), for
    // the cells of a shared formula; empty when it does not read.
    using FormulaMover = std::function<QString(const QString& formula, int fromRow, int fromColumn, int toRow,
                                               int toColumn, const QStringList& sheetNames)>;
    // The same with every cell's style (styles.xml into the style table, styled blank
    // cells kept) and, with a mover, the cells of shared formulas given their own text,
    // as the spreadsheet tool opens a workbook.
    static Workbook ReadXlsxWhole(const QString& fileName, const WorkbookLimits& limits = {},
                                  const FormulaMover& mover = {});
    // One sheet named after the file. The separator is the one of ";", "," and tab found
    // most often outside quotes in the first line; text is UTF-8 (a leading mark is
    // dropped), else Windows-1252. Numbers are read by the file's locale: with ";" or tab
    // between the fields, Portuguese ("1.500,25"), with ",", English ("1,500.25"); a
    // column whose numbers only the other locale reads is read by that one, so every
    // cell of a column follows the same rule.
    static Workbook ReadCsv(const QString& fileName, const WorkbookLimits& limits = {});
    static Workbook ReadCsvText(const QByteArray& bytes, const QString& sheetName, int maxRows = 0);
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

private:
    static Workbook readXlsx(const QString& fileName, const WorkbookLimits& limits, bool whole,
                             const FormulaMover& mover);
    QHash<CellStyle, quint32> m_styleIndex;
};

// Column letters from a 0-based index: 0 "A", 25 "Z", 26 "AA"; and back (-1 when the
// text is not column letters).
QString ColumnLetters(int column);
int ColumnIndex(const QString& letters);

} // namespace kv
