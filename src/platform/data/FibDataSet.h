#pragma once

#include "platform/data/DataSet.h"
#include "platform/db/Transaction.h"

#include <QSet>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace kv::db {
class Database;
class Query;
enum class ColumnType;
} // namespace kv::db

namespace kv {

// The field type a data set gives a column of a select of this type.
FieldType FieldTypeOfColumn(db::ColumnType t);

// A data set over a Firebird select. Rows are read as they are needed (a huge select
// opens at once); inserts, updates and deletes go through their own statements,
// whose parameters take the record's values: ":NAME" (or ":NEW_NAME") the value
// being posted, ":OLD_NAME" the value the record had.
//
// Reading runs in the read transaction, writing in the update transaction; both are
// the data set's own unless set. With auto-commit on, every post and delete is
// committed at once (and rolled back when it fails). With it off the caller ends the
// update transaction, and the rows written meanwhile are kept apart until it does: a
// rollback takes them back out (and drops an edit in progress), so the data set shows
// what the database holds and the unit of work can run again. Ending the read
// transaction closes the select's cursor: rows not read by then are not read (fetchAll
// first).
//
// Generated statements write what changed: an update sets only the columns whose
// values differ from those read, an insert leaves out the null columns that the table
// would store null anyway (no default), and columns named never-written are left out of
// the insert and the update (columns that procedures own).
class FibDataSet : public DataSet, private db::TransactionObserver {
    Q_OBJECT
public:
    explicit FibDataSet(db::Database& db, QObject* parent = nullptr);
    ~FibDataSet() override;

    db::Database& database() const { return *m_db; }
    // nullptr: the data set's own transaction.
    void setReadTransaction(db::Transaction* tr);
    void setUpdateTransaction(db::Transaction* tr);
    db::Transaction& readTransaction();
    db::Transaction& updateTransaction();
    // The transactions set from outside (nullptr when the data set uses its own).
    db::Transaction* assignedReadTransaction() const { return m_readTr; }
    db::Transaction* assignedUpdateTransaction() const { return m_updateTr; }
    bool autoCommit() const { return m_autoCommit; }
    void setAutoCommit(bool on) { m_autoCommit = on; }
    // Posts into tr, which the caller commits or rolls back (auto-commit off); nullptr
    // goes back to the data set's own update transaction with auto-commit.
    void postInto(db::Transaction* tr);
    // Rows written into transactions that have not ended yet.
    int pendingWrites() const { return static_cast<int>(m_pending.size()); }

    // ---- statements
    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return m_selectSql; }
    void setInsertSql(const QString& sql) {
        m_insertSql = sql;
        m_insertGenerated = false;
    }
    const QString& insertSql() const { return m_insertSql; }
    void setUpdateSql(const QString& sql) {
        m_updateSql = sql;
        m_updateGenerated = false;
    }
    const QString& updateSql() const { return m_updateSql; }
    void setDeleteSql(const QString& sql) { m_deleteSql = sql; }
    const QString& deleteSql() const { return m_deleteSql; }
    void setRefreshSql(const QString& sql) { m_refreshSql = sql; }
    const QString& refreshSql() const { return m_refreshSql; }
    // The record is read again through the refresh statement after each post (off
    // unless asked for: triggers that fill columns, joined names to show).
    bool refreshAfterPost() const { return m_refreshAfterPost; }
    void setRefreshAfterPost(bool on) { m_refreshAfterPost = on; }

    // A satellite row kept with the record (its price row, say): statements on another
    // table that each insert and each update of a record carry, run right after the
    // record's own statement in the same transaction and with the same parameters, so a
    // failure of either leaves neither written. Empty: none.
    // A satellite row written with each record, keyed by the record's field keyColumn and
    // holding columns of the same names as fields of the record: a new record writes
    // every column (UPDATE OR INSERT); a changed one only the columns whose fields
    // changed, so what others wrote to the rest of the row meanwhile stays. Table and
    // column names are the program's own, never the user's.
    void setLinkedUpsert(const QString& table, const QString& keyColumn, const QStringList& columns);
    void setLinkedInsertSql(const QString& sql) { m_linkedInsertSql = sql; }
    void setLinkedUpdateSql(const QString& sql) { m_linkedUpdateSql = sql; }
    const QString& linkedInsertSql() const { return m_linkedInsertSql; }
    const QString& linkedUpdateSql() const { return m_linkedUpdateSql; }

    // The generated inserts prepared now (one per set of null columns left out).
    int preparedInsertPatterns() const { return static_cast<int>(m_insertPatterns.size()); }

