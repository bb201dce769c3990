/*
 * Implements a table cursor over a record store that several data sets may share: field list,
 * current row, edit buffer, filter and change notices. Reads end in valueOf(), which takes the row
 * being calculated, the edit buffer or the stored record, in that order. Writes are checked into
 * the edit buffer, and post() hands the buffer to doInsertRecord() or doUpdateRecord() before the
 * store changes. The cursor is a position plus a record id, so syncCursor() can find the record
 * again after rows move. A set must be open before it moves, and in edit or insert before a data
 * field takes a value.
 */
#include "platform/data/DataSet.h"
#include "platform/data/Rounding.h"

#include <atomic>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

// The text is kept twice: as UTF-8 so that a handler of std::exception can read what(), and as the
// QString itself so that showing it needs no conversion back.
DataSetError::DataSetError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

// Spreads the single QVariant a search takes into one value per key field. A list gives its
// elements; anything else, a null included, becomes a list of one, so 5 serves a search by "A" and
// the list 5, 7 one by "A;B".
QVector<QVariant> valueList(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList) return v.toList().toVector();
    if (v.typeId() == QMetaType::QStringList) {
        QVector<QVariant> out;
        for (const QString& s : v.toStringList()) out << s;
        return out;
    }
    return {v};
}

// What QList::value(i) gives, copied as copyValue() copies.
QVariant valueAt(const QVector<QVariant>& values, int i) {
    // An index outside the list gives an invalid QVariant. A field with slot -1 (added while no
    // store was set) therefore reads as empty instead of reaching outside the row. constData()
    // reads without detaching the shared list.
    if (i >= 0 && i < values.size()) return copyValue(values.constData()[i]);
    return QVariant();
}

// Blanks around names and empty parts are dropped: "A; B;;" gives "A" and "B". A text with no
// names gives an empty list, which locate() refuses and lookup() answers with an empty value.
QStringList splitFieldList(const QString& fields) {
    QStringList out;
    for (const QString& p : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

} // namespace

// A number through a mask such as "#,##0.00" or "0.0##": the digits after the point
// give the decimals ("0" always shown, "#" when not zero), a "," asks for groups.
// Literal text before and after the digits is kept.
QString formatWithMask(double value, const QString& maskText) {
    // A mask may have two parts split by ";", the second for negative numbers. That part gets the
    // number without its sign and has to show it by itself: -5 under "0.00;(0.00)" gives 5 with
    // two decimals inside the parentheses.
    QString mask = maskText.section(QLatin1Char(';'), 0, 0);
    if (value < 0 && maskText.count(QLatin1Char(';')) >= 1) {
        mask = maskText.section(QLatin1Char(';'), 1, 1);
        value = -value;
    }
    const QString digits = QStringLiteral("#0.,");
    // First and last mask character in the text. What lies before a and after b is literal; what
    // lies between them only sets the grouping and the decimals.
    int a = -1, b = -1;
    for (int i = 0; i < mask.size(); ++i)
        if (digits.contains(mask[i])) {
            if (a < 0) a = i;
            b = i;
        }
    // Without any digit character the mask is shown as it stands, quotes included. An empty second
    // part, as in "0.00;", thus shows negative numbers as nothing.
    if (a < 0) return mask;
    auto literal = [](QString s) { return s.remove(QLatin1Char('"')).remove(QLatin1Char('\'')); };
    const QString prefix = literal(mask.left(a));
    const QString suffix = literal(mask.mid(b + 1));
    const QString core = mask.mid(a, b - a + 1);
    const int point = core.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? core : core.left(point);
    const QString decPart = point < 0 ? QString() : core.mid(point + 1);
    // For "0.0##" this gives minDec 1 and maxDec 3: the number is first written with three
    // decimals, and the trailing zeros beyond the first decimal are cut below.
    const int minDec = static_cast<int>(decPart.count(QLatin1Char('0')));
    const int maxDec = static_cast<int>(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    QLocale loc;
    // QLocale groups thousands unless told not to, so a mask without "," has to turn the separator
    // off.
    if (!intPart.contains(QLatin1Char(','))) loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Shown as rounded on paper (2.675 shows 2,68), as the amount is stored.
    QString text = loc.toString(RoundToDecimals(maxDec, value), 'f', maxDec);
    // Cuts from the end, stopping at the first digit that is not zero or at minDec decimals: under
    // "0.0##", 2.5 goes from 2.500 to 2.5.
    if (maxDec > minDec) {
        const QString dp = loc.decimalPoint();
        int keep = static_cast<int>(text.size());
        int decimals = maxDec;
        while (decimals > minDec && keep > 0 && text[keep - 1] == QLatin1Char('0')) {
            --keep;
            --decimals;
        }
        text.truncate(keep);
        // With no decimals left the decimal point goes too: 3 under "0.##" is written with two
        // decimals, loses both zeros and then the point, and shows as "3".
        if (decimals == 0 && text.endsWith(dp)) text.chop(dp.size());
    }
    return prefix + text + suffix;
}

// ---------------------------------------------------------------- Field

void Field::setValue(const QVariant& v) {
    m_ds->setValue(m_index, v);
}

bool Field::isNull() const {
    return isNullValue(value());
}

// Gives a text that follows neither the locale nor the display format, unlike displayText(): dates
// run from year to day and numbers have a "." for the decimals. Fifteen significant digits hide
// the noise of binary fractions, so 0.1 + 0.2 reads "0.3".
QString Field::asString() const {
    const QVariant v = value();
    if (isNullValue(v)) return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

int Field::asInteger() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double) return static_cast<int>(std::lround(v.toDouble()));
    return v.toInt();
}

qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double) return std::llround(v.toDouble());
    return v.toLongLong();
}

double Field::asFloat() const {
    return value().toDouble();
}

// Text goes through the field conversion because QVariant::toBool() takes nearly every text that
// is not empty, "0" or "false" as true.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) return toFieldValue(v, FieldType::Boolean).toBool();
    return v.toBool();
}

QDate Field::asDate() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return toFieldValue(v, FieldType::Date).toDate();
}

QDateTime Field::asDateTime() const {
    return toFieldValue(value(), FieldType::DateTime).toDateTime();
}

