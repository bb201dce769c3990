/*
 * Builds a SELECT from a design of tables, links and fields, shows its rows through a read-only
 * data set and stores the design as JSON. The design is checked against a schema read beforehand,
 * and the text it gives goes to the builder's sql, which may also be edited. Before a result
 * opens, the whole statement, filters included, must pass a check that it only reads and moves no
 * generator. A change of filter closes an open result and sends it through the same check again.
 * Saved queries carry both the design and the text.
 */
#include "core/sqltools/engine/QueryBuilder.h"

#include "core/CoreSql.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/FibDataSets.h"
#include "core/sqltools/engine/SQLAcesso.h"
#include "platform/data/FibDataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMultiHash>
#include <QSet>
#include <algorithm>

namespace kv {

namespace {

const QString kSetFilter = QStringLiteral("SetFilter");
const QString kGridFilter = QStringLiteral("cxFilter");
const QString kFormat = QStringLiteral("kv-query");
constexpr int kFormatVersion = 1;

// The position of each name is the numeric value of its enumerator, since enumName and enumFrom
// cast between the two. A new kind must take the same place in the enum, here and in the caption
// list.
const char* const kJoinNames[] = {"INNER", "LEFT", "RIGHT", "FULL"};
const char* const kSortNames[] = {"", "ASC", "DESC"};
const char* const kAggregateNames[] = {"", "COUNT", "SUM", "AVG", "MIN", "MAX"};

template <typename E, std::size_t N> QString enumName(E value, const char* const (&names)[N]) {
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

// Finds the name without regard to case and leaves out untouched when there is none. Empty text
// matches the first sort and aggregate names, so a saved field without these keys still loads,
// while a link without a kind is refused.
template <typename E, std::size_t N>
bool enumFrom(const QString& text, const char* const (&names)[N], E* out) {
    for (std::size_t i = 0; i < N; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            *out = static_cast<E>(i);
            return true;
        }
    return false;
}

// Swaps the outer side for a link written from its right table: "A LEFT JOIN B" becomes "B RIGHT
// JOIN A" when B is already in the FROM clause. Inner and full links read the same both ways.
TJoinKind mirrored(TJoinKind k) {
    if (k == TJoinKind::Left) return TJoinKind::Right;
    if (k == TJoinKind::Right) return TJoinKind::Left;
    return k;
}

QJsonObject designToJson(const TQueryDesign& d) {
    QJsonArray tables, joins, fields;
    for (const TQueryTable& t : d.tables) tables.append(QJsonObject{{"table", t.table}, {"alias", t.alias}});
    for (const TQueryJoin& j : d.joins)
        joins.append(QJsonObject{{"left", j.leftAlias},
                                 {"leftColumn", j.leftColumn},
                                 {"right", j.rightAlias},
                                 {"rightColumn", j.rightColumn},
                                 {"kind", enumName(j.kind, kJoinNames)}});
    for (const TQueryField& f : d.fields)
        fields.append(QJsonObject{{"alias", f.alias},
                                  {"column", f.column},
                                  {"caption", f.caption},
                                  {"visible", f.visible},
                                  {"sort", enumName(f.sort, kSortNames)},
                                  {"sortOrder", f.sortOrder},
                                  {"aggregate", enumName(f.aggregate, kAggregateNames)}});
    return QJsonObject{{"format", kFormat},      {"version", kFormatVersion},
                       {"distinct", d.distinct}, {"tables", tables},
                       {"joins", joins},         {"fields", fields}};
}

// Reads into a local design and copies it out only at the end, so a refused document leaves the
// caller's design as it was.
bool designFromJson(const QJsonObject& o, TQueryDesign* out) {
    // A higher version than this code writes is refused; a missing version reads as 0 and is
    // accepted.
    if (o.value("format").toString() != kFormat || o.value("version").toInt() > kFormatVersion) return false;
    TQueryDesign d;
    d.distinct = o.value("distinct").toBool();
    for (const QJsonValue& v : o.value("tables").toArray()) {
        const QJsonObject t = v.toObject();
        d.tables.append({t.value("table").toString(), t.value("alias").toString()});
    }
    for (const QJsonValue& v : o.value("joins").toArray()) {
        const QJsonObject j = v.toObject();
        TQueryJoin join{j.value("left").toString(), j.value("leftColumn").toString(),
                        j.value("right").toString(), j.value("rightColumn").toString()};
        if (!enumFrom(j.value("kind").toString(), kJoinNames, &join.kind)) return false;
        d.joins.append(join);
    }
    for (const QJsonValue& v : o.value("fields").toArray()) {
        const QJsonObject f = v.toObject();
        TQueryField field;
        field.alias = f.value("alias").toString();
        field.column = f.value("column").toString();
        field.caption = f.value("caption").toString();
        // A field saved without this key counts as visible.
        field.visible = f.value("visible").toBool(true);
        field.sortOrder = f.value("sortOrder").toInt();
        if (!enumFrom(f.value("sort").toString(), kSortNames, &field.sort) ||
            !enumFrom(f.value("aggregate").toString(), kAggregateNames, &field.aggregate))
            return false;
        d.fields.append(field);
    }
    *out = d;
    return true;
}

} // namespace

// ---------------------------------------------------------------- schema

void TQuerySchema::read(db::Database& database) {
    // Emptied first, so tables dropped since the last reading do not linger. The query gives one
    // row for each table and column pair, and the rows are gathered by table name.
    m_columns.clear();
    db::Transaction tr(database, db::TransactionOptions::reading());
    db::Query q(tr, CoreSql("QueryBuilder.SelectRdbrelations"));
    q.execute();
    while (q.next()) m_columns[q.value(0).toString()] << q.value(1).toString();
    tr.commit();
}

// The names are compared exactly, case included.
bool TQuerySchema::hasColumn(const QString& table, const QString& column) const {
    const auto it = m_columns.constFind(table);
    return it != m_columns.constEnd() && it->contains(column);
}

// ---------------------------------------------------------------- design

void TQueryDesign::clear() {
    *this = TQueryDesign();
}

// The pointer leads into the tables list, so it must not be kept across a change to that list.
const TQueryTable* TQueryDesign::tableOf(const QString& alias) const {
    for (const TQueryTable& t : tables)
        if (t.alias == alias) return &t;
    return nullptr;
}

QString TQueryDesign::addTable(const QString& table) {
    // Initials of the name's parts: DOCUMENTOS_LINHAS gives DL, then DL1, DL2, ...
    QString base;
    // A part that starts with a digit adds nothing: ITENS_2_LOJA gives IL, and a name with no
    // usable part falls back to T.
    for (const QString& part : table.split(QLatin1Char('_'), Qt::SkipEmptyParts))
        if (part[0].isLetter()) base += part[0].toUpper();
    if (base.isEmpty()) base = QStringLiteral("T");
    QString alias = base;
    // The alias goes into the SQL unquoted, so initials that spell a reserved word get a number
    // just as a repeated alias does.
    for (int n = 1; tableOf(alias) || db::isReservedWord(alias); ++n) alias = base + QString::number(n);
    tables.append({table, alias});
    return alias;
}

// Links and fields of the table go with it; one left behind would name an unknown alias and make
// generateSql fail.
void TQueryDesign::removeTable(const QString& alias) {
    tables.removeIf([&](const TQueryTable& t) { return t.alias == alias; });
    joins.removeIf([&](const TQueryJoin& j) { return j.leftAlias == alias || j.rightAlias == alias; });
    fields.removeIf([&](const TQueryField& f) { return f.alias == alias; });
}

// Works in two stages: it first collects every problem of the design, and only a design without
// problems is put together as SQL. The second stage relies on the first, because it looks tables
// up by alias without checking again. On failure the text is empty and errors holds the messages.
QString TQueryDesign::generateSql(const TQuerySchema& schema, QStringList* errors) const {
    QStringList problems;
    QSet<QString> aliases;
    for (const TQueryTable& t : tables) {
        if (!schema.hasTable(t.table)) problems << QStringLiteral("Tabela desconhecida: %1").arg(t.table);
        // Aliases are compared in upper case because unquoted names in SQL ignore case: "dl" and
        // "DL" would be the same table to the server.
        if (!db::isPlainIdentifier(t.alias) || db::isReservedWord(t.alias.toUpper()) ||
            aliases.contains(t.alias.toUpper()))
            problems << QStringLiteral("Pseudónimo inválido: %1").arg(t.alias);
        aliases.insert(t.alias.toUpper());
    }
    const auto checkColumn = [&](const QString& alias, const QString& column) {
        const TQueryTable* t = tableOf(alias);
        if (!t)
            problems << QStringLiteral("Pseudónimo desconhecido: %1").arg(alias);
        else if (!schema.hasColumn(t->table, column))
            problems << QStringLiteral("Campo desconhecido: %1.%2").arg(t->table, column);
    };
    for (const TQueryJoin& j : joins) {
        checkColumn(j.leftAlias, j.leftColumn);
        checkColumn(j.rightAlias, j.rightColumn);
    }
    for (const TQueryField& f : fields) checkColumn(f.alias, f.column);
    // A design without tables also returns empty text, but with an empty problem list, so a caller
    // must test the text and not just the errors.
    if (tables.isEmpty() || !problems.isEmpty()) {
        if (errors) *errors = problems;
        return {};
    }
    if (errors) errors->clear();

    const auto column = [](const QString& alias, const QString& name) {
        return alias + QLatin1Char('.') + db::quoteIdentifier(name);
    };
    const auto expression = [&](const TQueryField& f) {
        const QString c = column(f.alias, f.column);
        return f.aggregate == TAggregate::None
                   ? c
                   : enumName(f.aggregate, kAggregateNames) + QLatin1Char('(') + c + QLatin1Char(')');
    };

    QStringList select;
    QStringList group;
    bool aggregated = false;
    for (const TQueryField& f : fields) {
        // A hidden field is neither selected nor grouped, yet its column is still checked above
        // and it can still sort the rows below.
        if (!f.visible) continue;
        QString item = expression(f);
        if (!f.caption.isEmpty()) item += QStringLiteral(" AS ") + db::quoteIdentifier(f.caption);
        select << item;
        if (f.aggregate == TAggregate::None)
            group << column(f.alias, f.column);
        else
            aggregated = true;
    }

    // Tables in the order the links reach them from the first one; a table no link reaches
    // is crossed in.
    QString from = QStringLiteral("FROM ") + db::quoteIdentifier(tables.front().table) + QLatin1Char(' ') +
                   tables.front().alias;
    QSet<QString> placed{tables.front().alias};
    QVector<bool> usedJoin(joins.size(), false);
    // Each pass places exactly one table, which is what ends the loop. That depends on the aliases
    // being unique, as checked above: with a repeated alias the set could never grow to the number
    // of tables.
    while (placed.size() < tables.size()) {
        int next = -1;
        TJoinKind kind = TJoinKind::Inner;
        for (int i = 0; i < joins.size() && next < 0; ++i) {
            const TQueryJoin& j = joins[i];
            const bool leftIn = placed.contains(j.leftAlias), rightIn = placed.contains(j.rightAlias);
            // Only a link with one end placed can bring in a new table. With both ends placed
            // there is nothing to add, and with neither the link waits for a later pass.
            if (leftIn == rightIn) continue;
            const QString newAlias = leftIn ? j.rightAlias : j.leftAlias;
            for (int t = 0; t < tables.size(); ++t)
                if (tables[t].alias == newAlias) next = t;
            // The placed tables stand to the left of the new JOIN, so a link followed from its
            // right end has its kind turned round.
            kind = leftIn ? j.kind : mirrored(j.kind);
        }
        if (next < 0) {
            for (int t = 0; t < tables.size(); ++t)
                if (!placed.contains(tables[t].alias)) {
                    next = t;
                    break;
                }
            from += QStringLiteral("\n  CROSS JOIN ") + db::quoteIdentifier(tables[next].table) +
                    QLatin1Char(' ') + tables[next].alias;
            placed.insert(tables[next].alias);
            continue;
        }
        const QString alias = tables[next].alias;
        placed.insert(alias);
        QStringList on;
        // All links between the new table and those already placed share one ON clause. With links
        // A-B, B-C and A-C, B is joined on the first and C on the other two joined by AND. The
        // join kind comes from the first link found, here B-C, and the kind of A-C is not used.
        for (int i = 0; i < joins.size(); ++i) {
            const TQueryJoin& j = joins[i];
            if (usedJoin[i] || !placed.contains(j.leftAlias) || !placed.contains(j.rightAlias)) continue;
            if (j.leftAlias != alias && j.rightAlias != alias) continue;
            usedJoin[i] = true;
            on << column(j.leftAlias, j.leftColumn) + QStringLiteral(" = ") +
                      column(j.rightAlias, j.rightColumn);
        }
        from += QStringLiteral("\n  %1 JOIN %2 %3 ON (%4)")
                    .arg(enumName(kind, kJoinNames), db::quoteIdentifier(tables[next].table), alias,
                         on.join(QStringLiteral(" AND ")));
    }
    // Links between tables already joined through others narrow the result too.
    QStringList where;
    for (int i = 0; i < joins.size(); ++i)
        if (!usedJoin[i] && joins[i].leftAlias != joins[i].rightAlias)
            where << column(joins[i].leftAlias, joins[i].leftColumn) + QStringLiteral(" = ") +
                         column(joins[i].rightAlias, joins[i].rightColumn);

    QVector<int> sorted;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].sort != TSortKind::None) sorted << i;
    // The sort is stable, so fields with the same sortOrder keep their order in the design. With
    // sortOrder 2, 1, 1 the second field comes first, then the third, then the first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return fields[a].sortOrder < fields[b].sortOrder; });
    QStringList order;
    // Sorts by the expression itself and not by the caption, so a field that is hidden or has no
    // caption can be used. Ascending is the SQL default and needs no word.
    for (int i : sorted)
        order << expression(fields[i]) +
                     (fields[i].sort == TSortKind::Desc ? QStringLiteral(" DESC") : QString());

