#pragma once

#include "platform/data/DataSet.h"

#include <utility>
#include <vector>

namespace kv {

// A table held in memory: typed fields, one optional auto-increment field, named
// indexes over field lists, and views attached to it that share its rows but keep
// their own cursor, index and filter. Closing the table (not a view) drops its rows.
class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // ---- structure (closed, on the table itself, not on a view)
    Field& addField(const QString& name, FieldType type, int size = 0, bool required = false);
    // The data fields of another data set (structure only).
    void createFieldsFrom(const DataSet& source);
    void clearFields();

    // ---- indexes: "F1;F2" lists; the rows are walked in the active one's order.
    void addIndex(const QString& name, const QString& fields, IndexOptions options = {});
    void deleteIndex(const QString& name);
    QStringList indexNames() const;
    // Empty: the order the rows were added in.
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    // The index over these fields (made when missing) becomes active.
    void setIndexFieldNames(const QString& fields);
    // While suspended, changes do not keep the indexes sorted and rows are walked in
    // the order they were added; resuming sorts them again when next used.
    void suspendIndexes();
    void resumeIndexes();
    bool indexesSuspended() const;

    // ---- views
    // Shares the rows of master (nullptr detaches); this table's own rows are dropped.
    void attachTo(MemTable* master);
    MemTable* attachedTo() const { return m_master; }

    // ---- rows
    // Deletes every row (every view sees it) and restarts the auto-increment.
    void emptyTable();
    // Appends the source's rows (fields by name), without moving its cursor and
    // without this table's events. Returns the rows added.
    int loadFromDataSet(DataSet& source);
    // Appends this table's rows (in its current order and filter) to target through
    // its Append/Post. Returns the rows added.
    int saveToDataSet(DataSet& target);

    // ---- taking a run of changes back
    // The rows as they are (those of the master for a view) and the auto-increment's
    // counter: what restore() puts back, so that work on many rows that fails half way
    // leaves the table as it was before it.
    struct Snapshot {
        std::vector<QVector<QVariant>> rows;
        qint64 nextAutoInc = 1;
    };
    Snapshot snapshot() const;
    // Every view's edit is dropped and the rows become the snapshot's (new records:
    // bookmarks taken since do not find them), every view told.
    void restore(const Snapshot& snapshot);

    // ---- rows in bulk, for loads of many rows whose values need no reaction each
    using FieldValues = std::vector<std::pair<int, QVariant>>;
    // The record being edited or inserted takes these values (field index, value; the
    // last one of a field wins) in one step: converted and refused as setValue() does,
    // without a field event per value.
    void setValues(const FieldValues& values);
    // One row appended in one step: append(), setValues(values) and post(), so the
    // insert and post events run once for the row. A value or handler that refuses it
    // leaves no row and the error goes on.
    void appendRecord(const FieldValues& values);
    // The same taking first the values of the row source stands on (its edit buffer while
    // it is edited), as (source field, this table's field) pairs, then the values given:
    // a load copying a stored row reads each value where it is, by position.
    using FieldPairs = std::vector<std::pair<int, int>>;
    void setValues(const DataSet& source, const FieldPairs& pairs, const FieldValues& values = {});
    void appendRecord(const DataSet& source, const FieldPairs& pairs, const FieldValues& values = {});
    // Every new row starts with these values (field index, value) before its new-record
    // handlers run: checked and converted once, here; an empty list ends it. A load
    // whose rows all start alike writes them once instead of once a row.
    void setNewRecordValues(const FieldValues& values);

protected:
    void doOpen() override;
    void doClose() override;
    void doInitRecord(QVector<QVariant>& values) override;
    void doInsertRecord(QVector<QVariant>& values) override;

private:
    void checkStructureChange() const;
    Field& addDef(const FieldDef& def);
    void detachViews();
    int autoIncSlot() const;

    struct NamedIndex {
        QString name;
        QString fields;
        IndexOptions options;
    };
    QVector<NamedIndex> m_indexes;
    QString m_indexName;
    MemTable* m_master = nullptr;
    // setNewRecordValues()' values, converted, by store column.
    FieldValues m_newRecordValues;
    std::vector<MemTable*> m_views;
    // The auto-increment field's store column, for the store and field count it was found in.
    mutable int m_autoIncSlot = -1;
    mutable const RecordStore* m_autoIncStore = nullptr;
    mutable qsizetype m_autoIncFields = -1;
};

} // namespace kv
