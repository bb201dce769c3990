/*
 * Keeps a workbook's formulas as small stack programs and works their values out again when cells
 * change. Formula text is read into instructions that name cell and area nodes, and each node
 * lists the formulas depending on it. An edit updates the sheet and the graph, notes what is
 * pending, and calculate() then follows the dependents, orders them and evaluates each one. Node
 * data pointers are valid only for the layout stamp last seen, so syncLayout() must run before
 * they are used. Structural changes rewrite the formula texts in the workbook and then rebuild the
 * whole graph from them.
 */
#include "output/spreadsheet/engine/SheetCalc.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

namespace sheet_calc {

// The key is the raw bytes of six ints, good for lookups in memory only. The kind is part of it,
// so a whole column and a plain range with the same corners stay two areas.
QByteArray areaKey(const AreaAddress& a) {
    const int v[6] = {a.sheet, a.range.top, a.range.left, a.range.bottom, a.range.right, int(a.kind)};
    return QByteArray(reinterpret_cast<const char*>(v), sizeof v);
}

// Where an index on the axis being shifted goes: inserting `count` before `at`, or
// (count < 0) deleting the -count indices from `at`. Nothing for a deleted one or one
// pushed off the sheet.
std::optional<int> shiftIndex(int i, int at, int count, int limit) {
    // Inserting 2 before 5 leaves 4 alone and takes 7 to 9. The limit is exclusive, so an index
    // that would reach it is dropped rather than clipped.
    if (count > 0) {
        if (i < at) return i;
        if (i + count >= limit) return std::nullopt;
        return i + count;
    }
    // Deleting 2 from 5 gives n = 2: 4 stays, 5 and 6 are gone, and 7 becomes 5.
    const int n = -count;
    if (i < at) return i;
    if (i < at + n) return std::nullopt;
    return i - n;
}

// An interval of the axis: inserting inside grows it, deleting part of it shrinks it,
// deleting all of it leaves nothing.
std::optional<std::pair<int, int>> shiftInterval(int a, int b, int at, int count, int limit) {
    if (count > 0) {
        // Both ends use the same test, so inserting before or at the first index moves the whole
        // interval and inserting further in moves only the end. With 3..6 and 2 inserted, at 3
        // gives 5..8, at 4 gives 3..8 and at 7 changes nothing.
        const int na = a >= at ? a + count : a;
        const int nb = b >= at ? b + count : b;
        if (na >= limit) return std::nullopt;
        // An end pushed past the sheet is clipped to the last index; only a start pushed off loses
        // the interval.
        return std::pair{na, std::min(nb, limit - 1)};
    }
    const int n = -count, last = at + n - 1;
    // A start inside the deleted part lands on the first index after it, which is now `at`; an end
    // inside it falls back to at - 1. Deleting 3 from 4 turns 5..9 into 4..6, while 5..6 becomes
    // 4..3, which is the empty case tested below.
    const int na = a < at ? a : (a > last ? a - n : at);
    const int nb = b < at ? b : (b > last ? b - n : at - 1);
    if (nb < na) return std::nullopt;
    return std::pair{na, nb};
}

// Gives only a sign to rely on: negative, zero or positive. Errors and areas must be dealt with by
// the caller beforehand, as evaluate() does for its comparison operators.
int compareValues(const CalcValue& x, const CalcValue& y) {
    auto rank = [](const CalcValue& v) {
        // Different kinds are never converted to each other: a number sorts below a text and a
        // text below a boolean, so 100 is less than "5" and "z" is less than FALSE.
        return v.kind == CalcValue::Text ? 1 : v.kind == CalcValue::Bool ? 2 : 0;
    };
    CalcValue a = x, b = y;
    // An empty cell compares as the other side's empty value: 0, "" or FALSE.
    if (a.kind == CalcValue::Empty) {
        // Two empty cells both become the number 0: this side is made a number here, and the next
        // block then copies that kind to the other side. They therefore compare equal.
        a.kind = b.kind == CalcValue::Empty ? CalcValue::Number : b.kind;
        a.num = 0;
    }
    if (b.kind == CalcValue::Empty) {
        b.kind = a.kind;
        b.num = 0;
    }
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.kind == CalcValue::Text) return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    return a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
}

} // namespace sheet_calc

SheetCalc::SheetCalc(Workbook& workbook, const FunctionRegistry& functions)
    : m_book(workbook), m_functions(functions) {
    // The graph has to be filled before any other method is used. This also calculates every
    // formula once, even in a workbook set to manual calculation.
    rebuild();
}

SheetCalc::~SheetCalc() = default;

// Does no range check of its own, so the sheet index must have been checked already or come from a
// node or a loop over the sheets.
Sheet& SheetCalc::sheetAt(int sheet) {
    return m_book.sheets[sheet];
}

void SheetCalc::checkSheet(int sheet) const {
    if (sheet < 0 || sheet >= m_book.sheets.size())
        throw SpreadsheetError(QStringLiteral("A folha %1 não existe.").arg(sheet + 1).toStdString());
}

// Finds the cell data of this sheet's nodes again when cells have come or gone since the last
// look, because the pointers they hold may then be stale. An unchanged stamp costs one comparison;
// a changed one costs a pass over the nodes of all sheets.
void SheetCalc::syncLayout(int sheet) {
    // Sheets may have been added to the workbook meanwhile. Their stamp starts with all bits set,
    // a value meant to differ from a real one, so that their first visit reads the layout.
    if (m_layoutSeen.size() < std::size_t(m_book.sheets.size()))
        m_layoutSeen.resize(m_book.sheets.size(), ~quint64(0));
    Sheet& s = sheetAt(sheet);
    if (m_layoutSeen[sheet] == s.layoutStamp()) return;
    for (std::size_t k = 0; k < m_cells.size(); ++k) {
        CellNode& n = m_cells[k];
        const CellAddress a = addressOf(n.key);
        if (a.sheet != sheet) continue;
        n.data = s.find(a.row, a.column);
        readNumber(n);
    }
    m_layoutSeen[sheet] = s.layoutStamp();
}

// Caches a plain number next to the node so that evaluation need not open the variant. NaN stands
// for "no plain number": empty cells, texts, dates, booleans and errors all end so and are then
// read from the cell itself.
void SheetCalc::readNumber(CellNode& n) {
    n.number = std::numeric_limits<double>::quiet_NaN();
    if (!n.data) return;
    const QVariant& v = n.data->value;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        n.number = *static_cast<const double*>(v.constData());
        break;
    case QMetaType::LongLong:
        n.number = double(*static_cast<const qlonglong*>(v.constData()));
        break;
    case QMetaType::Int:
        n.number = *static_cast<const int*>(v.constData());
        break;
    default:
        break;
    }
}

namespace sheet_calc {
// The product is taken from its upper half because its low bits depend on the low bits of the key
// alone, which would crowd neighbouring cells together. The mask is the table size less one, so
// the size must be a power of two.
std::size_t slotOf(quint64 key, std::size_t mask) {
    return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}
} // namespace sheet_calc

// Open addressing with linear steps: the search ends at the key or at the first free slot. It ends
// at all because indexCell() keeps slots free, and a free slot proves absence because nodes are
// never taken out singly; only rebuild() empties the table.
quint32 SheetCalc::findCell(quint64 key) const {
    if (m_cellSlots.empty()) return kNone;
    const std::size_t mask = m_cellSlots.size() - 1;
    for (std::size_t k = sheet_calc::slotOf(key, mask);; k = (k + 1) & mask) {
        const quint32 node = m_cellSlots[k];
        if (node == kNone || m_cells[node].key == key) return node;
    }
}

void SheetCalc::indexCell(quint32 node) {
    // Kept at most four fifths full; the table doubles and takes every node again.
    if ((m_cells.size() + 1) * 5 > m_cellSlots.size() * 4) {
        // The first node makes a table of 64. The 51st doubles it to 128, since 52 * 5 = 260
        // exceeds 64 * 4 = 256.
        m_cellSlots.assign(std::max<std::size_t>(64, m_cellSlots.size() * 2), kNone);
        // The nested calls compare the same number of cells with the doubled table, so they do not
        // grow it again. The new node is left out here because it is placed below.
        for (quint32 n = 0; n < m_cells.size(); ++n)
            if (n != node) indexCell(n);
    }
    const std::size_t mask = m_cellSlots.size() - 1;
    std::size_t k = sheet_calc::slotOf(m_cells[node].key, mask);
    while (m_cellSlots[k] != kNone) k = (k + 1) & mask;
    m_cellSlots[k] = node;
}