// Formats the value it is given with this field's type and format, not the current row's value, so
// a caller can pass the value of any row. A null shows as an empty text.
QString Field::displayText(const QVariant& v) const {
    if (isNullValue(v)) return {};
    const FieldType t = m_def.type;
    if (isFloatType(t) || isIntegerType(t)) {
        // A mask wins for whole numbers as well. Without one, a float shows the fewest digits that
        // read back as the same number, ungrouped but with the locale's decimal point.
        if (!m_displayFormat.isEmpty()) return formatWithMask(v.toDouble(), m_displayFormat);
        if (isIntegerType(t)) return QString::number(v.toLongLong());
        QLocale loc;
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        return loc.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    switch (t) {
    case FieldType::Date:
        // For dates and times the display format is a Qt date format, not a number mask; when it
        // is empty, the data set's own format for that type applies.
        return v.toDate().toString(m_displayFormat.isEmpty() ? m_ds->dateFormat : m_displayFormat);
    case FieldType::Time:
        return v.toTime().toString(m_displayFormat.isEmpty() ? m_ds->timeFormat : m_displayFormat);
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return v.toDateTime().toString(m_displayFormat.isEmpty() ? m_ds->dateTimeFormat : m_displayFormat);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return QStringLiteral("(Binário)");
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- RowRef, filters

QVariant RowRef::value(const QString& field) const {
    // Reads the stored record and not the edit buffer, so a filter judges a row in edit by its
    // values before the edit. An unknown name throws, which makes a misspelt filter fail instead
    // of hiding rows.
    const int i = m_ds.fieldIndex(field);
    if (i < 0) throw DataSetError(QStringLiteral("Campo não encontrado: %1").arg(field));
    return m_ds.recordValue(&m_rec, i);
}

QVariant RowRef::value(int fieldIndex) const {
    return m_ds.recordValue(&m_rec, fieldIndex);
}

RowFilter fieldsEqual(const QString& fields, const QVariant& values, bool caseInsensitive) {
    // The names are split and the values spread once, then captured by copy, so the filter can
    // outlive the arguments. When there are fewer values than names, the rest compare with an
    // empty QVariant; with no names each row passes.
    const QStringList names = splitFieldList(fields);
    const QVector<QVariant> wanted = valueList(values);
    return [names, wanted, caseInsensitive](const RowRef& row) {
        for (int k = 0; k < names.size(); ++k)
            if (compareValues(row.value(names[k]), wanted.value(k), caseInsensitive) != 0) return false;
        return true;
    };
}

// ---------------------------------------------------------------- DataSet: life

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() {
    // The store keeps plain pointers to its views and may outlive this set, so the set has to take
    // itself off the list.
    if (m_store) {
        auto& v = m_store->views;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void DataSet::setStore(std::shared_ptr<RecordStore> store) {
    if (m_store == store) return;
    if (m_store) {
        auto& v = m_store->views;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_store = std::move(store);
    if (m_store) m_store->views.push_back(this);
    // All ones marks the filtered rows as stale, here and wherever it is set. It is needed on a
    // change of store because two stores can have the same version number, and the cached rows
    // would then pass for those of the new one.
    m_filteredStamp = ~quint64(0);
    m_calcCache.clear();
    m_curPos = -1;
    m_curId = 0;
}

void DataSet::checkActive() const {
    if (!active())
        throw DataSetError(objectName().isEmpty()
                               ? QStringLiteral("O conjunto de dados está fechado.")
                               : QStringLiteral("O conjunto de dados %1 está fechado.").arg(objectName()));
}

// Opening an open set does nothing. The state becomes Browse before the first row is read, because
// fetchMore() gives nothing on a set that is not active. The handlers run last, when the cursor is
// already in place.
void DataSet::open() {
    if (active()) return;
    doOpen();
    m_calcCache.clear();
    m_filteredStamp = ~quint64(0);
    m_modified = false;
    m_state = DataSetState::Browse;
    try {
        resetCursor();
    } catch (...) {
        // The first row could not be read: closed, not half open.
        m_state = DataSetState::Inactive;
        // A second failure while closing is swallowed so that the caller gets the first one, which
        // tells why the set did not open.
        try {
            doClose();
        } catch (...) {
        }
        throw;
    }
    notifyReset();
    if (m_disableCount == 0) emit stateChanged();
    fire(afterOpen);
    fire(afterScroll);
}

// An edit in progress is thrown away, neither posted nor announced as cancelled. A caller that
// wants to keep it has to post before closing.
void DataSet::close() {
    if (!active()) return;
    fire(beforeClose);
    m_buf.clear();
    m_bufCalc.clear();
    m_old.clear();
    // While doClose() runs the set still counts as active, but no longer as being edited.
    m_state = DataSetState::Browse;
    doClose();
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_calcCache.clear();
    m_curPos = -1;
    m_curId = 0;
    m_eof = m_bof = true;
    notifyReset();
    if (m_disableCount == 0)
        emit stateChanged();
    else
        m_missedNotice = true;
    fire(afterClose);
}

// Nothing here reads the rows again: it settles a pending edit, drops what was worked out from the
// rows (calculated values and the filtered list) and has the views read everything anew. It is the
// call to make after a filter's captured variables or a lookup's set have changed.
void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    m_calcCache.clear();
    m_filteredStamp = ~quint64(0);
    notifyReset();
}

// Reads at least one row, then stands on it. The start flag is set even when there are rows, the
// end flag only when there are none. Id 0 stands for no record.
void DataSet::resetCursor() {
    ensureRow(0);
    const auto& o = order();
    m_curPos = o.empty() ? -1 : 0;
    m_curId = o.empty() ? 0 : o[0]->id;
    m_bof = true;
    m_eof = o.empty();
}

// ---------------------------------------------------------------- fields

void DataSet::fieldOutOfRange(int index) const {
    throw DataSetError(QStringLiteral("Campo fora dos limites: %1").arg(index));
}

namespace {
// One sequence for every data set: a stamp never names two field lists.
quint64 NewFieldListStamp() {
    // Atomic, so sets living on different threads still get different stamps. The first one given
    // is 1.
    static std::atomic<quint64> next{0};
    return ++next;
}
} // namespace

// Finds a name by the address of its characters in a table whose size is a power of two, trying
// the next slot on a clash. Returns the slot holding that address or the free one where it
// belongs. The search ends only because rememberName() leaves free slots. The reference is lost
// when the table is resized.
DataSet::NameHit& DataSet::nameSlot(const void* text) const {
    if (m_nameHits.empty()) {
        m_nameHitBits = 6;
        m_nameHits.resize(size_t(1) << m_nameHitBits);
    }
    // Literals lie a few bytes apart: every bit of the address counts.
    const auto a = static_cast<quint64>(reinterpret_cast<quintptr>(text));
    const size_t mask = m_nameHits.size() - 1;
    // The multiplication spreads the low bits of the address upwards and the shift keeps the top
    // ones: with 6 bits it shifts by 58 and gives a slot from 0 to 63.
    size_t i = static_cast<size_t>((a * 0x9E3779B97F4A7C15ull) >> (64 - m_nameHitBits));
    while (m_nameHits[i].text && m_nameHits[i].text != text) i = (i + 1) & mask;
    return m_nameHits[i];
}

void DataSet::rememberName(NameHit&& hit) const {
    // The table stays at most half full: with 64 slots and 32 names kept, a new one makes (32 + 1)
    // * 2 = 66 and the table doubles. An address already there needs no room.
    if (!nameSlot(hit.text).text && (m_nameHitCount + 1) * 2 > static_cast<int>(m_nameHits.size())) {
        std::vector<NameHit> old;
        old.swap(m_nameHits);
        m_nameHitCount = 0;
        // Names made afresh each time would grow it without end: past a few thousand, over.
        if (old.size() < 8192) {
            m_nameHitBits += 1;
            m_nameHits.resize(size_t(1) << m_nameHitBits);
            // A slot depends on the number of bits, so each kept name has to be placed again in
            // the larger table.
            for (NameHit& h : old)
                if (h.text) {
                    nameSlot(h.text) = std::move(h);
                    ++m_nameHitCount;
                }
        }
    }
    // Looked up again because the table may have been replaced above. When it was dropped instead
    // of grown, this call starts a new one of 64 slots.
    NameHit& slot = nameSlot(hit.text);
    if (!slot.text) ++m_nameHitCount;
    slot = std::move(hit);
}

// Has to follow every change to the field list: both caches also remember names that were not
// found, and an added field would go on being reported as missing.
void DataSet::forgetNames() {
    m_spellings.clear();
    m_nameHits.clear();
    m_nameHitCount = 0;
}

// The address finds the entry and the text confirms it, since a buffer can hold another name at
// the same address later. For that reason the entry keeps its own copy of the spelling. A null
// name or an unknown one gives -1.
int DataSet::fieldIndex(const char* name) const {
    if (!name) return -1;
    const NameHit& h = nameSlot(name);
    // One pass over the name (a QByteArray comparison measures it first).
    if (h.text == name && h.literal && std::strcmp(h.spelling.constData(), name) == 0) return h.index;
    const int i = fieldIndexByText(QString::fromUtf8(name));
    rememberName({name, i, true, QString(), QByteArray(name)});
    return i;
}

Field* DataSet::findField(const char* name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[static_cast<size_t>(i)].get();
}

// The entry holds a copy of the QString. For a text that owns its characters, that copy keeps them
// alive and makes any writer work on a separate buffer, so the same address and size mean the same
// name without comparing it. The literal flag tells these entries from those of the const char*
// version, as both share one table.
int DataSet::fieldIndex(const QString& name) const {
    const NameHit& h = nameSlot(name.constData());
    if (h.text == name.constData() && !h.literal && h.held.size() == name.size() && !h.held.isNull())
        return h.index;
    const int i = fieldIndexByText(name);
    if (!name.isNull()) rememberName({name.constData(), i, false, name, QByteArray()});
    return i;
}

// The keys of m_fieldIndex are in upper case, so "NOME" is found at the first step, while "Nome"
// is upper-cased once and then answered from m_spellings. A missing name is kept there as -1.
int DataSet::fieldIndexByText(const QString& name) const {
    auto it = m_fieldIndex.constFind(name);
    if (it != m_fieldIndex.constEnd()) return it.value();
    // Names come back spelled the same way (the program's own texts): each spelling,
    // and each name that is missing, is upper-cased once.
    const auto seen = m_spellings.constFind(name);
    if (seen != m_spellings.constEnd()) return seen.value();
    it = m_fieldIndex.constFind(name.toUpper());
    const int i = it == m_fieldIndex.constEnd() ? -1 : it.value();
    // Keeps names made up at run time from growing the cache without limit; a cleared entry is
    // simply worked out again.
    if (m_spellings.size() >= 4096) m_spellings.clear();
    m_spellings.insert(name, i);
    return i;
}

Field* DataSet::findField(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : m_fields[static_cast<size_t>(i)].get();
}

Field& DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) {
        throw DataSetError(objectName().isEmpty()
                               ? QStringLiteral("Campo não encontrado: %1").arg(name)
                               : QStringLiteral("%1: campo não encontrado: %2").arg(objectName(), name));
    }
    return *f;
}

QStringList DataSet::fieldNames() const {
    QStringList out;
    for (const auto& f : m_fields) out << f->name();
    return out;
}

// Destroys the Field objects, so pointers and references to them held elsewhere end here. The
// calculated slots start again from 0.
void DataSet::clearFieldList() {
    if (active()) throw DataSetError(QStringLiteral("Os campos só mudam com o conjunto de dados fechado."));
    m_fields.clear();
    m_fieldIndex.clear();
    m_calcCount = 0;
    forgetNames();
    m_fieldListStamp = NewFieldListStamp();
}

Field& DataSet::addDataField(const FieldDef& def) {
    if (findField(def.name)) throw DataSetError(QStringLiteral("Campo repetido: %1").arg(def.name));
    auto f = std::unique_ptr<Field>(new Field(this, def, FieldKind::Data));
    // A field has two numbers: m_index is its place in the field list, m_slot its place in the
    // row's values (for a calculated field, in the calculated values). Without a store there is no
    // slot yet and -1 is kept until syncFields() sets it.
    f->m_slot = m_store ? m_store->fieldIndex(def.name) : -1;
    f->m_index = fieldCount();
    m_fieldIndex.insert(def.name.toUpper(), f->m_index);
    forgetNames();
    m_fieldListStamp = NewFieldListStamp();
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

Field& DataSet::addCalculatedField(const QString& name, FieldType type, int size) {
    if (active()) throw DataSetError(QStringLiteral("Os campos só mudam com o conjunto de dados fechado."));
    if (findField(name)) throw DataSetError(QStringLiteral("Campo repetido: %1").arg(name));
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    auto f = std::unique_ptr<Field>(new Field(this, def, FieldKind::Calculated));
    // Calculated fields have a numbering of their own: with five data fields, the first calculated
    // one has index 5 but slot 0. computeCalc() sizes its result by this count.
    f->m_slot = m_calcCount++;
    f->m_index = fieldCount();
    m_fieldIndex.insert(name.toUpper(), f->m_index);
    forgetNames();
    m_fieldListStamp = NewFieldListStamp();
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

Field& DataSet::addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                               DataSet* lookupDataSet, const QString& lookupKeyFields,
                               const QString& resultField) {
    Field& f = addCalculatedField(name, type, size);
    // Made as a calculated field first, so it shares their slots and cannot be written in an edit;
    // the kind is what makes computeCalc() fill it. With a null lookup set it stays empty unless
    // onCalcFields gives it a value.
    f.m_kind = FieldKind::Lookup;
    f.m_lookup = {keyFields, lookupDataSet, lookupKeyFields, resultField};
    return f;
}

// Rebuilds the list to match the store: data fields first, in the store's order, then the
// calculated ones in the order they had. Field objects are reused by name, so references to them
// stay good; data fields the store no longer has are destroyed with the old list on return.
void DataSet::syncFields() {
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    m_fieldIndex.clear();
    forgetNames();
    m_fieldListStamp = NewFieldListStamp();
    // Moves the match out of the old list and leaves a null there, so one Field is never handed
    // out twice and the later loop skips it.
    auto take = [&](const QString& name) -> std::unique_ptr<Field> {
        for (auto& f : old)
            if (f && f->isData() && f->name().compare(name, Qt::CaseInsensitive) == 0) return std::move(f);
        return nullptr;
    };
    const int n = m_store ? static_cast<int>(m_store->fields.size()) : 0;
    for (int i = 0; i < n; ++i) {
        const FieldDef& def = m_store->fields[i];
        std::unique_ptr<Field> f = take(def.name);
        // A reused field takes the store's definition but keeps what was set on the object itself,
        // such as its display format and its onChange handler.
        if (f)
            f->m_def = def;
        else
            f.reset(new Field(this, def, FieldKind::Data));
        f->m_slot = i;
        m_fields.push_back(std::move(f));
    }
    m_calcCount = 0;
    for (auto& f : old)
        if (f && !f->isData()) {
            // Renumbered from 0 without gaps, because the slot is an index into a list of exactly
            // m_calcCount values.
            f->m_slot = m_calcCount++;
            m_fields.push_back(std::move(f));
        }
    // Indexes are given only now that both groups are in place, since a calculated field's index
    // depends on how many data fields come before it.
    for (int i = 0; i < fieldCount(); ++i) {
        m_fields[static_cast<size_t>(i)]->m_index = i;
        m_fieldIndex.insert(m_fields[static_cast<size_t>(i)]->name().toUpper(), i);
    }
}

int DataSet::slotIndex(int fieldIndex) const {
    return field(fieldIndex).m_slot;
}

// ---------------------------------------------------------------- values

QVariant DataSet::value(int fieldIndex) const {
    return valueOf(field(fieldIndex));
}

QVariant DataSet::valueOf(const Field& f) const {
    // The calculation comes first: while a row is being calculated, even in the middle of an edit
    // of another row, handlers must see that row and not the edit buffer.
    if (m_calcRow) return valueAt(f.isData() ? *m_calcRow : *m_calcOut, f.m_slot);
    if (isEditing()) return valueAt(f.isData() ? m_buf : m_bufCalc, f.m_slot);
    const Record* r = currentRecord();
    if (!r) return {};
    // The field is known: a stored value is read in place (a fill reads the article's
    // row column by column, thousands of times).
    if (!f.isData()) return calcValue(r, f.m_slot);
    return valueAt(r->values, f.m_slot);
}

// Depends on the state: empty for a new record, the current value when browsing, and the copy
// taken by edit() when editing. The name is checked first, so an unknown one throws in each state.
QVariant DataSet::oldValue(const QString& name) const {
    const Field& f = fieldByName(name);
    if (m_state == DataSetState::Insert) return {};
    if (m_state != DataSetState::Edit) return value(f.index());
    if (f.isData()) return m_old.value(f.m_slot);
    // The stored record still has its values from before the edit, since post() changes it only at
    // the end, so its calculated values are the old ones.
    const Record* r = currentRecord();
    return r ? recordValue(r, f.index()) : QVariant();
}

QVariant DataSet::recordValue(const Record* r, int fieldIndex) const {
    const Field& f = field(fieldIndex);
    return f.isData() ? valueAt(r->values, f.m_slot) : calcValue(r, f.m_slot);
}

// Works out all the calculated values of a record together and keeps them under its id for as long
// as its version stays the same. A change in the set behind a lookup field does not touch that
// version: call refresh() to have such values worked out again.
QVariant DataSet::calcValue(const Record* r, int slot) const {
    auto it = m_calcCache.find(r->id);
    if (it == m_calcCache.end() || it->version != r->version) {
        CalcEntry e;
        e.version = r->version;
        computeCalc(r->values, e.values);
        // Inserted only after the calculation, which may itself add entries for other rows and so
        // invalidate an iterator taken earlier.
        it = m_calcCache.insert(r->id, e);
    }
    return valueAt(it->values, slot);
}

// Runs the calculation with m_calcRow and m_calcOut pointing at the given row and result:
// meanwhile value() reads from them and setValue() writes to them. The former pointers are put
// back at the end because calculations can nest, as when a handler reads a calculated value of
// another row.
void DataSet::computeCalc(const QVector<QVariant>& values, QVector<QVariant>& calc) const {
    calc = QVector<QVariant>(m_calcCount);
    if (m_calcCount == 0) return;
    const QVector<QVariant>* savedRow = m_calcRow;
    QVector<QVariant>* savedOut = m_calcOut;
    m_calcRow = &values;
    m_calcOut = &calc;
    auto restore = [&] {
        m_calcRow = savedRow;
        m_calcOut = savedOut;
    };
    try {
        // Lookups are filled before onCalcFields runs, so the handler can use them. They go in
        // field order: a lookup whose key is another lookup field needs that one to come earlier.
        for (const auto& f : m_fields) {
            if (f->kind() != FieldKind::Lookup || !f->m_lookup.dataSet) continue;
            QVariantList keys;
            for (const QString& k : splitFieldList(f->m_lookup.keyFields))
                keys << value(fieldByName(k).index());
            // A single key goes as a plain value and several as a list, the two forms valueList()
            // takes apart. A closed lookup set gives an empty value.
            calc[f->m_slot] = f->m_lookup.dataSet->lookup(f->m_lookup.lookupKeyFields,
                                                          keys.size() == 1 ? keys.front() : QVariant(keys),
                                                          f->m_lookup.resultField);
        }
        if (onCalcFields) onCalcFields(const_cast<DataSet&>(*this));
    } catch (...) {
        // Without this, a handler that throws would leave the pointers on locals that are gone,
        // and later reads would go through them.
        restore();
        throw;
    }
    restore();
}

void DataSet::recalcBuffer() {
    if (m_calcCount > 0) computeCalc(m_buf, m_bufCalc);
}

namespace {

// The kinds of text whose column has a length (a memo's is that of its blob's id).
bool hasLength(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::WideString ||
           t == FieldType::FixedWideChar;
}

// The characters of a text as the database counts them: a pair of surrogates is one.
qsizetype characters(const QString& s) {
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isHighSurrogate()) --n;
    return n;
}

// A text longer than its field's column is refused when it is given, naming the field:
// kept, it would fail the save far from where it was typed (or be cut).
void checkTextLength(const Field& f, const QVariant& v) {
    // A size of 0 or less sets no limit, and memos and values that are not text are not measured.
    if (f.size() <= 0 || !hasLength(f.type()) || v.typeId() != QMetaType::QString) return;
    const QString s = v.toString();
    // The count of UTF-16 units is never below the count of characters, so a text that fits by
    // units needs no closer look. With a size of 10, a text of 11 units with one surrogate pair
    // has 10 characters and is accepted.
    if (s.size() <= f.size()) return;
    const qsizetype n = characters(s);
    if (n <= f.size()) return;
    throw DataSetError(
        QStringLiteral("O texto de \"%1\" tem %2 caracteres, mais do que os %3 que o campo guarda.")
            .arg(f.displayLabel())
            .arg(n)
            .arg(f.size()));
}

// Whether a value can be kept without the checks: not a text longer than its column.
bool fitsWithoutCheck(const Field& f, const QVariant& v) {
    if (f.size() <= 0 || !hasLength(f.type()) || v.typeId() != QMetaType::QString) return true;
    // Looks at the text in place, without copying it. False is no refusal: the value then takes
    // the full path through editValue(), which counts the characters properly.
    const QVariant::DataPtr& d = v.data_ptr();
    return !d.is_shared && fieldvalue_int::heldText(d).size() <= f.size();
}

} // namespace

// What a field of the record being edited is given: the same checks and conversion for
// one value and for a row's values written in one step.
QVariant DataSet::editValue(const Field& f, const QVariant& v) const {
    if (!isEditing())
        throw DataSetError(
            QStringLiteral("O conjunto de dados não está em edição (campo %1).").arg(f.name()));
    return checkedValue(f, v);
}

// A value already of its field's kind (most of a row copied from another set) is stored
// as it is, without the conversion's call and copy.
void DataSet::storeEditValue(QVariant* buf, const Field& f, const QVariant& v) {
    // The shortcut is only for values that no rule could refuse or change. Outside an edit buf is
    // null: isEditing() is tested before the slot is touched, and editValue() below throws before
    // anything is stored.
    if (isEditing() && f.isData() && !f.readOnly() && !f.upperCase() && fitsWithoutCheck(f, v) &&
        assignKeptValue(buf[f.m_slot], v, f.type()))
        return;
    buf[f.m_slot] = editValue(f, v);
}

// Gives back the value to store or throws, and touches no state, so a refused value leaves the
// buffer as it was.
QVariant DataSet::checkedValue(const Field& f, const QVariant& v) const {
    if (!f.isData()) throw DataSetError(QStringLiteral("O campo %1 é calculado.").arg(f.name()));
    if (f.readOnly()) throw DataSetError(QStringLiteral("O campo %1 é só de leitura.").arg(f.name()));
    // Most values come already of their field's kind: kept without going through the
    // conversion.
    if (!f.upperCase() && keepsFieldValue(v, f.type())) {
        checkTextLength(f, v);
        return v;
    }
    bool ok = true;
    FloatFault fault = FloatFault::None;
    // The value itself, not a copy, unless it changes case.
    QVariant x = f.upperCase() && v.typeId() == QMetaType::QString
                     ? toFieldValue(QVariant(v.toString().toUpper()), f.type(), &ok, &fault)
                     : toFieldValue(v, f.type(), &ok, &fault);
    // Tested before ok, so that a faulty number is reported by its own message and not by the
    // general one.
    if (fault != FloatFault::None) throw DataSetError(floatFaultMessage(fault, f.displayLabel()));
    if (!ok)
        throw DataSetError(
            QStringLiteral("Valor inválido em \"%1\": %2").arg(f.displayLabel(), v.toString()));
    // Measured after the conversion, because the text can change length on the way: in an
    // upper-case field of size 6, "straße" becomes "STRASSE", with 7 characters.
    checkTextLength(f, x);
    return x;
}

// Has two uses. During a calculation it fills the result, takes calculated fields only and tells
// no one; otherwise it writes to the edit buffer and runs the handlers and notices.
void DataSet::setValue(int fieldIndex, const QVariant& v) {
    Field& f = field(fieldIndex);
    if (m_calcOut) {
        if (f.isData())
            throw DataSetError(
                QStringLiteral("O campo %1 não se altera no cálculo dos campos.").arg(f.name()));
        (*m_calcOut)[f.m_slot] = toFieldValue(v, f.type());
        return;
    }
    checkActive();
    storeEditValue(isEditing() ? m_buf.data() : nullptr, f, v);
    // Set only after the value was accepted: a refused one does not by itself make
    // checkBrowseMode() post the record. Giving a field the value it already has also counts as a
    // change.
    m_modified = true;
    // Comes before the handlers, so that they already see calculated fields that match the new
    // value. The field's own handler runs before the one of the whole set.
    recalcBuffer();
    if (f.onChange) f.onChange(f);
    if (onFieldChange) onFieldChange(f);
    notifyRowChanged(currentDisplayRow());
}

void DataSet::setEditValues(const std::vector<std::pair<int, QVariant>>& values) {
    // With no pairs the source is not read; this set only fills the argument.
    setEditValues(*this, {}, values);
}

// Writes a batch with one recalculation and one row notice at the end. Unlike setValue(), it does
// not call onChange or onFieldChange.
void DataSet::setEditValues(const DataSet& source, const std::vector<std::pair<int, int>>& pairs,
                            const std::vector<std::pair<int, QVariant>>& values) {
    checkActive();
    if (pairs.empty() && values.empty()) return;
    // Made its own once for the whole batch (no value written changes its size).
    QVariant* const buf = isEditing() ? m_buf.data() : nullptr;
    if (!pairs.empty()) {
        // A browsed row's stored values are read in place; anything else as value() gives it.
        const Record* r = source.isEditing() || source.m_calcRow ? nullptr : source.currentRecord();
        // Stands for a slot the stored row does not reach, so that a shorter row is copied as
        // empty values.
        static const QVariant none;
        for (const auto& [from, to] : pairs) {
            // The pairs hold field indexes, source first, not slots; each set turns its own index
            // into a slot.
            const Field& sf = source.field(from);
            const Field& f = field(to);
            if (r && sf.isData())
                storeEditValue(buf, f, sf.m_slot < r->values.size() ? r->values.at(sf.m_slot) : none);
            else
                storeEditValue(buf, f, source.valueOf(sf));
        }
    }
    for (const auto& [fieldIndex, v] : values) {
        storeEditValue(buf, field(fieldIndex), v);
    }
    m_modified = true;
    recalcBuffer();
    notifyRowChanged(currentDisplayRow());
}

// ---------------------------------------------------------------- order and cursor

const std::vector<Record*>& DataSet::sortedOrder() const {
    // Gives the rows as the set shows them. Without a filter it is the store's own list, uncopied;
    // with one, a list kept until the store's version or the order in use changes. Take it anew
    // after changing rows, since the reference is to a live list.
    static const std::vector<Record*> none;
    if (!m_store) return none;
    const bool useIndex = m_orderIndex >= 0 && !m_store->indexesSuspended();
    if (!m_filtered || !m_filter) return useIndex ? m_store->indexOrder(m_orderIndex) : m_store->natural();
    const int source = useIndex ? m_orderIndex : -1;
    if (m_filteredStamp != m_store->version() || m_filteredSource != source) {
        const std::vector<Record*>& src = useIndex ? m_store->indexOrder(m_orderIndex) : m_store->natural();
        // The filter is asked once for each record and its answers are kept. When something it
        // captured changes, setFilter() or refresh() is needed to have it asked again.
        m_filteredRows.clear();
        for (Record* r : src)
            if (passesFilter(r)) m_filteredRows.push_back(r);
        // Stamped after the loop: if the filter throws, the old stamp stays and the unfinished
        // list is built again next time.
        m_filteredStamp = m_store->version();
        m_filteredSource = source;
    }
    return m_filteredRows;
}

bool DataSet::passesFilter(const Record* r) const {
    return !m_filtered || !m_filter || m_filter(RowRef(*this, *r));
}

// The cursor's id is left alone, so syncCursor() finds the same record at its new position. A
// negative index means the store's natural order.
void DataSet::setOrderIndex(int storeIndex) {
    if (active()) checkBrowseMode();
    m_orderIndex = storeIndex;
    m_filteredStamp = ~quint64(0);
    if (active()) notifyReset();
}

// Returns where a record is in the shown order, or -1 when a filter hides it. The hint and its two
// neighbours are tried first (5, 4, 6 for a hint of 5), since a changed record mostly stays near
// its place.
int DataSet::positionOf(const Record* r, int hint) const {
    const auto& o = order();
    const int n = static_cast<int>(o.size());
    for (int h : {hint, hint - 1, hint + 1})
        if (h >= 0 && h < n && o[static_cast<size_t>(h)] == r) return h;
    // Filtering keeps the order, so a binary search works on the filtered list too. It counts on
    // compareRecords() telling apart records with equal keys, because only r itself at the found
    // place is accepted.
    if (m_orderIndex >= 0 && !m_store->indexesSuspended()) {
        const auto it = std::lower_bound(o.begin(), o.end(), r, [&](const Record* a, const Record* b) {
            return m_store->compareRecords(m_orderIndex, a, b) < 0;
        });
        return it != o.end() && *it == r ? static_cast<int>(it - o.begin()) : -1;
    }
    const auto it = std::find(o.begin(), o.end(), r);
    return it == o.end() ? -1 : static_cast<int>(it - o.begin());
}

// Brings m_curPos back in line with m_curId after rows were added, removed or sorted. Methods that
// use m_curPos call it first, as the position alone may point at another record.
void DataSet::syncCursor() const {
    const auto& o = order();
    const int n = static_cast<int>(o.size());
    if (n == 0) {
        m_curPos = -1;
        m_curId = 0;
        return;
    }
    if (m_curPos >= 0 && m_curPos < n && o[static_cast<size_t>(m_curPos)]->id == m_curId) return;
    if (m_curId != 0) {
        // Searches outwards from the old position, because a record seldom moves far: from 10 it
        // looks at 10, 11, 9, 12, 8 and so on.
        const int from = std::clamp(m_curPos, 0, n - 1);
        for (int d = 0; d < n; ++d) {
            const int up = from + d;
            const int down = from - d;
            // Both ends have been passed, so no row is left to look at.
            if (up >= n && down < 0) break;
            if (up < n && o[static_cast<size_t>(up)]->id == m_curId) {
                m_curPos = up;
                return;
            }
            if (down >= 0 && o[static_cast<size_t>(down)]->id == m_curId) {
                m_curPos = down;
                return;
            }
        }
    }
    // The record is gone or filtered out: the one now in its place becomes current.
    m_curPos = std::clamp(m_curPos, 0, n - 1);
    m_curId = o[static_cast<size_t>(m_curPos)]->id;
}

// In an insert this is still the record the cursor stood on before, not the new row, which exists
// only in the edit buffer.
Record* DataSet::currentRecord() const {
    if (!active()) return nullptr;
    // The cursor still on its record (the common case): the rows' order is asked for once.
    const auto& o = order();
    if (m_curPos >= 0 && static_cast<size_t>(m_curPos) < o.size()) {
        Record* r = o[static_cast<size_t>(m_curPos)];
        if (r->id == m_curId) return r;
    }
    syncCursor();
    return m_curPos >= 0 ? order()[static_cast<size_t>(m_curPos)] : nullptr;
}

void DataSet::ensureRow(int pos, int batch) const {
    // Loops because a filter can hide some or all of the rows just read. The row may still not
    // exist afterwards, so callers check the size. For row 9 with 4 rows there, 6 are missing, and
    // a batch of 64 asks for 64.
    while (static_cast<int>(order().size()) <= pos && canFetchMore()) {
        const int missing = pos + 1 - static_cast<int>(order().size());
        if (const_cast<DataSet*>(this)->fetchMore(std::max(missing, batch)) == 0 && !canFetchMore()) break;
    }
}

int DataSet::fetchMore(int count) {
    if (!active() || !canFetchMore() || count <= 0) return 0;
    // Views are told of the rows that show, which a filter can make fewer than those read; the
    // result is the number read.
    const int before = displayRowCount();
    const int got = doFetch(count);
    const int after = displayRowCount();
    if (after > before) notifyRowsInserted(before, after - before);
    return got;
}

void DataSet::fetchAll() {
    if (!active()) return;
    const int before = displayRowCount();
    // A fetch that brings nothing ends the loop even if more rows are still announced, so it
    // cannot run forever. The views hear of all the rows in one notice.
    while (canFetchMore())
        if (doFetch(4096) == 0) break;
    const int after = displayRowCount();
    if (after > before) notifyRowsInserted(before, after - before);
}

// pos must be a valid place in order(). The start and end flags are not touched here; the callers
// clear them after the move.
void DataSet::moveTo(int pos) {
    fire(beforeScroll);
    m_curPos = pos;
    m_curId = order()[static_cast<size_t>(pos)]->id;
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    fire(beforeScroll);
    resetCursor();
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    fetchAll();
    fire(beforeScroll);
    const auto& o = order();
    const int n = static_cast<int>(o.size());
    m_curPos = n - 1;
    m_curId = n ? o[static_cast<size_t>(n - 1)]->id : 0;
    // Set at once, unlike in next(), which sets it only on trying to go past the last row. A loop
    // that runs until eof() therefore does nothing after last().
    m_eof = true;
    m_bof = n == 0;
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::next() {
    checkActive();
    checkBrowseMode();
    syncCursor();
    if (m_curPos < 0) {
        m_eof = true;
        return;
    }
    // Walking on: read ahead, so that a view is told of rows in batches.
    ensureRow(m_curPos + 1, 64);
    if (m_curPos + 1 >= static_cast<int>(order().size())) {
        // The cursor stays on the last row and no scroll handler runs. This is what lets a loop
        // that handles a row and then calls next() see the last row exactly once.
        m_eof = true;
        return;
    }
    moveTo(m_curPos + 1);
    m_bof = m_eof = false;
}

void DataSet::prior() {
    checkActive();
    checkBrowseMode();
    syncCursor();
    if (m_curPos <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_curPos - 1);
    m_bof = m_eof = false;
}

// Returns the rows really moved, negative when going back: from row 3 of 5 rows (counted from 0),
// a distance of 4 gives 1. An unchanged recNo() shows that the end was reached.
int DataSet::moveBy(int distance) {
    int moved = 0;
    while (distance > 0 && !eof()) {
        const int before = recNo();
        next();
        if (recNo() == before) break;
        ++moved;
        --distance;
    }
    while (distance < 0 && !bof()) {
        const int before = recNo();
        prior();
        if (recNo() == before) break;
        --moved;
        ++distance;
    }
    return moved;
}

bool DataSet::eof() const {
    if (!active()) return true;
    // The new row counts as the current one, so an insert is at neither end, even in an empty set.
    if (m_state == DataSetState::Insert) return false;
    syncCursor();
    return m_curPos < 0 || m_eof;
}

bool DataSet::bof() const {
    if (!active()) return true;
    if (m_state == DataSetState::Insert) return false;
    syncCursor();
    return m_curPos < 0 || m_bof;
}

bool DataSet::isEmpty() const {
    if (!active()) return true;
    // A row there already, or none to read: the rows are not asked for again.
    if (!order().empty()) return false;
    if (!canFetchMore()) return m_state != DataSetState::Insert;
    ensureRow(0);
    return order().empty() && m_state != DataSetState::Insert;
}

int DataSet::recNo() const {
    if (!active()) return -1;
    if (m_state == DataSetState::Insert) return m_insertRow;
    syncCursor();
    return m_curPos;
}

void DataSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    // Reads as far as the row asked for. A number still out of range leaves the cursor where it
    // is, without an error.
    ensureRow(recNo);
    if (recNo < 0 || recNo >= static_cast<int>(order().size())) return;
    moveTo(recNo);
    m_bof = m_eof = false;
}

int DataSet::recordCount() const {
    if (!active()) return 0;
    // Counting has to read the rows still to come, which can be slow on a large set. A row being
    // inserted is not counted, whereas displayRowCount() counts it and reads nothing.
    if (canFetchMore()) const_cast<DataSet*>(this)->fetchAll();
    return static_cast<int>(order().size());
}

// row is a place in order() and the values are the stored ones, without the edit buffer or the row
// being inserted; displayValue() deals with those. Rows not read yet give an empty value.
QVariant DataSet::rowValue(int row, int fieldIndex) const {
    if (!active()) return {};
    const auto& o = order();
    if (row < 0 || row >= static_cast<int>(o.size())) return {};
    return recordValue(o[static_cast<size_t>(row)], fieldIndex);
}

// ---------------------------------------------------------------- editing

int DataSet::naturalInsertPosition(bool append) const {
    // -1 asks for the end of the store's natural order. An index in use places the record by its
    // key, so the natural place then has no bearing on where it shows.
    if (append || (m_orderIndex >= 0 && !m_store->indexesSuspended())) return -1;
    const Record* cur = currentRecord();
    return cur ? m_store->naturalPosition(cur) : -1;
}

void DataSet::setState(DataSetState s) {
    if (m_state == s) return;
    m_state = s;
    if (m_disableCount == 0)
        emit stateChanged();
    else
        m_missedState = true;
}

void DataSet::append() {
    beginInsert(true);
}

void DataSet::insert() {
    beginInsert(false);
}

void DataSet::beginInsert(bool append) {
    checkActive();
    checkBrowseMode();
    if (m_readOnly) throw DataSetError(QStringLiteral("O conjunto de dados é só de leitura."));
    checkCanModify(DataSetState::Insert);
    fire(beforeInsert);
    // Append goes after the last row: rows not read yet come before it.
    if (append) fetchAll();
    fire(beforeScroll);
    syncCursor();
    // Two places are kept: one in the store's natural order and one among the rows shown. With a
    // filter they can differ, since hidden records count in the first only.
    m_insertNatural = naturalInsertPosition(append);
    m_insertRow = append ? static_cast<int>(order().size()) : std::max(m_curPos, 0);
    m_buf = QVector<QVariant>(static_cast<int>(m_store->fields.size()));
    m_bufCalc = QVector<QVariant>(m_calcCount);
    m_old.clear(); // a new record has no old values
    m_editId = 0;
    doInitRecord(m_buf);
    // The state changes before onNewRecord runs, because its handler gives the first values
    // through setValue(), which refuses them outside an edit.
    setState(DataSetState::Insert);
    m_modified = false;
    notifyRowsInserted(m_insertRow, 1);
    try {
        fire(onNewRecord);
        recalcBuffer();
    } catch (...) {
        // The views were already told of the new row, so its removal has to be announced too. The
        // row number is noted before the state is taken back.
        const int row = m_insertRow;
        setState(DataSetState::Browse);
        m_buf.clear();
        m_bufCalc.clear();
        notifyRowsRemoved(row, 1);
        throw;
    }
    // Values given by onNewRecord do not count as a change: a new row the user leaves untouched is
    // cancelled by checkBrowseMode() instead of posted.
    m_modified = false;
    m_eof = m_bof = false;
    fire(afterInsert);
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    syncCursor();
    // Editing an empty set starts a new record, so the caller may end up in the Insert state.
    if (order().empty()) {
        append();
        return;
    }
    if (m_readOnly) throw DataSetError(QStringLiteral("O conjunto de dados é só de leitura."));
    checkCanModify(DataSetState::Edit);
    fire(beforeEdit);
    const Record* r = currentRecord();
    m_buf = r->values;
    // Kept apart from the buffer for oldValue() and for doUpdateRecord(), which gets both rows.
    // m_editId lets post() check that it still has the same record.
    m_old = r->values;
    m_editId = r->id;
    m_bufCalc = QVector<QVariant>(m_calcCount);
    for (int s = 0; s < m_calcCount; ++s) m_bufCalc[s] = calcValue(r, s);
    setState(DataSetState::Edit);
    m_modified = false;
    fire(afterEdit);
}

void DataSet::post() {
    checkActive();
    if (!isEditing()) return;
    // Runs before the required fields are checked, so that its handler can still fill them in.
    fire(beforePost);
    if (m_checkRequired) {
        // Which fields must have a value, worked out again only when the fields change.
        if (m_requiredStamp != m_fieldListStamp) {
            // The list holds plain pointers into m_fields; they stay good because any change to
            // the field list gives a new stamp and brings the code back here.
            m_requiredFields.clear();
            for (const auto& f : m_fields)
                if (f->isData() && f->required() && !f->isAutoIncrement()) m_requiredFields.push_back(f.get());
            m_requiredStamp = m_fieldListStamp;
        }
        for (const Field* f : m_requiredFields)
            if (isNullValue(m_buf.value(f->m_slot)))
                throw DataSetError(QStringLiteral("O campo %1 tem de ter um valor.").arg(f->displayLabel()));
    }
    // doInsertRecord() and doUpdateRecord() come before any change to the store. When one of them
    // throws, the buffer and the state are still there, so the record can be corrected and posted
    // again. The error goes to onPostError and then on to the caller.
    try {
        if (m_state == DataSetState::Insert) {
            doInsertRecord(m_buf);
            // The edit buffer becomes the record: an insert makes one row, not two.
            Record* r = m_store->newRecord(std::move(m_buf));
            m_store->add(r, m_insertNatural);
            // Each notice carries what undoWrites() needs: an insert its id, an update the values
            // before it, a delete the values and the natural position.
            writeApplied({WriteKind::Insert, r->id, {}, -1});
            const int oldRow = m_insertRow;
            // The buffer was moved from above; clearing it leaves it empty for certain.
            m_buf.clear();
            m_bufCalc.clear();
            setState(DataSetState::Browse);
            m_curPos = oldRow;
            // The sort order or the filter can put the new record elsewhere than the row it was
            // typed in, and the views have to be told.
            followRecord(r, oldRow);
        } else {
            syncCursor();
            Record* r = m_curPos >= 0 ? order()[static_cast<size_t>(m_curPos)] : nullptr;
            // When the record is gone, syncCursor() settles on a neighbour. Comparing ids keeps
            // the edit from being written over that other record.
            if (!r || r->id != m_editId)
                throw DataSetError(QStringLiteral("O registo em edição já não existe."));
            const int oldPos = m_curPos;
            doUpdateRecord(m_old, m_buf);
            // Copies the values before the store replaces them just below.
            AppliedWrite applied{WriteKind::Update, r->id, r->values, -1};
            m_store->update(r, m_buf);
            writeApplied(applied);
            m_buf.clear();
            m_bufCalc.clear();
            setState(DataSetState::Browse);
            followRecord(r, oldPos);
        }
    } catch (const std::exception& e) {
        if (onPostError) onPostError(*this, e);
        throw;
    }
    m_modified = false;
    m_eof = m_bof = false;
    announceStoreChange();
    fire(afterPost);
    notifyCurrent();
}

void DataSet::cancel() {
    if (!isEditing()) return;
    fire(beforeCancel);
    const bool inserting = m_state == DataSetState::Insert;
    // Taken before the state changes. An insert did not move the cursor, so m_curPos still belongs
    // to the record that was current before it.
    const int row = inserting ? m_insertRow : m_curPos;
    m_buf.clear();
    m_bufCalc.clear();
    m_modified = false;
    // Back to Browse before the notices, so that a view asking for the row gets the stored values
    // and not the emptied buffer.
    setState(DataSetState::Browse);
    if (inserting)
        notifyRowsRemoved(row, 1);
    else
        notifyRowChanged(row);
    fire(afterCancel);
    if (inserting) {
        notifyCurrent();
        fire(afterScroll);
    }
}

// Settles a pending edit before the cursor moves or the rows change: posted when something was
// changed, cancelled otherwise. The post can throw, for example on a required field left empty,
// and then the caller's move does not happen.
void DataSet::checkBrowseMode() {
    if (!isEditing()) return;
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::deleteRecord() {
    checkActive();
    // A record not posted yet exists only in the buffer, so deleting it just cancels the insert.
    // In an edit, the changes are dropped and the stored record is deleted.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit) cancel();
    Record* r = currentRecord();
    if (!r) throw DataSetError(QStringLiteral("Não há registo para eliminar."));
    if (m_readOnly) throw DataSetError(QStringLiteral("O conjunto de dados é só de leitura."));
    checkCanDelete();
    fire(beforeDelete);
    fire(beforeScroll);
    doDeleteRecord(r->values);
    // Noted while the record is still in the store: afterwards its natural position could not be
    // asked for.
    const AppliedWrite applied{WriteKind::Delete, r->id, r->values, m_store->naturalPosition(r)};
    removeRecordAt(m_curPos);
    writeApplied(applied);
    announceStoreChange();
    fire(afterDelete);
    notifyCurrent();
    fire(afterScroll);
}

// Takes back writes already applied to the store, to match work undone elsewhere. It changes only
// the store and this set's state: no before or after handlers run, and writeApplied() is not
// called. An edit in progress is dropped.
void DataSet::undoWrites(const std::vector<AppliedWrite>& writes) {
    if (!active() || (writes.empty() && !isEditing())) return;
    if (isEditing()) {
        // What was being posted belongs to the work taken back.
        m_buf.clear();
        m_bufCalc.clear();
        m_old.clear();
        m_modified = false;
        setState(DataSetState::Browse);
    }
    QHash<quint64, Record*> byId;
    for (Record* r : m_store->natural()) byId.insert(r->id, r);
    // A deleted record comes back under a new id: later steps find it through this.
    QHash<quint64, quint64> revived;
    // Newest first, so that each step finds the record as that write left it: a record inserted
    // and then updated first gets its old values back and is then removed.
    for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
        // If record 7 was updated and then deleted, undoing the delete brings it back as, say, 12;
        // the older update still names 7 and is led to 12 here.
        const quint64 id = revived.value(it->id, it->id);
        Record* r = byId.value(id);
        switch (it->kind) {
        case WriteKind::Insert:
            if (r) {
                byId.remove(id);
                m_calcCache.remove(id);
                m_store->remove(r);
            }
            break;
        case WriteKind::Update:
            if (r) m_store->update(r, it->before);
            break;
        case WriteKind::Delete: {
            Record* back = m_store->newRecord(QVector<QVariant>(it->before));
            // The position noted at the delete can lie past the end of the store as it is now; the
            // record then goes last.
            m_store->add(back, it->naturalPos > m_store->size() ? -1 : it->naturalPos);
            byId.insert(back->id, back);
            revived.insert(it->id, back->id);
            break;
        }
        }
    }
    m_calcCache.clear();
    m_filteredStamp = ~quint64(0);
    // Keeps the cursor on its record when that one came back under a new id.
    if (m_curId != 0 && revived.contains(m_curId)) m_curId = revived.value(m_curId);
    const auto& o = order();
    if (o.empty()) {
        m_curPos = -1;
        m_curId = 0;
    } else if (!byId.contains(m_curId)) {
        m_curPos = std::clamp(m_curPos, 0, static_cast<int>(o.size()) - 1);
        m_curId = o[static_cast<size_t>(m_curPos)]->id;
    }
    syncCursor();
    m_eof = m_bof = o.empty();
    notifyReset();
    notifyCurrent();
    announceStoreChange();
}

// Takes the record out of the store and leaves the cursor on the row that moves into its place.
// The underlying delete and the notice to other sets are left to the callers.
void DataSet::removeRecordAt(int pos) {
    Record* r = order()[static_cast<size_t>(pos)];
    m_calcCache.remove(r->id);
    m_store->remove(r);
    notifyRowsRemoved(pos, 1);
    // Reads the next row if there is one: with rows 0 to 9 read, removing row 9 lets the next
    // unread one become current instead of falling back to row 8.
    ensureRow(pos);
    const auto& o = order();
    const int n = static_cast<int>(o.size());
    if (n == 0) {
        m_curPos = -1;
        m_curId = 0;
        m_eof = m_bof = true;
    } else {
        m_curPos = std::min(pos, n - 1);
        m_curId = o[static_cast<size_t>(m_curPos)]->id;
        m_eof = m_bof = false;
    }
}

// Removes the row from the store alone: unlike deleteRecord(), it calls neither doDeleteRecord()
// nor the delete handlers nor writeApplied().
void DataSet::dropCurrentRecord() {
    checkActive();
    checkBrowseMode();
    syncCursor();
    if (m_curPos < 0) return;
    removeRecordAt(m_curPos);
    announceStoreChange();
    notifyCurrent();
}

void DataSet::updateCurrentRecord(const QVector<QVariant>& values) {
    checkActive();
    checkBrowseMode();
    Record* r = currentRecord();
    if (!r) return;
    const int oldPos = m_curPos;
    // Replaces the stored values without doUpdateRecord() or the post handlers. The values go by
    // slot, in the order of the store's fields.
    m_store->update(r, values);
    followRecord(r, oldPos);
    announceStoreChange();
}

// Call it once the store has the new values and the set is back in Browse. oldRow is where the
// views still show the record; the difference from its new place decides which notice they get.
void DataSet::followRecord(Record* r, int oldRow) {
    const int p = positionOf(r, oldRow);
    if (p >= 0) {
        m_curPos = p;
        m_curId = r->id;
    } else {
        // Filtered out: the row now in its place becomes current.
        syncCursor();
    }
    // The same place means new contents only; -1 means the filter now hides the row; anything else
    // is a move, so 5 to 2 gives rowMoved(5, 2).
    if (p == oldRow)
        notifyRowChanged(p);
    else if (p < 0)
        notifyRowsRemoved(oldRow, 1);
    else
        notifyRowMoved(oldRow, p);
}

// ---------------------------------------------------------------- searching

int DataSet::findRow(const QVector<int>& fields, QVector<QVariant> values, LocateOptions options) const {
    // Returns the position of a matching row in the shown order, or -1, without moving the cursor.
    // It tries the store's indexes first and then goes through the rows, reading more as it goes.
    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    bool allData = true;
    QVector<int> keySlots;
    for (int k = 0; k < fields.size(); ++k) {
        const Field& f = field(fields[k]);
        if (!f.isData()) allData = false;
        keySlots << f.m_slot;
        if (!(partial && isTextType(f.type()))) {
            bool ok = true;
            // Keys take the field's type so that they compare like with like. A key that does not
            // convert stays as it was given.
            const QVariant c = toFieldValue(values[k], f.type(), &ok);
            if (ok) values[k] = c;
        }
    }
    // A memory index over the same leading fields finds the row by binary search.
    if (allData && !partial && m_store && !m_store->indexesSuspended()) {
        // An index serves only if it is ascending, treats case as asked and starts with the same
        // fields in the same order: one on A and B serves a search by A or by A and B, but not by
        // B. Calculated fields are ruled out because their slots are numbered apart and would pass
        // for other columns.
        for (int i = 0; i < m_store->indexCount(); ++i) {
            const QVector<int>& ixf = m_store->indexFields(i);
            const IndexOptions& opt = m_store->indexOptions(i);
            if (opt.descending || opt.caseInsensitive != ci || ixf.size() < keySlots.size() ||
                ixf.mid(0, keySlots.size()) != keySlots)
                continue;
            const auto& io = m_store->indexOrder(i);
            auto it = std::lower_bound(io.begin(), io.end(), values,
                                       [&](const Record* a, const QVector<QVariant>& key) {
                                           return m_store->compareKey(i, a, key) < 0;
                                       });
            // Several records can share the key; those the filter hides are passed over.
            for (; it != io.end() && m_store->compareKey(i, *it, values) == 0; ++it)
                if (passesFilter(*it)) return positionOf(*it, -1);
            return -1;
        }
    }
    auto matches = [&](const Record* r) {
        for (int k = 0; k < fields.size(); ++k) {
            const QVariant v = recordValue(r, fields[k]);
            const QVariant& want = values[k];
            // In a partial search a text has to begin with the key. Keys that are null, and values
            // where neither side is text, are compared whole.
            if (partial && (v.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) &&
                !isNullValue(want)) {
                if (isNullValue(v) ||
                    !v.toString().startsWith(want.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    return false;
            } else if (compareValues(v, want, ci) != 0) {
                return false;
            }
        }
        return true;
    };
    for (int row = 0;; ++row) {
        // Reads ahead 256 rows at a time. The order is taken again on each turn because reading
        // can change the list.
        ensureRow(row, 256);
        const auto& o = order();
        if (row >= static_cast<int>(o.size())) return -1;
        if (matches(o[static_cast<size_t>(row)])) return row;
    }
}

// A pending edit is settled even if nothing is then found; without a match the cursor stays where
// it is. A count of values that differs from the count of fields throws, where lookup() gives an
// empty value.
bool DataSet::locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    QVector<int> fields;
    for (const QString& n : splitFieldList(keyFields)) fields << fieldByName(n).index();
    const QVector<QVariant> values = valueList(keyValues);
    if (fields.isEmpty() || fields.size() != values.size())
        throw DataSetError(
            QStringLiteral("Procura com %1 campos e %2 valores.").arg(fields.size()).arg(values.size()));
    const int pos = findRow(fields, values, options);
    if (pos < 0) return false;
    moveTo(pos);
    m_bof = m_eof = false;
    return true;
}

// Reads from another row without moving the cursor, settling an edit or running scroll handlers,
// so computeCalc() can use it in the middle of other work. One result field gives its value,
// several give a list in the order named, and no match gives an empty value.
QVariant DataSet::lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
    if (!active()) return {};
    QVector<int> fields;
    for (const QString& n : splitFieldList(keyFields)) fields << fieldByName(n).index();
    const QVector<QVariant> values = valueList(keyValues);
    if (fields.isEmpty() || fields.size() != values.size()) return {};
    const int pos = findRow(fields, values, {});
    if (pos < 0) return {};
    const Record* r = order()[static_cast<size_t>(pos)];
    const QStringList results = splitFieldList(resultFields);
    if (results.size() == 1) return recordValue(r, fieldByName(results.front()).index());
    QVariantList out;
    for (const QString& n : results) out << recordValue(r, fieldByName(n).index());
    return out;
}

// ---------------------------------------------------------------- filter

void DataSet::setFilter(RowFilter filter) {
    if (active()) checkBrowseMode();
    m_filter = std::move(filter);
    m_filteredStamp = ~quint64(0);
    // While filtering is off, the filter is only stored; setFiltered(true) puts it to work. When
    // it is on, the cursor goes to the first row that passes.
    if (active() && m_filtered) {
        resetCursor();
        notifyReset();
    }
}

void DataSet::setFiltered(bool on) {
    if (m_filtered == on) return;
    if (active()) checkBrowseMode();
    m_filtered = on;
    m_filteredStamp = ~quint64(0);
    if (active()) {
        resetCursor();
        notifyReset();
    }
}

void DataSet::clearFilter() {
    // Noted before both are cleared: when no row was being filtered, the cursor stays put and the
    // views are not made to read again.
    const bool was = m_filtered && m_filter;
    if (active()) checkBrowseMode();
    m_filter = {};
    m_filtered = false;
    m_filteredStamp = ~quint64(0);
    if (active() && was) {
        resetCursor();
        notifyReset();
    }
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::bookmark() const {
    // A bookmark is the record's id, so it holds through sorting and filtering. 0 means none, as
    // for a new row, which has no id yet.
    if (!active() || m_state == DataSetState::Insert) return 0;
    const Record* r = currentRecord();
    return r ? r->id : 0;
}

bool DataSet::bookmarkValid(Bookmark b) const {
    if (!active() || b == 0) return false;
    // Only rows that are read and pass the filter count, so a bookmark can be invalid now and
    // valid again once the filter is off.
    for (const Record* r : order())
        if (r->id == b) return true;
    return false;
}

bool DataSet::gotoBookmark(Bookmark b) {
    checkActive();
    checkBrowseMode();
    if (b == 0) return false;
    const auto& o = order();
    for (size_t i = 0; i < o.size(); ++i)
        if (o[i]->id == b) {
            moveTo(static_cast<int>(i));
            m_bof = m_eof = false;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- controls and notices

void DataSet::disableControls() {
    // Calls nest, and each needs its enableControls(). Only the outermost one notes the row, to
    // tell later whether the cursor ended elsewhere.
    if (m_disableCount++ == 0) {
        m_disabledAtRow = active() ? currentDisplayRow() : -1;
        m_disabledAtState = static_cast<int>(m_state);
    }
}

void DataSet::enableControls() {
    if (m_disableCount == 0) return;
    if (--m_disableCount > 0) return;
    // Copied and cleared before any signal goes out, since a slot may disable and enable the
    // controls again and would otherwise find the old notes.
    const bool reset = m_missedNotice, state = m_missedState;
    const int first = m_missedFirst, last = m_missedLast;
    m_missedNotice = m_missedState = false;
    m_missedFirst = m_missedLast = -1;
    // The cursor left where it was: the views read everything again.
    const bool moveu = (active() ? currentDisplayRow() : -1) != m_disabledAtRow;
    if (reset || moveu) {
        emit dataSetReset();
        return;
    }
    const int rows = active() ? displayRowCount() : 0;
    // The missed rows are kept as a range, so changes in rows 3 and 8 announce 3 to 8. Rows that
    // no longer exist are left out.
    for (int r = std::max(first, 0); first >= 0 && r <= last && r < rows; ++r) emit rowChanged(r);
    // Whoever follows the record as a whole (a header's figures) hears of it as of a state.
    if (state || first >= 0) emit stateChanged();
}

void DataSet::notifyReset() {
    if (m_disableCount > 0) {
        m_missedNotice = true;
        return;
    }
    emit dataSetReset();
}

void DataSet::notifyRowsInserted(int first, int count) {
    // With the controls off, a change in the number or order of rows ends as one full reset,
    // because row numbers noted before it may no longer fit.
    if (m_disableCount > 0) {
        m_missedNotice = true;
        return;
    }
    emit rowsInserted(first, count);
}

void DataSet::notifyRowsRemoved(int first, int count) {
    if (m_disableCount > 0) {
        m_missedNotice = true;
        return;
    }
    emit rowsRemoved(first, count);
}

void DataSet::notifyRowChanged(int row) {
    if (m_disableCount > 0) {
        if (row < 0) {
            m_missedNotice = true;
        } else {
            // Widens the range of changed rows; -1 means that none was noted yet.
            m_missedFirst = m_missedFirst < 0 ? row : std::min(m_missedFirst, row);
            m_missedLast = std::max(m_missedLast, row);
        }
        return;
    }
    if (row >= 0) emit rowChanged(row);
}

void DataSet::notifyRowMoved(int from, int to) {
    if (m_disableCount > 0) {
        m_missedNotice = true;
        return;
    }
    emit rowMoved(from, to);
}

void DataSet::notifyCurrent() {
    // Where the cursor ends is seen when the controls come back (enableControls).
    if (m_disableCount > 0) return;
    emit currentRowChanged(currentDisplayRow());
}

// For a store whose contents were replaced: the cursor goes to the first row and the calculated
// values are dropped. A closed set only clears its caches.
void DataSet::storeReset() {
    m_filteredStamp = ~quint64(0);
    m_calcCache.clear();
    if (!active()) return;
    resetCursor();
    notifyReset();
}

// The cursor stays with its record, which syncCursor() finds by id when it is next needed. The
// calculated values may stay, as calcValue() checks each entry against its record's version.
void DataSet::storeChangedElsewhere() {
    m_filteredStamp = ~quint64(0);
    notifyReset();
}

void DataSet::announceStoreChange() {
    if (!m_store) return;
    // Seen through this set alone (most tables): no one else to tell.
    if (m_store->views.size() == 1 && m_store->views.front() == this) return;
    // Goes over a copy of the list, because a set that is told may have handlers that attach or
    // detach a view and so change the original.
    for (DataSet* v : std::vector<DataSet*>(m_store->views))
        if (v != this && v->active()) v->storeChangedElsewhere();
}

// ---------------------------------------------------------------- display rows

int DataSet::displayRowCount() const {
    if (!active()) return 0;
    // The row being inserted takes a place of its own on screen although it is not in order() yet.
    return static_cast<int>(order().size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

QVariant DataSet::displayValue(int row, int fieldIndex) const {
    if (!active() || fieldIndex < 0 || fieldIndex >= fieldCount()) return {};
    const Field& f = field(fieldIndex);
    auto buffered = [&] { return valueAt(f.isData() ? m_buf : m_bufCalc, f.m_slot); };
    if (m_state == DataSetState::Insert) {
        if (row == m_insertRow) return buffered();
        // Rows below the new one are shifted by one: with an insert at row 2, display row 5 is row
        // 4 of order().
        if (row > m_insertRow) --row;
    } else if (m_state == DataSetState::Edit) {
        // Needed before comparing: m_curPos can be out of date if another set changed the shared
        // store, and the buffer would show in the wrong row.
        syncCursor();
        if (row == m_curPos) return buffered();
    }
    return rowValue(row, fieldIndex);
}

Bookmark DataSet::displayRowBookmark(int row) const {
    if (!active()) return 0;
    if (m_state == DataSetState::Insert) {
        // The new row has no record yet, so it has no bookmark either; the rows below it are
        // shifted as in displayValue().
        if (row == m_insertRow) return 0;
        if (row > m_insertRow) --row;
    }
    const auto& o = order();
    return row >= 0 && row < static_cast<int>(o.size()) ? o[static_cast<size_t>(row)]->id : 0;
}

int DataSet::currentDisplayRow() const {
    if (!active()) return -1;
    if (m_state == DataSetState::Insert) return m_insertRow;
    syncCursor();
    return m_curPos;
}

} // namespace kv