    // The table that posts go to and its key ("ID" or "ID;ANO").
    void setUpdateTableName(const QString& table) { m_updateTable = table; }
    const QString& updateTableName() const { return m_updateTable; }
    void setKeyFields(const QString& fields) { m_keyFields = fields; }
    const QString& keyFields() const { return m_keyFields; }
    // A new record's key field, when null, takes the generator's next value before
    // it is posted; an empty generator name means "GEN_" + update table + "_ID".
    void setKeyGenerator(const QString& field, const QString& generator = {});
    QString keyGeneratorField() const { return m_genField; }
    QString keyGeneratorName() const;
    // Insert, update, delete and refresh statements for the update table from the
    // fields that come from it (their origins) and the key fields. Needs the fields
    // (open or prepareFields()). updateSql() then names every column; a post sets only
    // those changed.
    void generateModifySql();
    // Fields ("CC_OK;FACTURADO") the generated insert and update never write.
    void setNeverWrittenFields(const QString& fields);
    const QStringList& neverWrittenFields() const { return m_neverWritten; }

    // ---- summaries on the server: over every row of the select with its applied
    // conditions and bound parameters, without reading the rows.
    enum class Aggregate { Sum, Count, Average, Min, Max };
    struct AggregateRequest {
        QString field;
        Aggregate kind;
    };
    // The select the summaries run over, when the rows' own is costlier than they need
    // (names read per row shown): the same columns in the same order, the same FROM and
    // WHERE. Empty: the rows' own.
    void setSummarySelectSql(const QString& sql) { m_summarySelectSql = sql; }
    // One value per request (null when no row has a value); data fields only.
    QVector<QVariant> serverAggregates(const QVector<AggregateRequest>& requests);
    // The statement serverAggregates() runs.
    QString aggregateSql(const QVector<AggregateRequest>& requests) const;
    // Some fields of every row of the select with its applied conditions and bound
    // parameters (not the rows read so far), in no particular order; data fields only.
    QVector<QVector<QVariant>> serverRows(const QStringList& fields);
    // The same select reduced on the server to those fields' columns (in that order), with
    // no order, executed and ready to be read forward; nothing is kept in the data set.
    std::unique_ptr<db::Query> serverQuery(const QStringList& fields);

    // ---- parameters of the select
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    bool hasParam(const QString& name) const;
    // Upper-cased, in order of first use, of the select as it would run now.
    QStringList paramNames() const;

    // ---- named conditions: joined with AND to the select's own WHERE while applied.
    // A condition's text may use its own :parameters, bound from its values.
    struct Condition {
        QString name;
        QString text;
        bool enabled = false;
        QVariantMap params;
        // Off: the condition only limits the rows read (a page of a long list), and the
        // summaries and serverRows() count every row without it.
        bool inSummaries = true;
    };
    // Adds or replaces a condition.
    void setCondition(const QString& name, const QString& text, bool enabled = true,
                      const QVariantMap& params = {});
    bool hasCondition(const QString& name) const;
    const Condition* condition(const QString& name) const;
    void setConditionEnabled(const QString& name, bool enabled);
    void setConditionInSummaries(const QString& name, bool inSummaries);
    void setConditionText(const QString& name, const QString& text, const QVariantMap& params = {});
    void removeCondition(const QString& name);
    const QVector<Condition>& conditions() const { return m_conditions; }
    void applyConditions() { m_conditionsApplied = true; }
    void cancelConditions() { m_conditionsApplied = false; }
    bool conditionsApplied() const { return m_conditionsApplied; }

    // ---- order and macros
    // The ORDER BY list in effect; setting it replaces the select's own (empty: none).
    QString orderClause() const;
    void setOrderClause(const QString& order) { m_order = order; }
    void resetOrderClause() { m_order.reset(); }
    // Macro values are program text, never user input.
    void setMacro(const QString& name, const QString& value) { m_macros.insert(name.toUpper(), value); }
    void clearMacro(const QString& name) { m_macros.remove(name.toUpper()); }

    // The select's own WHERE (macros expanded, no named conditions).
    QString mainWhereClause() const;
    // The select as it runs: macros, applied conditions and order in.
    QString effectiveSelectSql() const;
    // The texts of the conditions joined to the WHERE now (applied and switched on).
    QStringList appliedConditionTexts() const;
    // The same without the conditions kept out of the summaries.
    QStringList summaryConditionTexts() const;

