/*
 * Carries out a user's edits on a workbook through the calculation engine and keeps them as steps
 * that can be undone and redone. Cell and layout commands check their range, open a step, record
 * each state before changing it and push the step when done; a failure puts the recorded states
 * back. Such steps undo and redo by swapping recorded with current state. Row, column and sheet
 * changes are instead run again or reversed, with the step holding what a reversal cannot recover.
 * Copied cells travel in a clip that can also be written as text, HTML or bytes.
 */
#include "output/spreadsheet/engine/SheetEdit.h"

#include <QCollator>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <algorithm>

namespace kv {

namespace sheet_edit {

// Packs an address into one number: the column in the low 14 bits, the row in the next 26, the
// sheet from bit 40. Sheet 1, row 2, column 3 gives 1099511627776 + 32768 + 3. A column of 16384
// or more would run into the row's bits, so touch() refuses cells off the sheet before making a
// key.
quint64 keyOf(int sheet, int row, int column) {
    return (quint64(quint32(sheet)) << 40) | (quint64(quint32(row)) << 14) | quint64(quint32(column));
}

// One cell as it was at a moment. When present is false the sheet had no entry there, and putting
// the state back empties the cell.
struct CellState {
    int sheet = 0, row = 0, column = 0;
    bool present = false;
    SheetCellData data;
};

// The properties of a sheet that lie outside its cells, copied whole, so one record covers a
// change to any of them.
struct LayoutState {
    int sheet = 0;
    QVector<CellRange> merges;
    std::map<int, double> columnWidths, rowHeights;
    QSet<int> hiddenRows, hiddenColumns;
    CellRange printArea;
    PageSetup page;
};

// A formula's text before a change, with the address it had then. The address is valid again only
// once the change has been reversed.
struct FormulaFix {
    CellAddress at;
    QString text;
};

CellState capture(const Workbook& book, int sheet, int row, int column) {
    CellState s{sheet, row, column, false, {}};
    if (const SheetCellData* d = book.sheets[sheet].find(row, column)) {
        s.present = true;
        s.data = *d;
    }
    return s;
}

LayoutState captureLayout(const Workbook& book, int sheet) {
    const Sheet& s = book.sheets[sheet];
    return {sheet,        s.merges,        s.columnWidths, s.rowHeights,
            s.hiddenRows, s.hiddenColumns, s.printArea,    s.page};
}

// Writes straight to the sheet, without the engine, as none of these properties is a cell's value
// or formula. The sheet index must be the one the sheet has at the time of the call.
void applyLayout(Workbook& book, const LayoutState& l) {
    Sheet& s = book.sheets[l.sheet];
    s.merges = l.merges;
    s.columnWidths = l.columnWidths;
    s.rowHeights = l.rowHeights;
    s.hiddenRows = l.hiddenRows;
    s.hiddenColumns = l.hiddenColumns;
    s.printArea = l.printArea;
    s.page = l.page;
}

// Default becomes no line, which is how a line is cleared. Keep would end up there too, so
// drawLines leaves before calling this for Keep.
LineStyle lineOf(EdgeLine e) {
    switch (e) {
    case EdgeLine::Thin:
        return LineStyle::Thin;
    case EdgeLine::Thick:
        return LineStyle::Thick;
    case EdgeLine::Double:
        return LineStyle::Double;
    default:
        return LineStyle::None;
    }
}

// Where an index on the shifted axis goes: `count` inserted before `at`, or (count < 0)
// -count deleted from `at`; nothing for a deleted one or one pushed off the sheet.
std::optional<int> shifted(int i, int at, int count, int limit) {
    // With a limit of 10, inserting 2 at 5 leaves 4 alone, takes 5 to 7, and pushes 8 off since 8
    // + 2 reaches the limit. Deleting 2 at 5 comes as count -2: at - count is 7, so 5 and 6 are
    // gone and 7 becomes 5.
    if (i < at) return i;
    if (count > 0) return i + count >= limit ? std::nullopt : std::optional<int>(i + count);
    if (i < at - count) return std::nullopt;
    return i + count;
}

// One insert or delete as an axis, the place, the signed count and the band of the
// other axis it acts on.
struct Shift {
    bool rows = true;
    int at = 0, count = 0, bandLow = 0, bandHigh = 0;
};

// Whole rows or columns use only one side of the range and take the full width or height as their
// band; shifted cells keep the band to the range. For B3:C4 with ShiftRows the result is at 2,
// count 2, band 1 to 2, and a delete turns the count into -2.
Shift shiftOf(const CellRange& r, ModifyKind kind, bool insert) {
    Shift s;
    const int height = r.bottom - r.top + 1, width = r.right - r.left + 1;
    switch (kind) {
    case ModifyKind::AllRows:
        s = {true, r.top, height, 0, kSheetMaxColumns - 1};
        break;
    case ModifyKind::AllColumns:
        s = {false, r.left, width, 0, kSheetMaxRows - 1};
        break;
    case ModifyKind::ShiftRows:
        s = {true, r.top, height, r.left, r.right};
        break;
    case ModifyKind::ShiftColumns:
        s = {false, r.left, width, r.top, r.bottom};
        break;
    }
    if (!insert) s.count = -s.count;
    return s;
}

// Gives the address a cell has after the change. Cells on other sheets or outside the band stay
// where they are; nothing is returned for a cell that was deleted or pushed off the sheet.
std::optional<CellAddress> moved(const Shift& s, int sheet, const CellAddress& a) {
    if (a.sheet != sheet) return a;
    const int other = s.rows ? a.column : a.row;
    if (other < s.bandLow || other > s.bandHigh) return a;
    const auto i =
        shifted(s.rows ? a.row : a.column, s.at, s.count, s.rows ? kSheetMaxRows : kSheetMaxColumns);
    if (!i) return std::nullopt;
    CellAddress m = a;
    (s.rows ? m.row : m.column) = *i;
    return m;
}

// The cells a delete takes away.
CellRange removedBox(const Shift& s) {
    // Both ends are included and the count must be negative: at 2 with count -2 the last row is 2
    // + 2 - 1 = 3.
    if (s.rows) return {s.at, s.bandLow, s.at - s.count - 1, s.bandHigh};
    return {s.bandLow, s.at, s.bandHigh, s.at - s.count - 1};
}

// Copies the text of the formulas on every sheet but exceptSheet, so a later comparison can tell
// which ones a change rewrote. The default of -1 matches no sheet and leaves none out.
std::vector<FormulaFix> formulasOf(const Workbook& book, int exceptSheet = -1) {
    std::vector<FormulaFix> all;
    for (int s = 0; s < book.sheets.size(); ++s) {
        if (s == exceptSheet) continue;
        book.sheets[s].forEachEntry([&](int row, int column, const SheetCellData& d) {
            if (!d.formula.isEmpty()) all.push_back({{s, row, column}, d.formula});
        });
    }
    return all;
}

// 0 numbers (dates too), 1 texts, 2 booleans, 3 errors, 4 empty.
int sortRank(const SheetCell& v) {
    if (!v.isValid() || v.isNull()) return 4;
    // Tested before the switch on types, where an error value would fall to the default and be
    // ranked as a number.
    if (IsErrorCell(v)) return 3;
    switch (v.typeId()) {
    case QMetaType::QString:
        // An empty text ranks with the empty cells, so it sorts to the end with them instead of
        // before the other texts.
        return v.toString().isEmpty() ? 4 : 1;
    case QMetaType::Bool:
        return 2;
    default:
        return 0;
    }
}

// Puts dates and numbers on one scale, as days since 30 December 1899 with the time as a fraction
// of a day. 1 January 1900 is 2, and noon on that day is 2.5.
double sortNumber(const SheetCell& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return double(QDate(1899, 12, 30).daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default:
        return v.toDouble();
    }
}

bool sameCell(const SheetCell& a, const SheetCell& b) {
    const bool emptyA = !a.isValid() || a.isNull(), emptyB = !b.isValid() || b.isNull();
    // Two empty values are the same whatever their types, and an empty one never equals a filled
    // one.
    if (emptyA || emptyB) return emptyA == emptyB;
    if (IsErrorCell(a) || IsErrorCell(b))
        return IsErrorCell(a) && IsErrorCell(b) && a.value<CellError>() == b.value<CellError>();
    // The types are compared as well, because a plain comparison may convert: the number 1 and the
    // text "1" must count as different, or putCell would skip the change.
    return a.typeId() == b.typeId() && a == b;
}

QString htmlEscaped(const QString& t) {
    return t.toHtmlEscaped();
}

constexpr quint32 kClipMagic = 0x4B564643; // the program's own clip
// fromBytes takes only this number, so a change to what toBytes writes, or to its order, needs a
// new one.
constexpr quint16 kClipVersion = 1;

// A leading byte tells the two forms apart: 2 is followed by the error's code in one byte, 1 by
// the value in its own stream form. readValue depends on this pairing.
void writeValue(QDataStream& out, const SheetCell& v) {
    if (IsErrorCell(v)) {
        out << quint8(2) << quint8(v.value<CellError>());
        return;
    }
    out << quint8(1) << v;
}

bool readValue(QDataStream& in, SheetCell& v) {
    quint8 kind = 0;
    in >> kind;
    // A kind other than 1 or 2 is refused, which also covers a stream that has run out, as that
    // reads as 0.
    if (kind == 2) {
        quint8 e = 0;
        in >> e;
        // The code is checked before the cast, so that no CellError outside the known range is
        // made from the bytes.
        if (e < 1 || e > quint8(CellError::Num)) return false;
        v = ErrorCell(CellError(e));
        return true;
    }
    if (kind != 1) return false;
    in >> v;
    return true;
}

// readStyle takes the fields in this same order, with the alignment and the two lines as single
// bytes; a field added here has to be added there at the same place.
void writeStyle(QDataStream& out, const CellStyle& s) {
    out << s.fontName << s.fontSize << s.color << s.bold << s.italic << s.underline << s.strikeOut
        << quint8(s.align) << quint8(s.left) << quint8(s.top) << s.fill << s.numberFormat << s.hidden;
}

void readStyle(QDataStream& in, CellStyle& s) {
    quint8 align = 0, left = 0, top = 0;
    in >> s.fontName >> s.fontSize >> s.color >> s.bold >> s.italic >> s.underline >> s.strikeOut >> align >>
        left >> top >> s.fill >> s.numberFormat >> s.hidden;
    // A byte above the highest value named here is lowered to it rather than refused. A stream
    // that ended early is noticed by the caller, which tests the status after each cell.
    s.align = HAlign(std::min<quint8>(align, quint8(HAlign::Justify)));
    s.left = LineStyle(std::min<quint8>(left, quint8(LineStyle::Double)));
    s.top = LineStyle(std::min<quint8>(top, quint8(LineStyle::Double)));
}

} // namespace sheet_edit

using namespace sheet_edit;

// One entry of the undo and redo lists. The kind decides which fields count: Cells uses the cells,
// layouts and typing; Structure uses the range, the way it moves cells and what was lost; the two
// sheet kinds use the sheet index with either the name or the kept sheet. DeleteSheet also shares
// the fixes with Structure.
struct SheetEditor::Step {
    enum Kind { Cells, Structure, AddSheet, DeleteSheet };
    QString description;
    Kind kind = Cells;
    // Cells: the cells and layouts to put back (swapped with the current ones each time).
    std::vector<CellState> cells;
    std::vector<LayoutState> layouts;
    // Plain text typed into this cell; the next keystroke there joins this step.
    std::optional<CellAddress> typing;
    // Structure: the change, and what reversing it does not bring back.
    int sheet = 0;
    CellRange range;
    ModifyKind modify = ModifyKind::AllRows;
    bool insert = true;
    // Filled by a delete only, with the addresses the cells had before it.
    std::vector<CellState> removed;
    std::vector<FormulaFix> fixes;
    LayoutState layoutBefore;
    // Sheets.
    QString sheetName;
    // Holds the deleted sheet while the deletion stands; undoing the deletion releases it and
    // redoing makes a new copy.
    std::unique_ptr<Sheet> sheetData;
    int activeBefore = 0;
};

const std::array<BorderPreset, 13>& BorderPresets() {
    using E = EdgeLine;
    static const std::array<BorderPreset, 13> presets{{
        {QStringLiteral("Sem Limites"), E::Default, E::Default, E::Default, E::Default, E::Default},
        {QStringLiteral("Limite Inferior Duplo"), E::Keep, E::Keep, E::Keep, E::Double, E::Default},
        {QStringLiteral("Limite Superior e Inferior Espesso"), E::Keep, E::Thin, E::Keep, E::Thick,
         E::Default},
        {QStringLiteral("Limite Inferior"), E::Keep, E::Keep, E::Keep, E::Thin, E::Default},
        {QStringLiteral("Limite Inferior Espesso"), E::Keep, E::Keep, E::Keep, E::Thick, E::Default},
        {QStringLiteral("Todos os Limites"), E::Thin, E::Thin, E::Thin, E::Thin, E::Thin},
        {QStringLiteral("Limite Esquerdo"), E::Thin, E::Keep, E::Keep, E::Keep, E::Default},
        {QStringLiteral("Limite Superior e Inferior"), E::Keep, E::Thin, E::Keep, E::Thin, E::Default},
        {QStringLiteral("Limites Exteriores"), E::Thin, E::Thin, E::Thin, E::Thin, E::Default},
        {QStringLiteral("Limite Direito"), E::Keep, E::Keep, E::Thin, E::Keep, E::Default},
        {QStringLiteral("Limite Superior e Inferior Duplo"), E::Keep, E::Thin, E::Keep, E::Double,
         E::Default},
        {QStringLiteral("Limites de Caixa Espesso"), E::Thick, E::Thick, E::Thick, E::Thick, E::Default},
        {QStringLiteral("Limite Superior"), E::Keep, E::Thin, E::Keep, E::Keep, E::Default},
    }};
    return presets;
}

// The enumerator's value is the index, so this list and the one in SummaryCaption have to follow
// the order of SummaryFunction and grow with it.
QString SummaryName(SummaryFunction function) {
    static const char* const names[] = {"SUM", "AVERAGE", "COUNT", "MAX", "MIN"};
    return QString::fromLatin1(names[int(function)]);
}

QString SummaryCaption(SummaryFunction function) {
    static const QString captions[] = {QStringLiteral("Soma"), QStringLiteral("Média"),
                                       QStringLiteral("Contar"), QStringLiteral("Máximo"),
                                       QStringLiteral("Mínimo")};
    return captions[int(function)];
}

// ---- the clip ---------------------------------------------------------------------------------

QString SheetClip::text() const {
    QStringList lines;
    // The shown texts lie row by row, so row r starts at r * columns: with 3 columns, row 2 is the
    // three texts from index 6. The product is made in qsizetype to keep it from overflowing an
    // int.
    for (int r = 0; r < rows; ++r) lines.append(shown.mid(qsizetype(r) * columns, columns).join(u'\t'));
    return lines.join(u'\n');
}

// Builds one table row for each row of the clip. The texts are escaped, so a "<" in a cell stays
// text, and a position beyond the list gives an empty cell.
QString SheetClip::html() const {
    QString h = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r) {
        h += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c)
            h += QStringLiteral("<td>") + htmlEscaped(shown.value(qsizetype(r) * columns + c)) +
                 QStringLiteral("</td>");
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}

