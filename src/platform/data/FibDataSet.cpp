/*
 * Feeds a data set from a select and writes its records back with insert, update and delete
 * statements. Opening expands the macros, joins conditions and order into the text, prepares it to
 * learn the fields, narrows it to the fields wanted where it can, and reads rows in batches from
 * the cursor. Posting binds parameters to slots of the record store, runs the statement and takes
 * back returned or refreshed values. Write transactions are watched, so that writes still waiting
 * are undone in memory when theirs is rolled back. generateModifySql composes the write statements
 * from the fields of one table.
 */
#include "platform/data/FibDataSet.h"

#include "platform/data/FieldCatalogue.h"

#include "platform/data/SelectSql.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace kv {

// The switch has no default, so a compiler can point out a column type added later. Unknown breaks
// out to the last return.
FieldType FieldTypeOfColumn(db::ColumnType t) {
    switch (t) {
    case db::ColumnType::SmallInt:
        return FieldType::SmallInt;
    case db::ColumnType::Integer:
        return FieldType::Integer;
    case db::ColumnType::BigInt:
        return FieldType::LargeInt;
    case db::ColumnType::Numeric:
        return FieldType::BCD;
    case db::ColumnType::Float:
    case db::ColumnType::Double:
        return FieldType::Float;
    case db::ColumnType::Char:
        return FieldType::FixedChar;
    case db::ColumnType::VarChar:
        return FieldType::String;
    case db::ColumnType::Date:
        return FieldType::Date;
    case db::ColumnType::Time:
        return FieldType::Time;
    case db::ColumnType::Timestamp:
        return FieldType::DateTime;
    case db::ColumnType::Boolean:
        return FieldType::Boolean;
    case db::ColumnType::TextBlob:
        return FieldType::Memo;
    case db::ColumnType::BinaryBlob:
        return FieldType::Blob;
    case db::ColumnType::Binary:
        return FieldType::Bytes;
    case db::ColumnType::Unknown:
        break;
    }
    return FieldType::Unknown;
}

namespace {

// Gives the trimmed names of a list separated by semicolons: "A; B;;" gives A and B, and a blank
// text gives an empty list.
QStringList splitKeys(const QString& fields) {
    QStringList out;
    for (const QString& p : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) out << p.trimmed();
    return out;
}

// Equal for a post: both null, or the same value (numbers by value).
bool sameValue(const QVariant& a, const QVariant& b) {
    // An invalid and a null value count alike, so clearing a field is a change while null to null
    // is none. With a string on either side both compare as text: "1" equals 1, but "1.0" does
    // not.
    const bool na = !a.isValid() || a.isNull();
    const bool nb = !b.isValid() || b.isNull();
    if (na || nb) return na == nb;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return compareValues(a, b) == 0;
}

QString qualified(const FieldDef& d) {
    // The part of the origin before its first dot qualifies the column: C.NOME gives C and the
    // column, each quoted. A field with no dot in its origin goes by the column alone.
    const int dot = d.origin.indexOf(QLatin1Char('.'));
    if (dot < 0) return db::quoteIdentifier(d.column);
    return db::quoteIdentifier(d.origin.left(dot)) + QLatin1Char('.') + db::quoteIdentifier(d.column);
}

// ---- narrowing a select whose columns are named

// A word, quoted name or sign of a statement, at its parenthesis depth; strings and
// comments are left out.
struct Token {
    QString text; // a bare word upper-cased, a quoted name as it is written inside its quotes
    bool name = false;
    int start = 0;
    int end = 0;
    // A parenthesis carries the depth outside it: in F(X) the tokens F, ( and ) are at 0 and X at
    // 1.
    int depth = 0;
    bool is(const char* word) const { return name && text == QLatin1String(word); }
    bool sign(char c) const { return !name && text.size() == 1 && text[0] == QLatin1Char(c); }
};

// Only a letter or an underscore starts a word, so the number 12 comes out as two signs, while C12
// is one name. The start and end positions let callers cut the original text, with its case and
// spacing kept.
QVector<Token> tokens(const QString& sql) {
    QVector<Token> out;
    int depth = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('"')) {
            const int start = i;
            // The call moves i past the closing quote, and the step of one keeps the loop
            // advancing when it does not. The text inside then has doubled quotes made single:
            // "A""B" is kept as A"B.
            if (!db::skipQuotedOrComment(sql, i)) ++i;
            out.append(
                {sql.mid(start + 1, i - start - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")),
                 true, start, i, depth});
            continue;
        }
        // A minus or slash that opens no comment makes the call return false, and falls through to
        // become a sign.
        if ((c == QLatin1Char('\'') || c == QLatin1Char('-') || c == QLatin1Char('/')) &&
            db::skipQuotedOrComment(sql, i))
            continue;
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n &&
                   (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            out.append({sql.mid(i, j - i).toUpper(), true, i, j, depth});
            i = j;
            continue;
        }
        if (c == QLatin1Char(')')) --depth;
        if (!c.isSpace()) out.append({QString(c), false, i, i + 1, depth});
        if (c == QLatin1Char('(')) ++depth;
        ++i;
    }
    return out;
}

// The names used as qualifiers ("C" of C.NOME) in the text.
QSet<QString> qualifiers(const QString& sql) {
    QSet<QString> out;
    // The dot must touch the name before it. Bare names are upper-cased and quoted ones keep their
    // case, the same as the alias in a LookupJoin, so the two can be compared directly.
    const QVector<Token> t = tokens(sql);
    for (int k = 0; k + 1 < t.size(); ++k)
        if (t[k].name && t[k + 1].sign('.') && t[k + 1].start == t[k].end) out.insert(t[k].text);
    return out;
}

// A LEFT JOIN of the FROM clause that may be left out when nothing else names its alias:
// "LEFT [OUTER] JOIN TABLE [AS] ALIAS ON [(]ALIAS.COLUMN = X.Y[)]".
struct LookupJoin {
    int start = 0, end = 0; // in the FROM text
    QString table, alias, column;
};

// A select "SELECT a, b, ... FROM ..." cut into its list's items and its FROM text, with the
// FROM's look-up joins; none when the list is no plain one (DISTINCT, FIRST, SKIP, an
// aggregate of the rows: leaving an item out would change the rows).
struct NamedList {
    QStringList items;
    QString from;
    QVector<LookupJoin> joins;
};

