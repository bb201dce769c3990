/*
 * Turns report expressions into trees of ExprNode and computes their values against an
 * ExprContext. Template text enters through parseTextParts, which hands each bracketed piece to
 * Expr::parse; the Parser there keeps one token of look-ahead, and its parse methods go from the
 * loosest operator (OR) down to single values. Function names and argument counts are settled
 * while parsing, but slot, fieldIndex and aggregateId keep their -1 until other code sets them on
 * the nodes, which has to happen before evaluation. evalNode then walks the tree recursively and
 * relies on the shapes the parser guarantees. Bad text throws ExprError with a position, while odd
 * values during evaluation turn into 0, false or empty text.
 */
#include "platform/report/ReportExpr.h"

#include "platform/report/ReportFunctions.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace kv::report {

// The base class gets the message as UTF-8 for what(), and the QString is kept beside it so that
// callers can build longer messages from it.
ExprError::ExprError(const QString& message, int position)
    : std::runtime_error(message.toStdString()), m_message(message), m_position(position) {}

// Goes by the stored type, not the content: the text "12" is not numeric, while a Bool is and
// counts as 1 or 0 in sums and comparisons.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Never fails: null, empty or unreadable text counts as 0. Text is read with a decimal point
// whatever the locale, so " 1.5 " gives 1.5 and "1,5" gives 0.
double toNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return 0;
    if (isNumeric(v)) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

bool toBool(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    if (isNumeric(v)) return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    // Text is true unless it is blank, "0" or "false" in any case. The test is on the characters,
    // so the text "0.0" is true although the number 0.0 is false.
    return !s.isEmpty() && s.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
           s != QLatin1String("0");
}

QString toText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the binary tail of a sum: 0.1 + 0.2 prints as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        // Year first and fixed width, so comparing two of these texts also orders them in time;
        // compareValues depends on that for date-times.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

namespace {

// The order matters: parseCompare takes everything from tEq to tGe as a comparison, so a new token
// must not land between them unless it is one. Operator nodes store these values in ExprNode::op.
enum Tok {
    tEnd,
    tNum,
    tStr,
    tIdent,
    tLParen,
    tRParen,
    tComma,
    tPlus,
    tMinus,
    tStar,
    tSlash,
    tEq,
    tNe,
    tLt,
    tGt,
    tLe,
    tGe,
    tAnd,
    tOr,
    tNot
};

struct Token {
    Tok kind = tEnd;
    QString text;
    double number = 0;
    // Index of the token's first character in the expression, after any spaces; error messages
    // point there.
    int pos = 0;
};

class Parser {
public:
    // Reads the first token at once, so every parse method can rely on m_tok being the next unread
    // token. Text that starts with a bad character therefore already throws here.
    explicit Parser(const QString& text) : m_s(text) { advance(); }