// Writes the header, the filled cells and then the shown texts, each list after its length.
// fromBytes reads the same fields in the same order, and both leave the data stream at its default
// version.
QByteArray SheetClip::toBytes() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kClipMagic << kClipVersion << qint32(top) << qint32(left) << qint32(rows) << qint32(columns)
        << quint32(cells.size());
    for (const Cell& c : cells) {
        out << qint32(c.row) << qint32(c.column);
        writeValue(out, c.value);
        out << c.formula;
        writeStyle(out, c.style);
    }
    out << quint32(shown.size());
    for (const QString& t : shown) out << t;
    return bytes;
}

std::optional<SheetClip> SheetClip::fromBytes(const QByteArray& bytes) {
    QDataStream in(bytes);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    qint32 top = 0, left = 0, rows = 0, columns = 0;
    in >> magic >> version >> top >> left >> rows >> columns >> count;
    if (in.status() != QDataStream::Ok || magic != kClipMagic || version != kClipVersion) return std::nullopt;
    // The sizes are checked before they are used to reserve memory or to loop. The products are
    // made in 64 bits, since rows times columns may not fit an int, and there can be no more
    // filled cells than places in the box.
    if (top < 0 || left < 0 || rows < 0 || columns < 0 || rows > kSheetMaxRows ||
        columns > kSheetMaxColumns || qint64(rows) * columns > kSheetMaxCells ||
        qint64(count) > qint64(rows) * columns)
        return std::nullopt;
    SheetClip clip;
    clip.top = top;
    clip.left = left;
    clip.rows = rows;
    clip.columns = columns;
    for (quint32 k = 0; k < count; ++k) {
        Cell c;
        qint32 r = 0, col = 0;
        in >> r >> col;
        if (!readValue(in, c.value)) return std::nullopt;
        in >> c.formula;
        readStyle(in, c.style);
        // The status is tested for each cell, so cut-off data ends at the first bad one. The place
        // must lie inside the box because paste uses it as an index without checking it again.
        if (in.status() != QDataStream::Ok || r < 0 || col < 0 || r >= rows || col >= columns)
            return std::nullopt;
        c.row = r;
        c.column = col;
        clip.cells.push_back(std::move(c));
    }
    quint32 shown = 0;
    in >> shown;
    // There must be exactly one text for each place of the box, as text() and html() find them by
    // position.
    if (in.status() != QDataStream::Ok || qint64(shown) != qint64(rows) * columns) return std::nullopt;
    clip.shown.reserve(shown);
    for (quint32 k = 0; k < shown; ++k) {
        QString t;
        in >> t;
        if (in.status() != QDataStream::Ok) return std::nullopt;
        clip.shown.append(t);
    }
    return clip;
}