std::optional<NamedList> namedList(const QString& head) {
    const QVector<Token> t = tokens(head);
    // The list ends at the first FROM at depth 0, and items are cut at commas at depth 0, so the
    // commas of a function call and the FROM of a subselect stay inside their item.
    if (t.size() < 3 || !t[0].is("SELECT")) return std::nullopt;
    for (const char* w : {"DISTINCT", "FIRST", "SKIP", "ALL"})
        if (t[1].is(w)) return std::nullopt;
    int from = -1;
    for (int k = 1; k < t.size() && from < 0; ++k)
        if (t[k].depth == 0 && t[k].is("FROM")) from = k;
    if (from < 0) return std::nullopt;
    NamedList out;
    int itemStart = t[0].end;
    for (int k = 1; k <= from; ++k) {
        if (k < from && t[k].depth == 0 && t[k].name && k + 1 < from && t[k + 1].sign('(') &&
            QStringList{QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("MIN"),
                        QStringLiteral("MAX"), QStringLiteral("AVG"), QStringLiteral("LIST")}
                .contains(t[k].text))
            return std::nullopt;
        // The FROM closes the last item, which has no comma after it. A star stands for an unknown
        // number of columns, so the positions of the items would no longer be column numbers.
        if (k == from || (t[k].depth == 0 && t[k].sign(','))) {
            const QString item = head.mid(itemStart, t[k].start - itemStart).trimmed();
            if (item.isEmpty() || item.endsWith(QLatin1Char('*'))) return std::nullopt;
            out.items << item;
            itemStart = t[k].end;
        }
    }
    const int base = t[from].start;
    out.from = head.mid(base);
    // The FROM's top-level joins, each from its first word to the next join's.
    QVector<int> starts;
    for (int k = from + 1; k < t.size(); ++k) {
        if (t[k].depth != 0 || !t[k].name) continue;
        static const QStringList opening{QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),
                                         QStringLiteral("FULL"),  QStringLiteral("INNER"),
                                         QStringLiteral("CROSS"), QStringLiteral("NATURAL")};
        // JOIN opens a join by itself only when no LEFT, INNER, OUTER or the like stands before
        // it. LEFT OUTER JOIN is recorded once, at LEFT, so that the whole join can be cut from
        // its first word.
        const bool joinAlone =
            t[k].is("JOIN") && !(t[k - 1].name && (opening.contains(t[k - 1].text) || t[k - 1].is("OUTER")));
        if (opening.contains(t[k].text) || joinAlone) starts << k;
    }
    // A join that fails a test below is only passed over: it is not listed, so it stays in the
    // FROM. The tests can therefore be strict about the form they accept.
    for (int j = 0; j < starts.size(); ++j) {
        const int k0 = starts[j];
        const int k1 = j + 1 < starts.size() ? starts[j + 1] : int(t.size());
        int k = k0;
        if (!t[k].is("LEFT")) continue;
        ++k;
        if (k < k1 && t[k].is("OUTER")) ++k;
        // Leaves at least one token after the table name, so that t[k] can be read once k has
        // moved on by two.
        if (k + 2 >= k1 || !t[k].is("JOIN") || !t[k + 1].name) continue;
        LookupJoin lj;
        lj.table = t[k + 1].text;
        k += 2;
        if (t[k].is("AS")) ++k;
        // A table joined with no alias has ON as its next word and is not taken as a look-up.
        if (k + 1 >= k1 || !t[k].name || t[k].is("ON")) continue;
        lj.alias = t[k].text;
        if (!t[k + 1].is("ON")) continue;
        int c0 = k + 2, c1 = k1;
        // One pair of parentheses around the condition is taken off; it must close at the join's
        // last token and at the depth it opened.
        if (c1 - c0 >= 2 && t[c0].sign('(') && t[c1 - 1].sign(')') && t[c1 - 1].depth == t[c0].depth) {
            ++c0;
            --c1;
        }
        // ALIAS . COLUMN = X . Y, or the other way round.
        if (c1 - c0 != 7 || !t[c0 + 3].sign('=')) continue;
        auto column = [&](int at) -> std::optional<std::pair<QString, QString>> {
            if (!t[at].name || !t[at + 1].sign('.') || !t[at + 2].name) return std::nullopt;
            return std::make_pair(t[at].text, t[at + 2].text);
        };
        // Exactly one side must name the joined alias. Its column is the one that has to be
        // unique, whichever side it was written on.
        const auto left = column(c0), right = column(c0 + 4);
        if (!left || !right) continue;
        if (left->first == lj.alias && right->first != lj.alias)
            lj.column = left->second;
        else if (right->first == lj.alias && left->first != lj.alias)
            lj.column = right->second;
        else
            continue;
        // Made relative to the FROM keyword, since the joins are later cut out of that text and
        // not out of the whole head. The last join runs to the end of the head.
        lj.start = t[k0].start - base;
        lj.end = (k1 < t.size() ? t[k1].start : int(head.size())) - base;
        out.joins << lj;
    }
    return out;
}

// Whether COLUMN alone is a unique key of TABLE: a join on it finds one row at most.
bool uniqueColumn(db::Transaction& tr, const QString& table, const QString& column) {
    // Asks Firebird's system tables for an active unique index with this column as its only
    // segment. A unique index on two columns would let either repeat, so it does not count. Bare
    // names come here upper-cased, which is how the server stores them.
    db::Query q(tr, QStringLiteral("SELECT FIRST 1 1 FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S "
                                   "ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = :T "
                                   "AND I.RDB$UNIQUE_FLAG = 1 AND I.RDB$SEGMENT_COUNT = 1 "
                                   "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND S.RDB$FIELD_NAME = :C"));
    q.setParam(QStringLiteral("T"), table);
    q.setParam(QStringLiteral("C"), column);
    q.execute();
    return q.next();
}

// The FROM text without the look-up joins that nothing kept names.
QString withoutUnusedLookups(db::Transaction& tr, const NamedList& list, const QStringList& columns,
                             const SelectParts& parts) {
    // A LEFT JOIN on a unique key of its table adds no rows: one that nothing kept names goes,
    // then those only it named.
    QVector<bool> gone(list.joins.size(), false);
    auto fromWithout = [&](int also) {
        QString from = list.from;
        // Cut from the last join to the first, so that a removal does not shift the offsets of
        // those still to be cut. With -1 for also, only the joins already marked as gone are left
        // out.
        for (int j = int(list.joins.size()) - 1; j >= 0; --j)
            if (gone[j] || j == also)
                from.remove(list.joins[j].start, list.joins[j].end - list.joins[j].start);
        return from;
    };
    // Passes repeat until one drops nothing. In A LEFT JOIN B ON B.ID = A.B LEFT JOIN C ON C.ID =
    // B.C, with no column of B or C kept, B stays at first because C's condition names it. C goes
    // in that pass and B in the next, if both keys are unique.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (int j = 0; j < list.joins.size(); ++j) {
            if (gone[j]) continue;
            // This text is only searched for qualifiers and never run, so an empty WHERE or ORDER
            // BY does not matter. The candidate join itself is left out, or its own condition
            // would always name its alias.
            const QString rest = columns.join(QStringLiteral(", ")) + QLatin1Char(' ') + fromWithout(j) +
                                 QStringLiteral(" WHERE ") + parts.where + QStringLiteral(" ORDER BY ") +
                                 parts.order;
            if (qualifiers(rest).contains(list.joins[j].alias)) continue;
            bool unique = false;
            // When the system tables cannot be read, unique stays false and the join is kept: the
            // select is then wider than needed, but its rows are the same.
            try {
                unique = uniqueColumn(tr, list.joins[j].table, list.joins[j].column);
            } catch (const db::DbError&) {
            }
            if (unique) gone[j] = dropped = true;
        }
    }
    return fromWithout(-1).trimmed();
}

} // namespace

FibDataSet::FibDataSet(db::Database& db, QObject* parent) : DataSet(parent), m_db(&db) {
    // The database checks NOT NULL itself, and triggers may fill such columns.
    setCheckRequired(false);
}

FibDataSet::~FibDataSet() {
    // An exception must not leave a destructor, so whatever closing throws ends here.
    try {
        close();
    } catch (...) {
    }
    // Transactions that outlive the data set (its own among them, destroyed after this
    // body) must not call back into it.
    for (db::Transaction* tr : m_watching) tr->unwatch(this);
    m_watching.clear();
}

void FibDataSet::setReadTransaction(db::Transaction* tr) {
    // An open cursor belongs to the transaction it was run in. The pointer is kept and not owned;
    // null goes back to the data set's own transaction, made when first needed.
    if (active()) throw DataSetError(QStringLiteral("A transacção só muda com o conjunto de dados fechado."));
    m_readTr = tr;
}

void FibDataSet::setUpdateTransaction(db::Transaction* tr) {
    m_updateTr = tr;
}

void FibDataSet::postInto(db::Transaction* tr) {
    // With a transaction given, posts wait in it until its owner commits or rolls back. With null,
    // writes go back to the data set's own transaction and each is committed at once.
    setUpdateTransaction(tr);
    setAutoCommit(tr == nullptr);
}

db::Transaction& FibDataSet::readTransaction() {
    if (m_readTr) return *m_readTr;
    if (!m_ownRead) m_ownRead = std::make_unique<db::Transaction>(*m_db, db::TransactionOptions::reading());
    return *m_ownRead;
}

db::Transaction& FibDataSet::updateTransaction() {
    if (m_updateTr) return *m_updateTr;
    if (!m_ownUpdate)
        m_ownUpdate = std::make_unique<db::Transaction>(*m_db, db::TransactionOptions::writing());
    return *m_ownUpdate;
}

