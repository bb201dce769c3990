/*
 * Answers questions about tables and columns from the database's own catalogue, through the
 * caller's transaction, which is neither committed nor rolled back here. The checks on relations
 * and columns put names through CatalogueName first, so plain names match whatever case they were
 * typed in. The caption reader also passes what it finds on to the database messages.
 */
#include "core/common/engine/SchemaNames.h"

#include "core/CoreSql.h"

#include "platform/db/Db.h"
#include "platform/db/DbError.h"

namespace kv {

QString CatalogueName(const QString& name) {
    return db::isPlainIdentifier(name) ? name.toUpper() : name;
}

bool RelationHasFields(db::Transaction& tr, const QString& relation, const QStringList& fields) {
    if (relation.trimmed().isEmpty()) return false;
    db::Query q(tr, CoreSql("SchemaNames.SelectRdbrelations"));
    q.setParam(QStringLiteral("R"), CatalogueName(relation));
    q.execute();
    const bool exists = q.next();
    q.close();
    if (!exists) return false;
    // The same query object takes the second select. It is closed after each answer so that it can
    // run again with the next column.
    q.setSql(CoreSql("SchemaNames.SelectRdbrelationFields"));
    for (const QString& f : fields) {
        q.setParam(QStringLiteral("R"), CatalogueName(relation));
        q.setParam(QStringLiteral("F"), CatalogueName(f));
        q.execute();
        const bool found = q.next();
        q.close();
        if (!found) return false;
    }
    // An empty field list also ends here, so the answer then means only that the relation exists.
    return true;
}

bool IsUserTable(db::Transaction& tr, const QString& table) {
    // A name longer than the catalogue's names (31 characters) names nothing.
    if (table.trimmed().isEmpty() || CatalogueName(table).size() > 31) return false;
    db::Query q(tr, CoreSql("SchemaNames.SelectRdbrelations2"));
    q.setParam(QStringLiteral("R"), CatalogueName(table));
    q.execute();
    const bool found = q.next();
    q.close();
    return found;
}

QString ReferenceTableSelect() {
    return QStringLiteral("SELECT * FROM @@TN%TAB_CARGOS@ ORDER BY ID");
}

QHash<QString, QString> TableColumnCaptions(db::Transaction& tr, const QString& table) {
    QHash<QString, QString> captions;
    db::Query q(tr, CoreSql("SchemaNames.SelectRdbrelationFields2"));
    q.setParam(QStringLiteral("R"), CatalogueName(table));
    q.execute();
    while (q.next()) {
        const QString caption = q.value(1).toString().trimmed();
        // A blank description counts as none, so neither the result nor the messages receive an
        // empty caption.
        if (caption.isEmpty()) continue;
        captions.insert(q.value(0).toString(), caption);
        db::setColumnCaption(CatalogueName(table), q.value(0).toString(), caption);
    }
    return captions;
}

} // namespace kv

QString TablePrimaryKeyFields(kv::db::Transaction& tr, const QString& table) {
    if (table.isEmpty()) return {};
    kv::db::Query q(tr, CoreSql("SchemaNames.SelectPrimaryKey"));
    q.setParam(QStringLiteral("T"), table.toUpper());
    q.execute();
    QStringList fields;
    while (q.next()) fields << q.value(0).toString();
    // A key of columns A and B gives "A;B"; HighestKey looks for the ";" to recognise a key of
    // several columns.
    return fields.join(QLatin1Char(';'));
}