// ---- recording ---------------------------------------------------------------------------------

SheetEditor::SheetEditor(SheetCalc& calc) : m_calc(calc) {}

SheetEditor::~SheetEditor() = default;

// Commands call this before recording or changing anything, so a refused range leaves both the
// workbook and the history as they were. Those that do not visit every cell of the range, such as
// unmerge and summary, pass false for cellByCell and are spared the limit on its area.
void SheetEditor::checkRange(int sheet, const CellRange& r, bool cellByCell) const {
    if (sheet < 0 || sheet >= m_calc.workbook().sheets.size())
        throw SpreadsheetError(QStringLiteral("A folha %1 não existe.").arg(sheet + 1).toStdString());
    if (!r.isValid() || r.bottom >= kSheetMaxRows || r.right >= kSheetMaxColumns)
        throw SpreadsheetError(QStringLiteral("A seleção está fora dos limites da folha.").toStdString());
    // A command that goes cell by cell keeps every cell it changes for undo.
    if (cellByCell && qint64(r.bottom - r.top + 1) * (r.right - r.left + 1) > kSheetMaxCells)
        throw SpreadsheetError(
            QStringLiteral("A seleção é demasiado grande para esta operação.").toStdString());
}

void SheetEditor::checkWritable() const {
    if (m_readOnly)
        throw SpreadsheetError(QStringLiteral("A folha de cálculo só pode ser consultada.").toStdString());
}

// Opens an empty step. The check comes first, so a read-only workbook is refused before there is a
// step to clean up.
void SheetEditor::begin(const QString& description) {
    checkWritable();
    m_open = std::make_unique<Step>();
    m_open->description = description;
    m_touched.clear();
}

// Records a cell the first time the step meets it, and must run before the cell is changed. A
// second record would hold a half-done state: drawLines reaches the top-left cell once for its
// left line and again for its top line, and only the state before both may be kept. Places off the
// sheet are passed over.
void SheetEditor::touch(int sheet, int row, int column) {
    if (row < 0 || column < 0 || row >= kSheetMaxRows || column >= kSheetMaxColumns) return;
    const quint64 key = keyOf(sheet, row, column);
    if (m_touched.contains(key)) return;
    m_touched.insert(key);
    m_open->cells.push_back(capture(workbook(), sheet, row, column));
}

// Empty cells are recorded too, as not present, so undoing also empties cells that the command
// filled.
void SheetEditor::touchRange(int sheet, const CellRange& r) {
    for (int c = r.left; c <= r.right; ++c)
        for (int row = r.top; row <= r.bottom; ++row) touch(sheet, row, c);
}

// Keeps one layout per sheet in a step, the one from before its first change.
void SheetEditor::touchLayout(int sheet) {
    for (const LayoutState& l : m_open->layouts)
        if (l.sheet == sheet) return;
    m_open->layouts.push_back(captureLayout(workbook(), sheet));
}

// Moves the open step into the history before telling the listener, so the undo list already shows
// it when the listener asks.
void SheetEditor::commit() {
    m_touched.clear();
    push(std::move(m_open));
    changed();
}

// A change that failed half way: what it did is put back as it was.
void SheetEditor::abandon() {
    // The swap leaves the half-done states in the step, which is then thrown away and never enters
    // the history.
    if (m_open) swapCells(*m_open);
    m_open.reset();
    m_touched.clear();
    changed();
}

// Adds a new change to the history. Steps waiting to be redone were recorded against a state the
// new change has replaced, so they are dropped, as is the oldest step once there are more than
// kMaxSteps. undo and redo move steps between the lists themselves, because going through here
// would lose the redo list.
void SheetEditor::push(std::unique_ptr<Step> step) {
    m_undo.push_back(std::move(step));
    if (m_undo.size() > std::size_t(kMaxSteps)) m_undo.erase(m_undo.begin());
    m_redo.clear();
    m_modified = true;
}