    // ---- columns read: a read-only data set (no insert or update statement) over a
    // select of every column of its source ("SELECT * FROM ..." whose columns have
    // names of their own, with no UNION, GROUP BY or ORDER BY by position) may read
    // only some of its fields' columns, and the key fields'; the other data fields keep
    // their place and stay null. The fields are still those of the whole select. Empty:
    // every column. Takes effect at the next open.
    void setFieldsRead(const QStringList& fields);
    const QStringList& fieldsRead() const { return m_fieldsRead; }
    // Whether the rows read hold the field's value: false only for a column left out
    // by the open in effect.
    bool readsField(const QString& field) const;
    // The text the rows of the open in effect come from: the select, or its narrowed form.
    QString rowsSelectSql() const;

    // ---- fields and rows
    // Reads the fields from the select without opening it.
    void prepareFields();
    // Drops the field list (closed only); the next open makes it from the select.
    void clearFields() {
        clearFieldList();
        m_describedSelect = nullptr;
    }
    bool canFetchMore() const override;
    // A walk over the rows read once, in order, that keeps only the row the data set
    // stands on: openForward() opens on the first row (false when there is none) and
    // nextForward() reads the following one in its place (false at the end). Fields,
    // values and the current record work as usual; no scroll events, no going back.
    // Loads of thousands of rows use it instead of first()/next(). Closing ends it.
    bool openForward();
    bool nextForward();
    bool forwardOnly() const { return m_forward; }
    // Rows fetched per request when none is given.
    static constexpr int kFetchBatch = 256;
    // Reads the current record again from the refresh statement; a record that is
    // gone from the table leaves the data set.
    void refreshRecord();
    // Reopens, back on the same record (by key fields, else by number).
    void refresh() override;

protected:
    void doOpen() override;
    void doClose() override;
    int doFetch(int count) override;
    void checkCanModify(DataSetState wanted) const override;
    void checkCanDelete() const override;
    void doInsertRecord(QVector<QVariant>& values) override;
    void doUpdateRecord(const QVector<QVariant>& oldValues, QVector<QVariant>& values) override;
    void doDeleteRecord(const QVector<QVariant>& values) override;
    void writeApplied(const AppliedWrite& write) override;

private:
    void transactionEnded(db::Transaction& tr, bool committed) override;
    void beginWrite(db::Transaction& tr);
    void composeModifySql();
    bool isNeverWritten(const QString& field, const QString& column) const;
    // The generated insert for the record's null columns: one statement per set of
    // columns left out.
    db::Query& generatedInsert(db::Transaction& tr, const QVector<QVariant>& values);
    void dropInsertPatterns();
    // The update of the changed columns; nullptr when none changed.
    db::Query* partialUpdate(db::Transaction& tr, const QVector<QVariant>& oldValues,
                             const QVector<QVariant>& values);
    QString expandedSelect() const;
    // The select reading only the columns asked for (and their slots in m_readSlots);
    // empty when every column is read.
    QString narrowedSelect();
    QString narrowedText(const QString& select);
    // The statement the rows come from: the select, or its narrowed form.
    db::Query* rowsQuery() const { return m_narrowed ? m_narrow.get() : m_select.get(); }
    void readSelectRow(QVector<QVariant>& values) const;
    QString summarySelect() const;
    void bindSelectParams(db::Query& q) const;
    void bindRecordParams(db::Query& q, const QVector<QVariant>& oldValues,
                          const QVector<QVariant>& newValues);
    db::Query& statement(std::unique_ptr<db::Query>& slot, const QString& sql, db::Transaction& tr);
    void readRow(db::Query& q, QVector<QVariant>& values) const;
    void afterWrite(db::Query& q, db::Transaction& tr, QVector<QVariant>& values);
    void runLinked(std::unique_ptr<db::Query>& slot, const QString& sql, db::Transaction& tr,
                   const QVector<QVariant>& oldValues, const QVector<QVariant>& values);
    bool refreshValues(db::Transaction& tr, QVector<QVariant>& values);
    void finishWrite();
    void failWrite();
    QVector<FieldDef> describe(db::Query& q) const;
    int storeSlot(const QString& fieldName) const;

    db::Database* m_db;
    std::unique_ptr<db::Transaction> m_ownRead;
    std::unique_ptr<db::Transaction> m_ownUpdate;
    db::Transaction* m_readTr = nullptr;
    db::Transaction* m_updateTr = nullptr;
    bool m_autoCommit = true;
    bool m_refreshAfterPost = false;