void FibDataSet::setSelectSql(const QString& sql) {
    // The same text returns before close(), so setting it again leaves an open data set open.
    if (sql == m_selectSql) return;
    close();
    m_selectSql = sql;
    m_select.reset();
    // The mark is compared by address in prepareFields, and a later query could be built at the
    // old one's address.
    m_describedSelect = nullptr;
}

void FibDataSet::setKeyGenerator(const QString& field, const QString& generator) {
    m_genField = field;
    m_genName = generator;
}

QString FibDataSet::keyGeneratorName() const {
    // With no name set, the table gives it: CLIENTES yields GEN_CLIENTES_ID. With no table either
    // the result is empty, which doInsertRecord refuses when a key field is set.
    if (!m_genName.isEmpty()) return m_genName;
    if (m_updateTable.isEmpty()) return {};
    return QStringLiteral("GEN_") + m_updateTable.toUpper() + QStringLiteral("_ID");
}

// ---------------------------------------------------------------- parameters, conditions

void FibDataSet::setParam(const QString& name, const QVariant& value) {
    // Names are stored upper-cased, so param() finds them in any case. A select takes the value
    // when it is next bound, so rows already being read do not change.
    m_params.insert(name.toUpper(), value);
}

QVariant FibDataSet::param(const QString& name) const {
    return m_params.value(name.toUpper());
}

bool FibDataSet::hasParam(const QString& name) const {
    return paramNames().contains(name.toUpper());
}

QStringList FibDataSet::paramNames() const {
    QStringList out;
    // Read from the effective text: a parameter used only by a condition is listed while that
    // condition is applied. A name used twice is listed once.
    for (const QString& n : db::parseSqlParams(effectiveSelectSql()).params)
        if (!n.isEmpty() && !out.contains(n)) out << n;
    return out;
}

void FibDataSet::setCondition(const QString& name, const QString& text, bool enabled,
                              const QVariantMap& params) {
    // A condition already there is changed in place and keeps its position and its inSummaries
    // mark; names compare without regard to case. The new text counts from the next time the
    // select is composed.
    for (Condition& c : m_conditions)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            c.text = text;
            c.enabled = enabled;
            c.params = params;
            return;
        }
    m_conditions.append({name, text, enabled, params});
}

void FibDataSet::setConditionInSummaries(const QString& name, bool inSummaries) {
    // Works only on a condition already added; an unknown name changes nothing.
    for (Condition& c : m_conditions)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) c.inSummaries = inSummaries;
}

bool FibDataSet::hasCondition(const QString& name) const {
    return condition(name) != nullptr;
}

const FibDataSet::Condition* FibDataSet::condition(const QString& name) const {
    for (const Condition& c : m_conditions)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

void FibDataSet::setConditionEnabled(const QString& name, bool enabled) {
    for (Condition& c : m_conditions)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) c.enabled = enabled;
}

void FibDataSet::setConditionText(const QString& name, const QString& text, const QVariantMap& params) {
    // Leaves a known condition enabled or disabled as it was. An unknown one is added disabled, so
    // its text has no effect until setConditionEnabled turns it on.
    for (Condition& c : m_conditions)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            c.text = text;
            c.params = params;
            return;
        }
    m_conditions.append({name, text, false, params});
}

void FibDataSet::removeCondition(const QString& name) {
    m_conditions.erase(
        std::remove_if(m_conditions.begin(), m_conditions.end(),
                       [&](const Condition& c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; }),
        m_conditions.end());
}

// ---------------------------------------------------------------- select text

QString FibDataSet::expandedSelect() const {
    return expandMacros(m_selectSql, m_macros);
}

QString FibDataSet::summarySelect() const {
    return m_summarySelectSql.isEmpty() ? expandedSelect() : expandMacros(m_summarySelectSql, m_macros);
}

QString FibDataSet::mainWhereClause() const {
    return splitSelect(expandedSelect()).where;
}

QString FibDataSet::orderClause() const {
    // An order that is set but empty is returned as it is; only an unset one falls back to the
    // order written in the select.
    return m_order ? *m_order : splitSelect(expandedSelect()).order;
}

QStringList FibDataSet::appliedConditionTexts() const {
    // Conditions that are disabled or blank are left out, and with m_conditionsApplied off none is
    // returned. Macros are expanded here too, as the base select has its own expanded before they
    // are joined.
    QStringList extra;
    if (m_conditionsApplied)
        for (const Condition& c : m_conditions)
            if (c.enabled && !c.text.trimmed().isEmpty()) extra << expandMacros(c.text, m_macros);
    return extra;
}

QStringList FibDataSet::summaryConditionTexts() const {
    QStringList extra;
    if (m_conditionsApplied)
        for (const Condition& c : m_conditions)
            if (c.enabled && c.inSummaries && !c.text.trimmed().isEmpty()) extra << expandMacros(c.text, m_macros);
    return extra;
}

QString FibDataSet::effectiveSelectSql() const {
    const QString base = expandedSelect();
    const QStringList extra = appliedConditionTexts();
    // With nothing to add, the text is returned as written, without being split and joined again.
    if (extra.isEmpty() && !m_order) return base;
    return joinSelect(splitSelect(base), extra, m_order);
}

// ---------------------------------------------------------------- summaries

QString FibDataSet::aggregateSql(const QVector<AggregateRequest>& requests) const {
    // Needs the store's fields, which prepareFields makes. A Sum over the second of three fields
    // gives SELECT SUM(K.C2) FROM (select) K (C1,C2,C3). The list after K must have as many names
    // as the select has columns, hence one per store field.
    const RecordStore* st = store();
    if (!st) throw DataSetError(QStringLiteral("Faltam os campos do conjunto de dados."));
    // The select becomes a derived table with its columns numbered, so that repeated
    // names and computed columns are summed alike.
    QStringList columns;
    for (int i = 1; i <= st->fields.size(); ++i) columns << QStringLiteral("C%1").arg(i);
    QStringList exprs;
    for (const AggregateRequest& r : requests) {
        const int slot = st->fieldIndex(r.field);
        if (slot < 0) throw DataSetError(QStringLiteral("Campo desconhecido: %1").arg(r.field));
        const QString col = QStringLiteral("K.C%1").arg(slot + 1);
        switch (r.kind) {
        case Aggregate::Sum:
            exprs << QStringLiteral("SUM(%1)").arg(col);
            break;
        case Aggregate::Count:
            // Counts rows, those with a null in the field too; the field's name must still be a
            // known one, as it was looked up above.
            exprs << QStringLiteral("COUNT(*)");
            break;
        case Aggregate::Average:
            // Firebird averages whole numbers as a whole number: without the cast, 1 and 2 would
            // give 1 and not 1.5.
            exprs << QStringLiteral("AVG(CAST(%1 AS DOUBLE PRECISION))").arg(col);
            break;
        case Aggregate::Min:
            exprs << QStringLiteral("MIN(%1)").arg(col);
            break;
        case Aggregate::Max:
            exprs << QStringLiteral("MAX(%1)").arg(col);
            break;
        }
    }
    // Takes only the conditions marked for summaries, and passes an empty order, which has no
    // bearing on a total.
    const QString inner = joinSelect(splitSelect(summarySelect()), summaryConditionTexts(), QString());
    return QStringLiteral("SELECT %1 FROM (%2) K (%3)")
        .arg(exprs.join(QStringLiteral(", ")), inner, columns.join(QLatin1Char(',')));
}

QVector<QVariant> FibDataSet::serverAggregates(const QVector<AggregateRequest>& requests) {
    if (requests.isEmpty()) return {};
    if (fieldCount() == 0) prepareFields();
    db::Query q(readTransaction(), aggregateSql(requests));
    bindSelectParams(q);
    q.execute();
    QVector<QVariant> out(requests.size());
    // Values stand at the positions of their requests. If no row comes back they stay invalid.
    if (q.next())
        for (int i = 0; i < requests.size(); ++i) out[i] = q.value(i);
    q.close();
    return out;
}