    std::unique_ptr<ExprNode> parseAll() {
        auto n = parseOr();
        // A complete expression must use up the text: in "1 2" the tree for 1 is ready, but the
        // leftover 2 is an error.
        if (m_tok.kind != tEnd) fail(QStringLiteral("texto a mais: \"%1\"").arg(m_tok.text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const { throw ExprError(what, m_tok.pos); }

    // Nesting (brackets, arguments, NOT and signs) and the tree's height are bounded:
    // the parser, the evaluation and the clean-up all recurse, and a template of a few
    // kilobytes must not exhaust the stack.
    static constexpr int kMaxLevels = 200;
    [[noreturn]] void tooDeep() const {
        fail(QStringLiteral("expressão com demasiados níveis (mais de %1)").arg(kMaxLevels));
    }
    // Counts one level of recursion for as long as it lives, so that the count falls again on
    // every return. Loops such as the one in parseAdd do not nest, and measured() bounds those by
    // height.
    struct Nest {
        explicit Nest(Parser& p) : parser(p) {
            if (++parser.m_nesting > kMaxLevels) parser.tooDeep();
        }
        ~Nest() { --parser.m_nesting; }
        Parser& parser;
    };
    // Gives the node its height over its arguments.
    std::unique_ptr<ExprNode> measured(std::unique_ptr<ExprNode> n) const {
        // The arguments have been measured already, so one look at each is enough. A chain grows
        // the tree by one level per operator: 1+1+1 has height 3, and a sum of 201 terms is
        // refused although it never nests.
        for (const auto& a : n->args) n->height = std::max(n->height, a->height + 1);
        if (n->height > kMaxLevels) tooDeep();
        return n;
    }

    // Moves m_tok to the next token and m_i just past it. At the end of the text the token stays
    // tEnd, and calling again changes nothing.
    void advance() {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
        m_tok = Token{};
        // Set before anything below can fail, because fail() reports m_tok.pos.
        m_tok.pos = static_cast<int>(m_i);
        if (m_i >= m_s.size()) return;
        const QChar c = m_s[m_i];
        // A leading point counts as a number only when a digit follows, so .5 is read as 0.5 while
        // a lone point ends as an unexpected character.
        if (c.isDigit() || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            qsizetype j = m_i;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == QLatin1Char('.'))) ++j;
            m_tok.kind = tNum;
            m_tok.text = m_s.mid(m_i, j - m_i);
            bool ok = false;
            m_tok.number = m_tok.text.toDouble(&ok);
            // The scan above takes any run of digits and points, so 1.2.3 arrives here as one
            // piece and is refused by the conversion.
            if (!ok) fail(QStringLiteral("número inválido: %1").arg(m_tok.text));
            m_i = j;
            return;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString out;
            qsizetype j = m_i + 1;
            for (;;) {
                if (j >= m_s.size()) fail(QStringLiteral("texto sem aspas de fecho"));
                if (m_s[j] == c) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // The other kind of quote needs no doubling, since only the opening character
                    // c is looked for.
                    if (j + 1 < m_s.size() && m_s[j + 1] == c) {
                        out += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += m_s[j++];
            }
            m_tok.kind = tStr;
            m_tok.text = out;
            m_i = j + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = m_i;
            // Points belong to the word, so DataSet.FIELD comes out as one token and parsePrimary
            // splits it later.
            while (j < m_s.size() &&
                   (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_') || m_s[j] == QLatin1Char('.')))
                ++j;
            m_tok.text = m_s.mid(m_i, j - m_i);
            m_i = j;
            // AND, OR and NOT are recognised in any case and so cannot serve as variable names.
            // The token keeps its text as typed.
            const QString up = m_tok.text.toUpper();
            m_tok.kind = up == QLatin1String("AND")   ? tAnd
                         : up == QLatin1String("OR")  ? tOr
                         : up == QLatin1String("NOT") ? tNot
                                                      : tIdent;
            return;
        }
        const auto two = m_s.mid(m_i, 2);
        struct Op {
            const char* text;
            Tok kind;
        };
        // The first match wins, so the two-character operators must stand before their
        // one-character beginnings; otherwise "<=" would be read as "<" and then "=". "==" means
        // the same as "=", and ";" separates arguments just as "," does.
        static const Op ops[] = {{"<>", tNe},    {"<=", tLe},   {">=", tGe},   {"==", tEq},  {"(", tLParen},
                                 {")", tRParen}, {",", tComma}, {";", tComma}, {"+", tPlus}, {"-", tMinus},
                                 {"*", tStar},   {"/", tSlash}, {"=", tEq},    {"<", tLt},   {">", tGt}};
        for (const Op& op : ops) {
            const QLatin1String t(op.text);
            if (two.startsWith(t)) {
                m_tok.kind = op.kind;
                m_tok.text = t;
                m_i += t.size();
                return;
            }
        }
        fail(QStringLiteral("carácter inesperado: \"%1\"").arg(c));
    }

    // Builds a node with exactly two arguments, left one first, which evalNode indexes without
    // checking. The position is the operator's, not that of the left operand.
    std::unique_ptr<ExprNode> binary(int op, std::unique_ptr<ExprNode> a, std::unique_ptr<ExprNode> b,
                                     int pos) {
        auto n = std::make_unique<ExprNode>();
        n->kind = ExprNode::Binary;
        n->op = op;
        n->position = pos;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return measured(std::move(n));
    }

    std::unique_ptr<ExprNode> parseOr() {
        // parseOr is where brackets and function arguments start again from the top, so one count
        // here covers both. The outermost call uses a level too, which leaves room for 199 nested
        // brackets.
        const Nest nest(*this);
        auto n = parseAnd();
        while (m_tok.kind == tOr) {
            const int pos = m_tok.pos;
            advance();
            // The tree so far becomes the left argument, so chains group from the left. The other
            // binary levels work the same way.
            n = binary(tOr, std::move(n), parseAnd(), pos);
        }
        return n;
    }
    std::unique_ptr<ExprNode> parseAnd() {
        auto n = parseNot();
        while (m_tok.kind == tAnd) {
            const int pos = m_tok.pos;
            advance();
            n = binary(tAnd, std::move(n), parseNot(), pos);
        }
        return n;
    }
    std::unique_ptr<ExprNode> parseNot() {
        if (m_tok.kind == tNot) {
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Unary;
            n->op = tNot;
            n->position = m_tok.pos;
            advance();
            // Counted apart from parseOr, because NOT NOT NOT x recurses here without passing
            // through it.
            const Nest nest(*this);
            n->args.push_back(parseNot());
            return measured(std::move(n));
        }
        // NOT binds looser than a comparison: NOT A = B means NOT (A = B).
        return parseCompare();
    }
    std::unique_ptr<ExprNode> parseCompare() {
        auto n = parseAdd();
        // Comparisons chain from the left on their results: 3 > 2 > 1 is (3 > 2) > 1, that is 1 >
        // 1, which is false.
        while (m_tok.kind >= tEq && m_tok.kind <= tGe) {
            const int op = m_tok.kind, pos = m_tok.pos;
            advance();
            n = binary(op, std::move(n), parseAdd(), pos);
        }
        return n;
    }
    std::unique_ptr<ExprNode> parseAdd() {
        auto n = parseMul();
        while (m_tok.kind == tPlus || m_tok.kind == tMinus) {
            const int op = m_tok.kind, pos = m_tok.pos;
            advance();
            // Grouping from the left matters for minus: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
            n = binary(op, std::move(n), parseMul(), pos);
        }
        return n;
    }
    std::unique_ptr<ExprNode> parseMul() {
        auto n = parseUnary();
        while (m_tok.kind == tStar || m_tok.kind == tSlash) {
            const int op = m_tok.kind, pos = m_tok.pos;
            advance();
            // The operands are whole signed values, so 2 * -3 needs no brackets.
            n = binary(op, std::move(n), parseUnary(), pos);
        }
        return n;
    }
    std::unique_ptr<ExprNode> parseUnary() {
        if (m_tok.kind == tMinus || m_tok.kind == tPlus) {
            auto n = std::make_unique<ExprNode>();
            n->kind = ExprNode::Unary;
            // A plus sign gets a node as well, since it is not idle: evalNode turns its operand
            // into a number, so +"12" gives 12.
            n->op = m_tok.kind;
            n->position = m_tok.pos;
            advance();
            const Nest nest(*this);
            n->args.push_back(parseUnary());
            return measured(std::move(n));
        }
        return parsePrimary();
    }

    // Reads a literal, a bracketed expression, a function call or a name, and leaves m_tok on the
    // token after it.
    std::unique_ptr<ExprNode> parsePrimary() {
        auto n = std::make_unique<ExprNode>();
        n->position = m_tok.pos;
        switch (m_tok.kind) {
        case tNum:
            n->literal = m_tok.number;
            advance();
            return n;
        case tStr:
            n->literal = m_tok.text;
            advance();
            return n;
        case tLParen: {
            advance();
            auto inner = parseOr();
            if (m_tok.kind != tRParen) fail(QStringLiteral("falta \")\""));
            advance();
            // Brackets leave no node of their own; they only shape the tree, and the inner node
            // keeps its own position.
            return inner;
        }
        case tIdent:
            break;
        case tEnd:
            fail(QStringLiteral("expressão incompleta"));
        default:
            fail(QStringLiteral("não se esperava \"%1\"").arg(m_tok.text));
        }
        const QString ident = m_tok.text;
        advance();
        // Only a bracket after the name makes it a function, so a variable may share its name with
        // one.
        if (m_tok.kind == tLParen) {
            advance();
            std::vector<std::unique_ptr<ExprNode>> args;
            // An empty list is allowed here, as in COUNT(); whether the count suits the function
            // is decided in call().
            if (m_tok.kind != tRParen) {
                for (;;) {
                    args.push_back(parseOr());
                    if (m_tok.kind == tComma) {
                        advance();
                        continue;
                    }
                    break;
                }
            }
            if (m_tok.kind != tRParen) fail(QStringLiteral("falta \")\" em %1").arg(ident));
            advance();
            return call(ident.toUpper(), std::move(args), n->position);
        }
        const qsizetype dot = ident.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            // The first point splits the word: Vendas.TOTAL gives name Vendas and field TOTAL.
            // Nothing checks here that they exist.
            n->kind = ExprNode::Field;
            n->name = ident.left(dot);
            n->field = ident.mid(dot + 1);
            // "A." and "A.B.C" are both refused. The error is thrown with n->position because
            // m_tok has already moved on, so fail() would point at the following token.
            if (n->field.isEmpty() || n->field.contains(QLatin1Char('.')))
                throw ExprError(QStringLiteral("campo inválido: %1").arg(ident), n->position);
        } else {
            n->kind = ExprNode::Variable;
            n->name = ident;
        }
        return n;
    }

    std::unique_ptr<ExprNode> call(const QString& name, std::vector<std::unique_ptr<ExprNode>> args,
                                   int pos) {
        auto n = std::make_unique<ExprNode>();
        n->position = pos;
        n->name = name;
        // These names are looked at before the function table, so a function registered as SUM
        // would not be reached from an expression.
        static const QHash<QString, AggregateKind> aggregates = {
            {QStringLiteral("SUM"), AggregateKind::Sum},
            {QStringLiteral("COUNT"), AggregateKind::Count},
            {QStringLiteral("AVG"), AggregateKind::Avg},
            {QStringLiteral("MIN"), AggregateKind::Min},
            {QStringLiteral("MAX"), AggregateKind::Max}};
        if (aggregates.contains(name)) {
            n->kind = ExprNode::Aggregate;
            n->aggregateKind = aggregates.value(name);
            // SUM(expr[, "Band"]); COUNT(["Band"]).
            const bool count = n->aggregateKind == AggregateKind::Count;
            // COUNT takes no value, the others take one, and one more argument is then the band.
            // SUM("X") therefore has "X" as its value, while COUNT("X") has it as its band.
            const size_t valueArgs = count ? 0 : 1;
            if (args.size() < valueArgs || args.size() > valueArgs + 1)
                throw ExprError(QStringLiteral("número de argumentos errado em %1").arg(name), pos);
            if (args.size() == valueArgs + 1) {
                // The band has to be a plain text literal because it is stored on the node now,
                // before there is any context to evaluate with.
                if (args.back()->kind != ExprNode::Literal ||
                    args.back()->literal.typeId() != QMetaType::QString)
                    throw ExprError(QStringLiteral("%1: o nome da banda deve ser um texto").arg(name), pos);
                n->aggregateBand = args.back()->literal.toString();
                // The band leaves the list, so args holds only what is to be aggregated, and
                // nothing for COUNT.
                args.pop_back();
            }
            n->args = std::move(args);
            return measured(std::move(n));
        }
        const FunctionInfo* f = findFunction(name);
        if (!f) throw ExprError(QStringLiteral("função desconhecida: %1").arg(name), pos);
        // Checked here so that evaluation can index the arguments freely; IIF reads three of them
        // without looking at the size.
        if (static_cast<int>(args.size()) < f->minArgs || static_cast<int>(args.size()) > f->maxArgs)
            throw ExprError(QStringLiteral("número de argumentos errado em %1").arg(name), pos);
        n->kind = ExprNode::Call;
        n->args = std::move(args);
        return measured(std::move(n));
    }

    QString m_s;
    int m_nesting = 0;
    qsizetype m_i = 0;
    Token m_tok;
};

// Returns below, at or above 0. A null counts as 0 beside a number, and two nulls are equal.
int compareValues(const QVariant& a, const QVariant& b) {
    if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull()) && !(a.isNull() && b.isNull())) {
        const double x = toNumber(a), y = toNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Everything else compares as text, case included. A number against text lands here too, so 10
    // comes before "9"; a date against a date-time of the same day comes first, being the shorter
    // text.
    return QString::compare(toText(a), toText(b));
}

// Recursion is as deep as the tree, which the parser has bounded. Functions may move or filter
// data sets, so the order and number of evaluations below are part of the result.
QVariant evalNode(const ExprNode& n, ExprContext& c) {
    switch (n.kind) {
    case ExprNode::Literal:
        return n.literal;
    case ExprNode::Field:
        return c.fieldValue(n.slot, n.fieldIndex);
    case ExprNode::Variable:
        return c.variable(n.name);
    case ExprNode::Aggregate:
        return c.aggregate(n.aggregateId);
    case ExprNode::Unary: {
        const QVariant v = evalNode(*n.args[0], c);
        if (n.op == tNot) return !toBool(v);
        if (n.op == tMinus) return -toNumber(v);
        return toNumber(v);
    }
    case ExprNode::Binary: {
        // The right side is evaluated only when the left one does not settle the answer, so a
        // function call there may not run at all. The result is a Bool, not one of the operands.
        if (n.op == tAnd) return toBool(evalNode(*n.args[0], c)) && toBool(evalNode(*n.args[1], c));
        if (n.op == tOr) return toBool(evalNode(*n.args[0], c)) || toBool(evalNode(*n.args[1], c));
        const QVariant a = evalNode(*n.args[0], c);
        const QVariant b = evalNode(*n.args[1], c);
        switch (n.op) {
        case tPlus:
            // Adds only when neither side is text: 5 + 3 is 8, but "5" + 3 joins to "53". The
            // other arithmetic operators convert instead, so "5" - 3 is 2.
            if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull()))
                return toNumber(a) + toNumber(b);
            return toText(a) + toText(b);
        case tMinus:
            return toNumber(a) - toNumber(b);
        case tStar:
            return toNumber(a) * toNumber(b);
        case tSlash: {
            const double d = toNumber(b);
            // Text that is not a number also counts as 0 and gives an empty result here.
            if (d == 0) return QVariant(); // shown empty rather than "inf"
            return toNumber(a) / d;
        }
        case tEq:
            return compareValues(a, b) == 0;
        case tNe:
            return compareValues(a, b) != 0;
        case tLt:
            return compareValues(a, b) < 0;
        case tGt:
            return compareValues(a, b) > 0;
        case tLe:
            return compareValues(a, b) <= 0;
        case tGe:
            return compareValues(a, b) >= 0;
        default:
            return {};
        }
    }
    case ExprNode::Call: {
        const FunctionInfo* f = findFunction(n.name);
        // Handled before the arguments are collected, so that only the chosen branch is evaluated:
        // IIF(D.Q = 0, 0, D.V / D.Q) never reaches the division for a zero quantity.
        if (f && f->name == QLatin1String("IIF"))
            return toBool(evalNode(*n.args[0], c)) ? evalNode(*n.args[1], c) : evalNode(*n.args[2], c);
        QVector<QVariant> args;
        args.reserve(static_cast<qsizetype>(n.args.size()));
        // Arguments are evaluated from left to right, all of them before the function runs.
        for (const auto& a : n.args) args << evalNode(*a, c);
        return f ? f->fn(c, args) : QVariant();
    }
    }
    return {};
}

} // namespace