// Finds the node of a cell or makes one, also for a cell that holds nothing yet, whose data is
// then null. It returns an index, not a reference, because adding a node can move the whole
// vector.
quint32 SheetCalc::cellNode(const CellAddress& a) {
    const quint64 key = keyOf(a.sheet, a.row, a.column);
    if (const quint32 found = findCell(key); found != kNone) return found;
    CellNode n;
    n.key = key;
    n.data = sheetAt(a.sheet).find(a.row, a.column);
    readNumber(n);
    m_cells.push_back(n);
    const auto index = quint32(m_cells.size() - 1);
    indexCell(index);
    return index;
}

// Keeps constants in a shared pool and returns the place of the value. Only a small table of 256
// recent places is searched, so a constant can appear twice in the pool, which costs room but
// changes no result.
quint32 SheetCalc::addNumber(double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    quint32& recent = m_recentNumbers[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    // The table is not cleared along with the pool, so an old entry may point past its end or at
    // another number. The size test and the comparison of bits catch both. Comparing bits also
    // keeps 0 and -0 apart.
    if (recent < m_numbers.size()) {
        quint64 known = 0;
        std::memcpy(&known, &m_numbers[recent], sizeof known);
        if (known == bits) return recent;
    }
    m_numbers.push_back(value);
    recent = quint32(m_numbers.size() - 1);
    return recent;
}

// Undoes the packing of addFormula(): a number is fetched back from the pool, and the argument
// count of a call is taken from the flags byte it was stored in. The result is what WriteFormula()
// needs to give the formula as text.
std::vector<FormulaInstr> SheetCalc::programOf(const Formula& formula) const {
    std::vector<FormulaInstr> program(formula.size);
    for (quint32 k = 0; k < formula.size; ++k) {
        const Instr& i = m_code[formula.offset + k];
        FormulaInstr& o = program[k];
        o.op = i.op;
        o.fn = i.fn;
        o.index = i.index;
        if (i.op == FormulaOp::Number) {
            o.index = 0;
            o.num = m_numbers[i.index];
        } else if (i.op == FormulaOp::Call) {
            o.argc = i.flags;
        } else {
            o.flags = i.flags;
        }
    }
    return program;
}

// The same address always gives the same node, so formulas over one range share it and its list of
// cells. An area that nobody uses any longer keeps its node with `uses` at 0 until the next
// rebuild().
quint32 SheetCalc::areaNode(const AreaAddress& a) {
    const QByteArray key = sheet_calc::areaKey(a);
    if (const auto it = m_areaIndex.constFind(key); it != m_areaIndex.cend()) return *it;
    m_areas.push_back({a, kNone, 0});
    const auto index = quint32(m_areas.size() - 1);
    m_areaIndex.insert(key, index);
    // The areas are also listed by sheet, which spares dependentsOf() the ranges of other sheets
    // when a cell changes.
    if (m_areasBySheet.size() <= std::size_t(a.sheet)) m_areasBySheet.resize(a.sheet + 1);
    m_areasBySheet[a.sheet].push_back(index);
    return index;
}

// Most cells have one dependent: the head names it itself (kDirect), and a list of edges
// starts with the second.
void SheetCalc::link(quint32& head, quint32 formula) {
    // A head is kNone, a formula marked with kDirect, or the index of the first edge of a list.
    // kNone is ruled out first, so that its bits are not taken for a formula.
    if (head == kNone) {
        head = kDirect | formula;
        return;
    }
    auto add = [this](quint32 formula, quint32 next) {
        // Edges freed by unlink() are chained through `next` and used again before the vector
        // grows.
        quint32 e = m_freeEdge;
        if (e != kNone) {
            m_freeEdge = m_edges[e].next;
            m_edges[e] = {formula, next};
        } else {
            m_edges.push_back({formula, next});
            e = quint32(m_edges.size() - 1);
        }
        return e;
    };
    // When a second dependent comes, the one held in the head moves to an edge of its own, and the
    // new one goes in front of it. A formula that names a cell twice, such as =A1+A1, is linked
    // twice.
    if (head & kDirect) head = add(head & ~kDirect, kNone);
    head = add(formula, head);
}

// Takes out one link only, which matches one reference in the program. removeFormula() calls it
// once for each reference, so a formula linked twice to a cell is fully removed.
void SheetCalc::unlink(quint32& head, quint32 formula) {
    if (head != kNone && (head & kDirect)) {
        if ((head & ~kDirect) == formula) head = kNone;
        return;
    }
    // `at` points at the field that holds the link, either the head or the `next` of the edge
    // before, so removing the first edge needs no case of its own. A list that shrinks to one edge
    // stays a list.
    for (quint32* at = &head; *at != kNone; at = &m_edges[*at].next) {
        if (m_edges[*at].formula != formula) continue;
        const quint32 e = *at;
        *at = m_edges[e].next;
        m_edges[e].next = m_freeEdge;
        m_freeEdge = e;
        return;
    }
}

void SheetCalc::pushDependents(quint32 head, std::vector<quint32>& out) const {
    if (head == kNone) return;
    if (head & kDirect) {
        out.push_back(head & ~kDirect);
        return;
    }
    for (quint32 e = head; e != kNone; e = m_edges[e].next) out.push_back(m_edges[e].formula);
}

// Takes the formula out of the graph but leaves the cell's text and value to the caller. The links
// must go while the program can still be read, because it is the only record of what the formula
// depends on.
void SheetCalc::removeFormula(quint32 cellIndex) {
    const qint32 f = m_cells[cellIndex].formula;
    if (f < 0) return;
    Formula& formula = m_formulas[f];
    for (quint32 k = 0; k < formula.size; ++k) {
        const Instr& i = m_code[formula.offset + k];
        if (i.op == FormulaOp::Ref)
            unlink(m_cells[i.index].firstDependent, quint32(f));
        else if (i.op == FormulaOp::Area) {
            unlink(m_areas[i.index].firstDependent, quint32(f));
            --m_areas[i.index].uses;
        }
    }
    if (formula.isVolatile) m_volatile.remove(quint32(f));
    // The instructions stay where they are and are only counted; compactCode() gives their room
    // back later.
    m_codeGarbage += formula.size;
    // The reset entry no longer names a cell, which is how the loops over m_formulas know to skip
    // it until addFormula() takes it again.
    formula = Formula();
    m_freeFormulas.push_back(quint32(f));
    m_cells[cellIndex].formula = -1;
}

// The programs sit one after the other in the order of their formulas, so a pass over
// a long chain reads them in the order they lie in memory; the room of removed ones is
// given back now and then.
void SheetCalc::compactCode() {
    std::vector<Instr> code;
    code.reserve(m_code.size() - m_codeGarbage);
    // The constants are gathered afresh as well, so those used only by removed formulas disappear.
    // Each kept Number instruction therefore gets a new index below, read through the old pool.
    const std::vector<double> numbers = std::move(m_numbers);
    m_numbers.clear();
    for (Formula& f : m_formulas) {
        if (f.cell == kNone) continue;
        const auto offset = quint32(code.size());
        code.insert(code.end(), m_code.begin() + f.offset, m_code.begin() + f.offset + f.size);
        for (std::size_t k = offset; k < code.size(); ++k)
            if (code[k].op == FormulaOp::Number) code[k].index = addNumber(numbers[code[k].index]);
        f.offset = offset;
    }
    m_code = std::move(code);
    m_codeGarbage = 0;
}

// Puts a program already read by readFormula() into the graph in place of whatever formula the
// cell had. The program's cell and area indexes stay valid meanwhile because no node is removed
// here. The sheet itself is not touched.
void SheetCalc::addFormula(int sheet, int row, int column, std::vector<FormulaInstr> program) {
    const quint32 node = cellNode({sheet, row, column});
    removeFormula(node);
    quint32 f = 0;
    if (!m_freeFormulas.empty()) {
        f = m_freeFormulas.back();
        m_freeFormulas.pop_back();
    } else {
        m_formulas.emplace_back();
        f = quint32(m_formulas.size() - 1);
    }
    Formula& formula = m_formulas[f];
    formula.cell = node;
    // Compacts only when more than 4096 instructions are dead and they are over half of all: 5000
    // dead of 9000 do it, 5000 dead of 12000 do not. The offset must be taken after this, since
    // compacting moves the end of the code.
    if (m_codeGarbage > 4096 && m_codeGarbage > m_code.size() / 2) compactCode();
    formula.offset = quint32(m_code.size());
    // Each character of a text gives at most one instruction.
    static_assert(2 * kFormulaMaxLength < 0xFFFF);
    formula.size = quint16(program.size());
    for (const FormulaInstr& i : program) {
        // The kept form is smaller: a number becomes a place in the pool, and a call keeps its
        // argument count where other instructions keep their flags. programOf() has to follow any
        // change made here.
        Instr kept{i.op, i.flags, i.fn, i.index};
        if (i.op == FormulaOp::Number)
            kept.index = addNumber(i.num);
        else if (i.op == FormulaOp::Call)
            kept.flags = std::uint8_t(i.argc);
        m_code.push_back(kept);
    }
    // No instruction pushes more than one value, so a program of at most kArithmeticDepth
    // instructions cannot overrun the fixed stack of evaluateArithmetic(). That stack has no
    // bounds test and relies on this line.
    formula.arithmetic = program.size() <= kArithmeticDepth;
    for (const FormulaInstr& i : program) {
        // Only these operations may take the fast path. Any other, such as a text, an area, a
        // comparison or a call, sends the formula to the general evaluation every time.
        switch (i.op) {
        case FormulaOp::Number:
        case FormulaOp::Ref:
        case FormulaOp::Negate:
        case FormulaOp::Plus:
        case FormulaOp::Percent:
        case FormulaOp::Paren:
        case FormulaOp::Add:
        case FormulaOp::Subtract:
        case FormulaOp::Multiply:
        case FormulaOp::Divide:
        case FormulaOp::Power:
            break;
        default:
            formula.arithmetic = false;
        }
        if (i.op == FormulaOp::Ref)
            link(m_cells[i.index].firstDependent, f);
        else if (i.op == FormulaOp::Area) {
            link(m_areas[i.index].firstDependent, f);
            ++m_areas[i.index].uses;
        } else if (i.op == FormulaOp::Call && i.fn != kUnknownFunction && m_functions.at(i.fn).isVolatile)
            formula.isVolatile = true;
    }
    // Volatile formulas are starting points of every partial calculation, whether or not something
    // they name has changed.
    if (formula.isVolatile) m_volatile.insert(f);
    m_cells[node].formula = qint32(f);
}

// Reads text into a program, with the context turning names into indexes of this calculator. Cell
// and area nodes are made along the way, but no links yet; addFormula() makes those. Text that
// cannot be read throws FormulaError, which setInput() passes on and rebuild() catches.
std::vector<FormulaInstr> SheetCalc::readFormula(int sheet, int row, int column, const QString& text,
                                                 RefStyle style) {
    FormulaReadContext ctx;
    ctx.sheet = sheet;
    ctx.row = row;
    ctx.column = column;
    ctx.style = style;
    // Sheet names match without regard to case, and -1 tells the reader that there is no such
    // sheet.
    ctx.sheetIndex = [this](const QString& name) {
        for (int s = 0; s < m_book.sheets.size(); ++s)
            if (m_book.sheets[s].name.compare(name, Qt::CaseInsensitive) == 0) return s;
        return -1;
    };
    ctx.function = [this](const QString& name, std::uint16_t& fn, int& minArgs, int& maxArgs) {
        return m_functions.lookup(name, fn, minArgs, maxArgs);
    };
    ctx.addCell = [this](const CellAddress& a) { return cellNode(a); };
    ctx.addArea = [this](const AreaAddress& a) { return areaNode(a); };
    // Texts are only ever added, and each use gets its own place. The room of texts from replaced
    // formulas comes back with the next rebuild().
    ctx.addText = [this](const QString& t) {
        m_texts.append(t);
        return std::uint32_t(m_texts.size() - 1);
    };
    return ReadFormula(text, ctx);
}

// The opposite of readFormula(): it turns indexes back into addresses, texts and names. The
// callbacks look into this object when they are called, so the context must be used before the
// graph changes. Callers set moveCell and moveArea on it to have references written moved.
FormulaWriteContext SheetCalc::writeContext(int row, int column, RefStyle style) const {
    FormulaWriteContext ctx;
    ctx.row = row;
    ctx.column = column;
    ctx.style = style;
    ctx.cell = [this](std::uint32_t i) { return addressOf(m_cells[i].key); };
    ctx.area = [this](std::uint32_t i) { return m_areas[i].address; };
    ctx.text = [this](std::uint32_t i) { return m_texts.value(qsizetype(i)); };
    ctx.sheetName = [this](int s) {
        return s >= 0 && s < m_book.sheets.size() ? m_book.sheets[s].name : QString();
    };
    ctx.functionName = [this](std::uint16_t fn) { return m_functions.at(fn).name; };
    return ctx;
}

// Everything in the graph is derived from the workbook, so it can be dropped and read again from
// the formula texts. The set of cycles already reported is kept, so a rebuild does not announce
// the same ones again.
void SheetCalc::rebuild() {
    m_cells.clear();
    m_cellSlots.clear();
    m_areas.clear();
    m_areaIndex.clear();
    m_areasBySheet.assign(m_book.sheets.size(), {});
    m_edges.clear();
    m_freeEdge = kNone;
    m_formulas.clear();
    m_code.clear();
    m_numbers.clear();
    m_codeGarbage = 0;
    m_freeFormulas.clear();
    m_volatile.clear();
    m_texts.clear();
    m_layoutSeen.assign(m_book.sheets.size(), ~quint64(0));
    m_pendingCells.clear();
    m_pendingFormulas.clear();
    for (int s = 0; s < m_book.sheets.size(); ++s) {
        struct Found {
            int row, column;
            QString text;
        };
        // The formulas of a sheet are copied out before any is read, so nothing is written to its
        // cells while they are being walked.
        std::vector<Found> found;
        sheetAt(s).forEachEntry([&](int row, int column, const SheetCellData& d) {
            if (!d.formula.isEmpty()) found.push_back({row, column, d.formula});
        });
        for (const Found& f : found) {
            try {
                addFormula(s, f.row, f.column, readFormula(s, f.row, f.column, f.text, RefStyle::A1));
            } catch (const FormulaError&) {
                // Kept as written; it shows what a formula that names nothing known shows.
                if (SheetCellData* d = sheetAt(s).find(f.row, f.column))
                    d->value = ErrorCell(CellError::Name);
            }
        }
    }
    // Runs even when automatic calculation is off, as the values in the workbook may not match the
    // formulas just read.
    m_pendingAll = true;
    calculate(true);
}

// Takes what a user types into a cell. Text starting with "=" and holding more than that sign is a
// formula; a lone "=" and everything else go through CsvValue() and become a plain value, and
// empty text clears the cell.
void SheetCalc::setInput(int sheet, int row, int column, const QString& typed, RefStyle style,
                         FormulaSyntax syntax) {
    checkSheet(sheet);
    if (typed.startsWith(u'=') && typed.size() > 1) {
        const QString text = syntax == FormulaSyntax::Local ? FormulaToFile(typed) : typed;
        // Read before the sheet is touched, so a formula that throws leaves the cell with its
        // earlier content.
        std::vector<FormulaInstr> program = readFormula(sheet, row, column, text, style);
        // Kept as typed (its line breaks too), unless it needs writing in A1 style with ",".
        bool semicolon = false, inText = false;
        // A semicolon inside quotes is text and does not count: ="a;b" is kept as typed, while
        // =SUM(A1;B1) is written again. A doubled quote flips the flag twice and so leaves it as
        // it was.
        for (const QChar c : text) {
            if (c == u'"')
                inText = !inText;
            else if (c == u';' && !inText)
                semicolon = true;
        }
        const QString stored = style == RefStyle::A1 && !semicolon
                                   ? text
                                   : WriteFormula(program, writeContext(row, column, RefStyle::A1));
        // The other nodes must be up to date before the entry is made, because the new stamp is
        // marked as seen just after. That skips a full look-up and relies on the other cells
        // staying where they are when one entry is added.
        syncLayout(sheet);
        Sheet& s = sheetAt(sheet);
        SheetCellData& entry = s.entry(row, column);
        m_layoutSeen[sheet] = s.layoutStamp();
        entry.formula = stored;
        const quint32 node = cellNode({sheet, row, column});
        // The node may be older than the entry, made when another formula named this cell while it
        // was empty, so its pointer is set here by hand.
        m_cells[node].data = &entry;
        readNumber(m_cells[node]);
        // Editing a cell makes its cycles news again: if the new formula closes the same circle,
        // the handler is told once more.
        forgetCyclesOf(node);
        addFormula(sheet, row, column, std::move(program));
        // The formula's index is known only after addFormula() has given it a place. While
        // calculation is manual or held, this list keeps the work for later.
        m_pendingFormulas.push_back(quint32(m_cells[node].formula));
        if (automatic() && m_held == 0) calculate(false);
        return;
    }
    setValue(sheet, row, column, typed.isEmpty() ? SheetCell() : Workbook::CsvValue(typed, QLatin1Char(',')));
}

// Writes a plain value and removes a formula the cell may have had. Unlike the formula branch of
// setInput() it makes no node, so a large table of constants that no formula names adds nothing to
// the graph.
void SheetCalc::setValue(int sheet, int row, int column, const SheetCell& value) {
    checkSheet(sheet);
    if (row < 0 || column < 0 || row >= kSheetMaxRows || column >= kSheetMaxColumns)
        throw SpreadsheetError(QStringLiteral("A célula está fora dos limites da folha.").toStdString());
    syncLayout(sheet);
    Sheet& s = sheetAt(sheet);
    const quint64 key = keyOf(sheet, row, column);
    const quint32 node = findCell(key);
    if (node != kNone && m_cells[node].formula >= 0) {
        forgetCyclesOf(node);
        removeFormula(node);
    }
    // A null value and an empty text both count as clearing the cell, so neither leaves an entry
    // that would look filled.
    const bool empty = !value.isValid() || value.isNull() ||
                       (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    SheetCellData* entry = s.find(row, column);
    if (empty) {
        if (entry) {
            entry->value = SheetCell();
            entry->formula.clear();
            // An entry with a style stays in the sheet without a value, or clearing the cell would
            // lose its format. Only an unstyled one is erased.
            if (entry->style == 0) {
                s.erase(row, column);
                entry = nullptr;
            }
        }
    } else {
        if (!entry) entry = &s.entry(row, column);
        entry->value = value;
        entry->formula.clear();
    }
    m_layoutSeen[sheet] = s.layoutStamp();
    if (node != kNone) {
        // After an erase `entry` is null, and the node must be told so; it would otherwise keep
        // pointing at data that is gone.
        m_cells[node].data = entry;
        readNumber(m_cells[node]);
    }
    // The key is noted and not the node, because a cell without a node can still lie inside an
    // area that some formula sums.
    m_pendingCells.push_back(key);
    if (automatic() && m_held == 0) calculate(false);
}

void SheetCalc::clear(int sheet, int row, int column) {
    setValue(sheet, row, column, SheetCell());
}

// A1 text is returned as stored, with the spacing and line breaks that were typed. Other styles
// have no stored text, so it is written from the program for this cell's position.
QString SheetCalc::formulaText(int sheet, int row, int column, RefStyle style, FormulaSyntax syntax) const {
    if (sheet < 0 || sheet >= m_book.sheets.size()) return {};
    const QString stored = m_book.sheets[sheet].formula(row, column);
    const auto shown = [syntax](const QString& f) {
        return syntax == FormulaSyntax::Local ? FormulaToLocal(f) : f;
    };
    if (style == RefStyle::A1 || stored.isEmpty()) return shown(stored);
    const quint32 node = findCell(keyOf(sheet, row, column));
    // A formula that could not be read has text but no program, and is shown as stored in whatever
    // style is asked for.
    if (node == kNone || m_cells[node].formula < 0) return shown(stored);
    const Formula& f = m_formulas[m_cells[node].formula];
    return shown(WriteFormula(programOf(f), writeContext(row, column, style)));
}

// The text to start editing with: the formula when there is one, otherwise the value as text. A
// sheet that does not exist gives empty text.
QString SheetCalc::inputText(int sheet, int row, int column, RefStyle style, FormulaSyntax syntax) const {
    const QString f = formulaText(sheet, row, column, style, syntax);
    if (!f.isEmpty()) return f;
    if (sheet < 0 || sheet >= m_book.sheets.size()) return {};
    return Sheet::CellText(m_book.sheets[sheet].cell(row, column));
}

// The setting is kept in the workbook. Turning it on calculates everything, not just what was
// noted while it was off.
void SheetCalc::setAutomatic(bool on) {
    m_book.autoRecalc = on;
    if (on) recalculate();
}

// Only the release that brings the count to zero calculates, so several edits made while held cost
// one pass. A release without a matching hold does nothing.
void SheetCalc::release() {
    if (m_held > 0 && --m_held == 0 && automatic()) calculate(false);
}

void SheetCalc::recalculate() {
    m_pendingAll = true;
    calculate(true);
}

// ---- the graph ------------------------------------------------------------------------------

void SheetCalc::dependentsOf(quint32 firstDependent, const CellAddress& a, std::vector<quint32>& out) const {
    // Adds to `out` without looking for duplicates: a formula naming the cell both directly and
    // through a range appears twice. calculate() tolerates this because it skips what it has
    // already visited.
    pushDependents(firstDependent, out);
    if (std::size_t(a.sheet) >= m_areasBySheet.size()) return;
    // A range is linked once as an area, not once for each of its cells, so =SUM(A1:A1000) has one
    // link. The price is this test of every area on the sheet for each changed cell.
    for (const quint32 index : m_areasBySheet[a.sheet]) {
        const AreaNode& area = m_areas[index];
        if (area.uses == 0 || !area.address.range.contains(a.row, a.column)) continue;
        pushDependents(area.firstDependent, out);
    }
}

// Tarjan's strongly connected components over the formulas reached from the changes: a
// component is given out only after every one depending on it, so the reverse order is
// the calculation order, and a component of more than one formula (or one depending on
// itself) is a circular reference.
void SheetCalc::calculate(bool all) {
    // In manual mode a partial calculation stops here with its pending lists intact; only a full
    // one goes on.
    if (!automatic() && !all) return;
    for (int s = 0; s < m_book.sheets.size(); ++s) syncLayout(s);
    std::vector<quint32>& roots = m_roots;
    roots.clear();
    if (all || m_pendingAll) {
        for (quint32 f = 0; f < m_formulas.size(); ++f)
            if (m_formulas[f].cell != kNone) roots.push_back(f);
    } else {
        // A pending index may belong to a formula removed since it was noted, so it counts only if
        // the entry still names a cell.
        for (const quint32 f : m_pendingFormulas)
            if (f < m_formulas.size() && m_formulas[f].cell != kNone) roots.push_back(f);
        for (const quint64 key : m_pendingCells) {
            // The changed cell itself needs no evaluation, being a constant now; its dependents
            // are the starting points. Without a node it can still be reached through areas.
            const quint32 node = findCell(key);
            dependentsOf(node == kNone ? kNone : m_cells[node].firstDependent, addressOf(key), roots);
        }
        for (const quint32 f : m_volatile) roots.push_back(f);
    }
    m_pendingAll = false;
    m_pendingCells.clear();
    m_pendingFormulas.clear();
    if (roots.empty()) return;

    // A formula keeps only where this pass reached it (m_visit, 0 for not reached); the
    // rest of the search is kept by that order of visits, so it takes room for what the
    // change reaches rather than for every formula.
    const std::size_t n = m_formulas.size();
    // A normal pass resets its own marks at the end and clears the flag. The flag is still set
    // here only when the last pass was broken off, for instance by an exception, and then every
    // mark is wiped.
    if (m_visitDirty) std::fill(m_visit.begin(), m_visit.end(), 0);
    if (m_visit.size() < n) m_visit.resize(n, 0);
    m_visitDirty = true;
    auto& low = m_low;
    auto& onStack = m_onStack;
    low.clear();
    onStack.clear();
    // The working lists are kept between calculations, so a large one does not grow
    // its memory afresh every time.
    auto& frames = m_frames;
    auto& successors = m_successors;
    auto& path = m_path;
    auto& order = m_order;
    frames.clear();
    successors.clear();
    path.clear();
    order.clear();
    std::vector<std::pair<std::size_t, std::size_t>> cycles; // spans of `order`
    std::vector<quint32> selfLoops;
    auto enter = [&](quint32 f) {
        // The visit number is stored plus one, so that 0 can mean "not reached"; `low` and
        // `onStack` are indexed by the number itself.
        const auto visit = quint32(low.size());
        m_visit[f] = visit + 1;
        low.push_back(visit);
        onStack.push_back(1);
        path.push_back(f);
        // The dependents of all open formulas share one vector used as a stack: each frame owns
        // the stretch from `begin` to `end` and gives it back when it closes.
        const std::size_t begin = successors.size();
        dependentsOf(m_cells[m_formulas[f].cell].firstDependent, addressOf(m_cells[m_formulas[f].cell].key),
                     successors);
        frames.push_back({f, begin, begin, successors.size()});
    };
    for (const quint32 root : roots) {
        if (m_visit[root]) continue;
        enter(root);
        // The search keeps its own frames instead of calling itself, so a chain of many thousand
        // formulas cannot exhaust the call stack.
        while (!frames.empty()) {
            Frame& top = frames.back();
            const quint32 v = top.formula;
            const quint32 vi = m_visit[v] - 1;
            if (top.next < top.end) {
                // enter() can move the frames in memory and leave `top` dangling. The next
                // dependent is therefore taken and counted before the call, and the loop starts
                // over right after it.
                const quint32 w = successors[top.next++];
                if (w == v) selfLoops.push_back(v);
                if (!m_visit[w])
                    enter(w);
                else if (onStack[m_visit[w] - 1])
                    low[vi] = std::min(low[vi], m_visit[w] - 1);
                continue;
            }
            // No formula reached from this one leads further back, so it and everything above it
            // on the path form one component. In a sheet without circles each component is a
            // single formula.
            if (low[vi] == vi) {
                const std::size_t start = order.size();
                quint32 w = 0;
                do {
                    w = path.back();
                    path.pop_back();
                    onStack[m_visit[w] - 1] = 0;
                    order.push_back(w);
                } while (w != v);
                // A component of one formula is a circle only if it names itself, as =A1+1 in A1
                // does. The size alone would not show that, hence the list of self loops.
                if (order.size() - start > 1 ||
                    std::find(selfLoops.begin(), selfLoops.end(), v) != selfLoops.end())
                    cycles.push_back({start, order.size()});
            }
            successors.resize(top.begin);
            frames.pop_back();
            if (!frames.empty()) {
                // What the finished formula could reach back to is also within reach of the one
                // that led to it. A recursive search would do this after its call returned.
                const quint32 parent = m_visit[frames.back().formula] - 1;
                low[parent] = std::min(low[parent], low[vi]);
            }
        }
        successors.clear();
    }
    // Cycle members are marked in the (now empty) stack flags.
    for (const auto& [from, to] : cycles)
        for (std::size_t k = from; k < to; ++k) onStack[m_visit[order[k]] - 1] = 1;
    m_writeBack.clear();
    // `order` holds dependents before what they depend on, so it is walked from the back. With B1
    // =A1 and C1 =B1, a change of A1 gives the order C1, B1, and B1 is evaluated first.
    for (std::size_t k = order.size(); k-- > 0;) evaluate(order[k], onStack[m_visit[order[k]] - 1] != 0);
    // Only the formulas reached are reset, which keeps a small change cheap in a workbook with
    // many formulas.
    for (const quint32 f : order) m_visit[f] = 0;
    m_visitDirty = false;
    // Numbers reach their cells in a pass of their own: the cells lie scattered, and
    // writes that wait on nothing else overlap.
    constexpr std::size_t ahead = 16;
    for (std::size_t k = 0; k < m_writeBack.size(); ++k) {
        // Asks for the cell 16 places ahead to be fetched for writing, so it is likely to be in
        // the cache when its turn comes. It is a hint with no effect on results.
        if (k + ahead < m_writeBack.size())
            __builtin_prefetch(m_cells[m_formulas[m_writeBack[k + ahead]].cell].data, 1);
        const CellNode& node = m_cells[m_formulas[m_writeBack[k]].cell];
        if (!node.data || !node.hasNumber()) continue;
        const double r = node.number;
        // Whole results are stored as integers: 6 / 2 gives the integer 3, and 2.5 stays a double.
        // From 1e15 upward whole values stay doubles too.
        if (r == std::floor(r) && std::fabs(r) < 1e15)
            node.data->value.setValue(qlonglong(r));
        else
            node.data->value.setValue(r);
    }
    // Told last, with the lists copied: the handler may change the workbook again.
    std::vector<std::vector<quint32>> found;
    // `order` is a working list shared by all passes, so a calculation started from the handler
    // would overwrite it while the spans are still being read.
    for (const auto& [from, to] : cycles) found.emplace_back(order.begin() + from, order.begin() + to);
    for (const auto& members : found) reportCycle(members);
}

void SheetCalc::reportCycle(const std::vector<quint32>& members) {
    QStringList names;
    for (const quint32 f : members) names << nameOf(m_formulas[f].cell);
    // Sorting makes the key independent of where the search entered the circle, so the same set of
    // cells is recognised each time and told only once.
    std::sort(names.begin(), names.end());
    const QString key = names.join(u'|');
    if (m_reportedCycles.contains(key)) return;
    // Noted before the handler is called, so that a calculation started by the handler does not
    // report the same circle again.
    m_reportedCycles.insert(key);
    if (m_onCycle) m_onCycle(names);
}

// Forgets each reported circle this cell was part of. The name must be built by nameOf(), exactly
// as the keys in reportCycle() are, or it would not match.
void SheetCalc::forgetCyclesOf(quint32 cellIndex) {
    if (m_reportedCycles.isEmpty()) return;
    const QString cellName = nameOf(cellIndex);
    for (auto it = m_reportedCycles.begin(); it != m_reportedCycles.end();) {
        if (it->split(u'|').contains(cellName))
            it = m_reportedCycles.erase(it);
        else
            ++it;
    }
}

QString SheetCalc::nameOf(quint32 cellIndex) const {
    const CellAddress a = addressOf(m_cells[cellIndex].key);
    const QString sheet = a.sheet < m_book.sheets.size() ? m_book.sheets.at(a.sheet).name : QString();
    return sheet + u'!' + CellName(a.row, a.column);
}

// ---- evaluation -----------------------------------------------------------------------------

// Arithmetic over numbers alone, without the general values: false as soon as anything
// else turns up (text, a date, an error, a division by zero), which the general
// evaluation then answers.
bool SheetCalc::evaluateArithmetic(const Formula& formula, double& result) const {
    // The stack is a plain array without bounds tests; addFormula() allows only programs short
    // enough for it. For =A1*2+1 with 5 in A1 it holds 5 and 2, then 10, then 10 and 1, then 11.
    double st[kArithmeticDepth];
    int sp = 0;
    for (quint32 k = 0; k < formula.size; ++k) {
        const Instr& i = m_code[formula.offset + k];
        switch (i.op) {
        case FormulaOp::Number:
            st[sp++] = m_numbers[i.index];
            break;
        case FormulaOp::Ref: {
            const CellNode& n = m_cells[i.index];
            // The node's number comes first because it may have been calculated in this very pass,
            // while the cell still holds the old value until the write-back.
            if (n.hasNumber()) {
                st[sp++] = n.number;
                break;
            }
            const SheetCellData* d = n.data;
            if (!d) {
                st[sp++] = 0;
                break;
            }
            const QVariant& v = d->value;
            switch (v.metaType().id()) {
            case QMetaType::Double:
                st[sp++] = *static_cast<const double*>(v.constData());
                break;
            case QMetaType::LongLong:
                st[sp++] = double(*static_cast<const qlonglong*>(v.constData()));
                break;
            case QMetaType::Int:
                st[sp++] = *static_cast<const int*>(v.constData());
                break;
            // A cell that exists without a value, perhaps only styled, counts as 0 like one that
            // does not exist.
            case QMetaType::UnknownType:
                st[sp++] = 0;
                break;
            default:
                return false;
            }
            break;
        }
        case FormulaOp::Negate:
            st[sp - 1] = -st[sp - 1];
            break;
        case FormulaOp::Percent:
            st[sp - 1] /= 100.0;
            break;
        case FormulaOp::Plus:
        case FormulaOp::Paren:
            break;
        case FormulaOp::Add:
            --sp;
            st[sp - 1] += st[sp];
            break;
        case FormulaOp::Subtract:
            --sp;
            st[sp - 1] -= st[sp];
            break;
        case FormulaOp::Multiply:
            --sp;
            st[sp - 1] *= st[sp];
            break;
        case FormulaOp::Divide:
            --sp;
            // Giving up here loses nothing: evaluate() runs the program again from the start and
            // gives the proper error value.
            if (st[sp] == 0) return false;
            st[sp - 1] /= st[sp];
            break;
        case FormulaOp::Power:
            --sp;
            if (st[sp - 1] == 0 && st[sp] < 0) return false;
            st[sp - 1] = std::pow(st[sp - 1], st[sp]);
            break;
        default:
            return false;
        }
    }
    // An overflow ends as infinity and a root of a negative number as NaN; both go to the general
    // evaluation, which turns them into a Num error.
    if (sp != 1 || !std::isfinite(st[0])) return false;
    result = st[0];
    return true;
}

// Calculates one formula, on the condition that all it depends on is done already, which the order
// in calculate() ensures. Simple arithmetic leaves its number in the node for the later
// write-back; every other result goes into the cell at once.
void SheetCalc::evaluate(quint32 f, bool inCycle) {
    ++m_evaluations;
    const Formula& formula = m_formulas[f];
    CellNode& node = m_cells[formula.cell];
    SheetCellData* out = node.data;
    // The old number is dropped first, so a result that is a text or an error does not leave it
    // behind for dependents to read.
    node.number = std::numeric_limits<double>::quiet_NaN();
    // Members of a circle have no valid order, so their programs are not run. Each gets a Value
    // error, which formulas outside the circle then read like any other error.
    if (inCycle) {
        if (out) out->value = ErrorCell(CellError::Value);
        return;
    }
    if (double r = 0; formula.arithmetic && evaluateArithmetic(formula, r)) {
        if (!out) return;
        node.number = r;
        m_writeBack.push_back(f);
        return;
    }
    std::vector<CalcValue>& st = m_stack;
    st.clear();
    // Replaces two operands by one slot. On success the left operand's slot remains for
    // setNumber() to fill; on failure it holds the error and the operator is skipped. The left
    // operand is converted first, so its error wins when both have one.
    auto pop2 = [&](double& a, double& b) -> bool {
        CalcValue& y = st[st.size() - 1];
        CalcValue& x = st[st.size() - 2];
        CellError e = CellError::Value;
        if (!ToNumber(x, a, e) || !ToNumber(y, b, e)) {
            st.pop_back();
            st.back() = CalcValue::err(e);
            return false;
        }
        st.pop_back();
        return true;
    };
    // Writes over the top of the stack in place and resets what the operand left there, so a
    // result does not pass for a value read from a cell. Infinity and NaN become a Num error.
    auto setNumber = [&](double v) {
        CalcValue& r = st.back();
        if (!std::isfinite(v)) {
            r = CalcValue::err(CellError::Num);
            return;
        }
        r.kind = CalcValue::Number;
        r.fromRef = false;
        r.num = v;
        if (!r.text.isNull()) r.text = QString();
    };
    for (quint32 k = 0; k < formula.size; ++k) {
        const Instr& i = m_code[formula.offset + k];
        switch (i.op) {
        case FormulaOp::Number:
            st.push_back(CalcValue::number(m_numbers[i.index]));
            break;
        case FormulaOp::Text:
            st.push_back(CalcValue::string(m_texts.value(qsizetype(i.index))));
            break;
        case FormulaOp::Bool:
            st.push_back(CalcValue::boolean(i.index != 0));
            break;
        case FormulaOp::Error:
            st.push_back(CalcValue::err(CellError(i.index)));
            break;
        case FormulaOp::Name:
            st.push_back(CalcValue::err(CellError::Name));
            break;
        case FormulaOp::Missing:
            st.emplace_back();
            break;
        case FormulaOp::Ref: {
            const CellNode& n = m_cells[i.index];
            if (n.hasNumber())
                st.push_back(CalcValue::number(n.number));
            else
                st.push_back(n.data ? CalcValueOf(n.data->value) : CalcValue());
            // Marks the value as read from a cell, so that a function can tell it from one written
            // in the formula.
            st.back().fromRef = true;
            break;
        }
        // Only the address and the node go on the stack; no cell is read yet. A function walks the
        // contents through forEachInArea() if it needs them.
        case FormulaOp::Area: {
            CalcValue v;
            v.kind = CalcValue::Area;
            v.area = m_areas[i.index].address;
            v.areaNode = i.index;
            st.push_back(std::move(v));
            break;
        }
        case FormulaOp::Negate:
        case FormulaOp::Percent: {
            double a = 0;
            CellError e = CellError::Value;
            if (!ToNumber(st.back(), a, e))
                st.back() = CalcValue::err(e);
            else
                setNumber(i.op == FormulaOp::Negate ? -a : a / 100.0);
            break;
        }
        // A leading plus and brackets leave the operand as it is, without turning a text into a
        // number. Brackets are kept in the program so that the formula can be written back with
        // them.
        case FormulaOp::Plus:
        case FormulaOp::Paren:
            break;
        case FormulaOp::Add:
        case FormulaOp::Subtract:
        case FormulaOp::Multiply:
        case FormulaOp::Divide:
        case FormulaOp::Power: {
            double a = 0, b = 0;
            if (!pop2(a, b)) break;
            switch (i.op) {
            case FormulaOp::Add:
                setNumber(a + b);
                break;
            case FormulaOp::Subtract:
                setNumber(a - b);
                break;
            case FormulaOp::Multiply:
                setNumber(a * b);
                break;
            case FormulaOp::Divide:
                if (b == 0)
                    st.back() = CalcValue::err(CellError::Div0);
                else
                    setNumber(a / b);
                break;
            default:
                // Zero to a negative power is a division by zero and is named as such; std::pow
                // would give infinity, which setNumber() would report as a Num error.
                if (a == 0 && b < 0)
                    st.back() = CalcValue::err(CellError::Div0);
                else
                    setNumber(std::pow(a, b));
                break;
            }
            break;
        }
        case FormulaOp::Concat: {
            CalcValue y = std::move(st.back());
            st.pop_back();
            CalcValue& x = st.back();
            // An error on the left is already in the slot of the result, so nothing needs doing;
            // one on the right is looked at only after that.
            if (x.isError()) break;
            if (y.isError()) {
                x = y;
                break;
            }
            if (x.kind == CalcValue::Area || y.kind == CalcValue::Area) {
                x = CalcValue::err(CellError::Value);
                break;
            }
            x = CalcValue::string(ToText(x) + ToText(y));
            break;
        }
        case FormulaOp::Equal:
        case FormulaOp::NotEqual:
        case FormulaOp::Less:
        case FormulaOp::LessEqual:
        case FormulaOp::Greater:
        case FormulaOp::GreaterEqual: {
            CalcValue y = std::move(st.back());
            st.pop_back();
            CalcValue& x = st.back();
            if (x.isError()) break;
            if (y.isError()) {
                x = y;
                break;
            }
            if (x.kind == CalcValue::Area || y.kind == CalcValue::Area) {
                x = CalcValue::err(CellError::Value);
                break;
            }
            const int c = sheet_calc::compareValues(x, y);
            bool r = false;
            switch (i.op) {
            case FormulaOp::Equal:
                r = c == 0;
                break;
            case FormulaOp::NotEqual:
                r = c != 0;
                break;
            case FormulaOp::Less:
                r = c < 0;
                break;
            case FormulaOp::LessEqual:
                r = c <= 0;
                break;
            case FormulaOp::Greater:
                r = c > 0;
                break;
            default:
                r = c >= 0;
                break;
            }
            x = CalcValue::boolean(r);
            break;
        }
        case FormulaOp::Call: {
            // The arguments are the top argc values of the stack, in the order they were written,
            // and the function sees them in place without a copy.
            const std::size_t argc = i.flags;
            CalcValue r;
            if (i.fn == kUnknownFunction)
                r = CalcValue::err(CellError::Name);
            else
                r = m_functions.at(i.fn).call(*this,
                                              std::span<const CalcValue>(st.data() + st.size() - argc, argc));
            // The arguments can go only now, because the function's span points into the stack.
            // With 5 values and 2 arguments, 3 remain and the result becomes the fourth.
            st.resize(st.size() - argc);
            st.push_back(std::move(r));
            break;
        }
        }
    }
    if (!out) return;
    if (st.empty()) {
        out->value = ErrorCell(CellError::Value);
        return;
    }
    const CalcValue& r = st.back();
    // A cell holds one value, so a formula that ends in a range, such as =A1:A3, shows a Value
    // error.
    out->value = r.kind == CalcValue::Area ? ErrorCell(CellError::Value) : SheetCellOf(r);
    // This result is already in the cell, so its number is cached at once for the dependents
    // evaluated next.
    readNumber(node);
}

void SheetCalc::forEachInArea(const CalcValue& value,
                              const std::function<void(int, int, const CalcValue&)>& visit) const {
    const AreaAddress& area = value.area;
    if (area.sheet < 0 || area.sheet >= m_book.sheets.size()) return;
    const Sheet& sheet = m_book.sheets.at(area.sheet);
    // The list of filled cells is kept with the area, so many formulas over one range search the
    // sheet once. A value that carries no valid area node takes the plain walk at the end.
    if (value.areaNode < m_areas.size()) {
        AreaNode& node = m_areas[value.areaNode];
        // Made again when cells come or go, or a cell gets a node (its number may then be
        // newer than its cell's value during a pass).
        if (node.cellsStamp != sheet.layoutStamp() || node.cellsStamp == 0 ||
            node.cellsNodes != m_cells.size()) {
            node.cells.clear();
            node.loose.clear();
            sheet.forEachInRange(area.range, [&](int row, int column, const SheetCellData& d) {
                const quint32 n = findCell(keyOf(area.sheet, row, column));
                // A node's cell is the one found here (nodes follow the layout too).
                if (n != kNone && m_cells[n].data == &d) {
                    node.cells.push_back(n);
                    return;
                }
                // A loose cell is one without a usable node. It goes into a list of its own, and
                // the marked index keeps it in its place among the others, so the visiting order
                // is that of the sheet.
                node.cells.push_back(kLooseCell | quint32(node.loose.size()));
                node.loose.push_back({row, column, &d});
            });
            node.cells.shrink_to_fit();
            node.loose.shrink_to_fit();
            node.cellsStamp = sheet.layoutStamp();
            node.cellsNodes = m_cells.size();
        }
        // One value serves for all numbers of the walk, which saves making one for each cell. A
        // visitor that wants to keep it must copy it.
        CalcValue number = CalcValue::number(0);
        for (const quint32 c : node.cells) {
            if (c & kLooseCell) {
                const AreaCell& loose = node.loose[c & ~kLooseCell];
                if (loose.data->value.isValid())
                    visit(loose.row, loose.column, CalcValueOf(loose.data->value));
                continue;
            }
            const CellNode& n = m_cells[c];
            // The key holds the column in its low 14 bits and the row in the 26 bits above, so
            // 32771 = 2 * 16384 + 3 is row 2, column 3, both counted from 0.
            const int row = int((n.key >> 14) & 0x3FFFFFF), column = int(n.key & 0x3FFF);
            if (n.hasNumber()) {
                number.num = n.number;
                visit(row, column, number);
            } else if (n.data && n.data->value.isValid()) {
                visit(row, column, CalcValueOf(n.data->value));
            }
        }
        return;
    }
    sheet.forEachInRange(area.range, [&](int row, int column, const SheetCellData& d) {
        if (d.value.isNull() || !d.value.isValid()) return;
        visit(row, column, CalcValueOf(d.value));
    });
}

// Reads one cell for a function: an unknown sheet gives a Ref error and a missing cell an empty
// value.
CalcValue SheetCalc::cellValue(int sheet, int row, int column) const {
    if (sheet < 0 || sheet >= m_book.sheets.size()) return CalcValue::err(CellError::Ref);
    // A number calculated in this pass may not be in its cell yet.
    if (const quint32 node = findCell(keyOf(sheet, row, column)); node != kNone)
        if (m_cells[node].hasNumber()) return CalcValue::number(m_cells[node].number);
    const SheetCellData* d = m_book.sheets[sheet].find(row, column);
    return d ? CalcValueOf(d->value) : CalcValue();
}

// ---- moving references ----------------------------------------------------------------------

void SheetCalc::restructure(int sheet,
                            const std::function<std::optional<CellAddress>(const CellAddress&)>& moveCell,
                            const std::function<std::optional<AreaAddress>(const AreaAddress&)>& moveArea,
                            const std::function<bool(int& row, int& column)>& moveModel) {
    struct Rewrite {
        CellAddress at;
        QString text;
    };
    // The new texts are written first, while the graph still matches the old places. Then the
    // cells move, then the texts go to their new places, and rebuild() reads the result. Another
    // order would mix old and new addresses.
    std::vector<Rewrite> rewrites;
    for (const Formula& f : m_formulas) {
        if (f.cell == kNone) continue;
        const CellAddress at = addressOf(m_cells[f.cell].key);
        FormulaWriteContext ctx = writeContext(at.row, at.column, RefStyle::A1);
        const std::vector<FormulaInstr> program = programOf(f);
        // Written once without moving, so that the comparison shows only what the move changed.
        // The stored text may differ from both in spacing, and a formula with no moved reference
        // keeps it as typed.
        const QString before = WriteFormula(program, ctx);
        // The flags are ignored because inserting and deleting move the cell that is meant: $A$5
        // follows it just as A5 does.
        ctx.moveCell = [&](const CellAddress& a, std::uint8_t) { return moveCell(a); };
        ctx.moveArea = [&](const AreaAddress& a, std::uint8_t) { return moveArea(a); };
        const QString after = WriteFormula(program, ctx);
        if (after != before) rewrites.push_back({at, after});
    }
    Sheet& s = sheetAt(sheet);
    s.remapCells(moveModel);
    QVector<CellRange> merges;
    for (const CellRange& m : s.merges)
        if (const auto moved = moveArea(AreaAddress{sheet, m, AreaKind::Cells});
            moved && moved->range.isValid())
            merges.append(moved->range);
    s.merges = merges;
    if (s.printArea.isValid()) {
        const auto moved = moveArea(AreaAddress{sheet, s.printArea, AreaKind::Cells});
        s.printArea = moved ? moved->range : CellRange();
    }
    for (Rewrite& r : rewrites) {
        // moveModel() changes the position in place and says false when the formula's own cell was
        // deleted, in which case its text is dropped. Formulas on other sheets stay where they
        // are.
        if (r.at.sheet == sheet && !moveModel(r.at.row, r.at.column)) continue;
        if (SheetCellData* d = sheetAt(r.at.sheet).find(r.at.row, r.at.column)) d->formula = r.text;
    }
    rebuild();
}

// A positive count inserts rows before `row`, a negative one deletes from it. Only the columns
// from left to right take part, which is how insertCells() and deleteCells() shift a block while
// its neighbours stay.
void SheetCalc::shiftRows(int sheet, int row, int count, int left, int right) {
    checkSheet(sheet);
    if (count == 0) return;
    // Heights and hidden marks belong to whole rows, so they move only when all columns do.
    const bool wholeRows = left == 0 && right >= kSheetMaxColumns - 1;
    auto cell = [=](const CellAddress& a) -> std::optional<CellAddress> {
        if (a.sheet != sheet || a.column < left || a.column > right) return a;
        const auto r = sheet_calc::shiftIndex(a.row, row, count, kSheetMaxRows);
        if (!r) return std::nullopt;
        return CellAddress{a.sheet, *r, a.column};
    };
    auto area = [=](const AreaAddress& a) -> std::optional<AreaAddress> {
        // A whole-column reference covers every row before and after the shift and so needs no
        // change.
        if (a.sheet != sheet || a.kind == AreaKind::Columns) return a;
        // A range only partly across the shifted columns stays where it is.
        if (a.range.left < left || a.range.right > right) return a;
        const auto r = sheet_calc::shiftInterval(a.range.top, a.range.bottom, row, count, kSheetMaxRows);
        if (!r) return std::nullopt;
        AreaAddress moved = a;
        moved.range.top = r->first;
        moved.range.bottom = r->second;
        return moved;
    };
    // Tells where the cells themselves go, by the same rule as the references to them. The two
    // must agree, or formulas would point beside the moved cells.
    auto model = [=](int& r, int& c) {
        if (c < left || c > right) return true;
        const auto moved = sheet_calc::shiftIndex(r, row, count, kSheetMaxRows);
        if (!moved) return false;
        r = *moved;
        return true;
    };
    if (wholeRows) {
        Sheet& s = sheetAt(sheet);
        std::map<int, double> heights;
        for (const auto& [r, h] : s.rowHeights)
            if (const auto m = sheet_calc::shiftIndex(r, row, count, kSheetMaxRows)) heights[*m] = h;
        s.rowHeights = heights;
        QSet<int> hidden;
        for (const int r : s.hiddenRows)
            if (const auto m = sheet_calc::shiftIndex(r, row, count, kSheetMaxRows)) hidden.insert(*m);
        s.hiddenRows = hidden;
    }
    restructure(sheet, cell, area, model);
}

// The same as shiftRows() with the axes exchanged: whole-row references stay, and a range reaching
// beyond top or bottom is left alone.
void SheetCalc::shiftColumns(int sheet, int column, int count, int top, int bottom) {
    checkSheet(sheet);
    if (count == 0) return;
    const bool wholeColumns = top == 0 && bottom >= kSheetMaxRows - 1;
    auto cell = [=](const CellAddress& a) -> std::optional<CellAddress> {
        if (a.sheet != sheet || a.row < top || a.row > bottom) return a;
        const auto c = sheet_calc::shiftIndex(a.column, column, count, kSheetMaxColumns);
        if (!c) return std::nullopt;
        return CellAddress{a.sheet, a.row, *c};
    };
    auto area = [=](const AreaAddress& a) -> std::optional<AreaAddress> {
        if (a.sheet != sheet || a.kind == AreaKind::Rows) return a;
        if (a.range.top < top || a.range.bottom > bottom) return a;
        const auto c =
            sheet_calc::shiftInterval(a.range.left, a.range.right, column, count, kSheetMaxColumns);
        if (!c) return std::nullopt;
        AreaAddress moved = a;
        moved.range.left = c->first;
        moved.range.right = c->second;
        return moved;
    };
    auto model = [=](int& r, int& c) {
        if (r < top || r > bottom) return true;
        const auto moved = sheet_calc::shiftIndex(c, column, count, kSheetMaxColumns);
        if (!moved) return false;
        c = *moved;
        return true;
    };
    if (wholeColumns) {
        Sheet& s = sheetAt(sheet);
        std::map<int, double> widths;
        for (const auto& [c, w] : s.columnWidths)
            if (const auto m = sheet_calc::shiftIndex(c, column, count, kSheetMaxColumns)) widths[*m] = w;
        s.columnWidths = widths;
        QSet<int> hidden;
        for (const int c : s.hiddenColumns)
            if (const auto m = sheet_calc::shiftIndex(c, column, count, kSheetMaxColumns)) hidden.insert(*m);
        s.hiddenColumns = hidden;
    }
    restructure(sheet, cell, area, model);
}

// The count must be positive here, because shiftRows() takes a negative one as a deletion; 0 and
// below do nothing. The three methods after this keep the same rule.
void SheetCalc::insertRows(int sheet, int row, int count) {
    if (count > 0) shiftRows(sheet, row, count, 0, kSheetMaxColumns - 1);
}
void SheetCalc::deleteRows(int sheet, int row, int count) {
    if (count > 0) shiftRows(sheet, row, -count, 0, kSheetMaxColumns - 1);
}
void SheetCalc::insertColumns(int sheet, int column, int count) {
    if (count > 0) shiftColumns(sheet, column, count, 0, kSheetMaxRows - 1);
}
void SheetCalc::deleteColumns(int sheet, int column, int count) {
    if (count > 0) shiftColumns(sheet, column, -count, 0, kSheetMaxRows - 1);
}

// The range gives both the size of the shift and the strip that moves: rows 2 to 4 shifted
// vertically insert 3 rows at 2, within the range's columns only.
void SheetCalc::insertCells(int sheet, const CellRange& r, Shift shift) {
    if (!r.isValid()) return;
    if (shift == Shift::Vertically)
        shiftRows(sheet, r.top, r.bottom - r.top + 1, r.left, r.right);
    else
        shiftColumns(sheet, r.left, r.right - r.left + 1, r.top, r.bottom);
}

// Deletes the cells and closes the gap from below or from the right. The size is passed as a
// negative count, so rows 2 to 4 give -3.
void SheetCalc::deleteCells(int sheet, const CellRange& r, Shift shift) {
    if (!r.isValid()) return;
    if (shift == Shift::Vertically)
        shiftRows(sheet, r.top, -(r.bottom - r.top + 1), r.left, r.right);
    else
        shiftColumns(sheet, r.left, -(r.right - r.left + 1), r.top, r.bottom);
}

// Copies a value as it is and a formula with its relative references moved by the same distance.
// Both end in setValue() or setInput(), so the target keeps its style, and pending work and
// calculation are handled there.
void SheetCalc::copyCell(int sheet, int row, int column, int toSheet, int toRow, int toColumn) {
    checkSheet(sheet);
    checkSheet(toSheet);
    const int dr = toRow - row, dc = toColumn - column;
    const quint32 node = findCell(keyOf(sheet, row, column));
    if (node == kNone || m_cells[node].formula < 0) {
        setValue(toSheet, toRow, toColumn, m_book.sheets[sheet].cell(row, column));
        return;
    }
    auto within = [](int r, int c) { return r >= 0 && c >= 0 && r < kSheetMaxRows && c < kSheetMaxColumns; };
    FormulaWriteContext ctx = writeContext(toRow, toColumn, RefStyle::A1);
    ctx.moveCell = [&](const CellAddress& a, std::uint8_t flags) -> std::optional<CellAddress> {
        CellAddress m = a;
        // A reference that names no sheet means the formula's own, so in the copy it means the
        // target sheet. Copying =A1+$B$1 two rows down gives =A3+$B$1.
        if (!(flags & kSheetNamed)) m.sheet = toSheet;
        if (!(flags & kAbsRow)) m.row += dr;
        if (!(flags & kAbsColumn)) m.column += dc;
        if (!within(m.row, m.column)) return std::nullopt;
        return m;
    };
    ctx.moveArea = [&](const AreaAddress& a, std::uint8_t flags) -> std::optional<AreaAddress> {
        AreaAddress m = a;
        if (!(flags & kSheetNamed)) m.sheet = toSheet;
        // Whole columns have no rows to move, and whole rows no columns; moving them would push
        // the range off the sheet.
        if (a.kind != AreaKind::Columns) {
            if (!(flags & kAbsRow)) m.range.top += dr;
            if (!(flags & kAbsRow2)) m.range.bottom += dr;
        }
        if (a.kind != AreaKind::Rows) {
            if (!(flags & kAbsColumn)) m.range.left += dc;
            if (!(flags & kAbsColumn2)) m.range.right += dc;
        }
        if (!within(m.range.top, m.range.left) || !within(m.range.bottom, m.range.right)) return std::nullopt;
        // With one end fixed and the other relative, the ends can pass each other: rows $5 to 7
        // copied 4 rows up give 5 and 3, which are put in order as 3 to 5.
        if (m.range.top > m.range.bottom) std::swap(m.range.top, m.range.bottom);
        if (m.range.left > m.range.right) std::swap(m.range.left, m.range.right);
        return m;
    };
    const Formula& f = m_formulas[m_cells[node].formula];
    const QString text = WriteFormula(programOf(f), ctx);
    setInput(toSheet, toRow, toColumn, text);
}

int SheetCalc::addSheet(const QString& name) {
    if (m_book.sheets.size() >= 256)
        throw SpreadsheetError(
            QStringLiteral("Um livro de cálculo não pode ter mais de 256 folhas.").toStdString());
    QString n = name;
    // Without a name, numbering starts after the current count and goes on until one is free: with
    // two sheets, one of them called "folha3", the new one is "Folha4".
    for (int k = m_book.sheets.size() + 1; n.isEmpty(); ++k) {
        const QString candidate = QStringLiteral("Folha%1").arg(k);
        bool used = false;
        for (const Sheet& s : std::as_const(m_book.sheets))
            used = used || s.name.compare(candidate, Qt::CaseInsensitive) == 0;
        if (!used) n = candidate;
    }
    Sheet s;
    s.name = n;
    m_book.sheets.append(s);
    // The lists kept by sheet grow along with the workbook. No rebuild is needed, since the sheet
    // goes to the end and the indexes of the others stay.
    m_layoutSeen.resize(m_book.sheets.size(), ~quint64(0));
    m_areasBySheet.resize(m_book.sheets.size());
    return int(m_book.sheets.size() - 1);
}

// References to the sheet are rewritten while it still exists, because writing a formula looks up
// sheet names by their old indexes. Formulas on the sheet itself are left out, as they go with it.
void SheetCalc::deleteSheet(int sheet) {
    checkSheet(sheet);
    struct Rewrite {
        CellAddress at;
        QString text;
    };
    std::vector<Rewrite> rewrites;
    for (const Formula& f : m_formulas) {
        if (f.cell == kNone) continue;
        const CellAddress at = addressOf(m_cells[f.cell].key);
        if (at.sheet == sheet) continue;
        FormulaWriteContext ctx = writeContext(at.row, at.column, RefStyle::A1);
        const std::vector<FormulaInstr> program = programOf(f);
        const QString before = WriteFormula(program, ctx);
        ctx.moveCell = [&](const CellAddress& a, std::uint8_t) -> std::optional<CellAddress> {
            if (a.sheet == sheet) return std::nullopt;
            return a;
        };
        ctx.moveArea = [&](const AreaAddress& a, std::uint8_t) -> std::optional<AreaAddress> {
            if (a.sheet == sheet) return std::nullopt;
            return a;
        };
        const QString after = WriteFormula(program, ctx);
        if (after != before)
            rewrites.push_back({{at.sheet > sheet ? at.sheet - 1 : at.sheet, at.row, at.column}, after});
    }
    m_book.sheets.removeAt(sheet);
    // Keeps the active sheet within the list when it was the last one; with no sheet left it is 0.
    if (m_book.activeSheet >= m_book.sheets.size())
        m_book.activeSheet = std::max(0, int(m_book.sheets.size()) - 1);
    for (const Rewrite& r : rewrites)
        if (SheetCellData* d = sheetAt(r.at.sheet).find(r.at.row, r.at.column)) d->formula = r.text;
    rebuild();
}

void SheetCalc::convertToValues(int sheet, const CellRange& range) {
    checkSheet(sheet);
    syncLayout(sheet);
    // The cells are gathered first and changed afterwards. Nodes cover every formula the
    // calculator knows, so the sheet itself need not be searched.
    std::vector<quint32> nodes;
    for (quint32 c = 0; c < m_cells.size(); ++c) {
        const CellAddress a = addressOf(m_cells[c].key);
        if (a.sheet == sheet && m_cells[c].formula >= 0 && range.contains(a.row, a.column))
            nodes.push_back(c);
    }
    // The value last calculated stays in the cell, and dependents stay linked to its node. Nothing
    // they read has changed, so no calculation follows.
    for (const quint32 c : nodes) {
        removeFormula(c);
        if (SheetCellData* d = m_cells[c].data) d->formula.clear();
    }
}

} // namespace kv
