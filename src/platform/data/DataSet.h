#pragma once

#include "platform/data/DataSetEvent.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kv {

class DataSet;

// A field value that holds nothing: unset or null.
inline bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// A number through a display mask such as "#,##0.00" or "0.0##" (Field::displayText).
QString formatWithMask(double value, const QString& maskText);

// Misuse of a data set (unknown field, wrong state, value of the wrong kind, ...).
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Thrown by an event handler to stop the operation without a message.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

enum class FieldKind { Data, Calculated, Lookup };
enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };

// A field of a data set: its description, its presentation and its value in the
// current record (the edit buffer while editing).
class Field {
public:
    const QString& name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    int size() const { return m_def.size; }
    int scale() const { return m_def.scale; }
    bool required() const { return m_def.required; }
    // "ALIAS.COLUMN" for a column read from a table; empty otherwise.
    const QString& origin() const { return m_def.origin; }
    const FieldDef& def() const { return m_def; }
    FieldKind kind() const { return m_kind; }
    bool isData() const { return m_kind == FieldKind::Data; }
    bool isAutoIncrement() const { return m_def.type == FieldType::AutoInc; }
    int index() const { return m_index; }
    DataSet& dataSet() const { return *m_ds; }

    QString displayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }
    // Numbers: masks such as "#,##0.00"; dates and times: Qt formats ("dd-MM-yyyy").
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& f) { m_displayFormat = f; }
    // A text kept in upper case, whoever sets it.
    bool upperCase() const { return m_upperCase; }
    void setUpperCase(bool u) { m_upperCase = u; }
    const QString& editFormat() const { return m_editFormat; }
    void setEditFormat(const QString& f) { m_editFormat = f; }

    inline QVariant value() const;
    void setValue(const QVariant& v);
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    // The value as the user sees it (display format applied).
    QString displayText() const { return displayText(value()); }
    QString displayText(const QVariant& v) const;

    // Runs after the value was set.
    std::function<void(Field&)> onChange;

    // Lookup fields: the value of resultField in lookupDataSet where lookupKeyFields
    // equal this data set's keyFields.
    struct Lookup {
        QString keyFields;
        DataSet* dataSet = nullptr;
        QString lookupKeyFields;
        QString resultField;
    };
    const Lookup& lookup() const { return m_lookup; }

private:
    friend class DataSet;
    Field(DataSet* ds, const FieldDef& def, FieldKind kind) : m_ds(ds), m_def(def), m_kind(kind) {}

    DataSet* m_ds;
    FieldDef m_def;
    FieldKind m_kind;
    int m_index = -1;
    int m_slot = -1; // store column of a data field, calculated column otherwise
    QString m_label;
    bool m_visible = true;
    bool m_upperCase = false;
    int m_tag = 0;
    bool m_readOnly = false;
    QString m_displayFormat;
    QString m_editFormat;
    Lookup m_lookup;
};

// A row as a filter predicate sees it.
class RowRef {
public:
    RowRef(const DataSet& ds, const Record& rec) : m_ds(ds), m_rec(rec) {}
    QVariant value(const QString& field) const;
    QVariant value(int fieldIndex) const;

private:
    const DataSet& m_ds;
    const Record& m_rec;
};

using RowFilter = std::function<bool(const RowRef&)>;
// Rows whose fields ("A;B") equal the values (a list for several fields).
RowFilter fieldsEqual(const QString& fields, const QVariant& values, bool caseInsensitive = false);

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// Opaque; 0 is no bookmark.
using Bookmark = quint64;

// Fields by name (case-insensitive), a cursor over rows, editing states and events.
// Two kinds stand behind it: the Firebird data set and the memory table.
//
// Events take several handlers each (DataSetEvent: add() joins, assignment replaces); a
// Before handler stops its operation by throwing Abort or any error. The signals
// are for the views that show the data set; none is sent while controls are disabled.
// Each signal is sent once the change is made, one change at a time.
class DataSet : public QObject {
    Q_OBJECT
public:
    ~DataSet() override;

