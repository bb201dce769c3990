/*
 * Turns formula text into a postfix program and back, and moves formulas between cells. Reader is
 * a recursive-descent parser that emits operands before their operator; WriteFormula() replays
 * such a program on a stack of texts. Instructions hold only indexes for references and texts, so
 * the context used for writing must resolve them to what the reading context stored.
 * RewriteFormula() joins the two with tables of its own and lets movers change each reference in
 * between, which is how MoveFormula() works. FormulaToFile() and FormulaToLocal() do not parse:
 * they only exchange decimal signs and argument separators in the text.
 */
#include "output/spreadsheet/engine/SheetFormula.h"

#include <QLocale>
#include <cmath>

namespace kv {

// The position counts characters from 1. It and the bare message are also kept apart from the
// composed text, so a caller can use them without taking what() to pieces.
FormulaError::FormulaError(int position, const QString& message)
    : std::runtime_error(
          QStringLiteral("Fórmula inválida (posição %1): %2").arg(position).arg(message).toStdString()),
      m_position(position), m_message(message) {}

namespace formula_read {

bool isLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
// The last test admits accented and other non-ASCII letters in names, while isLetter() stays with
// A to Z because column letters are read with it.
bool isNameChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'_' || c == u'.' || c.isLetter();
}

// One reference's parts as read: the row and column (absolute in the sheet), whether each
// is "$"-fixed, and which parts the text had (a whole column has no row).
struct RefPart {
    int row = -1, column = -1;
    bool absRow = false, absColumn = false;
};

class Reader {
public:
    Reader(const QString& text, const FormulaReadContext& context) : s(text), ctx(context) {}

    // The length is checked before anything is parsed, and the position reported is the first
    // character over the limit. The leading "=" is optional. Whatever is left after one complete
    // expression is an error, so "1 2" is refused at the "2". The program is moved out at the end,
    // so a Reader serves for one run only.
    std::vector<FormulaInstr> run() {
        if (s.size() > kFormulaMaxLength)
            throw FormulaError(kFormulaMaxLength + 1,
                               QStringLiteral("a fórmula tem mais de %1 caracteres").arg(kFormulaMaxLength));
        skipBlanks();
        if (pos < s.size() && s[pos] == u'=') ++pos;
        skipBlanks();
        if (pos >= s.size()) fail(QStringLiteral("a fórmula está vazia"));
        expression(0);
        skipBlanks();
        if (pos < s.size()) fail(QStringLiteral("\"%1\" inesperado").arg(s[pos]));
        return std::move(out);
    }

private:
    // Both are references, not copies: the text and the context must outlive the Reader.
    const QString& s;
    const FormulaReadContext& ctx;
    qsizetype pos = 0;
    int depth = 0;
    std::vector<FormulaInstr> out;

    [[noreturn]] void fail(const QString& why) const { throw FormulaError(int(pos) + 1, why); }

    void skipBlanks() {
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t' || s[pos] == u'\n' || s[pos] == u'\r'))
            ++pos;
    }
    bool peek(QStringView what) const { return QStringView(s).mid(pos).startsWith(what); }

    // Appends one instruction; the order of the calls is the order of evaluation. For an Area,
    // `fn` carries the AreaKind instead of a function number.
    void put(FormulaOp op, std::uint32_t index = 0, std::uint8_t flags = 0, std::uint16_t fn = 0) {
        FormulaInstr i;
        i.op = op;
        i.index = index;
        i.flags = flags;
        i.fn = fn;
        out.push_back(i);
    }

    // Counts one level of nesting for as long as it is in scope, whichever way the scope is left.
    // Signs, parentheses and calls each take one, since these are the constructs that can recurse
    // without end; the limit keeps a long run of "(" or "-" from exhausting the call stack.
    struct Nest {
        Reader& r;
        explicit Nest(Reader& reader) : r(reader) {
            if (++r.depth > kFormulaMaxDepth)
                r.fail(QStringLiteral("a fórmula tem mais de %1 níveis encadeados").arg(kFormulaMaxDepth));
        }
        ~Nest() { --r.depth; }
    };

    // The binary operators by precedence; all of them group from the left.
    static int precedence(FormulaOp op) {
        switch (op) {
        case FormulaOp::Equal:
        case FormulaOp::NotEqual:
        case FormulaOp::Less:
        case FormulaOp::LessEqual:
        case FormulaOp::Greater:
        case FormulaOp::GreaterEqual:
            return 1;
        case FormulaOp::Concat:
            return 2;
        case FormulaOp::Add:
        case FormulaOp::Subtract:
            return 3;
        case FormulaOp::Multiply:
        case FormulaOp::Divide:
            return 4;
        case FormulaOp::Power:
            return 5;
        default:
            return -1;
        }
    }