QVector<QVector<QVariant>> FibDataSet::serverRows(const QStringList& fields) {
    if (fields.isEmpty()) return {};
    const std::unique_ptr<db::Query> q = serverQuery(fields);
    QVector<QVector<QVariant>> out;
    while (q->next()) {
        QVector<QVariant> row(fields.size());
        for (int i = 0; i < fields.size(); ++i) row[i] = q->value(i);
        out << row;
    }
    return out;
}

// Returns a query already run, owned by the caller, who steps it with next(). Its cursor lives in
// the read transaction, which must not end while rows are still being read.
std::unique_ptr<db::Query> FibDataSet::serverQuery(const QStringList& fields) {
    if (fieldCount() == 0) prepareFields();
    const RecordStore* st = store();
    if (!st) throw DataSetError(QStringLiteral("Faltam os campos do conjunto de dados."));
    QStringList columns;
    for (int i = 1; i <= st->fields.size(); ++i) columns << QStringLiteral("C%1").arg(i);
    QStringList exprs;
    for (const QString& f : fields) {
        const int slot = st->fieldIndex(f);
        if (slot < 0) throw DataSetError(QStringLiteral("Campo desconhecido: %1").arg(f));
        exprs << QStringLiteral("K.C%1").arg(slot + 1);
    }
    // Nothing asked still reads the rows (a count of them).
    if (exprs.isEmpty()) exprs << QStringLiteral("1");
    const QString inner = joinSelect(splitSelect(summarySelect()), summaryConditionTexts(), QString());
    auto q = std::make_unique<db::Query>(
        readTransaction(), QStringLiteral("SELECT %1 FROM (%2) K (%3)")
                               .arg(exprs.join(QStringLiteral(", ")), inner, columns.join(QLatin1Char(','))));
    bindSelectParams(*q);
    q->execute();
    return q;
}

// A value from setParam wins over one that came with a condition. Among enabled conditions that
// give the same name the last one wins, as the loop goes on after a match. A name found nowhere is
// set to an invalid QVariant, so that a value bound earlier does not stay.
void FibDataSet::bindSelectParams(db::Query& q) const {
    for (const QString& name : q.paramNames()) {
        QVariant v;
        bool found = false;
        if (m_params.contains(name)) {
            v = m_params.value(name);
            found = true;
        }
        if (!found && m_conditionsApplied)
            for (const Condition& c : m_conditions) {
                if (!c.enabled) continue;
                for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
                    if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                        v = it.value();
                        found = true;
                    }
            }
        q.setParam(name, v);
    }
}

// ---------------------------------------------------------------- fields and rows

QVector<FieldDef> FieldDefsOf(db::Query& q) {
    QVector<FieldDef> out;
    QSet<QString> used;
    for (int i = 0; i < q.columnCount(); ++i) {
        const db::ColumnInfo& c = q.column(i);
        FieldDef d;
        d.name = c.name.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : c.name;
        // Repeated names (two tables' ID) get a number, as the first one keeps the name.
        if (used.contains(d.name.toUpper())) {
            // The number grows until the name is free: three columns called ID become ID, ID_1 and
            // ID_2. Names are compared upper-cased.
            int n = 1;
            while (used.contains(QStringLiteral("%1_%2").arg(d.name).arg(n).toUpper())) ++n;
            d.name = QStringLiteral("%1_%2").arg(d.name).arg(n);
        }
        used.insert(d.name.toUpper());
        d.type = FieldTypeOfColumn(c.type);
        d.size = c.size;
        d.scale = c.scale;
        d.required = !c.nullable;
        d.relation = c.relation;
        d.column = c.field;
        // The alias is preferred to the table name, since one table may be joined twice. A
        // computed column has no relation or field and keeps an empty origin.
        if (!c.relation.isEmpty() && !c.field.isEmpty())
            d.origin =
                (c.relationAlias.isEmpty() ? c.relation : c.relationAlias) + QLatin1Char('.') + c.field;
        out << d;
    }
    return out;
}

QVector<FieldDef> FibDataSet::describe(db::Query& q) const {
    return FieldDefsOf(q);
}

void FibDataSet::prepareFields() {
    // Prepares the select and describes its fields without running it. Does nothing while the data
    // set is active, as its rows are laid out by the present fields.
    if (active()) return;
    if (m_selectSql.trimmed().isEmpty()) throw DataSetError(QStringLiteral("Falta a instrução SELECT."));
    db::Transaction& tr = readTransaction();
    const QString sql = effectiveSelectSql();
    const bool same = m_select && m_select->sql() == sql;
    if (!same)
        m_select = std::make_unique<db::Query>(tr, sql);
    else
        m_select->setTransaction(tr);
    m_select->prepare();
    // The same statement on the same attachment gives the same fields: a reopen keeps them.
    if (same && store() && m_describedSelect == m_select.get() &&
        m_describedAttachment == m_db->attachmentNumber())
        return;
    // The slots kept there are positions in the store about to be replaced.
    m_paramSources.clear();
    // The insert's columns map to the new store's slots.
    m_insertColumnsMade = false;
    auto st = std::make_shared<RecordStore>();
    st->fields = describe(*m_select);
    m_narrowedFor.reset();
    m_selectColumns = m_select->columnCount();
    // Narrowing finds a column by its name, so each must have one and no two may share it. With ID
    // from two tables the flag goes false and the select is read whole.
    QSet<QString> names;
    m_ownColumnNames = true;
    for (int i = 0; i < m_selectColumns && m_ownColumnNames; ++i) {
        const QString name = m_select->column(i).name.toUpper();
        m_ownColumnNames = !name.isEmpty() && !names.contains(name);
        names.insert(name);
    }
    setStore(std::move(st));
    syncFields();
    FieldCatalogue::instance().applyTo(*this, m_updateTable);
    // Marked last: if a step above throws, the next call does not return early with fields only
    // half prepared.
    m_describedSelect = m_select.get();
    m_describedAttachment = m_db->attachmentNumber();
}

void FibDataSet::setFieldsRead(const QStringList& fields) {
    // The list is read at the next open. An empty one means every column; blanks and repeated
    // names are dropped.
    m_fieldsRead.clear();
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty() && !m_fieldsRead.contains(f.trimmed().toUpper()))
            m_fieldsRead << f.trimmed().toUpper();
}

bool FibDataSet::readsField(const QString& field) const {
    // False only for a column of the select that narrowing left out. Unknown names, and fields
    // stored after the select's own columns, count as read.
    if (!m_narrowed || !store()) return true;
    const int slot = store()->fieldIndex(field);
    return slot < 0 || slot >= m_selectColumns || m_readSlots.contains(slot);
}

QString FibDataSet::rowsSelectSql() const {
    return rowsQuery() ? rowsQuery()->sql() : QString();
}

QString FibDataSet::narrowedSelect() {
    m_readSlots.clear();
    const RecordStore* st = store();
    // Rows that may be written back keep every value they were read with.
    const bool writable = !m_insertSql.trimmed().isEmpty() || !m_updateSql.trimmed().isEmpty();
    if (m_fieldsRead.isEmpty() || !st || !m_ownColumnNames || writable) return {};
    const QString select = effectiveSelectSql();
    // Kept because narrowedText may have to ask the database about unique keys. An empty text,
    // meaning the select cannot be narrowed, is kept too. The slots must come back with the text,
    // as they say where its columns go.
    if (m_narrowedFor && m_narrowedFor->select == select && m_narrowedFor->fields == m_fieldsRead &&
        m_narrowedFor->keys == m_keyFields) {
        m_readSlots = m_narrowedFor->readAt;
        return m_narrowedFor->text;
    }
    const QString text = narrowedText(select);
    m_narrowedFor = NarrowedFor{select, m_fieldsRead, m_keyFields, text, m_readSlots};
    return text;
}