void SheetEditor::changed() {
    if (onChanged) onChanged();
}

// Wraps a command into one step: it is committed when change returns, and when change throws, all
// that was touched is put back and the exception passed on. Only touched cells and layouts can be
// restored, so change must touch before it writes. begin stays outside the try, as there is
// nothing to put back when it throws.
template <typename F> void SheetEditor::run(const QString& description, F&& change) {
    begin(description);
    try {
        change();
    } catch (...) {
        abandon();
        throw;
    }
    commit();
}

// Makes a cell equal to the given data, where null means an empty cell without style. It is the
// common way in for undo, redo, sort, cut and paste, and it avoids the engine when neither the
// formula nor the value differs.
void SheetEditor::putCell(int sheet, int row, int column, const SheetCellData* data) {
    Sheet& s = workbook().sheets[sheet];
    // Only the style differs (a format, a border): the calculation has nothing to do.
    const SheetCellData* now = s.find(row, column);
    const QString formula = data ? data->formula : QString();
    const bool sameFormula = (now ? now->formula : QString()) == formula;
    // For a formula the value is not compared, as the engine works it out from the text.
    const bool sameValue =
        !formula.isEmpty() || sameCell(now ? now->value : SheetCell(), data ? data->value : SheetCell());
    if (sameFormula && sameValue) {
        s.setStyle(row, column, data ? data->style : 0);
        return;
    }
    if (!data) {
        m_calc.setValue(sheet, row, column, SheetCell());
        s.setStyle(row, column, 0);
        return;
    }
    if (!data->formula.isEmpty()) {
        try {
            m_calc.setInput(sheet, row, column, data->formula);
        } catch (const FormulaError&) {
            // Kept as it was written; it shows its error until it is typed again.
            m_calc.setValue(sheet, row, column, SheetCell());
            // setInput leaves the cell as it was when it refuses a formula, so the old content was
            // cleared first; the text and the last value are then stored directly, past the
            // engine.
            SheetCellData& e = s.entry(row, column);
            e.formula = data->formula;
            e.value = data->value;
        }
    } else {
        m_calc.setValue(sheet, row, column, data->value);
    }
    // The engine's calls take no style, so it is set here after either of them.
    s.setStyle(row, column, data->style);
}

// Cells refer to styles by index, so the style is copied, changed and added to the workbook, and
// the cell gets the index that comes back. Changing the style in place would alter every cell that
// shares it. The caller has to touch the cell first.
void SheetEditor::restyle(int sheet, int row, int column, const std::function<void(CellStyle&)>& change) {
    Sheet& s = workbook().sheets[sheet];
    CellStyle style = workbook().style(s.style(row, column));
    change(style);
    s.setStyle(row, column, workbook().addStyle(style));
}

// Puts the step's cells and layouts in place and keeps the ones they replace, so the
// same step undoes and redoes.
void SheetEditor::swapCells(Step& step) {
    Workbook& book = workbook();
    std::vector<CellState> now;
    now.reserve(step.cells.size());
    // All current states are read before the first one is written, so none of them already
    // reflects the swap.
    for (const CellState& c : step.cells) now.push_back(capture(book, c.sheet, c.row, c.column));
    // While the engine is held, the cells are only set; their dependents are calculated together
    // on release.
    m_calc.hold();
    try {
        for (const CellState& c : step.cells)
            putCell(c.sheet, c.row, c.column, c.present ? &c.data : nullptr);
    } catch (...) {
        // Each hold needs its release on the way out through an exception as well, or the engine
        // would stay held and later changes would go on waiting.
        m_calc.release();
        throw;
    }
    m_calc.release();
    // Replaced only once every cell is in place, so the step keeps its old states if a cell fails.
    step.cells = std::move(now);
    for (LayoutState& l : step.layouts) {
        LayoutState current = captureLayout(book, l.sheet);
        applyLayout(book, l);
        l = std::move(current);
    }
}

// ---- the commands ------------------------------------------------------------------------------

void SheetEditor::setText(int sheet, int row, int column, const QString& text, bool parse) {
    // Checked here as well as in begin(), because a keystroke that joins the last step never
    // reaches begin().
    checkWritable();
    checkRange(sheet, {row, column, row, column});
    const CellAddress at{sheet, row, column};
    Step* last = m_undo.empty() ? nullptr : m_undo.back().get();
    // Typing "a", "ab", "abc" into one cell with parse false gives a single step, which keeps the
    // state from before "a". A keystroke joins only when nothing waits to be redone and the last
    // step was typing into this very cell.
    const bool joins = m_redo.empty() && last && last->typing && *last->typing == at;
    if (!joins) begin(QStringLiteral("Escrever em %1").arg(CellName(row, column)));
    try {
        if (!joins) touch(sheet, row, column);
        if (parse)
            m_calc.setInput(sheet, row, column, text, RefStyle::A1, FormulaSyntax::Local);
        else
            m_calc.setValue(sheet, row, column, text.isEmpty() ? SheetCell() : SheetCell(text));
    } catch (...) {
        // A refused formula has left the cell untouched, so the new step is dropped with nothing
        // to put back. A joined step already belongs to the history and stays there.
        if (!joins) {
            m_open.reset();
            m_touched.clear();
        }
        throw;
    }
    if (joins) {
        // Parsed input finishes the typing: it still joins the step, but the next keystroke starts
        // a new one.
        if (parse) last->typing.reset();
        m_modified = true;
        changed();
        return;
    }
    if (!parse) m_open->typing = at;
    commit();
}

void SheetEditor::merge(int sheet, const CellRange& r) {
    checkRange(sheet, r);
    // A single cell has nothing to be joined with, so no step is made.
    if (r.top == r.bottom && r.left == r.right) return;
    run(QStringLiteral("Unir Células"), [&] {
        touchLayout(sheet);
        Sheet& s = workbook().sheets[sheet];
        // The top-left cell keeps its value; the others are emptied (their styles stay).
        std::vector<std::pair<int, int>> filled;
        // The cells are collected first and emptied afterwards, because emptying them during the
        // walk would change the entries being walked. Cells without a formula or visible text are
        // left out.
        s.forEachInRange(r, [&](int row, int column, const SheetCellData& d) {
            if ((row != r.top || column != r.left) &&
                (!d.formula.isEmpty() || !Sheet::CellText(d.value).isEmpty()))
                filled.push_back({row, column});
        });
        for (const auto& [row, column] : filled) {
            touch(sheet, row, column);
            m_calc.setValue(sheet, row, column, SheetCell());
        }
        CellRange whole = r;
        QVector<CellRange> kept;
        // Merges that share even one cell with the new range are dropped, so that merges do not
        // overlap. With A1:B2 merged, merging B2:C3 meets it in B2 and replaces it.
        for (const CellRange& m : s.merges) {
            const bool meets =
                m.left <= r.right && m.right >= r.left && m.top <= r.bottom && m.bottom >= r.top;
            if (!meets) kept.append(m);
        }
        kept.append(whole);
        s.merges = kept;
    });
}