    // Only looks: the caller advances by `length` once it has decided to take the operator, so one
    // that binds too loosely stays unread for an outer expression().
    std::optional<FormulaOp> binaryOperator(int& length) const {
        length = 1;
        if (pos >= s.size()) return std::nullopt;
        switch (s[pos].unicode()) {
        case u'+':
            return FormulaOp::Add;
        case u'-':
            return FormulaOp::Subtract;
        case u'*':
            return FormulaOp::Multiply;
        case u'/':
            return FormulaOp::Divide;
        case u'^':
            return FormulaOp::Power;
        case u'&':
            return FormulaOp::Concat;
        case u'=':
            return FormulaOp::Equal;
        case u'<':
            // The two-character operators are tried first; otherwise "<>" would be taken as "<"
            // and the ">" would be left where an operand is expected.
            length = peek(u"<>") || peek(u"<=") ? 2 : 1;
            return peek(u"<>") ? FormulaOp::NotEqual : peek(u"<=") ? FormulaOp::LessEqual : FormulaOp::Less;
        case u'>':
            length = peek(u">=") ? 2 : 1;
            return length == 2 ? FormulaOp::GreaterEqual : FormulaOp::Greater;
        default:
            return std::nullopt;
        }
    }

    // Precedence climbing. The right operand is read with a minimum one higher than the operator's
    // own, which makes equal operators group from the left: in "1-2-3" the first "-" takes only
    // the 2, giving 1 2 - 3 -. In "1+2*3" the "*" (4) meets the minimum of 4 and joins the right
    // operand, giving 1 2 3 * +. The minimum rises with each direct recursion and no operator
    // exceeds 5, so no Nest is needed here.
    void expression(int minPrecedence) {
        unary();
        for (;;) {
            skipBlanks();
            int length = 0;
            const auto op = binaryOperator(length);
            if (!op || precedence(*op) < minPrecedence) return;
            pos += length;
            expression(precedence(*op) + 1);
            put(*op);
        }
    }

    // Signs bind tighter than "^" ("-2^2" is 4), "%" tighter still.
    void unary() {
        skipBlanks();
        if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) {
            const bool minus = s[pos] == u'-';
            ++pos;
            Nest nest(*this);
            // Recursing reads a chain of signs such as "--1" and also the "%" after the operand,
            // all before this sign is emitted: "-5%" becomes 5, Percent, Negate.
            unary();
            put(minus ? FormulaOp::Negate : FormulaOp::Plus);
            return;
        }
        primary();
        for (;;) {
            skipBlanks();
            if (pos < s.size() && s[pos] == u'%') {
                ++pos;
                put(FormulaOp::Percent);
            } else
                return;
        }
    }

    void primary() {
        skipBlanks();
        if (pos >= s.size()) fail(QStringLiteral("falta um valor no fim da fórmula"));
        const QChar c = s[pos];
        if (c == u'(') {
            Nest nest(*this);
            ++pos;
            expression(0);
            skipBlanks();
            if (pos >= s.size() || s[pos] != u')') fail(QStringLiteral("falta \")\""));
            ++pos;
            // Parentheses get an instruction of their own although they compute nothing, because
            // the writer adds none by itself and would turn "(1+2)*3" into "1+2*3".
            put(FormulaOp::Paren);
            return;
        }
        if (c == u'"') return text();
        if (c == u'#') return errorLiteral();
        if (isDigit(c) || c == u'.') {
            // A reference is tried before a number because "1:3" is a range of rows. When
            // reference() answers false it has put the position back, so number() starts at the
            // same character.
            if (reference()) return;
            return number();
        }
        if (c == u'\'' || c == u'$' || isNameChar(c)) {
            if (reference()) return;
            return nameOrCall();
        }
        fail(QStringLiteral("\"%1\" inesperado").arg(c));
    }