    // Writes in transactions still running, in the order they were made.
    struct Pending {
        db::Transaction* tr;
        AppliedWrite write;
    };
    std::vector<Pending> m_pending;
    std::vector<db::Transaction*> m_watching;
    // The transaction of the write under way while it stays uncommitted.
    db::Transaction* m_writeTr = nullptr;
    // The data set is rolling back its own failed auto-commit post.
    bool m_failingOwn = false;

    QString m_selectSql;
    QString m_summarySelectSql;
    QString m_insertSql;
    QString m_updateSql;
    QString m_deleteSql;
    QString m_refreshSql;
    QString m_updateTable;
    QString m_keyFields = QStringLiteral("ID");
    QString m_genField;
    QString m_genName;

    // What generateModifySql() found: the table, its columns (field name and quoted
    // column) and the key condition.
    struct GenColumn {
        QString field;
        QString column; // as the table names it
        QString quoted;
    };
    QString m_genTable;
    QString m_genRelation; // as the catalogue spells it
    QVector<GenColumn> m_genColumns;
    QString m_genKeyWhere;
    bool m_insertGenerated = false;
    bool m_updateGenerated = false;
    QStringList m_neverWritten;
    QHash<QString, std::shared_ptr<db::Query>> m_partialUpdates;
    // The generated insert's columns, and whether each may be left out when null (the
    // table has no default for it), made again for a new row store and after the
    // catalogue is read again.
    struct InsertColumn {
        int gen;  // in m_genColumns
        int slot; // in the row store
        bool leaveOutWhenNull;
    };
    QVector<InsertColumn> m_insertColumns;
    std::weak_ptr<const QSet<QString>> m_insertColumnsCatalogue;
    bool m_insertColumnsMade = false;
    // Prepared inserts by the columns they leave out, the most recently used first.
    static constexpr int kInsertPatterns = 8;
    struct InsertPattern {
        QByteArray leftOut; // one byte per insert column
        std::unique_ptr<db::Query> query;
    };
    std::vector<InsertPattern> m_insertPatterns;
    QByteArray m_leftOutScratch;

    QHash<QString, QVariant> m_params;
    QVector<Condition> m_conditions;
    bool m_conditionsApplied = false;
    std::optional<QString> m_order;
    QHash<QString, QString> m_macros;

    struct ParamSource {
        QString name;
        int slot; // -1: a parameter of the data set
        bool old;
        QVector<int> positions; // in the statement
    };
    // What a statement's parameters and columns map to, for one text and one row store.
    struct ParamSources {
        QString sql;
        const RecordStore* store = nullptr;
        bool paramsMapped = false;
        QVector<ParamSource> sources;
        bool columnsMapped = false;
        QVector<int> columnSlots; // -1: no field
    };
    ParamSources& sourcesOf(const db::Query& q);
    const QVector<int>& columnSlots(db::Query& q);
    QHash<const db::Query*, ParamSources> m_paramSources;
    std::unique_ptr<db::Query> m_select;
    QStringList m_fieldsRead;
    // The narrowed select, and the store slot of each of its columns; m_narrowed while
    // the rows come from it.
    std::unique_ptr<db::Query> m_narrow;
    QVector<int> m_readSlots;
    bool m_narrowed = false;
    // The last narrowing worked out, for the next open of the same select and fields.
    struct NarrowedFor {
        QString select;
        QStringList fields;
        QString keys;
        QString text;
        QVector<int> readAt;
    };
    std::optional<NarrowedFor> m_narrowedFor;
    // The select's columns (the first slots of a record), and whether their names are
    // their own (none repeated or made up).
    int m_selectColumns = 0;
    bool m_ownColumnNames = false;
    // The select the fields were last made from, and on which attachment.
    const db::Query* m_describedSelect = nullptr;
    quint64 m_describedAttachment = 0;
    std::unique_ptr<db::Query> m_insertQ;
    std::unique_ptr<db::Query> m_updateQ;
    std::unique_ptr<db::Query> m_deleteQ;
    std::unique_ptr<db::Query> m_refreshQ;
    QString linkedUpsertSql(const QVector<QVariant>* oldValues, const QVector<QVariant>& values) const;
    QString m_linkedTable, m_linkedKey;
    QStringList m_linkedColumns;
    QString m_linkedInsertSql;
    QString m_linkedUpdateSql;
    std::unique_ptr<db::Query> m_linkedInsertQ;
    std::unique_ptr<db::Query> m_linkedUpdateQ;
    bool m_fetchedAll = true;
    bool m_forward = false;
};

// The data fields a prepared statement's columns make: repeated names numbered, origins
// "ALIAS.COLUMN".
QVector<FieldDef> FieldDefsOf(db::Query& q);

} // namespace kv
