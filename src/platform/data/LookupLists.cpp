/*
 * Translates between stored values and the texts shown for them, builds such lists from a data
 * set, and keeps named lists in one registry. Names are upper-cased on the way in and on lookup,
 * so their case does not matter.
 */
#include "platform/data/LookupLists.h"

#include "platform/data/DataSet.h"

namespace kv {

namespace {
bool emptyValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool sameLookupValue(const QVariant& a, const QVariant& b) {
    if (emptyValue(a) || emptyValue(b)) return emptyValue(a) && emptyValue(b);
    // Numbers stored as text, small or large integers compare by value.
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    // Two numbers of different types compare as doubles; once either side is text the written
    // forms must agree, so the text "01" does not match the number 1.
    if (okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString) return da == db;
    return a.toString() == b.toString();
}
} // namespace

QString LookupList::textOf(const QVariant& value) const {
    for (const LookupItem& i : m_items)
        if (sameLookupValue(i.value, value)) return i.text;
    return {};
}

QVariant LookupList::valueOf(const QString& text) const {
    for (const LookupItem& i : m_items)
        if (i.text == text) return i.value;
    return {};
}

LookupRegistry& LookupRegistry::instance() {
    static LookupRegistry r;
    return r;
}

LookupList* LookupRegistry::find(const QString& name) {
    auto it = m_lists.find(name.toUpper());
    return it == m_lists.end() ? nullptr : &it.value();
}

const LookupList& LookupRegistry::get(const QString& name) const {
    // Static, so the reference returned for an unknown name stays valid.
    static const LookupList empty;
    auto it = m_lists.constFind(name.toUpper());
    return it == m_lists.constEnd() ? empty : it.value();
}

LookupList LookupListOf(DataSet& ds, const QString& keyField, const QString& textField) {
    LookupList list;
    if (!ds.active()) return list;
    // Reads to the end first, as recordCount bounds the loop below.
    ds.fetchAll();
    const int k = ds.fieldByName(keyField).index();
    const int t = ds.fieldByName(textField).index();
    for (int row = 0; row < ds.recordCount(); ++row)
        list.add(ds.rowValue(row, k), ds.rowValue(row, t).toString());
    return list;
}

} // namespace kv