// Blank text is an error, not an empty Expr; only a default-made Expr has no tree. On failure the
// exception leaves and no half-built Expr gets out.
Expr Expr::parse(const QString& text) {
    Expr e;
    e.m_text = text;
    Parser p(text);
    e.m_root = p.parseAll();
    return e;
}

namespace {
// Copies member by member, since a node owns its arguments through unique_ptr and cannot be copied
// whole. A member added to ExprNode must be added here too, or clones silently lose it.
std::unique_ptr<ExprNode> cloneNode(const ExprNode& n) {
    auto c = std::make_unique<ExprNode>();
    c->kind = n.kind;
    c->literal = n.literal;
    c->name = n.name;
    c->field = n.field;
    c->op = n.op;
    c->slot = n.slot;
    c->fieldIndex = n.fieldIndex;
    c->aggregateId = n.aggregateId;
    c->aggregateKind = n.aggregateKind;
    c->aggregateBand = n.aggregateBand;
    c->position = n.position;
    c->height = n.height;
    for (const auto& a : n.args) c->args.push_back(cloneNode(*a));
    return c;
}
} // namespace

// Plain copying of an Expr shares the tree through m_root, so a mark set on one copy shows in the
// other. Use this where each copy needs its own marks.
Expr Expr::clone() const {
    Expr e;
    e.m_text = m_text;
    if (m_root) e.m_root = cloneNode(*m_root);
    return e;
}

