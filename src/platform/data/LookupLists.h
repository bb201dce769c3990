#pragma once

#include "platform/data/DataSetEvent.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kv {

class DataSet;

// A value → text list shown by combos and grid columns (an invalid QVariant stands
// for the empty value).
struct LookupItem {
    QVariant value;
    QString text;
};

class LookupList {
public:
    LookupList() = default;
    LookupList(std::initializer_list<LookupItem> items) : m_items(items) {}
    const QVector<LookupItem>& items() const { return m_items; }
    void clear() { m_items.clear(); }
    void add(const QVariant& value, const QString& text) { m_items.append({value, text}); }
    // The text of a value; empty values match the item whose value is empty.
    QString textOf(const QVariant& value) const;
    // The value shown as text; invalid when none.
    QVariant valueOf(const QString& text) const;
    bool readOnly = false;
    bool upperCase = false; // a text editor that upper-cases what is typed
    // A check box in place of the list: stores 1 ticked and 0 not ticked; Null shows unticked.
    bool checkBox = false;

private:
    QVector<LookupItem> m_items;
};

// The list of an open data set's rows (read to the end): the key field's values shown
// as the text field's; empty when the data set is closed.
LookupList LookupListOf(DataSet& dataSet, const QString& keyField, const QString& textField);

// The program's named lookup lists, filled by the data module and read by the UI kit.
class LookupRegistry {
public:
    static LookupRegistry& instance();
    // Replaces the list; the combos showing it follow (`changed` runs with the name).
    void set(const QString& name, const LookupList& list) {
        m_lists.insert(name.toUpper(), list);
        changed(name.toUpper());
    }
    DataSetEvent<const QString&> changed;
    LookupList* find(const QString& name);
    const LookupList& get(const QString& name) const;
    bool contains(const QString& name) const { return m_lists.contains(name.toUpper()); }

private:
    QHash<QString, LookupList> m_lists;
};

} // namespace kv