QString FibDataSet::narrowedText(const QString& select) {
    // Returns an empty text when the select has to be read whole. Otherwise m_readSlots holds, in
    // order, the store slot of each column of the new text.
    const RecordStore* st = store();
    SelectParts parts = splitSelect(select);
    static const QRegularExpression everyColumn(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = everyColumn.match(parts.head);
    if (!parts.middle.trimmed().isEmpty()) return {};
    // A list of named columns: its items one by one.
    const std::optional<NamedList> list = m.hasMatch() ? std::nullopt : namedList(parts.head);
    // If the items cut out do not number as many as the columns described, an item's position does
    // not tell its slot.
    if (!m.hasMatch() && (!list || list->items.size() != m_selectColumns)) return {};
    // An order by position names a column of the list, which is about to change.
    for (const QString& item : parts.order.split(QLatin1Char(',')))
        if (const QString t = item.trimmed(); !t.isEmpty() && t.front().isDigit()) return {};
    // Key fields are read even when not asked for, since refresh() finds its record again by them.
    for (const QString& f : m_fieldsRead + splitKeys(m_keyFields)) {
        const int slot = st->fieldIndex(f);
        if (slot >= 0 && slot < m_selectColumns && !m_readSlots.contains(slot)) m_readSlots << slot;
    }
    // With no wanted field found, or with all of them wanted, there is nothing to narrow.
    if (m_readSlots.isEmpty() || m_readSlots.size() == m_selectColumns) {
        m_readSlots.clear();
        return {};
    }
    // Keeps the select's own order: C and A asked of A, B, C give slots 2 and 0, sorted to 0 and
    // 2, and the text SELECT A, C.
    std::sort(m_readSlots.begin(), m_readSlots.end());
    QStringList columns;
    if (list) {
        for (int slot : std::as_const(m_readSlots)) columns << list->items[slot];
        parts.head = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QLatin1Char(' ') +
                     withoutUnusedLookups(readTransaction(), *list, columns, parts);
        return joinSelect(parts);
    }
    for (int slot : std::as_const(m_readSlots)) columns << db::quoteIdentifier(st->fields[slot].name);
    // The match ends just after FROM and its space, so the rest of the head starts at the table.
    parts.head = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                 parts.head.mid(m.capturedEnd());
    return joinSelect(parts);
}

void FibDataSet::doOpen() {
    prepareFields();
    m_narrowed = false;
    db::Query* q = m_select.get();
    if (const QString narrowed = narrowedSelect(); !narrowed.isEmpty()) {
        if (!m_narrow || m_narrow->sql() != narrowed)
            m_narrow = std::make_unique<db::Query>(readTransaction(), narrowed);
        else
            m_narrow->setTransaction(readTransaction());
        // Only the preparing is guarded. An error in running the select reaches the caller,
        // whichever text is used.
        try {
            m_narrow->prepare();
            q = m_narrow.get();
            m_narrowed = true;
        } catch (const db::DbError&) {
            // A text the server will not take narrowed is read whole.
            m_narrow.reset();
            m_readSlots.clear();
        }
    }
    bindSelectParams(*q);
    q->execute();
    // Set only once the select has run, so an open that failed does not seem to have rows left to
    // read.
    m_fetchedAll = false;
}

void FibDataSet::doClose() {
    // The next open reads the rows again (with new record ids): nothing left to take back.
    m_pending.clear();
    if (db::Query* q = rowsQuery()) q->close();
    m_narrowed = false;
    m_fetchedAll = true;
    m_forward = false;
    if (store()) store()->clear();
}

bool FibDataSet::canFetchMore() const {
    // Walking forward, the open reads the first row and nextForward() each following one.
    if (m_forward && store() && store()->size() > 0) return false;
    return active() && !m_fetchedAll && rowsQuery() && rowsQuery()->isOpen();
}

bool FibDataSet::openForward() {
    // Closed before the flag is set, because doClose clears m_forward. The flag has to be up
    // before open(), as canFetchMore reads it.
    close();
    m_forward = true;
    try {
        open();
    } catch (...) {
        m_forward = false;
        throw;
    }
    return !isEmpty();
}

bool FibDataSet::nextForward() {
    // On a data set opened in the usual way this is a plain next().
    if (!m_forward) {
        next();
        return !eof();
    }
    checkActive();
    checkBrowseMode();
    // The walk keeps one record and overwrites its values with each row, so memory does not grow
    // with the number of rows. Whoever needs an earlier row's values must copy them before
    // stepping on. At the end the record still holds the last row read.
    Record* r = store()->size() > 0 ? store()->natural().front() : nullptr;
    db::Query* q = rowsQuery();
    if (!r || m_fetchedAll || !q || !q->isOpen() || !q->next()) {
        m_fetchedAll = true;
        return false;
    }
    readSelectRow(r->values);
    // Calculated values follow the record's version.
    ++r->version;
    return true;
}

void FibDataSet::readRow(db::Query& q, QVector<QVariant>& values) const {
    // Stops at the shorter of the two, as the store may have more fields than the query has
    // columns.
    const int n = std::min(q.columnCount(), static_cast<int>(values.size()));
    for (int i = 0; i < n; ++i) values[i] = q.value(i);
}

void FibDataSet::readSelectRow(QVector<QVariant>& values) const {
    if (!m_narrowed) {
        readRow(*m_select, values);
        return;
    }
    // With slots 0 and 2 read, column 1 of the narrowed query goes to slot 2. Slots left out are
    // not touched.
    for (int i = 0; i < m_readSlots.size(); ++i) values[m_readSlots[i]] = m_narrow->value(i);
}

int FibDataSet::doFetch(int count) {
    // Returns the number of rows added, which may be less than asked. The end is known only when
    // next() finds no row: with 256 rows and a batch of 256, the first call returns 256 and the
    // next returns 0 and sets m_fetchedAll.
    db::Query* q = rowsQuery();
    if (!q || !q->isOpen()) {
        m_fetchedAll = true;
        return 0;
    }
    // Every column read into its slot (the store's fields are the select's columns): each
    // row's values are made as read, not made empty first and then overwritten.
    const int columns = q->columnCount();
    const bool whole = !m_narrowed && columns == static_cast<int>(store()->fields.size());
    int got = 0;
    while (got < count) {
        if (!q->next()) {
            m_fetchedAll = true;
            break;
        }
        Record* r;
        if (whole) {
            QVector<QVariant> values;
            q->appendRow(values);
            r = store()->newRecord(std::move(values));
        } else {
            r = store()->newRecord();
            readSelectRow(r->values);
        }
        store()->add(r);
        ++got;
    }
    return got;
}

int FibDataSet::storeSlot(const QString& fieldName) const {
    return store() ? store()->fieldIndex(fieldName) : -1;
}

// ---------------------------------------------------------------- writing

void FibDataSet::checkCanModify(DataSetState wanted) const {
    if (wanted == DataSetState::Insert && m_insertSql.trimmed().isEmpty())
        throw DataSetError(
            QStringLiteral("Este conjunto de dados não insere registos (falta a instrução INSERT)."));
    if (wanted == DataSetState::Edit && m_updateSql.trimmed().isEmpty())
        throw DataSetError(
            QStringLiteral("Este conjunto de dados não altera registos (falta a instrução UPDATE)."));
}

void FibDataSet::checkCanDelete() const {
    if (m_deleteSql.trimmed().isEmpty())
        throw DataSetError(
            QStringLiteral("Este conjunto de dados não elimina registos (falta a instrução DELETE)."));
}

db::Query& FibDataSet::statement(std::unique_ptr<db::Query>& slot, const QString& sql, db::Transaction& tr) {
    // The prepared query is kept for as long as its text is the same, and only moved to the
    // transaction given. The parameter sources are keyed by the query's address, so they are
    // dropped before the query is: a new one could get the same address.
    if (!slot || slot->sql() != sql) {
        m_paramSources.remove(slot.get());
        slot = std::make_unique<db::Query>(tr, sql);
    } else
        slot->setTransaction(tr);
    return *slot;
}

FibDataSet::ParamSources& FibDataSet::sourcesOf(const db::Query& q) {
    ParamSources& cached = m_paramSources[&q];
    // Slots are positions in one particular store, so a new store makes the entry start again even
    // when the text is the same.
    if (cached.sql != q.sql() || cached.store != store()) {
        cached = ParamSources();
        cached.sql = q.sql();
        cached.store = store();
    }
    return cached;
}

void FibDataSet::bindRecordParams(db::Query& q, const QVector<QVariant>& oldValues,
                                  const QVector<QVariant>& newValues) {
    // Where each parameter takes its value from, worked out once per statement and rows.
    ParamSources& cached = sourcesOf(q);
    if (!cached.paramsMapped) {
        cached.sources.clear();
        for (const QString& name : q.paramNames()) {
            // The whole name is tried as a field first, so a field really called OLD_X is found as
            // itself. Then OLD_ID takes ID from the old values and NEW_ID takes it from the new
            // ones, as plain ID does. What matches no field must have been set with setParam.
            ParamSource src{name, storeSlot(name), false, q.paramPositions(name)};
            if (src.slot < 0 &&
                (name.startsWith(QLatin1String("OLD_")) || name.startsWith(QLatin1String("NEW_")))) {
                src.slot = storeSlot(name.mid(4));
                src.old = name.startsWith(QLatin1String("OLD_"));
            }
            if (src.slot < 0 && !m_params.contains(name))
                throw DataSetError(
                    QStringLiteral("O parâmetro %1 não corresponde a nenhum campo.").arg(name));
            cached.sources.append(src);
        }
        cached.paramsMapped = true;
    }
    for (const ParamSource& src : cached.sources) {
        const QVariant v =
            src.slot >= 0 ? (src.old ? oldValues : newValues).value(src.slot) : m_params.value(src.name);
        // A name used several times in the text has a position for each use.
        for (int pos : src.positions) q.setParam(pos, v);
    }
}

const QVector<int>& FibDataSet::columnSlots(db::Query& q) {
    ParamSources& cached = sourcesOf(q);
    if (!cached.columnsMapped) {
        cached.columnSlots.clear();
        // A returned column that matches no field gets -1, which the callers pass over.
        for (int i = 0; i < q.columnCount(); ++i) cached.columnSlots << storeSlot(q.column(i).name);
        cached.columnsMapped = true;
    }
    return cached.columnSlots;
}

void FibDataSet::afterWrite(db::Query& q, db::Transaction& tr, QVector<QVariant>& values) {
    // What the statement returned, then what the refresh statement reads.
    if (q.hasRow()) {
        const QVector<int>& targets = columnSlots(q);
        for (int i = 0; i < targets.size(); ++i)
            if (targets[i] >= 0) values[targets[i]] = q.value(i);
    }
    // Read in the write's own transaction, since the row may not be committed yet and would not be
    // seen from another.
    if (m_refreshAfterPost && !m_refreshSql.trimmed().isEmpty()) refreshValues(tr, values);
}

bool FibDataSet::refreshValues(db::Transaction& tr, QVector<QVariant>& values) {
    db::Query& q = statement(m_refreshQ, m_refreshSql, tr);
    // The same values serve as old and new, so the statement may name its key as ID or OLD_ID.
    // When no row is found the result is false and the values stay as they were.
    bindRecordParams(q, values, values);
    q.execute();
    if (!q.next()) return false;
    const QVector<int>& targets = columnSlots(q);
    for (int i = 0; i < targets.size(); ++i)
        if (targets[i] >= 0) values[targets[i]] = q.value(i);
    q.close();
    return true;
}

// Starts a write: m_writeTr names its transaction until finishWrite, failWrite or writeApplied
// clears it. Each transaction is put in m_watching once, so the destructor can unwatch those that
// have not ended.
void FibDataSet::beginWrite(db::Transaction& tr) {
    tr.ensureStarted();
    tr.watch(this);
    if (std::find(m_watching.begin(), m_watching.end(), &tr) == m_watching.end()) m_watching.push_back(&tr);
    m_writeTr = &tr;
}

void FibDataSet::finishWrite() {
    if (!m_autoCommit) return; // the caller ends the transaction; the write waits for it
    db::Transaction& tr = updateTransaction();
    // The select's cursor lives in the read transaction: keep it open when both are one.
    if (&tr == &readTransaction())
        tr.commitRetaining();
    else
        tr.commit();
    // A write already committed has nothing to wait for: with this null, writeApplied does not
    // keep it as pending.
    m_writeTr = nullptr;
}

void FibDataSet::failWrite() {
    m_writeTr = nullptr;
    // In the caller's transaction nothing is rolled back here, as earlier writes of the caller may
    // be waiting in it.
    if (!m_autoCommit) return;
    // The record stays in the editor to be corrected, as nothing of it was kept.
    m_failingOwn = true;
    try {
        db::Transaction& tr = updateTransaction();
        if (&tr == &readTransaction())
            tr.rollbackRetaining();
        else
            tr.rollback();
    } catch (...) {
        // The statement's own error is the one to report.
    }
    m_failingOwn = false;
}

void FibDataSet::writeApplied(const AppliedWrite& write) {
    // Must come after finishWrite. A write left in the caller's transaction is kept here with that
    // transaction, to be taken back if it is rolled back.
    if (!m_writeTr) return;
    m_pending.push_back({m_writeTr, write});
    m_writeTr = nullptr;
}

void FibDataSet::transactionEnded(db::Transaction& tr, bool committed) {
    m_watching.erase(std::remove(m_watching.begin(), m_watching.end(), &tr), m_watching.end());
    if (m_writeTr == &tr) m_writeTr = nullptr;
    std::vector<AppliedWrite> taken;
    // Puts the writes of this transaction last and keeps the order within both groups: t1 a, t2 b,
    // t1 c becomes t2 b, t1 a, t1 c when t1 ends. After a rollback a and c are handed to
    // undoWrites; after a commit they are simply forgotten.
    const auto firstEnded = std::stable_partition(m_pending.begin(), m_pending.end(),
                                                  [&](const Pending& p) { return p.tr != &tr; });
    if (!committed)
        for (auto it = firstEnded; it != m_pending.end(); ++it) taken.push_back(std::move(it->write));
    // Removed before the undo, so that an undo that throws does not leave them waiting for a
    // transaction that has ended.
    m_pending.erase(firstEnded, m_pending.end());
    if (committed || m_failingOwn) return;
    try {
        undoWrites(taken);
    } catch (...) {
        // Called from the transaction's end, which must not fail for it.
    }
}

namespace {

// A text too long for its column, told by the field's caption.
DataSetError textTooLong(const DataSet& ds, const db::TextTooLongError& e) {
    // The parameter's whole name is looked up first, then the name without OLD_ or NEW_. One that
    // matches no field is reported under its own name.
    QString name = e.parameter();
    if (!ds.findField(name) &&
        (name.startsWith(QLatin1String("OLD_")) || name.startsWith(QLatin1String("NEW_"))))
        name = name.mid(4);
    const Field* f = ds.findField(name);
    return DataSetError(
        QStringLiteral("O texto de \"%1\" tem %2 caracteres, mais do que os %3 que o campo guarda.")
            .arg(f ? f->displayLabel() : e.parameter())
            .arg(e.characters())
            .arg(e.maxCharacters()));
}

} // namespace

void FibDataSet::doInsertRecord(QVector<QVariant>& values) {
    db::Transaction& tr = updateTransaction();
    try {
        // The key, the insert and the linked statements share one transaction. With auto commit
        // they are kept or rolled back together, as finishWrite comes last and any exception goes
        // through failWrite.
        beginWrite(tr);
        if (!m_genField.isEmpty()) {
            const int slot = storeSlot(m_genField);
            if (slot < 0) throw DataSetError(QStringLiteral("Campo chave desconhecido: %1").arg(m_genField));
            const QString gen = keyGeneratorName();
            if (gen.isEmpty())
                throw DataSetError(QStringLiteral("Falta o gerador da chave %1.").arg(m_genField));
            // A key the record already has is kept; the generator is asked only for a null one.
            // The value goes into the caller's list, which thus learns the new key.
            if (!values[slot].isValid() || values[slot].isNull())
                values[slot] = toFieldValue(db::generatorNext(tr, gen), store()->fields[slot].type);
        }
        // A new row has no old values: an empty list reads as null for every OLD_ parameter,
        // without a buffer of the row's width allocated per insert.
        const QVector<QVariant> semAntigos;
        db::Query& q = m_insertGenerated ? generatedInsert(tr, values) : statement(m_insertQ, m_insertSql, tr);
        bindRecordParams(q, semAntigos, values);
        q.execute();
        afterWrite(q, tr, values);
        // Run after afterWrite, so they are bound with the values the database returned, such as a
        // key filled in by a trigger.
        runLinked(m_linkedInsertQ, m_linkedInsertSql, tr, semAntigos, values);
        runLinked(m_linkedInsertQ, linkedUpsertSql(nullptr, values), tr, semAntigos, values);
        finishWrite();
    } catch (const db::TextTooLongError& e) {
        failWrite();
        throw textTooLong(*this, e);
    } catch (...) {
        failWrite();
        throw;
    }
}

void FibDataSet::doUpdateRecord(const QVector<QVariant>& oldValues, QVector<QVariant>& values) {
    db::Transaction& tr = updateTransaction();
    try {
        beginWrite(tr);
        if (m_updateGenerated)
            // What is not written keeps the value read, as the database does.
            for (const GenColumn& c : m_genColumns)
                if (isNeverWritten(c.field, c.column))
                    if (const int slot = storeSlot(c.field); slot >= 0) values[slot] = oldValues.value(slot);
        db::Query* q =
            m_updateGenerated ? partialUpdate(tr, oldValues, values) : &statement(m_updateQ, m_updateSql, tr);
        // Null when no written column changed, and then no UPDATE is sent. The row count is
        // checked only for a plain UPDATE; another kind of statement is not judged by it.
        if (q) {
            bindRecordParams(*q, oldValues, values);
            q->execute();
            // An update that found no row did not save anything: say so.
            if (q->statementType() == db::StatementType::Update && q->rowsAffected() == 0)
                throw DataSetError(QStringLiteral("O registo a gravar já não existe na base de dados."));
            afterWrite(*q, tr, values);
        }
        // The satellite row may have changed when the record's own columns did not.
        runLinked(m_linkedUpdateQ, m_linkedUpdateSql, tr, oldValues, values);
        runLinked(m_linkedUpdateQ, linkedUpsertSql(&oldValues, values), tr, oldValues, values);
        finishWrite();
    } catch (const db::TextTooLongError& e) {
        failWrite();
        throw textTooLong(*this, e);
    } catch (...) {
        failWrite();
        throw;
    }
}

void FibDataSet::runLinked(std::unique_ptr<db::Query>& slot, const QString& sql, db::Transaction& tr,
                           const QVector<QVariant>& oldValues, const QVector<QVariant>& values) {
    // A blank text means there is no such statement, which spares the callers a test.
    if (sql.trimmed().isEmpty()) return;
    db::Query& q = statement(slot, sql, tr);
    bindRecordParams(q, oldValues, values);
    q.execute();
    q.close();
}

void FibDataSet::setLinkedUpsert(const QString& table, const QString& keyColumn, const QStringList& columns) {
    // Each column name also serves as its parameter's name, so it must be the name of a field;
    // linkedUpsertSql passes over those that are not.
    m_linkedTable = table;
    m_linkedKey = keyColumn;
    m_linkedColumns = columns;
}

QString FibDataSet::linkedUpsertSql(const QVector<QVariant>* oldValues,
                                    const QVector<QVariant>& values) const {
    // Null oldValues means an insert, which lists every known column and writes the row even if
    // only its key is there. For an update only the changed columns are listed, and with none
    // changed the empty text makes runLinked do nothing.
    if (m_linkedTable.isEmpty()) return {};
    QStringList columns;
    for (const QString& c : m_linkedColumns) {
        const int slot = storeSlot(c);
        if (slot < 0) continue;
        if (oldValues && sameValue(oldValues->value(slot), values.value(slot))) continue;
        columns << c;
    }
    if (oldValues && columns.isEmpty()) return {};
    QStringList params;
    for (const QString& c : columns) params << QLatin1Char(':') + c;
    // With table T, key ID and column OBS this gives UPDATE OR INSERT INTO T (ID, OBS) VALUES
    // (:ID, :OBS) MATCHING (ID): the row is made if it is not there and changed if it is.
    return QStringLiteral("UPDATE OR INSERT INTO %1 (%2%3) VALUES (:%2%4) MATCHING (%2)")
        .arg(m_linkedTable, m_linkedKey,
             columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", ")),
             params.isEmpty() ? QString() : QStringLiteral(", ") + params.join(QStringLiteral(", ")));
}