    // ---- opening
    void open();
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    // CalcFields while the calculated-fields handler runs.
    DataSetState state() const { return m_calcRow ? DataSetState::CalcFields : m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    bool modified() const { return m_modified; }
    // Re-reads the rows, keeping the current record when it is still there.
    virtual void refresh();

    // ---- fields
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // Changes whenever fields are added, dropped or made again, and is never the same for
    // two field lists: code that looks fields up by name once can check it still holds.
    quint64 fieldListStamp() const { return m_fieldListStamp; }
    // Asked for by every value read and written: the check inline, the message apart.
    Field& field(int index) const {
        if (static_cast<size_t>(index) >= m_fields.size()) fieldOutOfRange(index);
        return *m_fields[static_cast<size_t>(index)];
    }
    Field* findField(const QString& name) const;
    // A name the program writes as a literal ("QTD"): found by hashing its text the first
    // time only, then by where that text lies (a line's rules read and write tens of
    // fields by name each time).
    int fieldIndex(const char* name) const;
    Field* findField(const char* name) const;
    // Throws DataSetError when there is no such field.
    Field& fieldByName(const QString& name) const;
    int fieldIndex(const QString& name) const;
    QStringList fieldNames() const;
    // While closed.
    Field& addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field& addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          DataSet* lookupDataSet, const QString& lookupKeyFields, const QString& resultField);

    QVariant value(const QString& field) const { return value(fieldByName(field).index()); }
    QVariant value(int fieldIndex) const;
    void setValue(const QString& field, const QVariant& v) { setValue(fieldByName(field).index(), v); }
    void setValue(int fieldIndex, const QVariant& v);
    // The value before the current edit: Null while inserting, the value itself while browsing.
    QVariant oldValue(const QString& field) const;

    // ---- cursor (record numbers from 0)
    void first();
    void last(); // reads every row
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recNo() const;
    void setRecNo(int recNo);
    // Every row that passes the filter: the rest of a select is read first. Views
    // use displayRowCount(), which counts only the rows read so far.
    int recordCount() const;
    // A value of a row without moving the cursor (row < recordCount()).
    QVariant rowValue(int row, int fieldIndex) const;

    // ---- editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a modified record, cancels an untouched one.
    void checkBrowseMode();
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }
    // Post refuses a null in a required field.
    bool checkRequired() const { return m_checkRequired; }
    void setCheckRequired(bool c) { m_checkRequired = c; }

    // ---- searching
    // keyFields "A;B"; keyValues a list when there are several fields.
    bool locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = {});
    // The result field(s) of the first matching row, without moving; null when none.
    QVariant lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // ---- filter
    void setFilter(RowFilter filter);
    const RowFilter& filter() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void clearFilter();

    // ---- bookmarks
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    bool gotoBookmark(Bookmark b);

    // ---- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- rows as a view shows them: the records plus the one being inserted
    int displayRowCount() const;
    QVariant displayValue(int row, int fieldIndex) const;
    int currentDisplayRow() const;
    // The bookmark of a display row's record (0 for the record being inserted).
    Bookmark displayRowBookmark(int row) const;
    // The display row of the record being inserted, or -1.
    int insertRow() const { return m_state == DataSetState::Insert ? m_insertRow : -1; }
    virtual bool canFetchMore() const { return false; }
    // Reads up to count more rows; returns how many came.
    int fetchMore(int count);
    void fetchAll();

    // ---- display formats of dates and times (Qt formats)
    QString dateFormat = QStringLiteral("yyyy-MM-dd");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    QString dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

    // ---- events
    using Handler = DataSetEvent<DataSet&>;
    Handler afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforeEdit, afterEdit;
    Handler beforePost, afterPost;
    Handler beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete;
    Handler beforeScroll, afterScroll;
    Handler onCalcFields;
    DataSetEvent<Field&> onFieldChange;
    // A post that failed, before the error goes on to the caller.
    DataSetEvent<DataSet&, const std::exception&> onPostError;

signals:
    void dataSetReset();
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    void rowChanged(int row);
    // A row changed place (a posted record in index order, say); its values may differ.
    void rowMoved(int from, int to);
    void currentRowChanged(int row);
    void stateChanged();

