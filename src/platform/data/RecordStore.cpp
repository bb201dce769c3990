/*
 * Holds the rows of a table and keeps the sorted indexes over them in step with each change. Rows
 * are owned through the natural order; an index is a second list of the same pointers, sorted when
 * first asked for and afterwards adjusted row by row. A row is found in an index by binary search
 * on its current values, so it has to be taken out before those values change or the row is
 * deleted. While indexes are suspended, changes skip that work and an index is sorted again at
 * each use.
 */
#include "platform/data/RecordStore.h"

#include <algorithm>

namespace kv {

namespace {

bool isIntegral(int t) {
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::Short ||
           t == QMetaType::UShort || t == QMetaType::Long || t == QMetaType::Bool;
}

bool isNumeric(int t) {
    return isIntegral(t) || t == QMetaType::Double || t == QMetaType::Float;
}

// Gives -1, 0 or 1, and needs no subtraction that could overflow.
template <typename T> int sign3(T a, T b) {
    return (a > b) - (a < b);
}

} // namespace

// The result is -1, 0 or 1, and two nulls are equal. The rule is picked by the types of the two
// values.
int compareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (ta == QMetaType::QString && tb == QMetaType::QString) {
        const int c = QString::compare(*static_cast<const QString*>(a.constData()),
                                       *static_cast<const QString*>(b.constData()),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return (c > 0) - (c < 0);
    }
    // Whole numbers are compared as 64-bit integers, since a double would take large neighbours
    // for equal.
    if (isIntegral(ta) && isIntegral(tb)) return sign3(a.toLongLong(), b.toLongLong());
    if (isNumeric(ta) && isNumeric(tb)) return sign3(a.toDouble(), b.toDouble());
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        // By date and time as written: a stored timestamp has no zone to convert.
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        const int c = sign3(x.date(), y.date());
        return c != 0 ? c : sign3(x.time(), y.time());
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less) return -1;
    if (o == QPartialOrdering::Greater) return 1;
    if (o == QPartialOrdering::Equivalent) return 0;
    // Values QVariant cannot order against each other fall back to their texts.
    const int c = QString::compare(a.toString(), b.toString(),
                                   caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return (c > 0) - (c < 0);
}

RecordStore::~RecordStore() {
    clear();
}

int RecordStore::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int RecordStore::autoIncField() const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].type == FieldType::AutoInc) return i;
    return -1;
}

Record* RecordStore::newRecord() {
    auto* r = new Record;
    // The number is spent even when the record is never added, and clear does not reset the
    // counter, so an id does not come back.
    r->id = m_nextId++;
    r->values.resize(fields.size());
    return r;
}

Record* RecordStore::newRecord(QVector<QVariant>&& values) {
    auto* r = new Record;
    r->id = m_nextId++;
    r->values = std::move(values);
    if (r->values.size() != qsizetype(fields.size())) r->values.resize(fields.size());
    return r;
}

void RecordStore::add(Record* r, int naturalPos) {
    if (naturalPos < 0 || naturalPos >= size())
        m_natural.push_back(r);
    else
        m_natural.insert(m_natural.begin() + naturalPos, r);
    // An index not yet built needs nothing: indexOrder will sort it from the natural order, this
    // row included.
    if (!m_suspended)
        for (Index& ix : m_indexes)
            if (ix.built) link(ix, r);
    ++m_version;
}

void RecordStore::update(Record* r, const QVector<QVariant>& values) {
    std::vector<Index*> moved;
    if (!m_suspended)
        for (Index& ix : m_indexes)
            if (ix.built && keyChanged(ix, r, values)) {
                // Has to come before the values are replaced, as unlink searches by the old key;
                // link below then searches by the new one.
                unlink(ix, r);
                moved.push_back(&ix);
            }
    r->values = values;
    ++r->version;
    for (Index* ix : moved) link(*ix, r);
    ++m_version;
}

void RecordStore::remove(Record* r) {
    if (!m_suspended)
        for (Index& ix : m_indexes)
            if (ix.built) unlink(ix, r);
    // Searched from the end, where the rows added last are found soonest; std::next(it).base() is
    // the forward iterator to the same row.
    const auto it = std::find(m_natural.rbegin(), m_natural.rend(), r);
    if (it != m_natural.rend()) m_natural.erase(std::next(it).base());
    delete r;
    ++m_version;
}