// Removes whole every merge that meets the range, even one that lies only partly inside it. The
// values emptied by merging do not come back this way; undoing the merge is what restores them.
void SheetEditor::unmerge(int sheet, const CellRange& r) {
    checkRange(sheet, r, false);
    run(QStringLiteral("Separar Células"), [&] {
        touchLayout(sheet);
        Sheet& s = workbook().sheets[sheet];
        QVector<CellRange> kept;
        for (const CellRange& m : s.merges) {
            const bool meets =
                m.left <= r.right && m.right >= r.left && m.top <= r.bottom && m.bottom >= r.top;
            if (!meets) kept.append(m);
        }
        s.merges = kept;
    });
}

void SheetEditor::drawLines(int sheet, const CellRange& r, EdgeLine leftEdge, EdgeLine topEdge,
                            EdgeLine rightEdge, EdgeLine bottomEdge, EdgeLine inner) {
    // Every edge is a left or a top line: the right edge is the left line of the column
    // after the range, the bottom edge the top line of the row below it.
    auto left = [&](int column, EdgeLine e) {
        // An edge past the last column has no cell to carry it and is not drawn; the same goes for
        // a bottom edge past the last row.
        if (e == EdgeLine::Keep || column >= kSheetMaxColumns) return;
        for (int row = r.top; row <= r.bottom; ++row) {
            touch(sheet, row, column);
            restyle(sheet, row, column, [&](CellStyle& st) { st.left = lineOf(e); });
        }
    };
    auto top = [&](int row, EdgeLine e) {
        if (e == EdgeLine::Keep || row >= kSheetMaxRows) return;
        for (int column = r.left; column <= r.right; ++column) {
            touch(sheet, row, column);
            restyle(sheet, row, column, [&](CellStyle& st) { st.top = lineOf(e); });
        }
    };
    // For B2:C3 the left lines go on column B (left edge), C (inner) and D (right edge), and the
    // top lines on rows 2, 3 and 4 in the same way. Column D and row 4 lie outside the range,
    // which is why the cells are touched one by one here rather than by range.
    left(r.left, leftEdge);
    for (int column = r.left + 1; column <= r.right; ++column) left(column, inner);
    left(r.right + 1, rightEdge);
    top(r.top, topEdge);
    for (int row = r.top + 1; row <= r.bottom; ++row) top(row, inner);
    top(r.bottom + 1, bottomEdge);
}

void SheetEditor::setBorders(int sheet, const CellRange& r, int tag) {
    checkRange(sheet, r);
    // An unknown tag is ignored and leaves no step in the history.
    if (tag < 0 || tag >= int(BorderPresets().size())) return;
    const BorderPreset& p = BorderPresets()[tag];
    run(p.caption, [&] { drawLines(sheet, r, p.left, p.top, p.right, p.bottom, p.inner); });
}

// Applies fonts, alignment and the like cell by cell and the lines by drawLines, both inside one
// run, so a single undo takes back the whole format. An empty change makes no step.
void SheetEditor::formatCells(int sheet, const CellRange& r, const CellFormatChange& change,
                              const QString& description) {
    checkRange(sheet, r);
    if (change.isEmpty()) return;
    // A line that was not chosen is kept as it is, while one chosen as None is cleared.
    const auto edge = [](const std::optional<LineStyle>& line) {
        if (!line) return EdgeLine::Keep;
        switch (*line) {
        case LineStyle::Thin:
            return EdgeLine::Thin;
        case LineStyle::Thick:
            return EdgeLine::Thick;
        case LineStyle::Double:
            return EdgeLine::Double;
        case LineStyle::None:
            break;
        }
        return EdgeLine::Default;
    };
    CellFormatChange cellsOnly = change;
    // Which line a cell gets depends on its place in the range, so the lines are taken out of the
    // part that is applied alike to each cell.
    cellsOnly.left = cellsOnly.top = cellsOnly.right = cellsOnly.bottom = cellsOnly.inner = std::nullopt;
    run(description, [&] {
        if (!cellsOnly.isEmpty())
            for (int column = r.left; column <= r.right; ++column)
                for (int row = r.top; row <= r.bottom; ++row) {
                    touch(sheet, row, column);
                    restyle(sheet, row, column, [&](CellStyle& st) { ApplyCellFormat(st, cellsOnly); });
                }
        if (change.hasLines())
            drawLines(sheet, r, edge(change.left), edge(change.top), edge(change.right), edge(change.bottom),
                      edge(change.inner));
    });
}

// Puts the formula below the bottom right cell of the range and returns that place. B2:C5 with SUM
// writes "=SUM(B2:C5)" into C6, while the single cell B2 gives "=SUM(B2)" in B3. Whatever the
// target held is replaced, and undo brings it back.
CellAddress SheetEditor::summary(int sheet, const CellRange& r, SummaryFunction function) {
    checkRange(sheet, r, false);
    const CellAddress at{sheet, r.bottom + 1, r.right};
    if (at.row >= kSheetMaxRows)
        throw SpreadsheetError(QStringLiteral("Não há linha abaixo da seleção.").toStdString());
    QString range = CellName(r.top, r.left);
    if (r.bottom != r.top || r.right != r.left) range += u':' + CellName(r.bottom, r.right);
    const QString text = QStringLiteral("=%1(%2)").arg(SummaryName(function), range);
    run(SummaryCaption(function), [&] {
        touch(sheet, at.row, at.column);
        m_calc.setInput(sheet, at.row, at.column, text);
    });
    return at;
}

