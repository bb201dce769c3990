/*
 * Converts between stored cells and the values formulas calculate with, and fills the registry of
 * functions that formulas call. A function's name is resolved to a 16-bit index and its argument
 * limits; the function behind that index takes a context and a span of values already computed and
 * answers one CalcValue. Ranges arrive as Area values without their cells, so functions that
 * accept them read the cells through the context. Errors travel as values: the conversions report
 * a CellError, and most functions hand it on as their result. The registry is a single shared
 * object whose constructor installs the built-in functions.
 */
#include "output/spreadsheet/engine/SheetFunctions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kv {

// ---- values ---------------------------------------------------------------------------------

double DateSerial(const QDate& date) {
    // Day 60 is the 29 February 1900 the calendar counts; the days before it start a day later.
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    // The count starts from 30 December 1899, which is right from 1 March 1900 on (61). Earlier
    // dates lose one: 28 February 1900 is 60 days away and becomes 59, 1 January 1900 is 2 days
    // away and becomes 1. No real date therefore gives 60.
    return double(days < 61 ? days - 1 : days);
}

// The inverse of DateSerial, with the time of day dropped by the floor. Below 60 the base is a day
// later, so 59 gives 28 February 1900 and 61 gives 1 March. Because 60 also gives 28 February,
// going to a date and back turns 60 into 59.
QDate SerialDate(double serial) {
    const qint64 days = qint64(std::floor(serial));
    if (days < 60) return QDate(1899, 12, 31).addDays(days);
    if (days == 60) return QDate(1900, 2, 28); // the day that never was shows as the one before
    return QDate(1899, 12, 30).addDays(days);
}