    void number() {
        const qsizetype start = pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        if (pos < s.size() && s[pos] == u'.') {
            ++pos;
            while (pos < s.size() && isDigit(s[pos])) ++pos;
        }
        if (pos < s.size() && (s[pos] == u'E' || s[pos] == u'e')) {
            // The exponent is looked at with a second index and taken only if a digit follows. In
            // "2E" the number ends at 2, and the "E" is then reported as unexpected.
            qsizetype p = pos + 1;
            if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) ++p;
            if (p < s.size() && isDigit(s[p])) {
                pos = p;
                while (pos < s.size() && isDigit(s[pos])) ++pos;
            }
        }
        bool ok = false;
        const double v = QStringView(s).mid(start, pos - start).toDouble(&ok);
        // A lone "." gets this far and fails here. The position goes back so that the message
        // points at the start of the number.
        if (!ok) {
            pos = start;
            fail(QStringLiteral("número inválido"));
        }
        FormulaInstr i;
        i.op = FormulaOp::Number;
        i.num = v;
        out.push_back(i);
    }

    void text() {
        // Two quotes in a row stand for one, so "a""b" between its outer quotes is the text a"b.
        // If the closing quote is missing, the error points at the opening one.
        const qsizetype start = pos++;
        QString value;
        for (;;) {
            if (pos >= s.size()) {
                pos = start;
                fail(QStringLiteral("texto sem aspas finais"));
            }
            if (s[pos] == u'"') {
                if (pos + 1 < s.size() && s[pos + 1] == u'"') {
                    value += u'"';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            value += s[pos++];
        }
        put(FormulaOp::Text, ctx.addText(value));
    }

    void errorLiteral() {
        // Walks the error codes by number, so those from Div0 to Num must stay consecutive. mid()
        // gives a shorter view near the end of the text, which simply does not compare equal.
        for (int e = int(CellError::Div0); e <= int(CellError::Num); ++e) {
            const QString name = CellErrorText(CellError(e));
            if (QStringView(s).mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                pos += name.size();
                put(FormulaOp::Error, std::uint32_t(e));
                return;
            }
        }
        fail(QStringLiteral("valor de erro desconhecido"));
    }

    QString word() {
        const qsizetype start = pos;
        while (pos < s.size() && isNameChar(s[pos])) ++pos;
        return s.mid(start, pos - start);
    }

    void nameOrCall() {
        const qsizetype start = pos;
        const QString name = word();
        // Reached with no name when the text starts with "$" or a quote and reference() did not
        // accept it.
        if (name.isEmpty()) fail(QStringLiteral("\"%1\" inesperado").arg(s[pos]));
        qsizetype after = pos;
        while (after < s.size() && s[after] == u' ') ++after;
        // The parenthesis is looked for before TRUE and FALSE, so "TRUE()" is a call while "TRUE"
        // alone is a constant. Spaces may stand between a name and its "(".
        if (after < s.size() && s[after] == u'(') {
            pos = after + 1;
            return call(name, start);
        }
        if (name.compare(u"TRUE", Qt::CaseInsensitive) == 0) return put(FormulaOp::Bool, 1);
        if (name.compare(u"FALSE", Qt::CaseInsensitive) == 0) return put(FormulaOp::Bool, 0);
        put(FormulaOp::Name, ctx.addText(name));
    }

    void call(const QString& name, qsizetype start) {
        Nest nest(*this);
        std::uint16_t fn = kUnknownFunction;
        int minArgs = 0, maxArgs = kFormulaMaxArguments;
        // A name the context does not know, or any name when it has no lookup, is not an error.
        // The call then keeps its name as a text and skips the argument count check;
        // RewriteFormula() depends on this to carry function names through unchanged.
        const bool known = ctx.function && ctx.function(name, fn, minArgs, maxArgs);
        int argc = 0;
        skipBlanks();
        if (pos < s.size() && s[pos] == u')') {
            ++pos;
        } else {
            for (;;) {
                skipBlanks();
                // An empty place between separators still counts as an argument: "F(1,)" emits 1
                // and Missing and has two arguments, while "F()" was handled above and has none.
                if (pos < s.size() && (s[pos] == u',' || s[pos] == u';' || s[pos] == u')'))
                    put(FormulaOp::Missing);
                else
                    expression(0);
                if (++argc > kFormulaMaxArguments)
                    fail(QStringLiteral("uma função tem mais de %1 argumentos").arg(kFormulaMaxArguments));
                skipBlanks();
                if (pos >= s.size()) fail(QStringLiteral("falta \")\""));
                if (s[pos] == u')') {
                    ++pos;
                    break;
                }
                if (s[pos] != u',' && s[pos] != u';') fail(QStringLiteral("\"%1\" inesperado").arg(s[pos]));
                ++pos;
            }
        }
        // The count is checked only after all arguments are read, so the position is moved back to
        // the function's name for the message.
        if (known && (argc < minArgs || argc > maxArgs)) {
            pos = start;
            fail(QStringLiteral("número de argumentos errado em %1").arg(name.toUpper()));
        }
        FormulaInstr i;
        i.op = FormulaOp::Call;
        i.fn = known ? fn : kUnknownFunction;
        i.index = known ? 0 : ctx.addText(name);
        i.argc = std::uint32_t(argc);
        out.push_back(i);
    }

    // ---- references ----

    // A sheet's name and "!" before a reference; the sheet's index, or -1 when there is none.
    int sheetPrefix() {
        // Without a "!" after the name the position is restored and the same characters are read
        // again as a cell, name or number. With a "!", a sheet that is not found is an error at
        // once, as nothing else can have that form.
        const qsizetype start = pos;
        QString name;
        if (pos < s.size() && s[pos] == u'\'') {
            ++pos;
            for (;;) {
                if (pos >= s.size()) {
                    pos = start;
                    return -1;
                }
                if (s[pos] == u'\'') {
                    if (pos + 1 < s.size() && s[pos + 1] == u'\'') {
                        name += u'\'';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                name += s[pos++];
            }
        } else {
            while (pos < s.size() && isNameChar(s[pos])) name += s[pos++];
        }
        if (name.isEmpty() || pos >= s.size() || s[pos] != u'!') {
            pos = start;
            return -1;
        }
        ++pos;
        const int index = ctx.sheetIndex ? ctx.sheetIndex(name) : -1;
        if (index < 0) {
            pos = start;
            fail(QStringLiteral("a folha \"%1\" não existe").arg(name));
        }
        return index;
    }

    // Changes the position and `part` only on success. At most three letters are taken; a fourth
    // stays unread and makes the caller's next test fail, so "ABCD1" is not a cell.
    bool columnPart(RefPart& part) {
        qsizetype p = pos;
        bool abs = false;
        if (p < s.size() && s[p] == u'$') {
            abs = true;
            ++p;
        }
        const qsizetype start = p;
        while (p < s.size() && isLetter(s[p]) && p - start < 3) ++p;
        if (p == start) return false;
        const int column = ColumnIndex(s.mid(start, p - start).toUpper());
        if (column < 0 || column >= kSheetMaxColumns) return false;
        part.column = column;
        part.absColumn = abs;
        pos = p;
        return true;
    }

    // Rows are written from 1 and kept from 0, so "5" gives 4. Eight digits at most keep toInt()
    // within range, and a leading zero is refused. Like columnPart(), it moves the position only
    // on success.
    bool rowPart(RefPart& part) {
        qsizetype p = pos;
        bool abs = false;
        if (p < s.size() && s[p] == u'$') {
            abs = true;
            ++p;
        }
        const qsizetype start = p;
        while (p < s.size() && isDigit(s[p]) && p - start < 8) ++p;
        if (p == start || s[start] == u'0') return false;
        const int row = s.mid(start, p - start).toInt() - 1;
        if (row >= kSheetMaxRows) return false;
        part.row = row;
        part.absRow = abs;
        pos = p;
        return true;
    }

    // "R", "R2" or "R[-1]" (and the same for "C"): absolute or relative to the formula.
    bool r1c1Part(QChar letter, int base, int limit, int& value, bool& abs) {
        // With the formula in row index 4, "R" gives 4, "R[-1]" gives 3 and "R2" gives 1, the last
        // one fixed. A result outside 0 to limit - 1 means that this is not a reference.
        if (pos >= s.size() || s[pos].toUpper() != letter) return false;
        qsizetype p = pos + 1;
        if (p < s.size() && s[p] == u'[') {
            const qsizetype close = s.indexOf(u']', p);
            if (close < 0) return false;
            bool ok = false;
            const int offset = QStringView(s).mid(p + 1, close - p - 1).toInt(&ok);
            if (!ok || base + offset < 0 || base + offset >= limit) return false;
            value = base + offset;
            abs = false;
            pos = close + 1;
            return true;
        }
        const qsizetype start = p;
        while (p < s.size() && isDigit(s[p]) && p - start < 8) ++p;
        if (p == start) {
            value = base;
            abs = false;
        } else {
            const int v = s.mid(start, p - start).toInt();
            if (v < 1 || v > limit) return false;
            value = v - 1;
            abs = true;
        }
        pos = p;
        return true;
    }

    // All or nothing: both parts and a proper end are needed, otherwise the position returns to
    // the start. In the A1 branch the row or column already read is cleared too.
    bool cellPart(RefPart& part) {
        const qsizetype start = pos;
        if (ctx.style == RefStyle::R1C1) {
            if (r1c1Part(u'R', ctx.row, kSheetMaxRows, part.row, part.absRow) &&
                r1c1Part(u'C', ctx.column, kSheetMaxColumns, part.column, part.absColumn)) {
                if (endOfReference()) return true;
            }
            pos = start;
            return false;
        }
        if (columnPart(part) && rowPart(part) && endOfReference()) return true;
        pos = start;
        part = {};
        return false;
    }

    // A reference ends where no name character follows ("A1B" is a name, "A1(" a call).
    bool endOfReference() const {
        if (pos >= s.size()) return true;
        return !isNameChar(s[pos]) && s[pos] != u'(' && s[pos] != u'!';
    }

    // Tries the longer forms first: whole columns, whole rows, then a cell or a range of cells. It
    // answers false with the position restored while the text may still be a number or a name.
    // After a sheet prefix, or after a cell followed by ":", only a reference is possible, so a
    // failure there throws.
    bool reference() {
        const qsizetype start = pos;
        const int depthBefore = depth;
        (void)depthBefore;
        int sheet = sheetPrefix();
        // Whether the sheet was written is recorded in the flags, so that writing back repeats the
        // prefix only where there was one. Without a prefix the context's own sheet is used.
        const bool named = sheet >= 0;
        if (!named) sheet = ctx.sheet;
        RefPart a;
        const qsizetype afterSheet = pos;
        // Whole columns "A:C" and whole rows "1:3" (A1 style only).
        if (ctx.style == RefStyle::A1) {
            RefPart c1, c2;
            if (columnPart(c1) && pos < s.size() && s[pos] == u':') {
                ++pos;
                if (columnPart(c2) && endOfReference()) {
                    // The range spans all rows; the kind records that only columns were written,
                    // which lets the writer give "A:C" again and lets MoveFormula() leave the rows
                    // alone.
                    AreaAddress area{sheet,
                                     {0, std::min(c1.column, c2.column), kSheetMaxRows - 1,
                                      std::max(c1.column, c2.column)},
                                     AreaKind::Columns};
                    const std::uint8_t flags =
                        std::uint8_t((c1.absColumn ? kAbsColumn : 0) | (c2.absColumn ? kAbsColumn2 : 0) |
                                     (named ? kSheetNamed : 0));
                    put(FormulaOp::Area, ctx.addArea(area), flags, std::uint16_t(AreaKind::Columns));
                    return true;
                }
            }
            // columnPart() may have consumed the "A" of "A1:B2" before the missing ":" showed, so
            // each attempt starts again just after the sheet prefix.
            pos = afterSheet;
            RefPart r1, r2;
            if (rowPart(r1) && pos < s.size() && s[pos] == u':') {
                ++pos;
                if (rowPart(r2) && endOfReference()) {
                    AreaAddress area{
                        sheet,
                        {std::min(r1.row, r2.row), 0, std::max(r1.row, r2.row), kSheetMaxColumns - 1},
                        AreaKind::Rows};
                    const std::uint8_t flags = std::uint8_t(
                        (r1.absRow ? kAbsRow : 0) | (r2.absRow ? kAbsRow2 : 0) | (named ? kSheetNamed : 0));
                    put(FormulaOp::Area, ctx.addArea(area), flags, std::uint16_t(AreaKind::Rows));
                    return true;
                }
            }
            pos = afterSheet;
        }
        if (!cellPart(a)) {
            if (named) fail(QStringLiteral("referência inválida"));
            pos = start;
            return false;
        }
        if (pos < s.size() && s[pos] == u':') {
            const qsizetype colon = pos++;
            RefPart b;
            if (cellPart(b)) {
                CellRange r{std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
                            std::max(a.column, b.column)};
                // The "$" marks follow the corners they were written on.
                const bool aTop = a.row <= b.row, aLeft = a.column <= b.column;
                // For "$B3:A$1" the corners are swapped both ways: the range is A1 to B3, the
                // fixed row belongs to the top and the fixed column to the right. Only kAbsRow and
                // kAbsColumn2 are set, and it is written back as "A$1:$B3".
                std::uint8_t flags = named ? kSheetNamed : 0;
                if (aTop ? a.absRow : b.absRow) flags |= kAbsRow;
                if (aTop ? b.absRow : a.absRow) flags |= kAbsRow2;
                if (aLeft ? a.absColumn : b.absColumn) flags |= kAbsColumn;
                if (aLeft ? b.absColumn : a.absColumn) flags |= kAbsColumn2;
                put(FormulaOp::Area, ctx.addArea(AreaAddress{sheet, r, AreaKind::Cells}), flags,
                    std::uint16_t(AreaKind::Cells));
                return true;
            }
            pos = colon;
            fail(QStringLiteral("intervalo inválido"));
        }
        const std::uint8_t flags = std::uint8_t((a.absColumn ? kAbsColumn : 0) | (a.absRow ? kAbsRow : 0) |
                                                (named ? kSheetNamed : 0));
        put(FormulaOp::Ref, ctx.addCell(CellAddress{sheet, a.row, a.column}), flags);
        return true;
    }
};

} // namespace formula_read

std::vector<FormulaInstr> ReadFormula(const QString& text, const FormulaReadContext& context) {
    return formula_read::Reader(text, context).run();
}

// ---- writing back --------------------------------------------------------------------------

QString QuotedSheetName(const QString& name) {
    // Quotes are left out only when the name cannot be misread: it has to start with something
    // other than a digit and hold only name characters without a point. An empty name is quoted as
    // well.
    bool plain = !name.isEmpty() && !formula_read::isDigit(name.at(0));
    for (const QChar c : name)
        if (!formula_read::isNameChar(c) || c == u'.') plain = false;
    // A name that reads as a cell ("A1") or a number must be quoted too.
    if (plain) {
        qsizetype i = 0;
        while (i < name.size() && formula_read::isLetter(name[i])) ++i;
        // One to three letters followed only by digits has the form of a cell, so "ABC1" is
        // quoted, while "Folha1" with its five letters is not.
        if (i > 0 && i <= 3 && i < name.size()) {
            bool digits = true;
            for (qsizetype j = i; j < name.size(); ++j) digits = digits && formula_read::isDigit(name[j]);
            if (digits) plain = false;
        }
    }
    if (plain) return name;
    QString quoted = name;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Takes indexes from 0: row 4, column 2 with only the row fixed gives "C$5".
QString CellName(int row, int column, bool absRow, bool absColumn) {
    return (absColumn ? QStringLiteral("$") : QString()) + ColumnLetters(column) +
           (absRow ? QStringLiteral("$") : QString()) + QString::number(row + 1);
}

namespace formula_write {

QString numberText(double v) {
    // Whole numbers are written without an exponent. The bound of 1e15 also keeps the conversion
    // to qlonglong in range; other values get 15 significant digits, so the sum of 0.1 and 0.2 is
    // written as 0.3.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qlonglong(v));
    return QString::number(v, 'g', 15);
}

// The reverse of r1c1Part(): with base 4, a relative 3 gives "[-1]" after the letter, a relative 4
// the letter alone, and a fixed 1 gives "2".
QString r1c1(QChar letter, int value, int base, bool abs) {
    if (abs) return letter + QString::number(value + 1);
    if (value == base) return QString(letter);
    return letter + QStringLiteral("[%1]").arg(value - base);
}

struct Item {
    QString text;
    int precedence; // 9 for an operand
};

} // namespace formula_write

QString WriteFormula(const std::vector<FormulaInstr>& program, const FormulaWriteContext& context) {
    return WriteFormula(program.data(), program.size(), context);
}

// Operands push one text, operators replace their operands by the joined text, and the last text
// left is the formula. For 1, 2, Add, Paren, 3, Multiply the stack goes from "1+2" to "(1+2)" and
// ends as "(1+2)*3". The program must be well-formed postfix, as ReadFormula() makes it: the stack
// is not checked before an operator takes from it.
QString WriteFormula(const FormulaInstr* program, std::size_t count, const FormulaWriteContext& ctx) {
    using formula_write::Item;
    std::vector<Item> stack;
    const QString refError = CellErrorText(CellError::Ref);
    // The sheet's name is asked for only when the reference was written with one. RewriteFormula()
    // needs this, since its references without a prefix carry sheet -1.
    auto sheetPart = [&](int sheet, std::uint8_t flags) {
        return (flags & kSheetNamed) ? QuotedSheetName(ctx.sheetName(sheet)) + u'!' : QString();
    };
    auto cellText = [&](int row, int column, bool absRow, bool absColumn) {
        if (ctx.style == RefStyle::R1C1)
            return formula_write::r1c1(u'R', row, ctx.row, absRow) +
                   formula_write::r1c1(u'C', column, ctx.column, absColumn);
        return CellName(row, column, absRow, absColumn);
    };
    auto binary = [&](const char* op, int precedence) {
        // The text pushed last is the right operand; the left one lies beneath it and receives the
        // result in place.
        Item b = std::move(stack.back());
        stack.pop_back();
        Item& a = stack.back();
        // Operators group from the left: a right operand of the same level needs its
        // parentheses, which the program keeps as Paren.
        a.text = a.text + QLatin1String(op) + b.text;
        a.precedence = precedence;
    };
    for (std::size_t k = 0; k < count; ++k) {
        const FormulaInstr& i = program[k];
        switch (i.op) {
        case FormulaOp::Number:
            stack.push_back({formula_write::numberText(i.num), 9});
            break;
        case FormulaOp::Text: {
            QString t = ctx.text(i.index);
            t.replace(u'"', QStringLiteral("\"\""));
            stack.push_back({u'"' + t + u'"', 9});
            break;
        }
        case FormulaOp::Bool:
            stack.push_back({i.index ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), 9});
            break;
        case FormulaOp::Error:
            stack.push_back({CellErrorText(CellError(i.index)), 9});
            break;
        case FormulaOp::Name:
            stack.push_back({ctx.text(i.index), 9});
            break;
        case FormulaOp::Missing:
            stack.push_back({QString(), 9});
            break;
        case FormulaOp::Ref: {
            std::optional<CellAddress> a = ctx.cell(i.index);
            // The mover may answer nothing, in which case the error text replaces the whole
            // reference, sheet prefix included. The flags are not the mover's to change, so the
            // "$" marks stay as they were read.
            if (ctx.moveCell) a = ctx.moveCell(*a, i.flags);
            if (!a)
                stack.push_back({refError, 9});
            else
                stack.push_back({sheetPart(a->sheet, i.flags) +
                                     cellText(a->row, a->column, i.flags & kAbsRow, i.flags & kAbsColumn),
                                 9});
            break;
        }
        case FormulaOp::Area: {
            std::optional<AreaAddress> a = ctx.area(i.index);
            if (ctx.moveArea) a = ctx.moveArea(*a, i.flags);
            if (!a) {
                stack.push_back({refError, 9});
                break;
            }
            const CellRange& r = a->range;
            QString t;
            // The short forms "A:C" and "1:3" exist only in A1 style, as in the reader; in R1C1
            // style whole columns and rows are written by their two corner cells.
            if (a->kind == AreaKind::Columns && ctx.style == RefStyle::A1)
                t = ((i.flags & kAbsColumn) ? QStringLiteral("$") : QString()) + ColumnLetters(r.left) +
                    u':' + ((i.flags & kAbsColumn2) ? QStringLiteral("$") : QString()) +
                    ColumnLetters(r.right);
            else if (a->kind == AreaKind::Rows && ctx.style == RefStyle::A1)
                t = ((i.flags & kAbsRow) ? QStringLiteral("$") : QString()) + QString::number(r.top + 1) +
                    u':' + ((i.flags & kAbsRow2) ? QStringLiteral("$") : QString()) +
                    QString::number(r.bottom + 1);
            else
                t = cellText(r.top, r.left, i.flags & kAbsRow, i.flags & kAbsColumn) + u':' +
                    cellText(r.bottom, r.right, i.flags & kAbsRow2, i.flags & kAbsColumn2);
            stack.push_back({sheetPart(a->sheet, i.flags) + t, 9});
            break;
        }
        case FormulaOp::Negate:
        case FormulaOp::Plus:
            stack.back().text.prepend(i.op == FormulaOp::Negate ? u'-' : u'+');
            stack.back().precedence = 8;
            break;
        case FormulaOp::Percent:
            stack.back().text += u'%';
            stack.back().precedence = 8;
            break;
        case FormulaOp::Paren:
            stack.back().text = u'(' + stack.back().text + u')';
            stack.back().precedence = 9;
            break;
        case FormulaOp::Add:
            binary("+", 3);
            break;
        case FormulaOp::Subtract:
            binary("-", 3);
            break;
        case FormulaOp::Multiply:
            binary("*", 4);
            break;
        case FormulaOp::Divide:
            binary("/", 4);
            break;
        case FormulaOp::Power:
            binary("^", 5);
            break;
        case FormulaOp::Concat:
            binary("&", 2);
            break;
        case FormulaOp::Equal:
            binary("=", 1);
            break;
        case FormulaOp::NotEqual:
            binary("<>", 1);
            break;
        case FormulaOp::Less:
            binary("<", 1);
            break;
        case FormulaOp::LessEqual:
            binary("<=", 1);
            break;
        case FormulaOp::Greater:
            binary(">", 1);
            break;
        case FormulaOp::GreaterEqual:
            binary(">=", 1);
            break;
        case FormulaOp::Call: {
            const std::size_t argc = i.argc;
            QStringList args;
            // The last argc texts are the arguments, already in written order. Missing contributed
            // an empty text, so "F(1,)" comes back with its comma. The separator is always a
            // comma, even where the reader accepted ";".
            for (std::size_t a = stack.size() - argc; a < stack.size(); ++a) args << stack[a].text;
            stack.resize(stack.size() - argc);
            const QString name = i.fn == kUnknownFunction ? ctx.text(i.index) : ctx.functionName(i.fn);
            stack.push_back({name + u'(' + args.join(u',') + u')', 9});
            break;
        }
        }
    }
    // The "=" is added whether or not the text that was read had one.
    return u'=' + (stack.empty() ? QString() : stack.back().text);
}

QString RewriteFormula(const QString& text, int fromRow, int fromColumn, int toRow, int toColumn,
                       const QStringList& sheetNames, const CellMover& moveCell, const AreaMover& moveArea) {
    // These tables live for this one call: the reading callbacks append to them and answer the
    // index, and the writing callbacks look the same index up. Reading uses the old position and
    // writing the new one, which matters for references given relative to the formula's cell.
    std::vector<CellAddress> cells;
    std::vector<AreaAddress> areas;
    QStringList texts;
    FormulaReadContext read;
    read.row = fromRow;
    read.column = fromColumn;
    read.sheet = -1; // its own sheet, whichever it is
    read.sheetIndex = [&](const QString& name) {
        // Names match without regard to case, but the writer takes them from this list, so a
        // prefix comes back in the list's spelling.
        for (qsizetype s = 0; s < sheetNames.size(); ++s)
            if (sheetNames[s].compare(name, Qt::CaseInsensitive) == 0) return int(s);
        return -1;
    };
    read.addCell = [&](const CellAddress& a) {
        cells.push_back(a);
        return std::uint32_t(cells.size() - 1);
    };
    read.addArea = [&](const AreaAddress& a) {
        areas.push_back(a);
        return std::uint32_t(areas.size() - 1);
    };
    read.addText = [&](const QString& t) {
        texts.append(t);
        return std::uint32_t(texts.size() - 1);
    };
    std::vector<FormulaInstr> program;
    try {
        program = ReadFormula(text, read);
    } catch (const FormulaError&) {
        // An empty result means that the text could not be read, which includes a prefix naming a
        // sheet that is not in the list. It cannot be confused with a success, as that starts with
        // "=".
        return {};
    }
    FormulaWriteContext write;
    write.row = toRow;
    write.column = toColumn;
    write.cell = [&](std::uint32_t i) { return cells[i]; };
    write.area = [&](std::uint32_t i) { return areas[i]; };
    write.text = [&](std::uint32_t i) { return texts.value(qsizetype(i)); };
    write.sheetName = [&](int s) { return sheetNames.value(s); };
    write.functionName = [](std::uint16_t) { return QString(); }; // every name is kept as text here
    write.moveCell = moveCell;
    write.moveArea = moveArea;
    return WriteFormula(program, write);
}

namespace formula_syntax {

// With "$" included, "$A$1" is passed over as one word and its digits are not taken for a number.
bool isWordChar(QChar c) {
    return formula_read::isNameChar(c) || c == u'$';
}

// Copies the literal that starts at `i` ("text", 'sheet', [R1C1 offset]) and moves past it.
void copyQuoted(const QString& s, qsizetype& i, QString& out) {
    const QChar open = s[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    out += s[i++];
    // A literal that is never closed is copied up to the end of the text, so half-typed input
    // loses nothing.
    while (i < s.size()) {
        const QChar c = s[i++];
        out += c;
        if (c != close) continue;
        // A doubled quote stays inside the text.
        if (close != u']' && i < s.size() && s[i] == close) {
            out += s[i++];
            continue;
        }
        return;
    }
}

// Rewrites the numbers and separators of a formula's text, leaving texts, sheet names,
// words and references alone.
QString convert(const QString& s, bool toLocal) {
    // Each turn copies one whole piece: a literal, a word, a number or a single character. To the
    // file form, "=SUM(1,5;A1)" becomes "=SUM(1.5,A1)": the comma between digits is decimal and
    // the ";" separates. In the other direction a comma is never decimal, so "=SUM(1,5)" becomes
    // "=SUM(1;5)".
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'' || c == u'[') {
            copyQuoted(s, i, out);
            continue;
        }
        // In the sheet's form a number may start with its decimal comma (",5") where a
        // value is expected: after an operator, "(", ";" or at the start.
        const auto valueExpected = [&] {
            // Looks back past spaces for what precedes the comma. In "(,5" it is a decimal comma;
            // in "A1,5" the character before is the "1" of a reference, so the comma stays a
            // separator.
            qsizetype k = i - 1;
            while (k >= 0 && s[k] == u' ') --k;
            return k < 0 || QStringView(u"=+-*/^&(<>;").contains(s[k]);
        };
        const bool leadingPoint = i + 1 < s.size() && formula_read::isDigit(s[i + 1]) &&
                                  (c == u'.' || (!toLocal && c == u',' && valueExpected()));
        const bool number = formula_read::isDigit(c) || leadingPoint;
        // Words are copied whole so that the digits in "A1" or "LOG10" are not treated as numbers.
        // A point is a word character too, which is why ".5" has to be recognised as a number
        // before this test.
        if (!number && isWordChar(c)) {
            while (i < s.size() && isWordChar(s[i])) out += s[i++];
            continue;
        }
        if (number) {
            while (i < s.size() && formula_read::isDigit(s[i])) out += s[i++];
            // The decimal part: a point, or in the sheet's form a comma, before a digit.
            const bool decimal = i + 1 < s.size() && formula_read::isDigit(s[i + 1]) &&
                                 (s[i] == u'.' || (!toLocal && s[i] == u','));
            if (decimal) {
                out += toLocal ? u',' : u'.';
                ++i;
                while (i < s.size() && formula_read::isDigit(s[i])) out += s[i++];
            }
            if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
                qsizetype p = i + 1;
                if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) ++p;
                if (p < s.size() && formula_read::isDigit(s[p])) {
                    while (i < p) out += s[i++];
                    while (i < s.size() && formula_read::isDigit(s[i])) out += s[i++];
                }
            }
            // A name that starts with digits ("1A") is left as it is.
            while (i < s.size() && isWordChar(s[i]) && s[i] != u'.') out += s[i++];
            continue;
        }
        // Only separators outside literals, words and numbers arrive here. Toward the file form, a
        // comma that was not decimal is copied as it is, and the reader accepts it as a separator.
        if (toLocal && c == u',')
            out += u';';
        else if (!toLocal && c == u';')
            out += u',';
        else
            out += c;
        ++i;
    }
    return out;
}

} // namespace formula_syntax