void FibDataSet::doDeleteRecord(const QVector<QVariant>& values) {
    db::Transaction& tr = updateTransaction();
    try {
        beginWrite(tr);
        db::Query& q = statement(m_deleteQ, m_deleteSql, tr);
        // The one list serves as old and new values, so a text with :OLD_ID and one with :ID find
        // the same row.
        bindRecordParams(q, values, values);
        q.execute();
        finishWrite();
    } catch (...) {
        failWrite();
        throw;
    }
}

bool FibDataSet::isNeverWritten(const QString& field, const QString& column) const {
    // Either name will do, since they can differ: a second ID column is the field ID_1 over the
    // column ID.
    for (const QString& n : m_neverWritten)
        if (n.compare(field, Qt::CaseInsensitive) == 0 || n.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

db::Query* FibDataSet::partialUpdate(db::Transaction& tr, const QVector<QVariant>& oldValues,
                                     const QVector<QVariant>& values) {
    // Sets only the columns whose value changed, so columns that were not edited are not written
    // over. With only NOME changed, the text sets NOME and finds the row by its old key.
    QStringList sets;
    for (const GenColumn& c : m_genColumns) {
        if (isNeverWritten(c.field, c.column)) continue;
        const int slot = storeSlot(c.field);
        if (slot < 0 || sameValue(oldValues.value(slot), values.value(slot))) continue;
        sets << c.quoted + QStringLiteral("=:") + c.field;
    }
    if (sets.isEmpty()) return nullptr;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(m_genTable, sets.join(QLatin1Char(',')), m_genKeyWhere);
    // One prepared query is kept for each set of changed columns, found by its text. The map owns
    // it, and composeModifySql empties the map.
    std::shared_ptr<db::Query>& q = m_partialUpdates[sql];
    if (!q)
        q = std::make_shared<db::Query>(tr, sql);
    else
        q->setTransaction(tr);
    return q.get();
}

db::Query& FibDataSet::generatedInsert(db::Transaction& tr, const QVector<QVariant>& values) {
    // The column list is made again after the fields or the generated statements change, or once
    // the database's own list that it was built from is gone.
    if (!m_insertColumnsMade || m_insertColumnsCatalogue.expired()) {
        // A column with a default is written even when null: left out it would take the default.
        const auto storedNull = m_db->columnsStoredNullWhenLeftOut(tr, m_genRelation);
        m_insertColumns.clear();
        for (int i = 0; i < m_genColumns.size(); ++i) {
            const GenColumn& c = m_genColumns[i];
            if (isNeverWritten(c.field, c.column)) continue;
            const int slot = storeSlot(c.field);
            m_insertColumns.append({i, slot, slot >= 0 && storedNull->contains(c.column)});
        }
        m_insertColumnsCatalogue = storedNull;
        m_insertColumnsMade = true;
    }
    // Null as the query binds null: what is left out is what would have gone as null.
    const int n = static_cast<int>(m_insertColumns.size());
    // One mark per column, 1 for left out. With A, B, C where B is null and may be omitted, the
    // marks are 0, 1, 0 and the text inserts only A and C. The buffer is a member, so its memory
    // is used again by the next insert.
    m_leftOutScratch.resize(n);
    char* leftOut = m_leftOutScratch.data();
    for (int i = 0; i < n; ++i) {
        const InsertColumn& c = m_insertColumns[i];
        bool out = false;
        if (c.leaveOutWhenNull) {
            // A slot past the end of the values counts as null.
            if (c.slot >= values.size()) {
                out = true;
            } else {
                const QVariant& v = values.at(c.slot);
                out = v.isNull() || !v.isValid();
            }
        }
        leftOut[i] = out ? 1 : 0;
    }
    for (auto it = m_insertPatterns.begin(); it != m_insertPatterns.end(); ++it)
        if (it->leftOut == m_leftOutScratch) {
            // Moves the pattern found to the front and the ones before it back by one: p0, p1, p2
            // becomes p2, p0, p1. The last of the list is thus the one unused for longest.
            std::rotate(m_insertPatterns.begin(), it, it + 1);
            db::Query& q = *m_insertPatterns.front().query;
            q.setTransaction(tr);
            return q;
        }
    QStringList names, params;
    for (int i = 0; i < n; ++i) {
        if (leftOut[i]) continue;
        const GenColumn& c = m_genColumns[m_insertColumns[i].gen];
        names << c.quoted;
        params << QLatin1Char(':') + c.field;
    }
    // With every column left out, the column list would be empty, which SQL does not accept, hence
    // DEFAULT VALUES.
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_genTable)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_genTable, names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    // At the limit the last pattern goes, its parameter sources first, as they are keyed by the
    // address of the query about to be destroyed.
    if (static_cast<int>(m_insertPatterns.size()) >= kInsertPatterns) {
        m_paramSources.remove(m_insertPatterns.back().query.get());
        m_insertPatterns.pop_back();
    }
    m_insertPatterns.insert(m_insertPatterns.begin(),
                            InsertPattern{m_leftOutScratch, std::make_unique<db::Query>(tr, sql)});
    return *m_insertPatterns.front().query;
}

void FibDataSet::dropInsertPatterns() {
    // The sources go while the queries still exist, as their addresses are the keys.
    for (const InsertPattern& p : m_insertPatterns) m_paramSources.remove(p.query.get());
    m_insertPatterns.clear();
    m_insertColumnsMade = false;
}

void FibDataSet::setNeverWrittenFields(const QString& fields) {
    // The generated statements are composed again, as they list the columns that may be written.
    // Texts that were not generated stay as they are.
    m_neverWritten = splitKeys(fields);
    composeModifySql();
}

void FibDataSet::composeModifySql() {
    // These queries were built from the former columns or key. They are dropped even when nothing
    // has been generated, in which case the method ends just below.
    for (const auto& q : std::as_const(m_partialUpdates)) m_paramSources.remove(q.get());
    m_partialUpdates.clear();
    dropInsertPatterns();
    if (m_genColumns.isEmpty()) return;
    QStringList names, params, sets;
    for (const GenColumn& c : m_genColumns) {
        if (isNeverWritten(c.field, c.column)) continue;
        names << c.quoted;
        params << QLatin1Char(':') + c.field;
        sets << c.quoted + QStringLiteral("=:") + c.field;
    }
    // Posting uses generatedInsert and partialUpdate, which build narrower texts. The full ones
    // are still needed: checkCanModify and narrowedSelect test whether they are blank to know if
    // the data set can be written.
    if (m_insertGenerated)
        m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_genTable, names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
    if (m_updateGenerated)
        m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(m_genTable, sets.join(QLatin1Char(',')), m_genKeyWhere);
}

void FibDataSet::refreshRecord() {
    checkActive();
    checkBrowseMode();
    if (m_refreshSql.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("Falta a instrução de refrescamento."));
    Record* r = currentRecord();
    if (!r) return;
    // A copy, so that a refresh that fails leaves the record as it was.
    QVector<QVariant> values = r->values;
    // Changes not yet committed are seen only from their own transaction.
    db::Transaction& tr = updateTransaction().isActive() ? updateTransaction() : readTransaction();
    if (refreshValues(tr, values))
        updateCurrentRecord(values);
    else
        dropCurrentRecord();
}

void FibDataSet::refresh() {
    checkActive();
    checkBrowseMode();
    // The key's names and values are taken before closing, which empties the store. Key names that
    // match no field are passed over.
    QVariantList keys;
    QString keyList;
    for (const QString& k : splitKeys(m_keyFields))
        if (findField(k)) {
            keyList += (keyList.isEmpty() ? QString() : QStringLiteral(";")) + k;
            keys << value(k);
        }
    const bool hadRecord = recNo() >= 0;
    const int rec = recNo();
    ControlsDisabled quiet(*this);
    close();
    open();
    if (!hadRecord) return;
    // The record is looked for by its key first, with a single key passed as a plain value and
    // several as a list. Without a key, or if the record is gone, the same row number is tried.
    if (!keyList.isEmpty() && locate(keyList, keys.size() == 1 ? keys.front() : QVariant(keys))) return;
    setRecNo(rec);
    if (recNo() != rec) setRecNo(recordCount() - 1); // fewer rows now: all read already
}

void FibDataSet::generateModifySql() {
    if (fieldCount() == 0) prepareFields();
    if (m_updateTable.isEmpty()) throw DataSetError(QStringLiteral("Falta a tabela a actualizar."));
    const RecordStore* st = store();
    // Only columns of the table to update are written, so those of joined tables stay out. The
    // field's name must be a plain identifier because it becomes a parameter's name after the
    // colon.
    QVector<const FieldDef*> cols;
    for (const FieldDef& d : st->fields)
        if (d.relation.compare(m_updateTable, Qt::CaseInsensitive) == 0 && !d.column.isEmpty() &&
            db::isPlainIdentifier(d.name))
            cols << &d;
    if (cols.isEmpty())
        throw DataSetError(QStringLiteral("Nenhum campo vem da tabela %1.").arg(m_updateTable));
    // The table name is one the select reads from: take it as the server spells it.
    const QString table = db::quoteIdentifier(cols.front()->relation);
    QStringList keyWhere, refreshWhere;
    for (const QString& k : splitKeys(m_keyFields)) {
        const int i = st->fieldIndex(k);
        // A key from another table would put a column in the WHERE that the table being updated
        // does not have.
        if (i < 0 || st->fields[i].relation.compare(m_updateTable, Qt::CaseInsensitive) != 0)
            throw DataSetError(
                QStringLiteral("O campo chave %1 não vem da tabela %2.").arg(k, m_updateTable));
        const FieldDef& d = st->fields[i];
        // The write finds its row by the key as it was read, so an edited key still reaches the
        // old row. The refresh looks for the key the record has now, and qualifies the column, as
        // the select may join tables that share its name.
        keyWhere << db::quoteIdentifier(d.column) + QStringLiteral("=:OLD_") + d.name;
        refreshWhere << qualified(d) + QStringLiteral("=:") + d.name;
    }
    if (keyWhere.isEmpty()) throw DataSetError(QStringLiteral("Faltam os campos chave."));
    m_genTable = table;
    m_genRelation = cols.front()->relation;
    m_genKeyWhere = keyWhere.join(QStringLiteral(" AND "));
    m_genColumns.clear();
    for (const FieldDef* d : cols) m_genColumns.append({d->name, d->column, db::quoteIdentifier(d->column)});
    // The table, key condition and columns above must be set before composeModifySql, which builds
    // both texts from them.
    m_insertGenerated = m_updateGenerated = true;
    composeModifySql();
    m_deleteSql =
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, keyWhere.join(QStringLiteral(" AND ")));
    // The refresh keeps the select's list and FROM, so it returns the same columns, joined ones
    // included. The WHERE is replaced by the key, so a record that no longer meets the select's
    // conditions after an edit is still read.
    SelectParts parts = splitSelect(expandedSelect());
    parts.where.clear();
    parts.middle.clear();
    parts.order.clear();
    parts.tail.clear();
    m_refreshSql = joinSelect(parts, {refreshWhere.join(QStringLiteral(" AND "))}, QString());
}

} // namespace kv