// Dates and times have no kind of their own in a calculation: they become serial numbers, the
// whole part the day and the fraction the time. An empty string becomes Empty, so it counts as a
// blank cell and not as text.
CalcValue CalcValueOf(const SheetCell& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
        return CalcValue::number(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return CalcValue::number(v.toDouble());
    case QMetaType::QString: {
        const QString t = v.toString();
        return t.isEmpty() ? CalcValue() : CalcValue::string(t);
    }
    case QMetaType::Bool:
        return CalcValue::boolean(v.toBool());
    case QMetaType::QDate:
        return CalcValue::number(DateSerial(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The divisor is the milliseconds of a day: 18:00 is 64800000 / 86400000 = 0.75 of a day
        // added to the serial.
        return CalcValue::number(DateSerial(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0);
    }
    case QMetaType::QTime:
        return CalcValue::number(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    default:
        if (IsErrorCell(v)) return CalcValue::err(v.value<CellError>());
        return v.isNull() ? CalcValue() : CalcValue::string(v.toString());
    }
}

// Turns a result into something a cell can hold. A whole range has no single value, so it becomes
// CellError::Value.
SheetCell SheetCellOf(const CalcValue& v) {
    switch (v.kind) {
    case CalcValue::Number:
        // Whole results are stored as integers, so 4.0 becomes 4. The bound of 1e15 keeps the cast
        // within what both a double and a qlonglong hold exactly; larger, fractional and
        // non-finite numbers stay doubles.
        if (std::isfinite(v.num) && v.num == std::floor(v.num) && std::fabs(v.num) < 1e15)
            return qlonglong(v.num);
        return v.num;
    case CalcValue::Text:
        return v.text;
    case CalcValue::Bool:
        return v.num != 0;
    case CalcValue::Error:
        return ErrorCell(v.error);
    case CalcValue::Area:
        return ErrorCell(CellError::Value);
    case CalcValue::Empty:
        break;
    }
    return qlonglong(0); // a formula over an empty cell shows 0
}

// Gives a number or an error, never both: on success `error` is untouched, on failure `out` is.
// Empty counts as 0. Callers can therefore preset either one as a default.
bool ToNumber(const CalcValue& v, double& out, CellError& error) {
    switch (v.kind) {
    case CalcValue::Empty:
        out = 0;
        return true;
    case CalcValue::Number:
    case CalcValue::Bool:
        out = v.num;
        return true;
    case CalcValue::Text: {
        // Text is read by the same routine as a CSV field, with a decimal comma to agree with what
        // ToText writes. If it comes back as a string or null, it is not a number.
        const SheetCell c = Workbook::CsvValue(v.text, QLatin1Char(','));
        if (c.typeId() == QMetaType::QString || c.isNull()) {
            error = CellError::Value;
            return false;
        }
        const CalcValue n = CalcValueOf(c);
        out = n.num;
        return true;
    }
    case CalcValue::Error:
        error = v.error;
        return false;
    case CalcValue::Area:
        error = CellError::Value;
        return false;
    }
    return false;
}

QString ToText(const CalcValue& v) {
    switch (v.kind) {
    case CalcValue::Number: {
        QString s = (v.num == std::floor(v.num) && std::fabs(v.num) < 1e15)
                        ? QString::number(qlonglong(v.num))
                        : QString::number(v.num, 'g', 15);
        s.replace(u'.', u',');
        return s;
    }
    case CalcValue::Text:
        return v.text;
    case CalcValue::Bool:
        return v.num != 0 ? QStringLiteral("VERDADEIRO") : QStringLiteral("FALSO");
    case CalcValue::Error:
        return CellErrorText(v.error);
    default:
        return {};
    }
}

bool ToBool(const CalcValue& v, bool& out, CellError& error) {
    if (v.kind == CalcValue::Text) {
        if (v.text.compare(u"TRUE", Qt::CaseInsensitive) == 0) return out = true, true;
        if (v.text.compare(u"FALSE", Qt::CaseInsensitive) == 0) return out = false, true;
        error = CellError::Value;
        return false;
    }
    // Other kinds go through ToNumber, so an empty value is false, any number but 0 is true, and
    // an error or a range fails.
    double n = 0;
    if (!ToNumber(v, n, error)) return false;
    out = n != 0;
    return true;
}

// ---- the built-in functions -----------------------------------------------------------------

namespace sheet_functions {

using Args = std::span<const CalcValue>;

// Numbers of the arguments as the aggregates take them: a range's (or a reference's)
// numbers only, a direct argument converted; the first error stops.
struct Numbers {
    // Kept as running figures: a range of a million cells needs no list of them.
    struct Values {
        // The starting figures are neutral for their operation, so the first number pushed
        // replaces them in effect. They are not results in themselves: with no numbers, min is
        // infinity and product is 1, and readers have to check empty() first.
        std::size_t count = 0;
        double sum = 0, product = 1;
        double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();
        void push_back(double v) {
            ++count;
            sum += v;
            product *= v;
            min = std::min(min, v);
            max = std::max(max, v);
        }
        bool empty() const { return count == 0; }
    } values;
    std::optional<CellError> error;
    int nonEmpty = 0; // for COUNTA
};

// Gathers the arguments in one pass. A value that came from a cell counts only when it is a number
// already, while a direct one is converted: if A1 holds TRUE, SUM(A1, TRUE) skips the first and
// adds 1 for the second. Only the first error is kept. With `countAll` an error does not end the
// pass, so `nonEmpty` covers every argument.
Numbers collect(const CalcContext& ctx, Args args, bool countAll = false) {
    Numbers n;
    for (const CalcValue& a : args) {
        if (n.error && !countAll) break;
        if (a.kind == CalcValue::Area) {
            // The walk through a range is not cut short by an error; the loop over the arguments
            // stops at the next one instead. The figures are then incomplete, so `error` has to be
            // looked at before `values`.
            ctx.forEachInArea(a, [&](int, int, const CalcValue& c) {
                if (c.kind != CalcValue::Empty) ++n.nonEmpty;
                if (c.kind == CalcValue::Number)
                    n.values.push_back(c.num);
                else if (c.kind == CalcValue::Error && !n.error)
                    n.error = c.error;
            });
            continue;
        }
        if (a.kind != CalcValue::Empty) ++n.nonEmpty;
        if (a.fromRef) {
            if (a.kind == CalcValue::Number)
                n.values.push_back(a.num);
            else if (a.kind == CalcValue::Error && !n.error)
                n.error = a.error;
            continue;
        }
        double d = 0;
        CellError e = CellError::Value;
        // A direct argument left empty is skipped, not taken as the 0 that ToNumber would give;
        // otherwise it would lower an average or change a minimum.
        if (a.kind == CalcValue::Empty) continue;
        if (ToNumber(a, d, e))
            n.values.push_back(d);
        else if (!n.error)
            n.error = e;
    }
    return n;
}

// The last step of most arithmetic functions: overflow and undefined results (infinity, NaN)
// become CellError::Num here, so they never reach a cell as numbers.
CalcValue num(double v) {
    if (!std::isfinite(v)) return CalcValue::err(CellError::Num);
    return CalcValue::number(v);
}

// The arguments as numbers (for the scalar functions); an error value answers at once.
template <std::size_t N> bool numbers(Args args, std::array<double, N>& out, CalcValue& failure) {
    // Stops at the shorter of the two lengths. An optional argument that was not given leaves its
    // place in `out` as the caller set it, which is why callers zero the array first.
    for (std::size_t i = 0; i < N && i < args.size(); ++i) {
        CellError e = CellError::Value;
        if (!ToNumber(args[i], out[i], e)) {
            failure = CalcValue::err(e);
            return false;
        }
    }
    return true;
}

// Mode 0 rounds to the nearest, halves away from zero; a positive mode rounds away from zero, a
// negative one towards it. Negative digits round left of the decimal point: 1234 with -2 digits
// gives f = 0.01, scaled 12.34, then 12, and 12 / 0.01 = 1200.
double roundTo(double v, double digits, int mode) {
    const double f = std::pow(10.0, std::trunc(digits));
    // The value is first brought to 15 significant digits, so 2.675 rounds as written.
    const double scaled = std::stod(QString::number(v * f, 'g', 15).toStdString());
    double r = 0;
    if (mode == 0)
        r = std::round(scaled);
    else if (mode > 0)
        r = scaled < 0 ? std::floor(scaled) : std::ceil(scaled);
    else
        r = std::trunc(scaled);
    return r / f;
}

// A criterion of SUMIF and COUNTIF: an operator and a value ("<5", "sim", "=a*").
struct Criterion {
    QString op = QStringLiteral("=");
    CalcValue value;
    QRegularExpression pattern;

    // A criterion that is not text means "equal to this value". Text is split into an operator,
    // "=" when there is none, and the rest, which becomes a number or another typed value when it
    // reads as one.
    explicit Criterion(const CalcValue& c) {
        if (c.kind != CalcValue::Text) {
            value = c;
            return;
        }
        QString t = c.text;
        // The two-character operators have to come first: with "<" ahead of "<=", the text "<=5"
        // would be read as "<" followed by "=5".
        for (const char* o : {"<=", ">=", "<>", "<", ">", "="})
            if (t.startsWith(QLatin1String(o))) {
                op = QLatin1String(o);
                t = t.mid(op.size());
                break;
            }
        const SheetCell v = Workbook::CsvValue(t, QLatin1Char(','));
        value = (v.typeId() == QMetaType::QString || v.isNull()) ? CalcValue::string(t) : CalcValueOf(v);
        if (value.kind == CalcValue::Text && (t.contains(u'*') || t.contains(u'?'))) {
            // "*" any text, "?" one character, "~" takes the next one as it is.
            QString re;
            for (qsizetype k = 0; k < t.size(); ++k) {
                if (t[k] == u'~' && k + 1 < t.size())
                    re += QRegularExpression::escape(QString(t[++k]));
                else if (t[k] == u'*')
                    re += QStringLiteral(".*");
                else if (t[k] == u'?')
                    re += u'.';
                else
                    re += QRegularExpression::escape(QString(t[k]));
            }
            // The anchored pattern has to cover the whole text: "a*" matches "Abc" but not "ba".
            // Everything except the wildcards is escaped, so a dot or a bracket in the criterion
            // stands for itself.
            pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
        }
    }

    // Compares only values of the same kind. A cell of another kind satisfies "<>" and nothing
    // else, so "<5" never matches a text cell, whatever its text.
    bool matches(const CalcValue& c) const {
        int cmp = 0;
        if (value.kind == CalcValue::Number || value.kind == CalcValue::Bool) {
            if (c.kind != value.kind) return op == u"<>";
            cmp = c.num < value.num ? -1 : c.num > value.num ? 1 : 0;
        } else {
            // An empty cell is treated as empty text, but only when the criterion's own text is
            // empty. "<>" with nothing after it therefore passes over empty cells and accepts
            // numbers.
            if (c.kind != CalcValue::Text && !(c.kind == CalcValue::Empty && value.text.isEmpty()))
                return op == u"<>";
            // Wildcards apply only to equality and its opposite; the ordering operators compare
            // with the criterion's text as written. Without wildcards the pattern stays empty and
            // the plain comparison below, which ignores case, decides.
            if (pattern.isValid() && !pattern.pattern().isEmpty() && (op == u"=" || op == u"<>")) {
                const bool m = pattern.match(c.text).hasMatch();
                return op == u"=" ? m : !m;
            }
            cmp = QString::compare(c.text, value.text, Qt::CaseInsensitive);
        }
        if (op == u"=") return cmp == 0;
        if (op == u"<>") return cmp != 0;
        if (op == u"<") return cmp < 0;
        if (op == u"<=") return cmp <= 0;
        if (op == u">") return cmp > 0;
        return cmp >= 0;
    }
};

} // namespace sheet_functions

// Built on first use, with the built-in functions already in it when the caller gets the
// reference.
FunctionRegistry& FunctionRegistry::Default() {
    static FunctionRegistry registry;
    return registry;
}

// Registering a name again replaces the function in its old place, and new names go at the end.
// Indices already given out, such as those carried in FormulaInstr::fn, keep referring to the same
// name. 0xFFFF is not available as an index because it is kUnknownFunction. Names are kept in
// upper case, which makes every search ignore case.
std::uint16_t FunctionRegistry::add(SheetFunctionInfo info) {
    info.name = info.name.toUpper();
    if (const auto it = m_byName.constFind(info.name); it != m_byName.cend()) {
        m_functions[*it] = std::move(info);
        return *it;
    }
    m_functions.push_back(std::move(info));
    const auto index = std::uint16_t(m_functions.size() - 1);
    m_byName.insert(m_functions.back().name, index);
    return index;
}

const SheetFunctionInfo* FunctionRegistry::find(const QString& name) const {
    const auto it = m_byName.constFind(name.toUpper());
    return it == m_byName.cend() ? nullptr : &m_functions[*it];
}

// Has the parameters FormulaReadContext::function asks for. For an unknown name it answers false
// and leaves the three outputs untouched.
bool FunctionRegistry::lookup(const QString& name, std::uint16_t& index, int& minArgs, int& maxArgs) const {
    const auto it = m_byName.constFind(name.toUpper());
    if (it == m_byName.cend()) return false;
    index = *it;
    minArgs = m_functions[*it].minArgs;
    maxArgs = m_functions[*it].maxArgs;
    return true;
}

bool FunctionRegistry::isNative(const QString& name) const {
    const SheetFunctionInfo* f = find(name);
    return f && f->native;
}

// Each helper below turns a small calculation into a full SheetFunction and registers it. The
// stored functions outlive this constructor, so they capture `f`, `isAnd`, `sum` and the like by
// value; a reference to a local here would dangle at the first call.
FunctionRegistry::FunctionRegistry() {
    using namespace sheet_functions;
    auto def = [this](const char* name, int minArgs, int maxArgs, SheetFunction f, bool isVolatile = false) {
        add({QString::fromLatin1(name), minArgs, maxArgs, true, isVolatile, std::move(f)});
    };
    const int many = kFormulaMaxArguments;
    auto aggregate = [&](const char* name, std::function<CalcValue(const Numbers&)> f) {
        def(name, 1, many, [f](const CalcContext& ctx, Args a) {
            const Numbers n = collect(ctx, a);
            // An error among the arguments takes the place of the result, before the figures it
            // left incomplete are used.
            if (n.error) return CalcValue::err(*n.error);
            return f(n);
        });
    };
    aggregate("SUM", [](const Numbers& n) { return num(n.values.sum); });
    aggregate("AVERAGE", [](const Numbers& n) {
        if (n.values.empty()) return CalcValue::err(CellError::Div0);
        return num(n.values.sum / double(n.values.count));
    });
    // With no numbers these answer 0. The check is needed because the starting figures would show
    // through: an infinity, which num() turns into an error, or a product of 1.
    aggregate("MAX", [](const Numbers& n) { return num(n.values.empty() ? 0 : n.values.max); });
    aggregate("MIN", [](const Numbers& n) { return num(n.values.empty() ? 0 : n.values.min); });
    aggregate("PRODUCT", [](const Numbers& n) { return num(n.values.empty() ? 0 : n.values.product); });
    // Does not use collect(), which would stop at the first error. A cell counts only if it holds
    // a number; a direct argument also counts when it converts to one, so COUNT(TRUE) is 1 while a
    // reference to a cell holding TRUE adds nothing.
    def("COUNT", 1, many, [](const CalcContext& ctx, Args a) {
        // Counting skips what is not a number, errors included.
        int count = 0;
        for (const CalcValue& v : a) {
            if (v.kind == CalcValue::Area)
                ctx.forEachInArea(
                    v, [&](int, int, const CalcValue& c) { count += c.kind == CalcValue::Number; });
            else if (v.kind == CalcValue::Number)
                ++count;
            else if (!v.fromRef && v.kind != CalcValue::Empty) {
                double d = 0;
                CellError e;
                count += (v.kind != CalcValue::Error && ToNumber(v, d, e));
            }
        }
        return CalcValue::number(count);
    });
    // Error values count as filled cells, hence `countAll`: without it an error in one argument
    // would leave the later ones uncounted.
    def("COUNTA", 1, many,
        [](const CalcContext& ctx, Args a) { return CalcValue::number(collect(ctx, a, true).nonEmpty); });
    auto scalar1 = [&](const char* name, std::function<CalcValue(double)> f) {
        def(name, 1, 1, [f](const CalcContext&, Args a) {
            std::array<double, 1> x{};
            CalcValue failure;
            if (!numbers(a, x, failure)) return failure;
            return f(x[0]);
        });
    };
    auto scalar2 = [&](const char* name, int minArgs, std::function<CalcValue(double, double)> f) {
        def(name, minArgs, 2, [f](const CalcContext&, Args a) {
            std::array<double, 2> x{};
            CalcValue failure;
            if (!numbers(a, x, failure)) return failure;
            return f(x[0], x[1]);
        });
    };
    scalar2("ROUND", 2, [](double v, double d) { return num(roundTo(v, d, 0)); });
    scalar2("ROUNDUP", 2, [](double v, double d) { return num(roundTo(v, d, 1)); });
    scalar2("ROUNDDOWN", 2, [](double v, double d) { return num(roundTo(v, d, -1)); });
    scalar1("INT", [](double v) { return num(std::floor(v)); });
    scalar1("ABS", [](double v) { return num(std::fabs(v)); });
    scalar1("SQRT", [](double v) { return v < 0 ? CalcValue::err(CellError::Num) : num(std::sqrt(v)); });
    scalar2("MOD", 2, [](double a, double b) {
        if (b == 0) return CalcValue::err(CellError::Div0);
        // The floor gives the result the sign of the divisor, unlike fmod: MOD(-7, 3) is -7 - 3 *
        // -3 = 2, and MOD(7, -3) is 7 - (-3 * -3) = -2.
        return num(a - b * std::floor(a / b));
    });
    scalar2("POWER", 2, [](double a, double b) {
        // Zero to a negative power is a division by zero. Without this line pow would give
        // infinity and num() would report CellError::Num instead.
        if (a == 0 && b < 0) return CalcValue::err(CellError::Div0);
        return num(std::pow(a, b));
    });
    def("PI", 0, 0, [](const CalcContext&, Args) { return CalcValue::number(M_PI); });
    // The arguments are values by now, so this only picks one; an error in the branch not picked
    // has no effect. A picked value that is empty becomes 0. When the branch was not given, the
    // condition itself is the answer: IF(FALSE, 5) is FALSE.
    def("IF", 1, 3, [](const CalcContext&, Args a) {
        bool b = false;
        CellError e = CellError::Value;
        if (!ToBool(a[0], b, e)) return CalcValue::err(e);
        const std::size_t pick = b ? 1 : 2;
        if (pick < a.size()) return a[pick].kind == CalcValue::Empty ? CalcValue::number(0) : a[pick];
        if (b) return CalcValue::boolean(true);
        return CalcValue::boolean(false);
    });
    def("IFERROR", 2, 2, [](const CalcContext&, Args a) { return a[0].isError() ? a[1] : a[0]; });
    auto logical = [&](const char* name, bool isAnd) {
        def(name, 1, many, [isAnd](const CalcContext& ctx, Args a) {
            // `result` starts at the value that changes nothing, true for AND and false for OR.
            // `any` records whether a usable value was met, since that start must not pass for an
            // answer when there was none.
            bool result = isAnd, any = false;
            std::optional<CellError> error;
            // Takes one value without cutting the evaluation short, so an error wins even over a
            // decided outcome: OR(TRUE, error) is the error. Text found in cells is ignored, while
            // text given directly has to read as a boolean.
            auto take = [&](const CalcValue& v, bool direct) {
                if (v.kind == CalcValue::Error) {
                    if (!error) error = v.error;
                    return;
                }
                if (v.kind == CalcValue::Empty || (v.kind == CalcValue::Text && !direct)) return;
                bool b = false;
                CellError e = CellError::Value;
                if (!ToBool(v, b, e)) {
                    if (!error) error = e;
                    return;
                }
                any = true;
                result = isAnd ? (result && b) : (result || b);
            };
            for (const CalcValue& v : a) {
                if (v.kind == CalcValue::Area)
                    ctx.forEachInArea(v, [&](int, int, const CalcValue& c) { take(c, false); });
                else
                    take(v, !v.fromRef);
            }
            if (error) return CalcValue::err(*error);
            if (!any) return CalcValue::err(CellError::Value);
            return CalcValue::boolean(result);
        });
    };
    logical("AND", true);
    logical("OR", false);
    def("NOT", 1, 1, [](const CalcContext&, Args a) {
        bool b = false;
        CellError e = CellError::Value;
        if (!ToBool(a[0], b, e)) return CalcValue::err(e);
        return CalcValue::boolean(!b);
    });
    auto conditional = [&](const char* name, bool sum) {
        def(name, 2, sum ? 3 : 2, [sum](const CalcContext& ctx, Args a) {
            if (a[0].kind != CalcValue::Area) return CalcValue::err(CellError::Value);
            const Criterion criterion(a[1]);
            const AreaAddress& where = a[0].area;
            // SUMIF's third argument gives the cells to add; without it the tested cells
            // themselves are added.
            const bool other = sum && a.size() > 2;
            if (other && a[2].kind != CalcValue::Area) return CalcValue::err(CellError::Value);
            double total = 0;
            int count = 0;
            std::optional<CellError> error;
            // Row and column are positions in the sheet, not in the range. Only matching cells
            // contribute, so an error in the summed cells matters only beside a match, and a
            // matching cell's text adds nothing.
            auto visit = [&](int row, int column, const CalcValue& c) {
                if (!criterion.matches(c)) return;
                ++count;
                if (!sum) return;
                // The cell to add sits at the same offset from its range's corner, and the size of
                // the third argument is not used. In SUMIF(A2:A10, "x", C5:C6) a match in A4 (row
                // 3) reads row 4 + 3 - 1 = 6, which is C7.
                const CalcValue v =
                    other ? ctx.cellValue(a[2].area.sheet, a[2].area.range.top + row - where.range.top,
                                          a[2].area.range.left + column - where.range.left)
                          : c;
                if (v.kind == CalcValue::Number)
                    total += v.num;
                else if (v.kind == CalcValue::Error && !error)
                    error = v.error;
            };
            // An empty criterion matches empty cells too, which a range's walk does not visit.
            if (criterion.value.kind == CalcValue::Text && criterion.value.text.isEmpty() &&
                criterion.op == u"=") {
                const CellRange& r = where.range;
                // Widened before multiplying, because rows times columns of a large range can
                // exceed an int. The limit below bounds how many single-cell reads one call may
                // cost.
                const qint64 cells = qint64(r.bottom - r.top + 1) * (r.right - r.left + 1);
                if (cells <= 1000000) {
                    for (int row = r.top; row <= r.bottom; ++row)
                        for (int col = r.left; col <= r.right; ++col)
                            visit(row, col, ctx.cellValue(where.sheet, row, col));
                    return sum ? (error ? CalcValue::err(*error) : num(total)) : CalcValue::number(count);
                }
            }
            ctx.forEachInArea(a[0], visit);
            if (!sum) return CalcValue::number(count);
            if (error) return CalcValue::err(*error);
            return num(total);
        });
    };
    conditional("SUMIF", true);
    conditional("COUNTIF", false);
    // Searches the first column of the range from the top and answers from the column asked for,
    // counted from 1. The match is approximate unless the fourth argument says otherwise. A column
    // below 1 is CellError::Value, one beyond the range's width CellError::Ref.
    def("VLOOKUP", 3, 4, [](const CalcContext& ctx, Args a) {
        if (a[0].isError()) return a[0];
        if (a[1].kind != CalcValue::Area) return CalcValue::err(CellError::Value);
        double colNo = 0;
        CellError e = CellError::Value;
        if (!ToNumber(a[2], colNo, e)) return CalcValue::err(e);
        bool approximate = true;
        if (a.size() > 3 && a[3].kind != CalcValue::Empty && !ToBool(a[3], approximate, e))
            return CalcValue::err(e);
        const CellRange& r = a[1].area.range;
        const int col = int(colNo);
        if (col < 1) return CalcValue::err(CellError::Value);
        if (col > r.right - r.left + 1) return CalcValue::err(CellError::Ref);
        const CalcValue& key = a[0];
        // The order of a cell relative to the key, or nothing when their kinds differ. Such cells,
        // a text heading above numbers for instance, are stepped over and do not end the search.
        auto compare = [&](const CalcValue& c) -> std::optional<int> {
            if (key.kind == CalcValue::Number && c.kind == CalcValue::Number)
                return c.num < key.num ? -1 : c.num > key.num ? 1 : 0;
            if (key.kind == CalcValue::Text && c.kind == CalcValue::Text)
                return QString::compare(c.text, key.text, Qt::CaseInsensitive);
            if (key.kind == CalcValue::Bool && c.kind == CalcValue::Bool) return int(c.num) - int(key.num);
            return std::nullopt;
        };
        int found = -1;
        const int last = r.bottom;
        int rowsSeen = 0;
        for (int row = r.top; row <= last && rowsSeen <= kSheetMaxRows; ++row, ++rowsSeen) {
            const CalcValue c = ctx.cellValue(a[1].area.sheet, row, r.left);
            const auto cmp = compare(c);
            if (!cmp) continue;
            if (*cmp == 0) {
                found = row;
                break;
            }
            // Keeps the last row below the key and stops at the first one above it, which relies
            // on the column ascending. With 10, 20, 30 and a key of 25, the rows of 10 and 20 are
            // kept in turn, 30 ends the loop, and the row of 20 answers. In exact mode only
            // equality sets `found`.
            if (approximate) {
                if (*cmp > 0) break;
                found = row;
            }
        }
        // Rows start at 0, so -1 can only mean that nothing matched: the key is missing, or an
        // approximate key lies below the first entry.
        if (found < 0) return CalcValue::err(CellError::NA);
        CalcValue v = ctx.cellValue(a[1].area.sheet, found, r.left + col - 1);
        return v;
    });
    // These work on the text ToText gives, so a number is measured as written: LEN of 2.5 is 3,
    // for "2,5".
    auto text1 = [&](const char* name, std::function<CalcValue(const QString&)> f) {
        def(name, 1, 1, [f](const CalcContext&, Args a) {
            if (a[0].isError()) return a[0];
            if (a[0].kind == CalcValue::Area) return CalcValue::err(CellError::Value);
            return f(ToText(a[0]));
        });
    };
    // Counts UTF-16 units, as QString does, so a character outside the basic plane such as an
    // emoji counts as 2.
    text1("LEN", [](const QString& t) { return CalcValue::number(double(t.size())); });
    text1("UPPER", [](const QString& t) { return CalcValue::string(t.toUpper()); });
    text1("LOWER", [](const QString& t) { return CalcValue::string(t.toLower()); });
    // Besides trimming the ends, simplified() reduces each inner run of whitespace, tabs and line
    // breaks included, to one space.
    text1("TRIM", [](const QString& t) { return CalcValue::string(t.simplified()); });
    text1("VALUE", [](const QString& t) {
        CalcValue v;
        double d = 0;
        CellError e = CellError::Value;
        if (!ToNumber(CalcValue::string(t), d, e)) return CalcValue::err(CellError::Value);
        return CalcValue::number(d);
    });
    auto side = [&](const char* name, bool left) {
        def(name, 1, 2, [left](const CalcContext&, Args a) {
            if (a[0].isError()) return a[0];
            // The count is 1 when not given. A fractional count is cut to a whole one, and a count
            // beyond the length gives the whole text.
            double n = 1;
            CellError e = CellError::Value;
            if (a.size() > 1 && !ToNumber(a[1], n, e)) return CalcValue::err(e);
            if (n < 0) return CalcValue::err(CellError::Value);
            const QString t = ToText(a[0]);
            return CalcValue::string(left ? t.left(qsizetype(n)) : t.right(qsizetype(n)));
        });
    };
    side("LEFT", true);
    side("RIGHT", false);
    def("MID", 3, 3, [](const CalcContext&, Args a) {
        if (a[0].isError()) return a[0];
        double start = 0, n = 0;
        CellError e = CellError::Value;
        if (!ToNumber(a[1], start, e) || !ToNumber(a[2], n, e)) return CalcValue::err(e);
        if (start < 1 || n < 0) return CalcValue::err(CellError::Value);
        // Positions in a formula start at 1 and in a QString at 0: MID("abcdef", 2, 3) is mid(1,
        // 3), "bcd". A start past the end gives empty text.
        return CalcValue::string(ToText(a[0]).mid(qsizetype(start) - 1, qsizetype(n)));
    });
    def("CONCATENATE", 1, many, [](const CalcContext&, Args a) {
        QString t;
        for (const CalcValue& v : a) {
            // The first error or range in argument order decides the result; empty arguments add
            // nothing.
            if (v.isError()) return v;
            if (v.kind == CalcValue::Area) return CalcValue::err(CellError::Value);
            t += ToText(v);
        }
        return CalcValue::string(t);
    });
    // Marked volatile, like NOW, because its result follows the clock and no cell's change would
    // signal that it is out of date.
    def(
        "TODAY", 0, 0,
        [](const CalcContext&, Args) { return CalcValue::number(DateSerial(QDate::currentDate())); }, true);
    def(
        "NOW", 0, 0,
        [](const CalcContext&, Args) {
            const QDateTime now = QDateTime::currentDateTime();
            return CalcValue::number(DateSerial(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0);
        },
        true);
    def("DATE", 3, 3, [](const CalcContext&, Args a) {
        std::array<double, 3> x{};
        CalcValue failure;
        if (!numbers(a, x, failure)) return failure;
        int y = int(x[0]);
        // Years below 1900 are counted from 1900, so 124 means 2024.
        if (y >= 0 && y < 1900) y += 1900;
        if (y < 1900 || y > 9999) return CalcValue::err(CellError::Num);
        // Starts from 1 January and adds, so months and days out of range carry over: DATE(2024,
        // 14, 1) is 1 February 2025 and DATE(2024, 3, 0) is 29 February 2024. Months go first,
        // from day 1, because addMonths shortens a day the target month lacks.
        const QDate d = QDate(y, 1, 1).addMonths(int(x[1]) - 1).addDays(qint64(x[2]) - 1);
        if (!d.isValid() || d.year() > 9999) return CalcValue::err(CellError::Num);
        const double serial = DateSerial(d);
        // Carrying backwards can leave the calendar: 31 December 1899 still has serial 0, the day
        // before gives -1 and is refused.
        return serial < 0 ? CalcValue::err(CellError::Num) : CalcValue::number(serial);
    });
    auto datePart = [&](const char* name, int part) {
        scalar1(name, [part](double serial) {
            if (serial < 0) return CalcValue::err(CellError::Num);
            // Serial 60 is answered here as 29 February 1900, since QDate has no such day and
            // SerialDate would give the 28th.
            if (std::floor(serial) == 60) return CalcValue::number(part == 0 ? 1900 : part == 1 ? 2 : 29);
            const QDate d = SerialDate(serial);
            return CalcValue::number(part == 0 ? d.year() : part == 1 ? d.month() : d.day());
        });
    };
    datePart("YEAR", 0);
    datePart("MONTH", 1);
    datePart("DAY", 2);
    // These look only at the value's kind and convert nothing, so an error argument is tested and
    // answered with true or false, not passed on.
    auto is = [&](const char* name, std::function<bool(const CalcValue&)> f) {
        def(name, 1, 1, [f](const CalcContext&, Args a) { return CalcValue::boolean(f(a[0])); });
    };
    is("ISBLANK", [](const CalcValue& v) { return v.kind == CalcValue::Empty; });
    is("ISNUMBER", [](const CalcValue& v) { return v.kind == CalcValue::Number; });
    is("ISTEXT", [](const CalcValue& v) { return v.kind == CalcValue::Text; });
    is("ISERROR", [](const CalcValue& v) { return v.kind == CalcValue::Error; });
}

} // namespace kv