QVariant Expr::eval(ExprContext& context) const {
    // An Expr without a tree gives an empty value rather than an error.
    return m_root ? evalNode(*m_root, context) : QVariant();
}

QVariant EvalNode(const ExprNode& node, ExprContext& context) {
    return evalNode(node, context);
}

// Cuts text into literal and expression parts in their original order: "Total: [D.V] EUR" gives
// three. A "]" outside an expression is ordinary text.
QVector<TextPart> parseTextParts(const QString& text) {
    QVector<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('[')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
                // Only one of the two brackets is kept, and both are skipped so that the second
                // cannot open an expression.
                literal += c;
                i += 2;
                continue;
            }
            // The closing bracket outside quoted text.
            qsizetype j = i + 1;
            QChar quote;
            while (j < text.size()) {
                const QChar d = text[j];
                if (!quote.isNull()) {
                    // A doubled quote closes and reopens at once, which leaves the scan inside the
                    // text as it should be. A "]" between quotes does not end the expression.
                    if (d == quote) quote = QChar();
                } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                    quote = d;
                } else if (d == QLatin1Char(']')) {
                    break;
                }
                ++j;
            }
            if (j >= text.size()) throw ExprError(QStringLiteral("falta \"]\""), static_cast<int>(i));
            // What was gathered before the bracket goes out first, to keep the order; empty
            // literals are left out, so neighbouring expressions have nothing between them.
            if (!literal.isEmpty()) parts.push_back({literal, {}});
            literal.clear();
            const QString inner = text.mid(i + 1, j - i - 1);
            try {
                parts.push_back({QString(), Expr::parse(inner)});
            } catch (const ExprError& e) {
                // The expression as the message shows it: a long one by its start.
                const QString shown = inner.size() > 80 ? inner.left(77) + QStringLiteral("...") : inner;
                // The position is moved from the expression to the whole text: in "ab[1+]" the
                // parser stops at 2 inside "1+", and 2 + 1 + 2 gives 5. An unknown position (-1)
                // points at the expression's start.
                throw ExprError(QStringLiteral("[%1]: %2").arg(shown, e.message()),
                                static_cast<int>(i + 1 + std::max(0, e.position())));
            }
            i = j + 1;
            continue;
        }
        literal += c;
        ++i;
    }
    if (!literal.isEmpty()) parts.push_back({literal, {}});
    return parts;
}

} // namespace kv::report
