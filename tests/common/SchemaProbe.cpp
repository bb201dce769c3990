/*
 * Flattens query results into strings that a test can compare directly. rows is the reading path,
 * and schemaObjects feeds it five catalog selects in a fixed order, so lists taken from two
 * databases can be compared line by line. runSql is the writing path: it turns a database error
 * into text, whereas rows lets it reach the caller.
 */
#include "SchemaProbe.h"

using namespace kv::db;

namespace kvtest {

QStringList rows(Database& db, const QString& sql, const QVariantMap& params) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString().trimmed();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

QString runSql(Database& db, const QString& sql, const QVariantMap& params) {
    try {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        QStringList out;
        // A row already there after execute is read as it is; next is called only without one. A
        // statement with no output columns gives an empty string.
        if (q.columnCount() > 0 && (q.hasRow() || q.next()))
            for (int i = 0; i < q.columnCount(); ++i) out << q.value(i).toString().trimmed();
        // Inside the try because Firebird can report DDL errors only at commit.
        tr.commit();
        return out.join(QLatin1Char('|'));
    } catch (const DbError& e) {
        return QStringLiteral("ERRO: ") + e.message();
    }
}

namespace {
// Names A and B with the pattern GEN_%1_ID give 'GEN_A_ID','GEN_B_ID'.
QString quotedList(const QStringList& names, const QString& pattern) {
    QStringList out;
    for (const QString& n : names) out << QStringLiteral("'") + pattern.arg(n) + QStringLiteral("'");
    return out.join(QLatin1Char(','));
}
} // namespace

// Both lists need at least one name, as the engine rejects IN (). Names must match the catalog's
// spelling, upper case unless created quoted.
QStringList schemaObjects(Database& db, const QStringList& relations, const QStringList& procedures) {
    const QString in = quotedList(relations, QStringLiteral("%1"));
    QStringList out;
    // Automatic domains have generated RDB$ names that differ between databases, so they show as
    // '*'.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) || ':' || "
                                   "IIF(RDB$FIELD_SOURCE STARTING WITH 'RDB$', '*', TRIM(RDB$FIELD_SOURCE)) "
                                   "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME IN (%1) "
                                   "ORDER BY RDB$RELATION_NAME, RDB$FIELD_POSITION")
                        .arg(in));
    // A null flag would make the whole concatenated line null, hence the COALESCE.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) || ' ' || TRIM(RDB$RELATION_NAME) || ' ' || "
                                   "COALESCE(RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(RDB$INDEX_TYPE, 0) "
                                   "FROM RDB$INDICES WHERE RDB$RELATION_NAME IN (%1) AND RDB$INDEX_NAME NOT "
                                   "STARTING WITH 'RDB$' ORDER BY 1")
                        .arg(in));
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME IN "
                                   "(%1) AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")
                        .arg(in));
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                   "IN (%1) ORDER BY 1")
                        .arg(quotedList(relations, QStringLiteral("GEN_%1_ID"))));
    // A procedure without parameters adds no line.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) || '.' || TRIM(RDB$PARAMETER_NAME) || ' ' || "
                                   "RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PROCEDURE_NAME IN "
                                   "(%1) ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER")
                        .arg(quotedList(procedures, QStringLiteral("%1"))));
    return out;
}

} // namespace kvtest