// Sorts the rows by the first column of the range. The cells are copied first, an order of row
// indexes is worked out from the copy, and the rows are then written from the copy to their new
// places, so no row is overwritten before it has been read.
void SheetEditor::sort(int sheet, const CellRange& r, bool ascending) {
    checkRange(sheet, r);
    if (r.top == r.bottom) return;
    Workbook& book = workbook();
    const Sheet& s = book.sheets[sheet];
    const int rows = r.bottom - r.top + 1, columns = r.right - r.left + 1;
    // The rows as they are: each cell present or not.
    std::vector<std::optional<SheetCellData>> before(std::size_t(rows) * columns);
    s.forEachInRange(r, [&](int row, int column, const SheetCellData& d) {
        before[std::size_t(row - r.top) * columns + (column - r.left)] = d;
    });
    QCollator collator{QLocale(QLocale::Portuguese, QLocale::Portugal)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits inside texts compare as numbers, so "a2" comes before "a10".
    collator.setNumericMode(true);
    std::vector<int> order(rows);
    for (int i = 0; i < rows; ++i) order[i] = i;
    auto key = [&](int i) -> SheetCell {
        const auto& d = before[std::size_t(i) * columns];
        return d ? d->value : SheetCell();
    };
    // Rows whose keys are equal keep their order in both directions, as the sort is stable and the
    // comparison is turned round rather than the result.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const SheetCell x = key(a), y = key(b);
        const int rx = sortRank(x), ry = sortRank(y);
        // Decided before the direction is looked at. Two empty keys give 4 < 4, which is false, so
        // they count as equal, as the sort requires.
        if (rx == 4 || ry == 4) return rx < ry; // empty last either way
        int c = 0;
        if (rx != ry)
            c = rx < ry ? -1 : 1;
        else if (rx == 0) {
            const double nx = sortNumber(x), ny = sortNumber(y);
            c = nx < ny ? -1 : nx > ny ? 1 : 0;
        } else if (rx == 1)
            c = collator.compare(x.toString(), y.toString());
        else if (rx == 2)
            c = int(x.toBool()) - int(y.toBool());
        else
            c = int(x.value<CellError>()) - int(y.value<CellError>());
        return ascending ? c < 0 : c > 0;
    });
    QStringList names;
    for (const Sheet& sh : std::as_const(book.sheets)) names.append(sh.name);
    run(ascending ? QStringLiteral("Ordenar de A a Z") : QStringLiteral("Ordenar de Z a A"), [&] {
        touchRange(sheet, r);
        m_calc.hold();
        try {
            for (int i = 0; i < rows; ++i) {
                // order[i] is the old index of the row that belongs at place i.
                const int from = order[i];
                const int fromRow = r.top + from, toRow = r.top + i;
                // A formula moves with its row: what it read in that row of the range it
                // still reads there; everything else it reads stays.
                auto cell = [&](const CellAddress& a, std::uint8_t) -> std::optional<CellAddress> {
                    // When row 4 of A2:C5 moves to row 2, a reference to A4 becomes A2, while one
                    // to E4, outside the sorted columns, stays. A sheet of -1 counts as the sheet
                    // being sorted.
                    CellAddress m = a;
                    if ((a.sheet == -1 || a.sheet == sheet) && a.row == fromRow && a.column >= r.left &&
                        a.column <= r.right)
                        m.row = toRow;
                    return m;
                };
                auto area = [&](const AreaAddress& a, std::uint8_t) -> std::optional<AreaAddress> {
                    // Only a range that lies wholly in the moving row and within the sorted
                    // columns follows it; one spanning several rows stays where it is.
                    AreaAddress m = a;
                    if ((a.sheet == -1 || a.sheet == sheet) && a.kind == AreaKind::Cells &&
                        a.range.top == fromRow && a.range.bottom == fromRow && a.range.left >= r.left &&
                        a.range.right <= r.right)
                        m.range.top = m.range.bottom = toRow;
                    return m;
                };
                for (int c = 0; c < columns; ++c) {
                    const auto& d = before[std::size_t(from) * columns + c];
                    const int column = r.left + c;
                    if (!d) {
                        putCell(sheet, toRow, column, nullptr);
                        continue;
                    }
                    SheetCellData data = *d;
                    // A row that keeps its place needs no rewriting, and an empty result of the
                    // rewriting leaves the text as it was.
                    if (!data.formula.isEmpty() && from != i) {
                        const QString text =
                            RewriteFormula(data.formula, fromRow, column, toRow, column, names, cell, area);
                        if (!text.isEmpty()) data.formula = text;
                    }
                    putCell(sheet, toRow, column, &data);
                }
            }
        } catch (...) {
            m_calc.release();
            throw;
        }
        m_calc.release();
    });
}

// Runs an insert or delete and notes in the step what its reversal could not restore. Everything
// noted has to be read before the engine moves the cells. It serves the first run, a redo, which
// notes it all afresh, and the reverse run inside undoStructure.
void SheetEditor::doStructure(Step& step) {
    Workbook& book = workbook();
    const Shift shift = shiftOf(step.range, step.modify, step.insert);
    step.layoutBefore = captureLayout(book, step.sheet);
    step.removed.clear();
    step.fixes.clear();
    if (!step.insert) {
        const CellRange box = removedBox(shift);
        book.sheets[step.sheet].forEachInRange(box, [&](int row, int column, const SheetCellData& d) {
            step.removed.push_back({step.sheet, row, column, true, d});
        });
    }
    // Taken from every sheet, since a formula anywhere may refer to the sheet that changes.
    std::vector<FormulaFix> formulas = formulasOf(book);
    switch (step.modify) {
    case ModifyKind::AllRows:
        if (step.insert)
            m_calc.insertRows(step.sheet, step.range.top, step.range.bottom - step.range.top + 1);
        else
            m_calc.deleteRows(step.sheet, step.range.top, step.range.bottom - step.range.top + 1);
        break;
    case ModifyKind::AllColumns:
        if (step.insert)
            m_calc.insertColumns(step.sheet, step.range.left, step.range.right - step.range.left + 1);
        else
            m_calc.deleteColumns(step.sheet, step.range.left, step.range.right - step.range.left + 1);
        break;
    case ModifyKind::ShiftRows:
    case ModifyKind::ShiftColumns: {
        const auto how =
            step.modify == ModifyKind::ShiftRows ? SheetCalc::Shift::Vertically : SheetCalc::Shift::Sideways;
        if (step.insert)
            m_calc.insertCells(step.sheet, step.range, how);
        else
            m_calc.deleteCells(step.sheet, step.range, how);
        break;
    }
    }
    // The formulas whose text the change rewrote (a reference become "#REF!", a range
    // shrunk): reversing the change cannot tell what they were.
    for (FormulaFix& f : formulas) {
        // The formula itself may have moved, so its new address is worked out before the texts are
        // compared. Deleting row 3 turns "=SUM(A1:A5)" into "=SUM(A1:A4)"; the texts differ, so
        // the old one is kept together with its old address.
        const auto now = moved(shift, step.sheet, f.at);
        if (!now) continue; // among the removed cells
        if (book.sheets[now->sheet].formula(now->row, now->column) != f.text)
            step.fixes.push_back(std::move(f));
    }
}

// Runs the opposite change on the same range through a step that is then thrown away, and so
// brings the cells back to their old addresses. Only after that do the addresses of the removed
// cells and of the formula texts fit, so they are put back next, followed by the layout.
void SheetEditor::undoStructure(Step& step) {
    Workbook& book = workbook();
    Step reverse;
    reverse.sheet = step.sheet;
    reverse.range = step.range;
    reverse.modify = step.modify;
    reverse.insert = !step.insert;
    doStructure(reverse);
    Sheet& s = book.sheets[step.sheet];
    for (const CellState& c : step.removed) s.entry(c.row, c.column) = c.data;
    for (const FormulaFix& f : step.fixes)
        if (SheetCellData* d = book.sheets[f.at.sheet].find(f.at.row, f.at.column)) d->formula = f.text;
    applyLayout(book, step.layoutBefore);
    // The cells and formulas above were written without the engine, which has to read all formulas
    // again to know them.
    m_calc.rebuild();
}

void SheetEditor::insert(int sheet, const CellRange& r, ModifyKind kind) {
    checkWritable();
    checkRange(sheet, r, false);
    auto step = std::make_unique<Step>();
    step->kind = Step::Structure;
    step->description = kind == ModifyKind::AllRows      ? QStringLiteral("Inserir linhas")
                        : kind == ModifyKind::AllColumns ? QStringLiteral("Inserir colunas")
                                                         : QStringLiteral("Inserir células");
    step->sheet = sheet;
    step->range = r;
    step->modify = kind;
    step->insert = true;
    // The step enters the history only when this has returned; an exception leaves the lists as
    // they were. run() is not used, as its way of restoring touched cells does not suit cells that
    // move.
    doStructure(*step);
    push(std::move(step));
    changed();
}

void SheetEditor::remove(int sheet, const CellRange& r, ModifyKind kind) {
    checkWritable();
    checkRange(sheet, r, false);
    auto step = std::make_unique<Step>();
    step->kind = Step::Structure;
    step->description = kind == ModifyKind::AllRows      ? QStringLiteral("Eliminar linhas")
                        : kind == ModifyKind::AllColumns ? QStringLiteral("Eliminar colunas")
                                                         : QStringLiteral("Eliminar células");
    step->sheet = sheet;
    step->range = r;
    step->modify = kind;
    // This flag is what sets the step apart from an insert: doStructure then keeps the cells of
    // the range, and undo runs an insert.
    step->insert = false;
    doStructure(*step);
    push(std::move(step));
    changed();
}