QString FormulaToFile(const QString& local) {
    return formula_syntax::convert(local, false);
}

QString FormulaToLocal(const QString& file) {
    return formula_syntax::convert(file, true);
}

// Moves the relative references by the distance between the two cells and keeps the fixed ones.
// "=A1+$B$2" moved three rows down and one column right becomes "=B4+$B$2". A reference pushed off
// the sheet becomes the reference error, and text that does not read gives an empty string.
QString MoveFormula(const QString& text, int fromRow, int fromColumn, int toRow, int toColumn,
                    const QStringList& sheetNames) {
    const int dr = toRow - fromRow, dc = toColumn - fromColumn;
    auto within = [](int r, int c) { return r >= 0 && c >= 0 && r < kSheetMaxRows && c < kSheetMaxColumns; };
    auto cell = [&](const CellAddress& a, std::uint8_t flags) -> std::optional<CellAddress> {
        CellAddress m = a;
        // The row and the column are decided separately, so "$A1" still follows the row and "A$1"
        // the column.
        if (!(flags & kAbsRow)) m.row += dr;
        if (!(flags & kAbsColumn)) m.column += dc;
        if (!within(m.row, m.column)) return std::nullopt;
        return m;
    };
    auto area = [&](const AreaAddress& a, std::uint8_t flags) -> std::optional<AreaAddress> {
        AreaAddress m = a;
        // Whole columns already run from the first row to the last; shifting their rows would push
        // an end off the sheet and turn "A:C" into an error. Whole rows are spared the column
        // shift below for the same reason.
        if (a.kind != AreaKind::Columns) {
            if (!(flags & kAbsRow)) m.range.top += dr;
            if (!(flags & kAbsRow2)) m.range.bottom += dr;
        }
        if (a.kind != AreaKind::Rows) {
            if (!(flags & kAbsColumn)) m.range.left += dc;
            if (!(flags & kAbsColumn2)) m.range.right += dc;
        }
        // Both corners have to stay on the sheet: a range that is only partly outside is given up
        // whole, not cut to fit.
        if (!within(m.range.top, m.range.left) || !within(m.range.bottom, m.range.right)) return std::nullopt;
        return m;
    };
    return RewriteFormula(text, fromRow, fromColumn, toRow, toColumn, sheetNames, cell, area);
}

} // namespace kv