void RecordStore::clear() {
    for (Record* r : m_natural) delete r;
    m_natural.clear();
    // The index definitions stay, so numbers given by ensureIndex remain good.
    for (Index& ix : m_indexes) {
        ix.order.clear();
        ix.built = false;
    }
    ++m_version;
}

int RecordStore::naturalPosition(const Record* r) const {
    const auto it = std::find(m_natural.begin(), m_natural.end(), r);
    return it == m_natural.end() ? -1 : static_cast<int>(it - m_natural.begin());
}

// The number returned is the index's place in m_indexes. An unknown field or an empty list gives
// -1.
int RecordStore::ensureIndex(const QString& fieldList, IndexOptions options) {
    QVector<int> f;
    for (const QString& part : fieldList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int i = fieldIndex(part.trimmed());
        if (i < 0) return -1;
        f << i;
    }
    if (f.isEmpty()) return -1;
    for (int i = 0; i < indexCount(); ++i)
        if (m_indexes[i].fields == f && m_indexes[i].options == options) return i;
    Index ix;
    ix.fields = f;
    ix.options = options;
    m_indexes.push_back(std::move(ix));
    return indexCount() - 1;
}

// A key may be shorter than the index: with "F1;F2" and one value, rows alike in F1 give 0
// whatever their F2.
int RecordStore::compareKey(int index, const Record* a, const QVector<QVariant>& key) const {
    const Index& ix = m_indexes[index];
    for (int k = 0; k < key.size() && k < ix.fields.size(); ++k) {
        int c = compareValues(a->values[ix.fields[k]], key[k], ix.options.caseInsensitive);
        if (c) return ix.options.descending ? -c : c;
    }
    return 0;
}

int RecordStore::compareRecords(int index, const Record* a, const Record* b) const {
    const Index& ix = m_indexes[index];
    for (int f : ix.fields) {
        int c = compareValues(a->values[f], b->values[f], ix.options.caseInsensitive);
        if (c) return ix.options.descending ? -c : c;
    }
    // The id is not turned round by a descending index, so rows with equal keys stay in the order
    // they were made.
    return sign3(a->id, b->id);
}

// The reference points into m_indexes: use it before a row changes or ensureIndex adds an index.
const std::vector<Record*>& RecordStore::indexOrder(int index) {
    Index& ix = m_indexes[index];
    if (!ix.built) {
        ix.order = m_natural;
        std::sort(ix.order.begin(), ix.order.end(),
                  [&](const Record* a, const Record* b) { return compareRecords(index, a, b) < 0; });
        // A suspended index is sorted for this use only and not kept up to date.
        ix.built = !m_suspended;
    }
    return ix.order;
}

void RecordStore::link(Index& ix, Record* r) {
    // The index number is worked out from the address, so ix must be an element of m_indexes.
    const int index = static_cast<int>(&ix - m_indexes.data());
    // Appends mostly sort last (numbered lines): no search then.
    if (ix.order.empty() || compareRecords(index, ix.order.back(), r) < 0) {
        ix.order.push_back(r);
        return;
    }
    const auto it =
        std::upper_bound(ix.order.begin(), ix.order.end(), r,
                         [&](const Record* a, const Record* b) { return compareRecords(index, a, b) < 0; });
    ix.order.insert(it, r);
}

void RecordStore::unlink(Index& ix, Record* r) {
    const int index = static_cast<int>(&ix - m_indexes.data());
    const auto it =
        std::lower_bound(ix.order.begin(), ix.order.end(), r,
                         [&](const Record* a, const Record* b) { return compareRecords(index, a, b) < 0; });
    if (it != ix.order.end() && *it == r) {
        ix.order.erase(it);
    } else {
        // Not where its key says: the index no longer holds; sort it again when next used.
        ix.order.clear();
        ix.built = false;
    }
}

// Case and type count here even when the index ignores case: going from 1 to 1.0 moves the row,
// because compareValues chooses its rule by type.
bool RecordStore::keyChanged(const Index& ix, const Record* r, const QVector<QVariant>& values) const {
    for (int f : ix.fields)
        if (compareValues(r->values[f], values[f]) != 0 || r->values[f].typeId() != values[f].typeId())
            return true;
    return false;
}

void RecordStore::suspendIndexes() {
    m_suspended = true;
    for (Index& ix : m_indexes) {
        ix.order.clear();
        ix.built = false;
    }
}

// Nothing is sorted here; each index is built again when next used.
void RecordStore::resumeIndexes() {
    m_suspended = false;
}

} // namespace kv