int SheetEditor::addSheet() {
    checkWritable();
    const int index = m_calc.addSheet(QString());
    auto step = std::make_unique<Step>();
    step->kind = Step::AddSheet;
    step->description = QStringLiteral("Inserir folha");
    step->sheet = index;
    // The name is read back from the new sheet, so a redo can ask for the same one.
    step->sheetName = workbook().sheets[index].name;
    push(std::move(step));
    changed();
    return index;
}

// Keeps a copy of the sheet and the formulas of other sheets that its deletion rewrites. The
// sheet's own formulas are left out of that list because the copy holds them.
void SheetEditor::doDeleteSheet(Step& step) {
    Workbook& book = workbook();
    step.sheetData = std::make_unique<Sheet>(book.sheets[step.sheet]);
    step.activeBefore = book.activeSheet;
    std::vector<FormulaFix> formulas = formulasOf(book, step.sheet);
    m_calc.deleteSheet(step.sheet);
    step.fixes.clear();
    for (FormulaFix& f : formulas) {
        // Sheets behind the deleted one move down by one: when sheet 1 goes, a formula from sheet
        // 3 is now found on sheet 2.
        const int now = f.at.sheet > step.sheet ? f.at.sheet - 1 : f.at.sheet;
        if (book.sheets[now].formula(f.at.row, f.at.column) != f.text) step.fixes.push_back(std::move(f));
    }
}

void SheetEditor::undoDeleteSheet(Step& step) {
    Workbook& book = workbook();
    // The sheet goes back first, so that the old sheet indexes in the fixes and in activeBefore
    // are right again. The rebuild at the end lets the engine read what was written here without
    // it.
    book.sheets.insert(step.sheet, *step.sheetData);
    for (const FormulaFix& f : step.fixes)
        if (SheetCellData* d = book.sheets[f.at.sheet].find(f.at.row, f.at.column)) d->formula = f.text;
    book.activeSheet = step.activeBefore;
    step.sheetData.reset();
    m_calc.rebuild();
}

void SheetEditor::deleteSheet(int sheet) {
    checkWritable();
    // An index without a sheet is ignored, while deleting the only sheet is refused with a
    // message.
    if (sheet < 0 || sheet >= workbook().sheets.size()) return;
    if (workbook().sheets.size() == 1)
        throw SpreadsheetError(QStringLiteral("O livro tem de ficar com uma folha.").toStdString());
    auto step = std::make_unique<Step>();
    step->kind = Step::DeleteSheet;
    step->description = QStringLiteral("Eliminar folha");
    step->sheet = sheet;
    doDeleteSheet(*step);
    push(std::move(step));
    changed();
}

void SheetEditor::setHidden(int sheet, const CellRange& r, HideTarget target, bool hidden) {
    checkRange(sheet, r);
    const QString what = target == HideTarget::Rows      ? QStringLiteral("linhas")
                         : target == HideTarget::Columns ? QStringLiteral("colunas")
                                                         : QStringLiteral("células");
    run((hidden ? QStringLiteral("Ocultar ") : QStringLiteral("Mostrar ")) + what, [&] {
        Sheet& s = workbook().sheets[sheet];
        // Hiding cells is a flag in each cell's style, so the cells are recorded; hiding rows or
        // columns changes a set of indexes on the sheet, so its layout is recorded.
        if (target == HideTarget::Cells) {
            for (int column = r.left; column <= r.right; ++column)
                for (int row = r.top; row <= r.bottom; ++row) {
                    touch(sheet, row, column);
                    restyle(sheet, row, column, [&](CellStyle& st) { st.hidden = hidden; });
                }
            return;
        }
        touchLayout(sheet);
        QSet<int>& set = target == HideTarget::Rows ? s.hiddenRows : s.hiddenColumns;
        const int from = target == HideTarget::Rows ? r.top : r.left;
        const int to = target == HideTarget::Rows ? r.bottom : r.right;
        for (int i = from; i <= to; ++i) {
            if (hidden)
                set.insert(i);
            else
                set.remove(i);
        }
    });
}

void SheetEditor::convertToValues(int sheet, const CellRange& r) {
    checkRange(sheet, r);
    run(QStringLiteral("Converter fórmulas em valores"), [&] {
        // Listed beforehand, because once converted the cells can no longer be told from those
        // that always held values.
        std::vector<std::pair<int, int>> formulas;
        workbook().sheets[sheet].forEachInRange(r, [&](int row, int column, const SheetCellData& d) {
            if (!d.formula.isEmpty()) formulas.push_back({row, column});
        });
        for (const auto& [row, column] : formulas) touch(sheet, row, column);
        m_calc.convertToValues(sheet, r);
        // Clears any formula text still standing in the listed cells, so that each of them ends up
        // as a plain value.
        for (const auto& [row, column] : formulas)
            if (SheetCellData* d = workbook().sheets[sheet].find(row, column)) d->formula.clear();
    });
}

// Passes the font settings on as a cell format without lines, which formatCells takes as keeping
// the lines there are.
void SheetEditor::format(int sheet, const CellRange& r, const FontChange& f, const QString& description) {
    CellFormatChange change;
    change.fontName = f.name;
    change.fontSize = f.size;
    change.color = f.color;
    change.align = f.align;
    change.bold = f.bold;
    change.italic = f.italic;
    change.underline = f.underline;
    change.strikeOut = f.strikeOut;
    formatCells(sheet, r, change, description);
}

SheetClip SheetEditor::copy(int sheet, const CellRange& r) const {
    checkRange(sheet, r);
    const Workbook& book = m_calc.workbook();
    const Sheet& s = book.sheets[sheet];
    SheetClip clip;
    clip.top = r.top;
    clip.left = r.left;
    clip.rows = r.bottom - r.top + 1;
    clip.columns = r.right - r.left + 1;
    if (qint64(clip.rows) * clip.columns > kSheetMaxCells)
        throw SpreadsheetError(QStringLiteral("A seleção é demasiado grande para copiar.").toStdString());
    s.forEachInRange(r, [&](int row, int column, const SheetCellData& d) {
        // Only cells with an entry are kept, placed relative to the range's corner. The style goes
        // along in full and not as an index, as an index has meaning only within its own workbook.
        clip.cells.push_back({row - r.top, column - r.left, d.value, d.formula, book.style(d.style)});
    });
    clip.shown.reserve(qsizetype(clip.rows) * clip.columns);
    // The shown texts, unlike the cells, include the empty places, since they are found by
    // position.
    for (int row = r.top; row <= r.bottom; ++row)
        for (int column = r.left; column <= r.right; ++column) clip.shown.append(s.text(row, column));
    return clip;
}

// Copies first and then empties the cells that had an entry, styles included. An error in copy()
// comes before the step is opened, so nothing has changed by then.
SheetClip SheetEditor::cut(int sheet, const CellRange& r) {
    SheetClip clip = copy(sheet, r);
    run(QStringLiteral("Cortar"), [&] {
        m_calc.hold();
        try {
            for (const SheetClip::Cell& c : clip.cells) {
                touch(sheet, r.top + c.row, r.left + c.column);
                putCell(sheet, r.top + c.row, r.left + c.column, nullptr);
            }
        } catch (...) {
            m_calc.release();
            throw;
        }
        m_calc.release();
    });
    return clip;
}

