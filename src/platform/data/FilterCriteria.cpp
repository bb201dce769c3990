/*
 * Carries a tree of filter conditions between its forms: JSON text for storage, SQL with
 * parameters for the server, and a predicate for rows in memory. Reading back goes through
 * listFromJson and valueFromJson, SQL through Translator, and memory through RowMatcher. The last
 * two share resolveField, convertedValue and filterDateRange, so fields, values and relative dates
 * are read alike. applyFilterCriteria installs the SQL in a data set and restores the earlier
 * condition if reopening fails. What cannot be read or translated is thrown as FilterCriteriaError
 * with a message for the user.
 */
#include "platform/data/FilterCriteria.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/RecordStore.h"
#include "platform/db/PlainDateTime.h"
#include "platform/db/SqlText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <exception>

namespace kv {

namespace {

// Lists inside lists deeper than this are refused when read back: no grid builds them,
// and a crafted blob must not exhaust the stack.
constexpr int kMaxDepth = 32;
// The longest VARCHAR a parameter can be cast to in any connection character set.
constexpr int kMaxTextParam = 8191;

// Written into each stored filter and checked by fromText, so changing it makes filters already
// stored unreadable.
const QString kFormat = QStringLiteral("kv-filter");
// fromText accepts exactly this number: raising it needs a reader for the filters stored under the
// old one.
constexpr int kVersion = 1;

struct OperatorName {
    FilterOperator op;
    const char* name;
};

// The names serve twice: they are the stored form of an operator, and the comparison ones are also
// written into the SQL between column and parameter. The names from YESTERDAY on are for storage
// alone, since dateRange writes the comparisons itself. Keep them in upper case, as
// filterOperatorFromName compares with an upper-cased text.
const OperatorName kOperatorNames[] = {
    {FilterOperator::Equal, "="},
    {FilterOperator::NotEqual, "<>"},
    {FilterOperator::Less, "<"},
    {FilterOperator::LessEqual, "<="},
    {FilterOperator::Greater, ">"},
    {FilterOperator::GreaterEqual, ">="},
    {FilterOperator::Like, "LIKE"},
    {FilterOperator::NotLike, "NOT LIKE"},
    {FilterOperator::BeginsWith, "STARTING WITH"},
    {FilterOperator::Between, "BETWEEN"},
    {FilterOperator::NotBetween, "NOT BETWEEN"},
    {FilterOperator::InList, "IN"},
    {FilterOperator::NotInList, "NOT IN"},
    {FilterOperator::Yesterday, "YESTERDAY"},
    {FilterOperator::Today, "TODAY"},
    {FilterOperator::Tomorrow, "TOMORROW"},
    {FilterOperator::Last7Days, "LAST_7_DAYS"},
    {FilterOperator::LastWeek, "LAST_WEEK"},
    {FilterOperator::Last14Days, "LAST_14_DAYS"},
    {FilterOperator::LastTwoWeeks, "LAST_TWO_WEEKS"},
    {FilterOperator::Last30Days, "LAST_30_DAYS"},
    {FilterOperator::LastMonth, "LAST_MONTH"},
    {FilterOperator::LastYear, "LAST_YEAR"},
    {FilterOperator::InPast, "IN_PAST"},
    {FilterOperator::ThisWeek, "THIS_WEEK"},
    {FilterOperator::ThisMonth, "THIS_MONTH"},
    {FilterOperator::ThisYear, "THIS_YEAR"},
    {FilterOperator::Next7Days, "NEXT_7_DAYS"},
    {FilterOperator::NextWeek, "NEXT_WEEK"},
    {FilterOperator::Next14Days, "NEXT_14_DAYS"},
    {FilterOperator::NextTwoWeeks, "NEXT_TWO_WEEKS"},
    {FilterOperator::Next30Days, "NEXT_30_DAYS"},
    {FilterOperator::NextMonth, "NEXT_MONTH"},
    {FilterOperator::NextYear, "NEXT_YEAR"},
    {FilterOperator::InFuture, "IN_FUTURE"},
};

QString quotedName(const QString& s) {
    return QStringLiteral("«") + s + QStringLiteral("»");
}

// ---------------------------------------------------------------- stored form

FilterCriteriaError storedError(const QString& detail) {
    // Builds the error and leaves the throw to the caller.
    return FilterCriteriaError(QStringLiteral("O filtro guardado não é válido: %1.").arg(detail));
}

// Each value is stored with its type, since JSON alone does not tell a date from a text or an int
// from a float: 5 becomes {"t":"int","v":5}. valueFromJson is the reverse, and a type tag added
// here needs its branch there.
QJsonObject valueToJson(const QVariant& v) {
    QJsonObject o;
    auto put = [&o](const char* type, const QJsonValue& value) {
        o.insert(QStringLiteral("t"), QLatin1String(type));
        o.insert(QStringLiteral("v"), value);
    };
    // A null has a tag and no "v", and is dealt with before the switch, which goes by the
    // variant's type alone.
    if (isNullValue(v)) {
        o.insert(QStringLiteral("t"), QStringLiteral("null"));
        return o;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        put("bool", v.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        put("int", v.toInt());
        break;
    // These come back as qlonglong whatever they were; toFieldValue later fits them to the field.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // As text: a JSON number would lose digits beyond 2^53.
        put("int64", QString::number(v.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        put("float", v.toDouble());
        break;
    case QMetaType::QString:
    case QMetaType::QChar:
        put("text", v.toString());
        break;
    case QMetaType::QDate:
        put("date", v.toDate().toString(Qt::ISODate));
        break;
    case QMetaType::QTime:
        put("time", v.toTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QDateTime:
        // Date and time are written as they stand, with milliseconds and no zone, so reading them
        // on a machine in another zone gives the same clock time.
        put("datetime",
            db::toPlainDateTime(v.toDateTime()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        // Elements carry their own tags, so a list can mix types and hold nulls. A QStringList is
        // read back as a QVariantList of texts.
        for (const QVariant& e : v.toList()) a.append(valueToJson(e));
        put("list", a);
        break;
    }
    default:
        // Refused while saving, so that a stored filter does not come back with a value missing.
        throw FilterCriteriaError(QStringLiteral("Um valor do tipo %1 não pode ser guardado num filtro.")
                                      .arg(QLatin1String(v.typeName())));
    }
    return o;
}

// A branch returns only when both the tag and the JSON kind under it agree; a mismatch falls
// through to the throw at the end, so a damaged value is reported and not taken for null.
QVariant valueFromJson(const QJsonValue& j, int depth) {
    if (depth > kMaxDepth) throw storedError(QStringLiteral("listas encaixadas de mais"));
    if (!j.isObject()) throw storedError(QStringLiteral("valor sem tipo"));
    const QJsonObject o = j.toObject();
    const QString t = o.value(QStringLiteral("t")).toString();
    const QJsonValue v = o.value(QStringLiteral("v"));
    if (t == QLatin1String("null")) return {};
    if (t == QLatin1String("bool") && v.isBool()) return v.toBool();
    if (t == QLatin1String("int") && v.isDouble()) {
        const double d = v.toDouble();
        // JSON numbers arrive as doubles, so wholeness and range are checked before the cast. 5.5
        // tagged "int" is refused.
        if (d == std::floor(d) && std::fabs(d) <= 2147483647.0) return static_cast<int>(d);
    }
    if (t == QLatin1String("int64") && v.isString()) {
        bool ok = false;
        const qlonglong n = v.toString().toLongLong(&ok);
        if (ok) return n;
    }
    if (t == QLatin1String("float") && v.isDouble()) return v.toDouble();
    if (t == QLatin1String("text") && v.isString()) return v.toString();
    if (t == QLatin1String("date") && v.isString()) {
        const QDate d = QDate::fromString(v.toString(), Qt::ISODate);
        if (d.isValid()) return d;
    }
    if (t == QLatin1String("time") && v.isString()) {
        const QTime tm = QTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (tm.isValid()) return tm;
    }
    if (t == QLatin1String("datetime") && v.isString()) {
        QString text = v.toString();
        // The mark is dropped, not obeyed: the text is a plain clock time and must not be shifted
        // from UTC.
        if (text.endsWith(QLatin1Char('Z'))) text.chop(1);
        // A text that does not convert gives a null variant, whose date-time is invalid, and so
        // reaches the throw below.
        const QDateTime dt = toFieldValue(text, FieldType::DateTime).toDateTime();
        if (dt.isValid()) return dt;
    }
    if (t == QLatin1String("list") && v.isArray()) {
        QVariantList out;
        // Each level of nesting adds one to the depth, which is what stops the recursion on a long
        // chain of lists.
        for (const QJsonValue& e : v.toArray()) out << valueFromJson(e, depth + 1);
        return out;
    }
    throw storedError(QStringLiteral("valor %1 ilegível").arg(t.isEmpty() ? QStringLiteral("sem tipo") : t));
}

QJsonObject listToJson(const FilterCriteriaList& list) {
    QJsonArray entries;
    for (const FilterCriteriaList::Entry& e : list.entries) {
        // Sub-lists are written in place among the conditions, so the order of the entries is
        // kept.
        if (const FilterCriteriaList* sub = e.list()) {
            entries.append(listToJson(*sub));
        } else if (const FilterCriteriaItem* item = e.item()) {
            QJsonObject o;
            o.insert(QStringLiteral("field"), item->field);
            o.insert(QStringLiteral("op"), filterOperatorName(item->op));
            o.insert(QStringLiteral("value"), valueToJson(item->value));
            entries.append(o);
        }
    }
    QJsonObject o;
    o.insert(QStringLiteral("op"), filterBoolOperatorName(list.boolOperator));
    o.insert(QStringLiteral("entries"), entries);
    return o;
}

// Builds the tree top down and throws at the first thing it cannot read; the caller gets a
// complete filter or none, never one with conditions left out.
FilterCriteriaList listFromJson(const QJsonObject& o, int depth) {
    if (depth > kMaxDepth) throw storedError(QStringLiteral("listas encaixadas de mais"));
    FilterCriteriaList list;
    const auto op = filterBoolOperatorFromName(o.value(QStringLiteral("op")).toString());
    if (!op) throw storedError(QStringLiteral("operador de lista desconhecido"));
    list.boolOperator = *op;
    const QJsonValue entries = o.value(QStringLiteral("entries"));
    // A missing or wrongly typed "entries" is refused, while an empty array is a valid empty list.
    if (!entries.isArray()) throw storedError(QStringLiteral("lista sem entradas"));
    for (const QJsonValue& ev : entries.toArray()) {
        if (!ev.isObject()) throw storedError(QStringLiteral("entrada ilegível"));
        const QJsonObject e = ev.toObject();
        // This key is what tells a sub-list from a condition, so a condition must not be given a
        // key of that name.
        if (e.contains(QStringLiteral("entries"))) {
            list.entries.push_back({listFromJson(e, depth + 1)});
            continue;
        }
        const QJsonValue field = e.value(QStringLiteral("field"));
        if (!field.isString() || field.toString().isEmpty())
            throw storedError(QStringLiteral("condição sem campo"));
        // An unknown operator stops the reading. Dropping the condition would quietly show more
        // rows than the filter meant.
        const auto itemOp = filterOperatorFromName(e.value(QStringLiteral("op")).toString());
        if (!itemOp) throw storedError(QStringLiteral("operador desconhecido"));
        // The value counts one level below its list, so lists of conditions and lists of values
        // share the one depth limit.
        list.addItem(field.toString(), *itemOp, valueFromJson(e.value(QStringLiteral("value")), depth + 1));
    }
    return list;
}

// ---------------------------------------------------------------- translation

const Field* resolveField(const DataSet& ds, const QString& name) {
    // Looks by field name first, then by origin, so that "e.qtd" finds a field whose origin is
    // "E.QTD". Blanks around the name do not count. The pointer is to the data set's own field;
    // nullptr means no match, which the callers turn into an error.
    if (name.trimmed().isEmpty()) return nullptr;
    if (Field* f = ds.findField(name.trimmed())) return f;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field& f = ds.field(i);
        if (!f.origin().isEmpty() && f.origin().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &f;
    }
    return nullptr;
}

// A filter value as a value of the field; refused when it is none.
QVariant convertedValue(const Field& f, const QVariant& v) {
    bool ok = false;
    const QVariant out = toFieldValue(v, f.type(), &ok);
    // toFieldValue would round 2.5 to 3 for an integer field, and "equal to 2.5" would then find
    // the rows holding 3. The fraction is refused here instead.
    const bool fraction = isIntegerType(f.type()) &&
                          (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) &&
                          v.toDouble() != std::floor(v.toDouble());
    if (!ok || fraction)
        throw FilterCriteriaError(QStringLiteral("O valor %1 não serve para o campo %2.")
                                      .arg(quotedName(v.toString()), quotedName(f.name())));
    return out;
}

// Turns a criteria tree into a condition; one object per translation.
class Translator {
public:
    // The criteria and the data set are held by reference and must outlive the object. An invalid
    // today means the current date; a given one fixes the relative operators.
    Translator(const FilterCriteria& c, const DataSet& ds, const QString& prefix, const QDate& today)
        : m_criteria(c), m_ds(ds), m_prefix(prefix), m_today(today.isValid() ? today : QDate::currentDate()) {
    }

    // With prefix "P", two integer conditions on X and Y joined by And give "(X = :P1) AND (Y >
    // :P2)" and params P1 and P2. Text and params belong together, as each name in the text has
    // its entry in the map.
    FilterSql run() {
        FilterSql out;
        out.text = list(m_criteria.root);
        out.params = m_params;
        return out;
    }

private:
    QString list(const FilterCriteriaList& l) {
        QStringList parts;
        for (const FilterCriteriaList::Entry& e : l.entries) {
            const QString t = e.list() ? list(*e.list()) : item(*e.item());
            // Parts with no text, such as an empty sub-list, are dropped, so no "()" reaches the
            // statement. The brackets keep an inner OR from mixing with an outer AND.
            if (!t.isEmpty()) parts << QLatin1Char('(') + t + QLatin1Char(')');
        }
        const bool isAnd =
            l.boolOperator == FilterBoolOperator::And || l.boolOperator == FilterBoolOperator::NotAnd;
        QString text = parts.join(isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        const bool negated =
            l.boolOperator == FilterBoolOperator::NotAnd || l.boolOperator == FilterBoolOperator::NotOr;
        // NotOr over a and b gives NOT ((a) OR (b)). A list with no text stays without one, so a
        // negated empty list is no condition and does not exclude rows.
        if (negated && !text.isEmpty()) text = QStringLiteral("NOT (") + text + QLatin1Char(')');
        return text;
    }

    static QString column(const Field& f) { return columnReference(f.def()); }

    QVariant converted(const Field& f, const QVariant& v) const { return convertedValue(f, v); }

    // A new parameter holding the value, as the condition reads it.
    QString bind(const Field& f, const QVariant& value, bool asText) {
        // Each call adds one entry, so the map's size gives the next free number: P1, P2 and so
        // on.
        const QString name = m_prefix + QString::number(m_params.size() + 1);
        m_params.insert(name, value);
        QString p = QLatin1Char(':') + name;
        if (asText) {
            const int columnLength = isTextType(f.type()) ? f.size() : 0;
            // Long enough for both the column and the value: a pattern of 14 characters on a
            // column of 10 is cast to VARCHAR(14). The 1 keeps the length valid when both are 0.
            const int length = std::max({1, columnLength, static_cast<int>(value.toString().size())});
            if (length > kMaxTextParam)
                throw FilterCriteriaError(QStringLiteral("O valor do filtro do campo %1 é demasiado longo.")
                                              .arg(quotedName(f.name())));
            // Cast: a parameter takes the column's length, and a longer text is refused.
            p = QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(p).arg(length);
            // Both sides must be folded alike; item() has already put the column inside UPPER().
            if (m_upper) p = QStringLiteral("UPPER(") + p + QLatin1Char(')');
        } else if (f.type() == FieldType::BCD || f.type() == FieldType::Currency) {
            // Bound to a NUMERIC the value would be rounded to the column's decimals.
            p = QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(p);
        }
        return p;
    }

    // For the ordered comparisons. A null is bound without a cast, and a comparison with it is
    // unknown in SQL, so it matches no row.
    QString bindValue(const Field& f, const QVariant& raw) {
        const QVariant v = converted(f, raw);
        return bind(f, v, isTextType(f.type()) && !isNullValue(v));
    }

    // ---- a text longer than its column
    // No value the column holds equals, or begins with, a text longer than the column:
    // such a condition matches nothing, without the value reaching the server (where it
    // would be refused by the column's index). Blanks at the end do not count, as the
    // server compares texts without them.
    static int columnLength(const Field& f) {
        // 0 means "no limit known", which the checks below take as nothing to check. Memos and
        // Guid give 0 even though they are text types.
        const FieldType t = f.type();
        const bool sized = t == FieldType::String || t == FieldType::FixedChar ||
                           t == FieldType::WideString || t == FieldType::FixedWideChar;
        return sized ? f.size() : 0;
    }
    static qsizetype withoutTrailingBlanks(const QString& s) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
        return n;
    }
    // On a column of 3, "ABC" followed by two blanks counts 3 and fits, while "ABCD" counts 4 and
    // does not.
    static bool longerThanColumn(const Field& f, const QVariant& v) {
        const int n = columnLength(f);
        return n > 0 && !isNullValue(v) && withoutTrailingBlanks(v.toString()) > n;
    }
    // The characters a LIKE pattern needs at least ("%" none, "_" one).
    static bool patternLongerThanColumn(const Field& f, const QString& pattern) {
        const int n = columnLength(f);
        if (n <= 0) return false;
        // On a column of 3, "ABC%" needs 3 characters and can match; "AB_D" needs 4 and cannot.
        const QString p = pattern.left(withoutTrailingBlanks(pattern));
        return p.size() - p.count(QLatin1Char('%')) > n;
    }
    // A value within the column but for blanks at its end, without them (the server
    // compares it so), so that no parameter is longer than the column.
    static QVariant trimmedToColumn(const Field& f, const QVariant& v) {
        // Call it after longerThanColumn has said no: the text left after cutting the blanks then
        // fits the column. A text already within the size keeps its blanks.
        const int n = columnLength(f);
        if (n <= 0 || v.typeId() != QMetaType::QString || v.toString().size() <= n) return v;
        return v.toString().left(withoutTrailingBlanks(v.toString()));
    }
    // A real condition that is false for each row. Empty text would not do, as list() drops it and
    // the filter would then let the rows through.
    static QString nothing() { return QStringLiteral("1=0"); }
    // The rows whose column has a value: what "is not" a value no row holds keeps.
    static QString anyValue(const QString& col) { return col + QStringLiteral(" IS NOT NULL"); }
    // For comparisons by order, where a longer text still has a place among the column's values
    // ("ABCD" comes after "ABC"). Neither nothing() nor anyValue() would be a true answer, so the
    // user is told.
    [[noreturn]] static void refuseLonger(const Field& f) {
        throw FilterCriteriaError(
            QStringLiteral("O valor do filtro do campo %1 tem mais caracteres do que o campo guarda (%2).")
                .arg(quotedName(f.displayLabel()))
                .arg(columnLength(f)));
    }

    // Translates one condition. The checks come first, so a field that cannot be filtered is
    // refused before a parameter is made for it. Empty text as a result means "no condition".
    QString item(const FilterCriteriaItem& it) {
        const Field* f = resolveField(m_ds, it.field);
        if (!f)
            throw FilterCriteriaError(
                QStringLiteral("O campo %1 não existe nesta lista e não pode ser filtrado.")
                    .arg(quotedName(it.field)));
        // Such a field has no column in the statement for the server to compare.
        if (!f->isData())
            throw FilterCriteriaError(
                QStringLiteral("O campo %1 é calculado e não pode ser filtrado.").arg(quotedName(f->name())));
        if (f->type() == FieldType::Blob || f->type() == FieldType::Graphic)
            throw FilterCriteriaError(
                QStringLiteral("O campo %1 não pode ser filtrado.").arg(quotedName(f->name())));

        const QString col = column(*f);
        const bool text = isTextType(f->type());
        // Set anew for each condition and read by bind(), so it must be settled before the first
        // parameter is made.
        m_upper = text && m_criteria.caseInsensitive;
        // F goes into comparisons; the bare col is enough for the null tests.
        const QString F = m_upper ? QStringLiteral("UPPER(") + col + QLatin1Char(')') : col;
        const QString op = filterOperatorName(it.op);

        // Taken before the switch because these operators ignore it.value and have no SQL spelling
        // of their own.
        if (isDateOperator(it.op)) return dateRange(*f, F, it.op);

        switch (it.op) {
        case FilterOperator::Equal:
        case FilterOperator::NotEqual: {
            const QVariant v = converted(*f, it.value);
            // In SQL "= NULL" is true for no row, so a null value turns into a null test.
            if (isNullValue(v))
                return col + (it.op == FilterOperator::Equal ? QStringLiteral(" IS NULL")
                                                             : QStringLiteral(" IS NOT NULL"));
            // "<>" also leaves out the rows without a value, so IS NOT NULL keeps the same rows
            // the comparison would have kept.
            if (longerThanColumn(*f, v)) return it.op == FilterOperator::Equal ? nothing() : anyValue(col);
            return F + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(*f, trimmedToColumn(*f, v), text);
        }
        case FilterOperator::Like:
        case FilterOperator::NotLike:
        case FilterOperator::BeginsWith: {
            // A pattern is text whatever the column: the server compares the column as text.
            if (isNullValue(it.value))
                return col + (it.op == FilterOperator::NotLike ? QStringLiteral(" IS NOT NULL")
                                                               : QStringLiteral(" IS NULL"));
            // Not converted to the field's type: "12%" is a good pattern on an integer column but
            // no integer.
            const QString pattern = it.value.toString();
            const int n = columnLength(*f);
            // STARTING WITH has no wildcards and takes its text literally, so each character
            // counts, "%" and blanks at the end included.
            const bool never = it.op == FilterOperator::BeginsWith ? n > 0 && pattern.size() > n
                                                                   : patternLongerThanColumn(*f, pattern);
            if (never) return it.op == FilterOperator::NotLike ? anyValue(col) : nothing();
            // Bound as text even when the column is a number, hence the true.
            return F + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(*f, pattern, true);
        }
        case FilterOperator::Less:
        case FilterOperator::LessEqual:
        case FilterOperator::Greater:
        case FilterOperator::GreaterEqual:
            // The value is converted just for this check; bindValue converts the trimmed one
            // again.
            if (longerThanColumn(*f, converted(*f, it.value))) refuseLonger(*f);
            return F + QLatin1Char(' ') + op + QLatin1Char(' ') +
                   bindValue(*f, trimmedToColumn(*f, it.value));
        case FilterOperator::Between:
        case FilterOperator::NotBetween: {
            const QVariantList pair = it.value.toList();
            // The value must be a QVariantList: a QStringList of two is refused as well.
            if (it.value.typeId() != QMetaType::QVariantList || pair.size() != 2)
                throw FilterCriteriaError(
                    QStringLiteral("O filtro entre valores do campo %1 precisa de dois valores.")
                        .arg(quotedName(f->name())));
            // Both ends are checked before either is bound.
            for (const QVariant& v : pair)
                if (longerThanColumn(*f, converted(*f, v))) refuseLonger(*f);
            // Two statements and not one expression: the order in which operands are evaluated is
            // not fixed, and low is to take the lower parameter number, as it comes first in the
            // text.
            const QString low = bindValue(*f, trimmedToColumn(*f, pair[0]));
            const QString high = bindValue(*f, trimmedToColumn(*f, pair[1]));
            return F + QLatin1Char(' ') + op + QLatin1Char(' ') + low + QStringLiteral(" AND ") + high;
        }
        case FilterOperator::InList:
        case FilterOperator::NotInList: {
            // A lone value counts as a list of one, so a null on its own becomes IS NULL.
            const QVariantList values =
                it.value.typeId() == QMetaType::QVariantList || it.value.typeId() == QMetaType::QStringList
                    ? it.value.toList()
                    : QVariantList{it.value};
            // Written as comparisons joined by OR and not as IN (...), since a null in the list
            // needs a test of its own. The values 1 and null give (X = :P1) OR (X IS NULL).
            QStringList parts;
            for (const QVariant& raw : values) {
                const QVariant v = converted(*f, raw);
                // A value no row holds adds nothing to the list.
                if (longerThanColumn(*f, v)) continue;
                parts << (isNullValue(v) ? QLatin1Char('(') + col + QStringLiteral(" IS NULL)")
                                         : QLatin1Char('(') + F + QStringLiteral(" = ") +
                                               bind(*f, trimmedToColumn(*f, v), text) + QLatin1Char(')'));
            }
            // Tells "the values were all too long", which has a definite answer, from "no values
            // were given", which leaves the text empty and so sets no condition.
            if (parts.isEmpty() && !values.isEmpty())
                return it.op == FilterOperator::InList ? nothing() : anyValue(col);
            QString t = parts.join(QStringLiteral(" OR "));
            // With 1 and null listed this is NOT ((X = :P1) OR (X IS NULL)). Rows without a value
            // are left out even when null is not listed, as the negation of unknown is still
            // unknown.
            if (it.op == FilterOperator::NotInList && !t.isEmpty())
                t = QStringLiteral("NOT (") + t + QLatin1Char(')');
            return t;
        }
        default:
            break;
        }
        return {};
    }

    QString dateRange(const Field& f, const QString& F, FilterOperator op) {
        // Writes the range as "from start, before end". For Today on 15 May that is >= 15 May and
        // < 16 May, so on a date-time column 23:59 on the 15th is still inside, which BETWEEN two
        // dates would miss.
        const bool dateTime = f.type() == FieldType::DateTime || f.type() == FieldType::TimeStamp;
        if (f.type() != FieldType::Date && !dateTime)
            throw FilterCriteriaError(
                QStringLiteral("O operador de datas só se aplica a campos de data (campo %1).")
                    .arg(quotedName(f.name())));
        const FilterDateRange r = filterDateRange(op, m_today);
        auto bound = [&](const QDate& d) {
            // The bound has the column's own kind, a date or a date-time. Date columns are not
            // text, hence the false.
            return bind(f, dateTime ? QVariant(db::plainDateTime(d)) : QVariant(d), false);
        };
        QString t;
        // Either end may be open: InPast has no start and InFuture no end, and then one comparison
        // is written.
        if (r.start.isValid())
            t = QLatin1Char('(') + F + QStringLiteral(" >= ") + bound(r.start) + QLatin1Char(')');
        if (r.end.isValid()) {
            if (!t.isEmpty()) t += QStringLiteral(" AND ");
            t += QLatin1Char('(') + F + QStringLiteral(" < ") + bound(r.end) + QLatin1Char(')');
        }
        return t;
    }

    const FilterCriteria& m_criteria;
    const DataSet& m_ds;
    QString m_prefix;
    QDate m_today;
    // Name to value; its size also numbers the next parameter.
    QVariantMap m_params;
    // Whether the condition being translated ignores case: set by item(), read by bind().
    bool m_upper = false;
};

// "cxFilter" gives "CXFILTER_": a condition's parameters do not meet another's.
QString paramPrefixFor(const QString& conditionName) {
    // The result has to pass the identifier check in filterCriteriaToSql, so characters other than
    // A-Z and 0-9 are dropped and a leading digit gets an F before it: "2nd" gives "F2ND_".
    QString p;
    for (QChar c : conditionName.toUpper())
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            p += c;
    if (p.isEmpty() || p[0].isDigit()) p.prepend(QLatin1Char('F'));
    return p + QLatin1Char('_');
}

} // namespace

// The message is kept twice: as UTF-8 bytes for what() and as a QString for showing.
FilterCriteriaError::FilterCriteriaError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

bool isDateOperator(FilterOperator op) {
    // Rests on the order of the enum: Yesterday is the first of the date operators, and one of
    // another sort declared after it would be taken for a date operator.
    return static_cast<int>(op) >= static_cast<int>(FilterOperator::Yesterday);
}

int dateFilterKind(FilterOperator op) {
    using O = FilterOperator;
    // Counted days and calendar periods are different kinds: Last7Days is a day period, LastWeek a
    // week. An operator that is not about dates gives 0.
    switch (op) {
    case O::Yesterday:
    case O::Today:
    case O::Tomorrow:
        return DateFilterRelativeDays;
    case O::Last7Days:
    case O::Last14Days:
    case O::Last30Days:
    case O::Next7Days:
    case O::Next14Days:
    case O::Next30Days:
        return DateFilterRelativeDayPeriods;
    case O::LastWeek:
    case O::LastTwoWeeks:
    case O::ThisWeek:
    case O::NextWeek:
    case O::NextTwoWeeks:
        return DateFilterRelativeWeeks;
    case O::LastMonth:
    case O::ThisMonth:
    case O::NextMonth:
        return DateFilterRelativeMonths;
    case O::LastYear:
    case O::ThisYear:
    case O::NextYear:
        return DateFilterRelativeYears;
    case O::InPast:
    case O::InFuture:
        return DateFilterPastFuture;
    default:
        return 0;
    }
}

QString filterOperatorName(FilterOperator op) {
    for (const OperatorName& n : kOperatorNames)
        if (n.op == op) return QLatin1String(n.name);
    // Empty for an operator missing from the table, so a new one needs its row there.
    return {};
}

std::optional<FilterOperator> filterOperatorFromName(const QString& name) {
    // Blanks around the name and its case do not matter: " like " reads as LIKE.
    const QString n = name.trimmed().toUpper();
    for (const OperatorName& o : kOperatorNames)
        if (n == QLatin1String(o.name)) return o.op;
    return std::nullopt;
}

QString filterBoolOperatorName(FilterBoolOperator op) {
    switch (op) {
    case FilterBoolOperator::And:
        return QStringLiteral("AND");
    case FilterBoolOperator::Or:
        return QStringLiteral("OR");
    case FilterBoolOperator::NotAnd:
        return QStringLiteral("NOT AND");
    case FilterBoolOperator::NotOr:
        return QStringLiteral("NOT OR");
    }
    return {};
}

std::optional<FilterBoolOperator> filterBoolOperatorFromName(const QString& name) {
    // Compares with the names filterBoolOperatorName writes, so that writing and reading cannot
    // drift apart. A value added to the enum must be added to this list too.
    for (FilterBoolOperator op : {FilterBoolOperator::And, FilterBoolOperator::Or, FilterBoolOperator::NotAnd,
                                  FilterBoolOperator::NotOr})
        if (name.trimmed().compare(filterBoolOperatorName(op), Qt::CaseInsensitive) == 0) return op;
    return std::nullopt;
}

// Gives a range whose start is included and whose end is not; an invalid date is an open end. The
// SQL and the in-memory filter both take their dates from here, so a change in one operator
// reaches both. today must be valid, and the callers see to that.
FilterDateRange filterDateRange(FilterOperator op, const QDate& today) {
    const QDate t = today;
    // Weeks start on Monday, which Qt numbers 1. On Wednesday 15 May 2024 dayOfWeek is 3, so two
    // days are taken off: 13 May.
    const QDate monday = t.addDays(1 - t.dayOfWeek());
    // Months are counted from the first, a day each month has. Counting from the 31st would be cut
    // to the length of the shorter month.
    const QDate month(t.year(), t.month(), 1);
    const QDate year(t.year(), 1, 1);
    switch (op) {
    case FilterOperator::Yesterday:
        return {t.addDays(-1), t};
    case FilterOperator::Today:
        return {t, t.addDays(1)};
    case FilterOperator::Tomorrow:
        return {t.addDays(1), t.addDays(2)};
    case FilterOperator::Last7Days:
        // Today is left out: on 15 May this runs from the 8th to the 14th.
        return {t.addDays(-7), t};
    case FilterOperator::LastWeek:
        // The whole calendar week before this one: for 15 May, Monday the 6th to Sunday the 12th.
        return {monday.addDays(-7), monday};
    case FilterOperator::Last14Days:
        return {t.addDays(-14), t};
    case FilterOperator::LastTwoWeeks:
        return {monday.addDays(-14), monday};
    case FilterOperator::Last30Days:
        return {t.addDays(-30), t};
    case FilterOperator::LastMonth:
        return {month.addMonths(-1), month};
    case FilterOperator::LastYear:
        return {year.addYears(-1), year};
    case FilterOperator::InPast:
        // Ends before today and has no start.
        return {QDate(), t};
    case FilterOperator::ThisWeek:
        return {monday, monday.addDays(7)};
    case FilterOperator::ThisMonth:
        return {month, month.addMonths(1)};
    case FilterOperator::ThisYear:
        return {year, year.addYears(1)};
    case FilterOperator::Next7Days:
        // Starts tomorrow: on 15 May it runs from the 16th to the 22nd. The end is today plus 8
        // because it is not itself included.
        return {t.addDays(1), t.addDays(8)};
    case FilterOperator::NextWeek:
        return {monday.addDays(7), monday.addDays(14)};
    case FilterOperator::Next14Days:
        return {t.addDays(1), t.addDays(15)};
    case FilterOperator::NextTwoWeeks:
        // Two whole weeks from next Monday: on 15 May, 20 May to 2 June.
        return {monday.addDays(7), monday.addDays(21)};
    case FilterOperator::Next30Days:
        return {t.addDays(1), t.addDays(31)};
    case FilterOperator::NextMonth:
        return {month.addMonths(1), month.addMonths(2)};
    case FilterOperator::NextYear:
        return {year.addYears(1), year.addYears(2)};
    case FilterOperator::InFuture:
        return {t.addDays(1), QDate()};
    default:
        // Both ends open: an operator without dates sets no limits.
        return {};
    }
}

bool FilterCriteriaItem::operator==(const FilterCriteriaItem& o) const {
    return field == o.field && op == o.op && value == o.value;
}

FilterCriteriaItem& FilterCriteriaList::addItem(const QString& field, FilterOperator op,
                                                const QVariant& value) {
    // Returns a reference to the stored entry, not to a copy, so the caller can go on to change
    // the condition in place.
    entries.push_back({FilterCriteriaItem{field, op, value}});
    return std::get<FilterCriteriaItem>(entries.back().node);
}

// Adds an empty sub-list and returns it for the caller to fill. Until it has a condition it adds
// nothing to the SQL or to the row filter.
FilterCriteriaList& FilterCriteriaList::addList(FilterBoolOperator op) {
    FilterCriteriaList sub;
    sub.boolOperator = op;
    entries.push_back({std::move(sub)});
    return std::get<FilterCriteriaList>(entries.back().node);
}

bool FilterCriteriaList::hasNoItem() const {
    // Looks down through the sub-lists: a tree made only of empty lists has no item, however many
    // entries it shows at the top.
    for (const Entry& e : entries)
        if (e.item() || !e.list()->hasNoItem()) return false;
    return true;
}

bool FilterCriteriaList::operator==(const FilterCriteriaList& o) const {
    // The order of the entries counts, so two lists with the same conditions in another order are
    // not equal.
    return boolOperator == o.boolOperator && entries == o.entries;
}

bool FilterCriteria::operator==(const FilterCriteria& o) const {
    return caseInsensitive == o.caseInsensitive && active == o.active && root == o.root;
}

QString FilterCriteria::toText() const {
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("version"), kVersion);
    o.insert(QStringLiteral("caseInsensitive"), caseInsensitive);
    o.insert(QStringLiteral("active"), active);
    o.insert(QStringLiteral("root"), listToJson(root));
    // Compact keeps the stored text on one line.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

FilterCriteria FilterCriteria::fromText(const QString& text) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw storedError(QStringLiteral("texto ilegível"));
    const QJsonObject o = doc.object();
    // Checked before the version, so that JSON of another origin is reported as an unknown format
    // and not as a wrong version.
    if (o.value(QStringLiteral("format")).toString() != kFormat)
        throw storedError(QStringLiteral("formato desconhecido"));
    if (o.value(QStringLiteral("version")).toInt() != kVersion)
        throw storedError(QStringLiteral("versão desconhecida"));
    if (!o.value(QStringLiteral("root")).isObject())
        throw storedError(QStringLiteral("falta a lista principal"));
    FilterCriteria c;
    // The two flags may be missing and then take these defaults, case counted and filter active.
    // The root list may not.
    c.caseInsensitive = o.value(QStringLiteral("caseInsensitive")).toBool(false);
    c.active = o.value(QStringLiteral("active")).toBool(true);
    c.root = listFromJson(o.value(QStringLiteral("root")).toObject(), 0);
    return c;
}

// The same text as bytes, for a binary column; fromData reads it back through fromText, with the
// same checks.
QByteArray FilterCriteria::toData() const {
    return toText().toUtf8();
}

FilterCriteria FilterCriteria::fromData(const QByteArray& data) {
    return fromText(QString::fromUtf8(data));
}

FilterCriteria FilterCriteria::prefixOrEqual(const DataSet& dataSet, const QString& field,
                                             const QVariant& value) {
    // The field is looked up to choose the operator: a text field gets BeginsWith, others Equal.
    // The name goes into the criteria as given, and the value is converted later, on translation.
    const Field* f = resolveField(dataSet, field);
    if (!f)
        throw FilterCriteriaError(QStringLiteral("O campo %1 não existe nesta lista e não pode ser filtrado.")
                                      .arg(quotedName(field)));
    FilterCriteria c;
    c.root.addItem(field, isTextType(f->type()) ? FilterOperator::BeginsWith : FilterOperator::Equal, value);
    return c;
}

FilterSql filterCriteriaToSql(const FilterCriteria& criteria, const DataSet& dataSet,
                              const QString& paramPrefix, const QDate& today) {
    // The prefix is written into the statement itself, unlike the values, which travel as
    // parameters, so it must be a plain identifier. The active flag is not looked at here; that is
    // left to applyFilterCriteria.
    if (!db::isPlainIdentifier(paramPrefix))
        throw FilterCriteriaError(QStringLiteral("Prefixo de parâmetros inválido: %1").arg(paramPrefix));
    return Translator(criteria, dataSet, paramPrefix, today).run();
}

void applyFilterCriteria(FibDataSet& dataSet, const FilterCriteria& criteria, const QString& conditionName,
                         const QDate& today) {
    // An inactive or empty filter takes the named condition out; other conditions of the data set
    // keep their state.
    if (!criteria.active || criteria.isEmpty()) {
        clearFilterCriteria(dataSet, conditionName);
        return;
    }
    // Fields are resolved against the data set's own, read from the select when closed.
    if (dataSet.fieldCount() == 0) dataSet.prepareFields();
    // Translated before the condition is touched, so a filter that cannot be translated throws
    // with the old one still in place.
    const FilterSql sql = filterCriteriaToSql(criteria, dataSet, paramPrefixFor(conditionName), today);

    // The state to go back to is noted before setCondition and close() change it. previous is a
    // copy, as the stored condition is about to be overwritten.
    const bool wasOpen = dataSet.active();
    const bool wasApplied = dataSet.conditionsApplied();
    std::optional<FibDataSet::Condition> previous;
    if (const FibDataSet::Condition* c = dataSet.condition(conditionName)) previous = *c;

    // Lives to the end of the function, so it spans the close, the reopening and a possible way
    // back.
    ControlsDisabled quiet(dataSet);
    dataSet.setCondition(conditionName, sql.text, !sql.isEmpty(), sql.params);
    dataSet.close();
    dataSet.applyConditions();
    // A closed data set stays closed with the condition in place, and a refusal by the server
    // shows up at its next open.
    if (!wasOpen) return;
    try {
        dataSet.open();
    } catch (...) {
        // Held here so that it can be thrown after the second open, whichever way that one goes.
        const std::exception_ptr failure = std::current_exception();
        // The server refused the new condition: the data set goes back to its last filter.
        if (previous)
            dataSet.setCondition(conditionName, previous->text, previous->enabled, previous->params);
        else
            dataSet.setCondition(conditionName, QString(), false);
        // Conditions not in force before the call are taken off again, so the data set is not left
        // filtered by a failed attempt.
        if (!wasApplied) dataSet.cancelConditions();
        try {
            dataSet.open();
        } catch (...) {
            // Left closed; the first failure is the one to report.
        }
        std::rethrow_exception(failure);
    }
}

void clearFilterCriteria(FibDataSet& dataSet, const QString& conditionName) {
    // Registers the name, empty and disabled, when the data set does not have it yet, so that
    // setConditionEnabled below has a condition to act on.
    if (!dataSet.hasCondition(conditionName)) dataSet.setCondition(conditionName, QString(), false);
    // With no conditions in force the rows do not depend on this one: the flag is enough, and the
    // data set is not closed and read again.
    if (!dataSet.conditionsApplied()) {
        dataSet.setConditionEnabled(conditionName, false);
        return;
    }
    // Noted before the close, so that a data set that was closed is not opened by clearing its
    // filter.
    const bool wasOpen = dataSet.active();
    ControlsDisabled quiet(dataSet);
    dataSet.setConditionEnabled(conditionName, false);
    dataSet.close();
    dataSet.applyConditions();
    if (wasOpen) dataSet.open();
}

// ---- in memory

namespace {

QDateTime moment(const QVariant& v) {
    // A plain date becomes the start of its day, so that date and date-time columns can be
    // compared with the same bounds.
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

QRegularExpression likePattern(const QString& like, bool caseInsensitive) {
    // Rewrites a LIKE pattern as a regular expression. Characters other than the two wildcards are
    // escaped, so "A%.1_" becomes A.*\.1. and its own point matches a point alone.
    QString rx;
    for (const QChar c : like) {
        if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Lets "%" and "_" match line breaks too, as needed for memos.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
    // Anchored because LIKE compares the whole text: "AB" must not match "XABY".
    return QRegularExpression(QRegularExpression::anchoredPattern(rx), options);
}

// Builds the test for rows in memory. Fields are found, values converted and patterns compiled
// once, while building; the functions returned keep copies of what they need and do not refer to
// this object.
struct RowMatcher {
    const DataSet& ds;
    bool ci;
    QDate today;

    std::function<bool(const RowRef&)> item(const FilterCriteriaItem& it) const {
        const Field* f = resolveField(ds, it.field);
        if (!f)
            throw FilterCriteriaError(
                QStringLiteral("O campo %1 não existe nesta lista e não pode ser filtrado.")
                    .arg(quotedName(it.field)));
        // Kept as a number, so the test reads the row directly. It holds for the data set's fields
        // as they are now; after they change the filter must be built again.
        const int field = ds.fieldIndex(f->name());
        const FilterOperator op = it.op;
        // Values as the field holds them; patterns stay text.
        QVariant value = it.value;
        // A value that does not suit the field throws here, while the filter is built, and not in
        // the middle of a pass over the rows.
        const auto convert = [f](const QVariant& v) { return v.isNull() ? v : convertedValue(*f, v); };
        if (op == FilterOperator::Between || op == FilterOperator::NotBetween ||
            op == FilterOperator::InList || op == FilterOperator::NotInList) {
            // Lists are converted element by element, as the field's type applies to each value
            // and not to the list.
            QVariantList list;
            for (const QVariant& v : value.toList()) list << convert(v);
            value = list;
        } else if (op != FilterOperator::Like && op != FilterOperator::NotLike &&
                   op != FilterOperator::BeginsWith && !isDateOperator(op)) {
            value = convert(value);
        }
        // This local copy hides the member, so the functions below capture the flag itself and not
        // this, which is gone by the time they run.
        const bool ci = this->ci;
        if (isDateOperator(op)) {
            // Worked out once: a filter kept past midnight goes on using the day it was built
            // with.
            const FilterDateRange range = filterDateRange(op, today);
            return [=](const RowRef& r) {
                const QVariant v = r.value(field);
                if (v.isNull()) return false;
                const QDateTime m = moment(v);
                // The same half-open range as in the SQL; an invalid end sets no limit.
                return (!range.start.isValid() || m >= range.start.startOfDay()) &&
                       (!range.end.isValid() || m < range.end.startOfDay());
            };
        }
        std::optional<QRegularExpression> like;
        // Compiled once for the whole pass. With a null pattern like stays empty, and the null
        // tests below return before it would be used.
        if ((op == FilterOperator::Like || op == FilterOperator::NotLike) && !value.isNull())
            like = likePattern(value.toString(), ci);
        return [=](const RowRef& r) {
            const QVariant v = r.value(field);
            switch (op) {
            case FilterOperator::Equal:
            case FilterOperator::Like:
                // A null value asks for the rows without one, as IS NULL does in the SQL.
                if (value.isNull()) return v.isNull();
                if (v.isNull()) return false;
                return op == FilterOperator::Equal ? compareValues(v, value, ci) == 0
                                                   : like->match(v.toString()).hasMatch();
            case FilterOperator::NotEqual:
            case FilterOperator::NotLike:
                if (value.isNull()) return !v.isNull();
                // A row without a value is not "different" either: SQL's "<>" gives unknown for it
                // and leaves it out.
                if (v.isNull()) return false;
                return op == FilterOperator::NotEqual ? compareValues(v, value, ci) != 0
                                                      : !like->match(v.toString()).hasMatch();
            default:
                break;
            }
            // None of the operators below accepts a row without a value, NotBetween and NotInList
            // included, as their SQL forms do not.
            if (v.isNull()) return false;
            switch (op) {
            case FilterOperator::Less:
                return compareValues(v, value, ci) < 0;
            case FilterOperator::LessEqual:
                return compareValues(v, value, ci) <= 0;
            case FilterOperator::Greater:
                return compareValues(v, value, ci) > 0;
            case FilterOperator::GreaterEqual:
                return compareValues(v, value, ci) >= 0;
            case FilterOperator::BeginsWith:
                // The text is taken literally: "%" is no wildcard here.
                return v.toString().startsWith(value.toString(),
                                               ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            case FilterOperator::Between:
            case FilterOperator::NotBetween: {
                const QVariantList bounds = value.toList();
                // Both bounds belong to the range, as in BETWEEN.
                const bool inside = bounds.size() == 2 && compareValues(v, bounds[0], ci) >= 0 &&
                                    compareValues(v, bounds[1], ci) <= 0;
                return op == FilterOperator::Between ? inside : !inside;
            }
            case FilterOperator::InList:
            case FilterOperator::NotInList: {
                bool found = false;
                // Nulls in the list are skipped: a row that gets here has a value, so they could
                // not match it.
                for (const QVariant& candidate : value.toList())
                    if (!candidate.isNull() && compareValues(v, candidate, ci) == 0) found = true;
                return op == FilterOperator::InList ? found : !found;
            }
            default:
                return false;
            }
        };
    }

    // Joins the tests of a list into one. Sub-lists come back as a single function through the
    // same method, so the tree's shape is kept.
    std::function<bool(const RowRef&)> list(const FilterCriteriaList& l) const {
        std::vector<std::function<bool(const RowRef&)>> parts;
        for (const FilterCriteriaList::Entry& e : l.entries) {
            // Sub-lists without a condition are left out, as the SQL leaves out parts with no
            // text; kept, one would count as true and decide a whole Or.
            if (const FilterCriteriaItem* i = e.item())
                parts.push_back(item(*i));
            else if (const FilterCriteriaList* sub = e.list(); sub && !sub->hasNoItem())
                parts.push_back(list(*sub));
        }
        const FilterBoolOperator op = l.boolOperator;
        return [parts, op](const RowRef& r) {
            // No conditions means no restriction, for the negated operators too.
            if (parts.empty()) return true;
            // any is the answer of a part that settles the list: one true settles an Or, one false
            // settles an And. The result starts as the opposite and stays so when no part settles
            // it.
            const bool any = op == FilterBoolOperator::Or || op == FilterBoolOperator::NotOr;
            bool result = !any;
            for (const auto& p : parts) {
                if (p(r) == any) {
                    result = any;
                    break;
                }
            }
            // NotOr over false and true: the second part sets the result to true, and the negation
            // rejects the row.
            return op == FilterBoolOperator::NotAnd || op == FilterBoolOperator::NotOr ? !result : result;
        };
    }
};

} // namespace

RowFilter filterCriteriaToRowFilter(const FilterCriteria& criteria, const DataSet& dataSet,
                                    const QDate& today) {
    // Gives a test that accepts each row and not an empty function, so the caller can call it
    // without checking.
    if (!criteria.active || criteria.isEmpty()) return [](const RowRef&) { return true; };
    // The matcher is gone when this function returns; the test it built does not need it.
    const RowMatcher matcher{dataSet, criteria.caseInsensitive,
                             today.isValid() ? today : QDate::currentDate()};
    return matcher.list(criteria.root);
}

} // namespace kv
