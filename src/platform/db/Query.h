#pragma once

#include "platform/db/DbError.h"
#include "platform/db/FbHandle.h"
#include "platform/db/SqlText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace kv::db {

class Database;
class Transaction;

enum class ColumnType {
    Unknown,
    SmallInt,
    Integer,
    BigInt,
    Numeric, // scaled integer: NUMERIC/DECIMAL
    Float,
    Double,
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    Boolean,
    TextBlob,
    BinaryBlob,
    Binary, // CHAR/VARCHAR in character set OCTETS
};

struct ColumnInfo {
    QString name;          // the alias the select gives the column
    QString field;         // the table column it comes from, when it comes from one
    QString relation;      // its table
    QString relationAlias; // the table's alias in the FROM clause
    ColumnType type = ColumnType::Unknown;
    int size = 0;  // characters for text, bytes otherwise
    int scale = 0; // decimals (positive) for NUMERIC/DECIMAL
    bool nullable = true;
};

enum class StatementType { Select, SelectForUpdate, Insert, Update, Delete, Ddl, ExecProcedure, Other };

namespace detail {
// What preparing one text gives: held by a query while it uses it, and kept by the
// database between uses (StatementCache) so that the same text is not prepared again.
struct PreparedStatement {
    struct Slot {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    QByteArray text;        // as sent to the server: the cache's key
    quint64 attachment = 0; // the database's attachment it was prepared on
    fb::Handle<Firebird::IStatement> stmt;
    fb::Handle<Firebird::IMessageMetadata> inMeta;
    fb::Handle<Firebird::IMessageMetadata> outMeta;
    std::vector<Slot> in;
    std::vector<Slot> out;
    QByteArray inBuf;
    QByteArray outBuf;
    StatementType type = StatementType::Other;
    QVector<ColumnInfo> columns;
    bool columnsRead = false;
    QHash<QString, int> columnIndex;
};
} // namespace detail

// A prepared statement with named parameters, executed as often as needed.
// Rows are fetched one at a time.
class Query {
public:
    Query(Transaction& tr, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setTransaction(Transaction& tr);
    Transaction* transaction() const { return m_tr; }

    // Prepares now (execute prepares when needed); starts the transaction when idle.
    void prepare();
    bool isPrepared() const { return static_cast<bool>(m_p.stmt); }
    StatementType statementType();

    int paramCount();
    // Upper-cased names, one per distinct named parameter, in order of first use.
    QStringList paramNames();
    bool hasParam(const QString& name);
    // The SQL type the server gave the parameter (prepares the statement); unknown names throw.
    ColumnType paramType(const QString& name);
    // Sets every place the name stands in; unknown names throw.
    void setParam(const QString& name, const QVariant& value);
    void setParam(int index, const QVariant& value);
    QVariant param(const QString& name) const;
    // The positions a named parameter stands in (empty for an unknown name): callers
    // that set the same names row after row look them up once.
    QVector<int> paramPositions(const QString& name) const { return m_paramIndex.value(name.toUpper()); }
    void clearParams();

    // Runs the statement. A select opens its cursor (fetch with next()); a
    // statement with RETURNING or an executable procedure makes its output row current.
    void execute();
    // Fetches the next row; false at the end (the cursor is then closed).
    bool next();
    bool isOpen() const { return static_cast<bool>(m_rs); }
    bool hasRow() const { return m_hasRow; }
    void close();
    // Rows changed by the last insert, update or delete.
    int rowsAffected();
    // The server's plan for the statement (prepares it); detailed: the explained form.
    QString plan(bool detailed = false);

    int columnCount();
    const ColumnInfo& column(int index);
    // -1 when absent; case-insensitive.
    int columnIndex(const QString& name);
    QVariant value(int index);
    QVariant value(const QString& name);
    // The current row's values in column order, appended to `values` (the row checked once).
    void appendRow(QList<QVariant>& values);
    bool isNull(int index);

    // Called by the transaction.
    void transactionEnded();
    void transactionGone();

private:
    using Slot = detail::PreparedStatement::Slot;
    void ensurePrepared();
    void releaseStatement();
    void readColumns();
    void writeParam(int index, const QVariant& value);
    QVariant readValue(int index);
    void checkRow(int index);
    QString errorContext() const;
    // The parameter's name, or "parâmetro n" for a plain "?".
    QString paramLabel(int index) const;

    Transaction* m_tr;
    QString m_sql;
    QString m_context; // the statement's head, as failures name it
    ParsedSql m_parsed;
    QHash<QString, QVector<int>> m_paramIndex;
    QVector<QVariant> m_paramValues;

    detail::PreparedStatement m_p;
    fb::Handle<Firebird::IResultSet> m_rs;
    bool m_hasRow = false;
};

} // namespace kv::db
