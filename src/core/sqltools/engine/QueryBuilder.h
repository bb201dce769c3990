#pragma once

#include "core/common/engine/SavedFilters.h"

#include "platform/db/Db.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <memory>

namespace kv {

class FibDataSet;

// The tables and views of a database with their columns, as the catalogue has them.
class TQuerySchema {
public:
    void read(db::Database& db);
    void clear() { m_columns.clear(); }
    // Sorted by name.
    QStringList tables() const { return m_columns.keys(); }
    // In the table's column order; empty for an unknown table.
    QStringList columns(const QString& table) const { return m_columns.value(table); }
    bool hasTable(const QString& table) const { return m_columns.contains(table); }
    bool hasColumn(const QString& table, const QString& column) const;
    // For tests and callers that know the tables already.
    void setTable(const QString& table, const QStringList& columns) { m_columns.insert(table, columns); }

private:
    QMap<QString, QStringList> m_columns;
};

enum class TJoinKind { Inner, Left, Right, Full };
enum class TSortKind { None, Asc, Desc };
enum class TAggregate { None, Count, Sum, Avg, Min, Max };

struct TQueryTable {
    QString table;
    QString alias;
    bool operator==(const TQueryTable&) const = default;
};

// leftAlias.leftColumn = rightAlias.rightColumn, the right table joined with `kind`.
struct TQueryJoin {
    QString leftAlias;
    QString leftColumn;
    QString rightAlias;
    QString rightColumn;
    TJoinKind kind = TJoinKind::Inner;
    bool operator==(const TQueryJoin&) const = default;
};

struct TQueryField {
    QString alias; // of its table
    QString column;
    QString caption; // the output name; empty keeps the column's
    bool visible = true;
    TSortKind sort = TSortKind::None;
    int sortOrder = 0; // lower sorts first; ties keep the field order
    TAggregate aggregate = TAggregate::None;
    bool operator==(const TQueryField&) const = default;
};

// What the visual builder holds: tables with their aliases, the links between them and
// the chosen fields. Every name in the generated text is checked against the schema or
// made by the design itself, so nothing typed becomes SQL but quoted output names.
class TQueryDesign {
public:
    QVector<TQueryTable> tables;
    QVector<TQueryJoin> joins;
    QVector<TQueryField> fields;
    bool distinct = false;

    bool isEmpty() const { return tables.isEmpty(); }
    void clear();
    // Adds the table under a new alias made from its name; returns the alias.
    QString addTable(const QString& table);
    // Removes the table with its links and fields.
    void removeTable(const QString& alias);
    const TQueryTable* tableOf(const QString& alias) const;

    // The SELECT the design stands for; empty when it has no tables or refers to a
    // table or column the schema lacks (*errors lists which).
    QString generateSql(const TQuerySchema& schema, QStringList* errors = nullptr) const;

    // The design as text lines and back; loading refuses lines it cannot read and then
    // leaves the design empty.
    QStringList saveToLines() const;
    bool loadFromLines(const QStringList& lines);

    bool operator==(const TQueryDesign&) const = default;
};

// The captions of the enumerations as the builder's lists show them.
QStringList JoinKindCaptions();
QStringList SortKindCaptions();
QStringList AggregateCaptions();

// A saved query: a row of VISTAS.
struct TSavedQuery {
    int id = 0;
    QString nome;
    QString descricao;
    int userId = -1;
    bool privado = false;
};

// Saved views of one category in VISTAS (general database), as the current user sees them:
// every shared row and the user's own private ones.
class TSavedQueries {
public:
    TSavedQueries(db::Database& general, int userId, int categoria)
        : m_db(general), m_userId(userId), m_categoria(categoria) {}

    QList<TSavedQuery> list();
    // Stores under the name (upper-cased): the row of that category and name is replaced,
    // else one is added. Another user's private row is never overwritten: the answer is
    // then false with *refusal set. Returns the row's ID through *id.
    bool save(const QString& nome, const QString& descricao, bool privado, const QByteArray& dados,
              int* id = nullptr, QString* refusal = nullptr);
    // DADOS of a row the user may see; null when there is none.
    QByteArray load(int id);
    // Removes a row the user may see.
    bool remove(int id);

private:
    TSavedStore store() const { return TSavedStore(m_db, TSavedStore::Vistas, m_categoria, m_userId); }
    db::Database& m_db;
    int m_userId;
    int m_categoria;
};

// The query builder's work apart from its window: the design, the SQL text, the
// read-only result with its two server-side conditions, and the saved queries.
class TQueryBuilder {
public:
    static constexpr int kCategoria = 99910;

    TQueryBuilder(db::Database& work, db::Database& general, int userId);
    ~TQueryBuilder();
    TQueryBuilder(const TQueryBuilder&) = delete;
    TQueryBuilder& operator=(const TQueryBuilder&) = delete;

    void readSchema();
    const TQuerySchema& schema() const { return m_schema; }
    TQuerySchema& schema() { return m_schema; }
    TQueryDesign& design() { return m_design; }

    // The statement as typed or generated. Fewer than 3 characters count as none.
    QString sql;
    static bool isEmptySql(const QString& text) { return text.trimmed().size() < 3; }

    // Closes the result and empties the design, the filters and the text.
    void newQuery();
    // The text := the design's SQL; returns it.
    QString generateSql(QStringList* errors = nullptr);
    // The result's statement: the text, generated first when the result is closed and
    // the text is empty. Empty when there is none.
    QString statement();

    enum class OpenResult { Opened, NoStatement, Refused };
    // The statement into the result, checked, then opened in a read-only transaction.
    // Database errors are thrown.
    OpenResult openResult();
    void closeResult();
    FibDataSet& result() { return *m_result; }
    // Fields of the statement without reading rows (for the filter control).
    OpenResult prepareResultFields();

    // Only a statement that prepares as a select in a read-only transaction runs here,
    // and moves no generator nor sets a context (RDB$SET_CONTEXT).
    static bool isReadOnlySelect(db::Transaction& readOnly, const QString& sql);
    // Whether the statement moves a generator (GEN_ID, NEXT VALUE FOR) or names a
    // procedure, function or view that could.
    static bool movesGenerator(db::Transaction& tr, const QString& sql);
    static QString refusalMessage();

    // The conditions "SetFilter" (advanced filter) and "cxFilter" (grid filter): the
    // text with its parameters, the result reopened when it was open. Empty text: off.
    void setAdvancedFilter(const QString& condition, const QVariantMap& params = {});
    void setGridFilter(const QString& condition, const QVariantMap& params = {});
    QString advancedFilter() const;
    QString gridFilter() const;

    // The design and the text, as stored in a saved query, and back.
    QByteArray saveState() const;
    bool loadState(const QByteArray& data);
    TSavedQueries savedQueries() { return TSavedQueries(m_general, m_userId, kCategoria); }
    // Saves the current query: the design's SQL is generated first when there is none.
    // False when there is still no SQL or the store refused (*refusal says why).
    bool saveQuery(const QString& nome, const QString& descricao, bool privado, QString* refusal = nullptr);
    // New query, then the saved design and text; false for an empty or unreadable row.
    bool loadQuery(int id);

private:
    bool refuses(const QString& sql);
    void setCondition(const QString& name, const QString& condition, const QVariantMap& params);

    db::Database& m_work;
    db::Database& m_general;
    int m_userId;
    TQuerySchema m_schema;
    TQueryDesign m_design;
    std::unique_ptr<FibDataSet> m_result;
};

} // namespace kv