protected:
    explicit DataSet(QObject* parent = nullptr);

    // The kinds: bring rows and fields in, take them out, write changes away.
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual int doFetch(int /*count*/) { return 0; }
    virtual void checkCanModify(DataSetState /*wanted*/) const {}
    virtual void checkCanDelete() const {}
    virtual void doInitRecord(QVector<QVariant>& /*values*/) {}
    // What a field is given, checked and converted as setValue() does (without needing
    // a record in edit), and the store column a data field's values go to.
    QVariant checkedValue(const Field& f, const QVariant& v) const;
    static int slotOf(const Field& f) { return f.m_slot; }
    // May change values (keys, refreshed columns); a throw leaves the record as it was.
    virtual void doInsertRecord(QVector<QVariant>& /*values*/) {}
    virtual void doUpdateRecord(const QVector<QVariant>& /*oldValues*/, QVector<QVariant>& /*values*/) {}
    virtual void doDeleteRecord(const QVector<QVariant>& /*values*/) {}
    // Where a new record goes in the natural order (-1 at the end).
    virtual int naturalInsertPosition(bool append) const;

    // A post or delete that reached the rows: the record, and its values and natural
    // place before (none for an insert).
    enum class WriteKind { Insert, Update, Delete };
    struct AppliedWrite {
        WriteKind kind;
        quint64 id;
        QVector<QVariant> before;
        int naturalPos = -1;
    };
    virtual void writeApplied(const AppliedWrite& /*write*/) {}
    // Takes writes back, the last first: inserted records leave, updated ones get their
    // values back, deleted ones return where they stood. A pending edit is dropped
    // without events; the cursor stays on its record while it is there.
    void undoWrites(const std::vector<AppliedWrite>& writes);

    RecordStore* store() const { return m_store.get(); }
    const std::shared_ptr<RecordStore>& sharedStore() const { return m_store; }
    void setStore(std::shared_ptr<RecordStore> store);
    // Field objects for the store's fields, keeping those already there (by name).
    void syncFields();
    Field& addDataField(const FieldDef& def);
    void clearFieldList();

    // The store index the rows are shown in (-1: natural order).
    void setOrderIndex(int storeIndex);
    int orderIndex() const { return m_orderIndex; }
    // Rows shown as stored (most sets) are answered inline: asked for on every value read.
    const std::vector<Record*>& order() const {
        if (m_orderIndex < 0 && !(m_filtered && m_filter) && m_store) return m_store->natural();
        return sortedOrder();
    }
    Record* currentRecord() const;
    int positionOf(const Record* r, int hint) const;
    // The current record's values read again / the record taken out, without writing.
    void updateCurrentRecord(const QVector<QVariant>& values);
    void dropCurrentRecord();
    // The record being edited takes several values (field index, value) in one step:
    // each converted and refused as setValue() does, the calculated fields worked out
    // once, no field event per value. For rows the program writes itself (loads).
    void setEditValues(const std::vector<std::pair<int, QVariant>>& values);
    // The same, first with the values of the row source stands on (its edit buffer while
    // it is edited) as (source field, field) pairs, read where they are, not copied out.
    void setEditValues(const DataSet& source, const std::vector<std::pair<int, int>>& pairs,
                       const std::vector<std::pair<int, QVariant>>& values);
    // The rows changed wholesale: caches dropped, cursor back on the first row.
    void storeReset();
    // Rows were changed through another view of the same store.
    void storeChangedElsewhere();
    void announceStoreChange();
    // Starts over on the first row after the rows changed wholesale.
    void resetCursor();

    void notifyReset();
    void notifyRowsInserted(int first, int count);
    void notifyRowsRemoved(int first, int count);
    void notifyRowChanged(int row);
    void notifyRowMoved(int from, int to);
    void notifyCurrent();
    void setState(DataSetState s);
    void fire(const Handler& h) { h(*this); }
    void checkActive() const;

    // Values of a row's calculated and lookup fields.
    QVariant calcValue(const Record* r, int slot) const;
    QVariant recordValue(const Record* r, int fieldIndex) const;
    bool passesFilter(const Record* r) const;