    QString sql = QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString()) +
                  (select.isEmpty() ? QStringLiteral("*") : select.join(QStringLiteral(", "))) +
                  QLatin1Char('\n') + from;
    if (!where.isEmpty()) sql += QStringLiteral("\nWHERE ") + where.join(QStringLiteral(" AND "));
    // Grouping is needed only when plain columns stand beside an aggregate: TIPO with SUM(TOTAL)
    // groups by TIPO, while SUM(TOTAL) alone gives one row for the whole result.
    if (aggregated && !group.isEmpty())
        sql += QStringLiteral("\nGROUP BY ") + group.join(QStringLiteral(", "));
    if (!order.isEmpty()) sql += QStringLiteral("\nORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

QStringList TQueryDesign::saveToLines() const {
    return QString::fromUtf8(QJsonDocument(designToJson(*this)).toJson(QJsonDocument::Indented))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The design is cleared before parsing, so text that cannot be read leaves it empty. loadState
// differs here: it keeps the current design on failure.
bool TQueryDesign::loadFromLines(const QStringList& lines) {
    clear();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(lines.join(QLatin1Char('\n')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    return designFromJson(doc.object(), this);
}

// In the order of kJoinNames, so a position in the list and the value of the enum agree.
QStringList JoinKindCaptions() {
    return {QStringLiteral("Interna (INNER)"), QStringLiteral("Esquerda (LEFT)"),
            QStringLiteral("Direita (RIGHT)"), QStringLiteral("Completa (FULL)")};
}

QStringList SortKindCaptions() {
    return {QString(), QStringLiteral("Ascendente"), QStringLiteral("Descendente")};
}

QStringList AggregateCaptions() {
    return {QString(),
            QStringLiteral("Contar"),
            QStringLiteral("Somar"),
            QStringLiteral("Média"),
            QStringLiteral("Mínimo"),
            QStringLiteral("Máximo")};
}

// ---------------------------------------------------------------- saved queries

QList<TSavedQuery> TSavedQueries::list() {
    QList<TSavedQuery> out;
    for (const TSavedStore::Row& r : store().list())
        out.append({r.id, r.nome, r.descricao, r.userId, r.privado});
    return out;
}

bool TSavedQueries::save(const QString& nome, const QString& descricao, bool privado, const QByteArray& dados,
                         int* id, QString* refusal) {
    return store().save(nome, descricao, privado, dados, QString(), 1, id, refusal);
}

QByteArray TSavedQueries::load(int id) {
    return store().load(id);
}

bool TSavedQueries::remove(int id) {
    return store().remove(id);
}

// ---------------------------------------------------------------- builder

TQueryBuilder::TQueryBuilder(db::Database& work, db::Database& general, int userId)
    : m_work(work), m_general(general), m_userId(userId), m_result(std::make_unique<FibDataSet>(work)) {
    // The data set's own read transaction is read-only: whatever slips past the check
    // below still cannot write.
    m_result->setReadOnly(true);
}

TQueryBuilder::~TQueryBuilder() = default;

// generateSql checks against this copy of the schema, so it has to be read before a design is
// generated and again after tables or columns change.
void TQueryBuilder::readSchema() {
    m_schema.read(m_work);
}

void TQueryBuilder::newQuery() {
    // Closed before the filters are emptied; otherwise setCondition would find the result open and
    // run the old statement again after each change.
    closeResult();
    m_design.clear();
    setCondition(kSetFilter, {}, {});
    setCondition(kGridFilter, {}, {});
    sql.clear();
}

// Replaces sql whatever it held, including edits made by hand, and leaves it empty when the design
// has problems.
QString TQueryBuilder::generateSql(QStringList* errors) {
    sql = m_design.generateSql(m_schema, errors);
    return sql;
}

QString TQueryBuilder::statement() {
    // Text is generated only when there is none and no result is open, so an edited statement is
    // used as it stands.
    if (!m_result->active() && isEmptySql(sql)) generateSql();
    return isEmptySql(sql) ? QString() : sql;
}

QString TQueryBuilder::refusalMessage() {
    return QStringLiteral("Não é permitido executar este tipo de comandos SQL. \"Insert, Update ou Delete\"");
}

namespace {

// Routines, views and packages that could move a generator when a statement reaches
// them: those that use one, run dynamic SQL or external code, or reach any of these.
QSet<QString> generatorMovers(db::Transaction& tr) {
    QSet<QString> movers;
    QMultiHash<QString, QString> users; // object -> what uses it
    {
        db::Query q(tr, CoreSql("QueryBuilder.SelectRdbdependencies"));
        q.execute();
        while (q.next()) {
            // A row with 14 marks its first object as a mover directly. The other rows are stored
            // turned round, from the object used to its user, because the search below goes from a
            // mover up to whatever reaches it.
            if (q.value(2).toInt() == 14)
                movers.insert(q.value(0).toString());
            else
                users.insert(q.value(1).toString(), q.value(0).toString());
        }
    }
    {
        db::Query q(tr, CoreSql("QueryBuilder.SelectRdbprocedures"));
        q.execute();
        while (q.next()) {
            movers.insert(q.value(0).toString());
            if (!q.isNull(1)) movers.insert(q.value(1).toString());
        }
    }
    QStringList pending(movers.begin(), movers.end());
    // Spreads the mark through the users: if procedure P is a mover and view V uses P, V becomes
    // one, and then whatever uses V. A name enters pending only when it is new to movers, so
    // objects that use each other do not loop for ever.
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        // Entries with the same key stand together in a QMultiHash, so the walk stops at the first
        // other key.
        for (auto it = users.constFind(name); it != users.constEnd() && it.key() == name; ++it)
            if (!movers.contains(it.value())) {
                movers.insert(it.value());
                pending << it.value();
            }
    }
    return movers;
}

} // namespace

bool TQueryBuilder::movesGenerator(db::Transaction& tr, const QString& text) {
    const QStringList words = db::sqlWords(text);
    const QSet<QString> movers = generatorMovers(tr);
    // Compares word by word, without regard to what a word means in its place: a column or alias
    // that shares the name of a mover makes the statement count as moving a generator. This errs
    // towards refusing.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w == QLatin1String("GEN_ID") || movers.contains(w)) return true;
        // value() gives an empty string past the end of the list, so the last words need no bounds
        // check.
        if (w == QLatin1String("NEXT") && words.value(i + 1) == QLatin1String("VALUE") &&
            words.value(i + 2) == QLatin1String("FOR"))
            return true;
    }
    return false;
}

bool TQueryBuilder::isReadOnlySelect(db::Transaction& readOnly, const QString& text) {
    // The statement is examined inside this transaction, so one that could write is turned down
    // before any query is made on it.
    if (!readOnly.options().readOnly) return false;
    // The first word sorts out other statements early; the statement type below must then agree,
    // since the first word alone does not settle what the statement is.
    const QString first = db::leadingKeywords(text, 1).value(0);
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH")) return false;
    db::Query q(readOnly, text);
    if (q.statementType() != db::StatementType::Select) return false;
    // Generators and the session's context ignore the read-only mode of the transaction.
    return !movesGenerator(readOnly, text) && !db::sqlWords(text).contains(QLatin1String("RDB$SET_CONTEXT"));
}

bool TQueryBuilder::refuses(const QString& text) {
    return !isReadOnlySelect(m_result->readTransaction(), text);
}

// Does everything short of fetching rows: the old result is closed, the statement set and checked,
// and the fields created, so they exist before the data set opens. On NoStatement or Refused the
// result stays closed.
TQueryBuilder::OpenResult TQueryBuilder::prepareResultFields() {
    closeResult();
    const QString s = statement();
    if (s.isEmpty()) return OpenResult::NoStatement;
    m_result->setSelectSql(s);
    // A header sort belongs to the columns it was made on: every showing starts unsorted.
    m_result->resetOrderClause();
    // The check takes the effective text and not just s, because the filter conditions become part
    // of what is run and could call a routine too.
    if (refuses(m_result->effectiveSelectSql())) return OpenResult::Refused;
    CreateFieldsWithOrigin(*m_result);
    SetIsoDisplayFormats(*m_result);
    return OpenResult::Opened;
}

TQueryBuilder::OpenResult TQueryBuilder::openResult() {
    const OpenResult r = prepareResultFields();
    if (r != OpenResult::Opened) return r;
    m_result->open();
    SetIsoDisplayFormats(*m_result);
    return r;
}

void TQueryBuilder::closeResult() {
    m_result->close();
    // Ending the read transaction makes the next showing start a new one. The test is needed
    // because closing can happen when no transaction is running.
    db::Transaction& tr = m_result->readTransaction();
    if (tr.isActive()) tr.commit();
}

void TQueryBuilder::setCondition(const QString& name, const QString& condition, const QVariantMap& params) {
    // Must be noted before closeResult, which would make it false every time.
    const bool wasOpen = m_result->active();
    closeResult();
    if (name == kSetFilter) {
        ApplySetFilter(m_result.get(), condition, params);
    } else {
        if (!m_result->hasCondition(name)) m_result->setCondition(name, QString(), false);
        m_result->setConditionText(name, condition, params);
        // A blank condition is switched off, so it adds no empty term to the statement.
        m_result->setConditionEnabled(name, !condition.trimmed().isEmpty());
        m_result->applyConditions();
    }
    // Reopening goes through openResult, so the new condition is checked as well. If it is refused
    // the result stays closed, and the caller is not told from here.
    if (wasOpen) openResult();
}

void TQueryBuilder::setAdvancedFilter(const QString& condition, const QVariantMap& params) {
    setCondition(kSetFilter, condition, params);
}

void TQueryBuilder::setGridFilter(const QString& condition, const QVariantMap& params) {
    setCondition(kGridFilter, condition, params);
}

QString TQueryBuilder::advancedFilter() const {
    const FibDataSet::Condition* c = m_result->condition(kSetFilter);
    // A condition that is switched off reads as no filter, even if it still holds text.
    return c && c->enabled ? c->text : QString();
}

QString TQueryBuilder::gridFilter() const {
    const FibDataSet::Condition* c = m_result->condition(kGridFilter);
    return c && c->enabled ? c->text : QString();
}

// The text is stored beside the design because it may have been edited by hand. The filters are
// not part of the state.
QByteArray TQueryBuilder::saveState() const {
    QJsonObject o = designToJson(m_design);
    o.insert(QStringLiteral("sql"), sql);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool TQueryBuilder::loadState(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Read into a local design first, so data that cannot be used leaves the current design and
    // text alone. An open result and the filters are not touched either way; loadQuery clears them
    // beforehand through newQuery.
    TQueryDesign design;
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !designFromJson(doc.object(), &design))
        return false;
    m_design = design;
    // The text as it was saved (it may have been edited after generating), else generated.
    sql = doc.object().value(QStringLiteral("sql")).toString();
    if (isEmptySql(sql)) generateSql();
    return true;
}

bool TQueryBuilder::saveQuery(const QString& nome, const QString& descricao, bool privado, QString* refusal) {
    if (isEmptySql(sql)) generateSql();
    // With no text and a design that gives none, nothing is saved and refusal is left unset, so
    // false can come without a message.
    if (isEmptySql(sql)) return false;
    return savedQueries().save(nome, descricao, privado, saveState(), nullptr, refusal);
}

bool TQueryBuilder::loadQuery(int id) {
    const QByteArray data = savedQueries().load(id);
    // Runs whether or not the query was found, so the filters of the previous query never carry
    // over to this one, and a failed load leaves an empty builder.
    newQuery();
    if (data.isEmpty()) return false;
    return loadState(data);
}

} // namespace kv
