#pragma once

#include "platform/data/FieldTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

namespace kv {

class DataSet;

// One row. The id is unique in its store and never reused, so it serves as a bookmark.
struct Record {
    quint64 id = 0;
    quint32 version = 0; // bumped on every change (cached calculated values follow it)
    QVector<QVariant> values;
};

// Order of two values: nulls first, numbers by value, texts with or without case.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);

struct IndexOptions {
    bool caseInsensitive = false;
    bool descending = false;
    bool operator==(const IndexOptions& o) const {
        return caseInsensitive == o.caseInsensitive && descending == o.descending;
    }
};

// The rows of a data set, and of the views attached to a memory table, with the
// indexes over them. An index is sorted when first used and kept sorted afterwards.
class RecordStore {
public:
    RecordStore() = default;
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    QVector<FieldDef> fields;
    // -1 when absent; case-insensitive.
    int fieldIndex(const QString& name) const;

    const std::vector<Record*>& natural() const { return m_natural; }
    int size() const { return static_cast<int>(m_natural.size()); }
    quint64 version() const { return m_version; }

    // A new record with an id and one empty value per field, not yet in the store.
    Record* newRecord();
    // A record holding `values` as they are (sized to the fields): no empty row made first.
    Record* newRecord(QVector<QVariant>&& values);
    // Takes the record; naturalPos < 0 appends.
    void add(Record* r, int naturalPos = -1);
    void update(Record* r, const QVector<QVariant>& values);
    // Deletes the record.
    void remove(Record* r);
    void clear();
    int naturalPosition(const Record* r) const;

    // The auto-increment field and its counter.
    int autoIncField() const;
    qint64 takeAutoInc() { return m_nextAutoInc++; }
    void noteAutoInc(qint64 used) {
        if (used >= m_nextAutoInc) m_nextAutoInc = used + 1;
    }
    void resetAutoInc() { m_nextAutoInc = 1; }
    qint64 nextAutoInc() const { return m_nextAutoInc; }
    void setNextAutoInc(qint64 next) { m_nextAutoInc = next; }

    // Indexes over "F1;F2" field lists; the same list and options give the same index.
    int ensureIndex(const QString& fieldList, IndexOptions options = {});
    int indexCount() const { return static_cast<int>(m_indexes.size()); }
    const QVector<int>& indexFields(int index) const { return m_indexes[index].fields; }
    const IndexOptions& indexOptions(int index) const { return m_indexes[index].options; }
    // The rows in index order (sorted now when needed).
    const std::vector<Record*>& indexOrder(int index);
    // Key order, then id: a total order, so a record is found by binary search.
    int compareRecords(int index, const Record* a, const Record* b) const;
    // a's key against the first key.size() fields of the index.
    int compareKey(int index, const Record* a, const QVector<QVariant>& key) const;
    void suspendIndexes();
    void resumeIndexes();
    bool indexesSuspended() const { return m_suspended; }

    // Data sets showing these rows; changes made through one are announced to the others.
    std::vector<DataSet*> views;

private:
    struct Index {
        QVector<int> fields;
        IndexOptions options;
        std::vector<Record*> order;
        bool built = false;
    };
    void unlink(Index& ix, Record* r);
    void link(Index& ix, Record* r);
    bool keyChanged(const Index& ix, const Record* r, const QVector<QVariant>& values) const;

    std::vector<Record*> m_natural;
    std::vector<Index> m_indexes;
    quint64 m_nextId = 1;
    quint64 m_version = 0;
    qint64 m_nextAutoInc = 1;
    bool m_suspended = false;
};

} // namespace kv