void SheetEditor::paste(int sheet, int row, int column, const SheetClip& clip) {
    if (clip.isEmpty()) return;
    const CellRange box{row, column, row + clip.rows - 1, column + clip.columns - 1};
    checkRange(sheet, box);
    QStringList names;
    for (const Sheet& sh : std::as_const(workbook().sheets)) names.append(sh.name);
    run(QStringLiteral("Colar"), [&] {
        // The whole box is recorded, because places that are empty in the clip empty their target
        // too.
        touchRange(sheet, box);
        m_calc.hold();
        try {
            // A grid of pointers with one place for each cell of the box; a null one marks a place
            // the clip has no cell for.
            std::vector<const SheetClip::Cell*> at(std::size_t(clip.rows) * clip.columns, nullptr);
            for (const SheetClip::Cell& c : clip.cells) at[std::size_t(c.row) * clip.columns + c.column] = &c;
            for (int r = 0; r < clip.rows; ++r)
                for (int c = 0; c < clip.columns; ++c) {
                    const SheetClip::Cell* from = at[std::size_t(r) * clip.columns + c];
                    if (!from) {
                        putCell(sheet, row + r, column + c, nullptr);
                        continue;
                    }
                    SheetCellData data;
                    data.value = from->value;
                    data.style = workbook().addStyle(from->style);
                    if (!from->formula.isEmpty()) {
                        // The formula is moved from where it was copied to where it lands: with
                        // clip.top 2 and r 1, pasting at row 7 moves it from row 3 to row 8. An
                        // empty result keeps the copied text.
                        data.formula = MoveFormula(from->formula, clip.top + r, clip.left + c, row + r,
                                                   column + c, names);
                        if (data.formula.isEmpty()) data.formula = from->formula;
                    }
                    putCell(sheet, row + r, column + c, &data);
                }
        } catch (...) {
            m_calc.release();
            throw;
        }
        m_calc.release();
    });
}

void SheetEditor::pasteText(int sheet, int row, int column, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(u'\n');
    // A line break at the end does not add a row: "a, tab, b" and "c", each with its break, make
    // two rows and a box two columns wide.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return;
    int width = 1;
    for (const QString& l : std::as_const(lines)) width = std::max(width, int(l.count(u'\t')) + 1);
    const CellRange box{row, column, row + int(lines.size()) - 1, column + width - 1};
    checkRange(sheet, box);
    run(QStringLiteral("Colar"), [&] {
        touchRange(sheet, box);
        m_calc.hold();
        try {
            for (int r = 0; r < lines.size(); ++r) {
                // A line with fewer fields than the widest leaves the remaining cells of its row
                // as they are, while an empty field clears its cell.
                const QStringList fields = lines[r].split(u'\t');
                for (int c = 0; c < fields.size(); ++c) {
                    try {
                        m_calc.setInput(sheet, row + r, column + c, fields[c], RefStyle::A1,
                                        FormulaSyntax::Local);
                    } catch (const FormulaError&) {
                        // A field that starts like a formula but does not read goes in as plain
                        // text, so one such field does not undo the whole paste.
                        m_calc.setValue(sheet, row + r, column + c, fields[c]);
                    }
                }
            }
        } catch (...) {
            m_calc.release();
            throw;
        }
        m_calc.release();
    });
}

void SheetEditor::setPrintArea(int sheet, const CellRange& r) {
    // An invalid range is the way to clear the print area, so it has no limits to be checked
    // against.
    if (r.isValid()) checkRange(sheet, r, false);
    run(r.isValid() ? QStringLiteral("Definir área de impressão")
                    : QStringLiteral("Limpar área de impressão"),
        [&] {
            touchLayout(sheet);
            workbook().sheets[sheet].printArea = r.isValid() ? r : CellRange();
        });
}

void SheetEditor::setPageSetup(int sheet, const PageSetup& page) {
    // The range of one cell is there only to check that the sheet exists.
    checkRange(sheet, {0, 0, 0, 0});
    run(QStringLiteral("Configurar página"), [&] {
        touchLayout(sheet);
        workbook().sheets[sheet].page = page;
    });
}

// ---- undo and redo -----------------------------------------------------------------------------

void SheetEditor::undoStep(Step& step) {
    switch (step.kind) {
    case Step::Cells:
        swapCells(step);
        break;
    case Step::Structure:
        undoStructure(step);
        break;
    case Step::AddSheet:
        // The sheet's content needs no keeping: later steps that filled it have been undone by
        // now, and redoing them fills it again.
        m_calc.deleteSheet(step.sheet);
        break;
    case Step::DeleteSheet:
        undoDeleteSheet(step);
        break;
    }
}

void SheetEditor::redoStep(Step& step) {
    switch (step.kind) {
    case Step::Cells:
        swapCells(step);
        break;
    case Step::Structure:
        doStructure(step);
        break;
    case Step::AddSheet:
        // The recorded name is given, so the sheet comes back under the name it had.
        m_calc.addSheet(step.sheetName);
        break;
    case Step::DeleteSheet:
        doDeleteSheet(step);
        break;
    }
}

// Newest first, so a position in this list is the entry undoEntry expects; redoList and redoEntry
// pair up in the same way.
QStringList SheetEditor::undoList() const {
    QStringList list;
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) list.append((*it)->description);
    return list;
}

QStringList SheetEditor::redoList() const {
    QStringList list;
    for (auto it = m_redo.rbegin(); it != m_redo.rend(); ++it) list.append((*it)->description);
    return list;
}

int SheetEditor::undo(int steps) {
    checkWritable();
    int done = 0;
    while (done < steps && canUndo()) {
        std::unique_ptr<Step> step = std::move(m_undo.back());
        m_undo.pop_back();
        // An undone step no longer takes part in typing, so after a redo the next keystroke in
        // that cell starts a step of its own.
        step->typing.reset();
        undoStep(*step);
        m_redo.push_back(std::move(step));
        ++done;
    }
    // However many steps were taken back, the listener is told once, and not at all when there
    // were none. The return value may be lower than the number asked for.
    if (done > 0) {
        m_modified = true;
        changed();
    }
    return done;
}

int SheetEditor::redo(int steps) {
    checkWritable();
    int done = 0;
    while (done < steps && canRedo()) {
        std::unique_ptr<Step> step = std::move(m_redo.back());
        m_redo.pop_back();
        redoStep(*step);
        // Put on the list directly, because push() would clear the steps still waiting to be
        // redone.
        m_undo.push_back(std::move(step));
        ++done;
    }
    if (done > 0) {
        m_modified = true;
        changed();
    }
    return done;
}

// Entry 0 is the newest step, so entry 2 undoes three steps; an entry outside the list does
// nothing and gives 0.
int SheetEditor::undoEntry(int entry) {
    if (entry < 0 || entry >= int(m_undo.size())) return 0;
    return undo(entry + 1);
}

int SheetEditor::redoEntry(int entry) {
    if (entry < 0 || entry >= int(m_redo.size())) return 0;
    return redo(entry + 1);
}

// Forgets the steps but leaves m_modified as it is, as the workbook itself does not change.
void SheetEditor::clearHistory() {
    m_undo.clear();
    m_redo.clear();
    m_open.reset();
}

} // namespace kv