private:
    friend class Field;
    friend class RowRef;
    void syncCursor() const;
    [[noreturn]] void fieldOutOfRange(int index) const;
    const std::vector<Record*>& sortedOrder() const;
    // The value of a field of this set in the current record (value(int) without the
    // index's check).
    QVariant valueOf(const Field& f) const;
    // Reads rows until row pos is there, at least batch rows per request.
    void ensureRow(int pos, int batch = 1) const;
    void moveTo(int pos);
    void removeRecordAt(int pos);
    // Cursor and views follow a record that was at display row oldRow and may have moved.
    void followRecord(Record* r, int oldRow);
    void beginInsert(bool append);
    void computeCalc(const QVector<QVariant>& values, QVector<QVariant>& calc) const;
    void recalcBuffer();
    // A value for a field of the record being edited, checked and converted (refused with
    // the field's message).
    QVariant editValue(const Field& f, const QVariant& v) const;
    // The record being edited given v for f, as editValue gives it; buf is m_buf's data
    // (made its own), taken once for a batch of values.
    void storeEditValue(QVariant* buf, const Field& f, const QVariant& v);
    int findRow(const QVector<int>& fields, QVector<QVariant> values, LocateOptions options) const;
    int calcCount() const { return m_calcCount; }
    int slotIndex(int fieldIndex) const;

    std::shared_ptr<RecordStore> m_store;
    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex;
    // Names asked for in another case, or missing (-1), and what they found.
    mutable QHash<QString, int> m_spellings;
    // The names asked for, by the address of their text: a literal's never moves; a
    // string's is kept alive here, so the same address with the same size is the same text.
    struct NameHit {
        const void* text = nullptr;
        int index = -1;
        bool literal = false;
        QString held;
        QByteArray spelling;
    };
    // Open addressing over a power-of-two table.
    mutable std::vector<NameHit> m_nameHits;
    mutable int m_nameHitBits = 0;
    mutable int m_nameHitCount = 0;
    NameHit& nameSlot(const void* text) const;
    void rememberName(NameHit&& hit) const;
    void forgetNames();
    int fieldIndexByText(const QString& name) const;
    quint64 m_fieldListStamp = 0;
    // The data fields post() refuses empty, for the field list of m_requiredStamp.
    std::vector<const Field*> m_requiredFields;
    quint64 m_requiredStamp = ~quint64(0);
    int m_calcCount = 0;

    DataSetState m_state = DataSetState::Inactive;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_checkRequired = true;

    int m_orderIndex = -1;
    RowFilter m_filter;
    bool m_filtered = false;
    mutable std::vector<Record*> m_filteredRows;
    mutable quint64 m_filteredStamp = ~quint64(0);
    mutable int m_filteredSource = -2;

    mutable int m_curPos = -1;
    mutable quint64 m_curId = 0;
    bool m_eof = true;
    bool m_bof = true;

    QVector<QVariant> m_buf;
    QVector<QVariant> m_bufCalc;
    QVector<QVariant> m_old;
    quint64 m_editId = 0;
    int m_insertRow = -1;
    int m_insertNatural = -1;

    // Calculated values per record, computed when first read.
    struct CalcEntry {
        quint32 version = 0;
        QVector<QVariant> values;
    };
    mutable QHash<quint64, CalcEntry> m_calcCache;
    // While calculating: the row the handler reads and the values it writes.
    mutable const QVector<QVariant>* m_calcRow = nullptr;
    mutable QVector<QVariant>* m_calcOut = nullptr;

    int m_disableCount = 0;
    // What the views missed while the controls were off. Rows only changed in place, on
    // the same current row, come back as those rows' changes (a view keeps its current
    // cell and the editor open in it); anything else as one reset.
    bool m_missedNotice = false; // a reset is owed
    bool m_missedState = false;
    int m_missedFirst = -1, m_missedLast = -1;
    int m_disabledAtRow = -1;
    int m_disabledAtState = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

inline QVariant Field::value() const {
    return m_ds->valueOf(*this);
}

// Disables the controls of a data set for the lifetime of the object.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet& ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsDisabled() { m_ds.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    DataSet& m_ds;
};

} // namespace kv
