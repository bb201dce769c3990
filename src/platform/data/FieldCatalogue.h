#pragma once

// What the program knows of a table's column wherever it shows it: its caption, display
// format, look-up list, whether it is shown, whether it is typed in and whether it is
// kept in upper case. Data sets over the table, grids, record pages, pickers and exports
// take these unless they say otherwise; a subsystem states them once for its tables.

#include <QHash>
#include <QString>
#include <initializer_list>
#include <utility>

namespace kv {

class DataSet;

struct FieldInfo {
    QString caption;
    QString displayFormat;
    QString lookup; // a list of the look-up registry
    bool visible = true;
    bool readOnly = false; // shown, never typed in
    bool upperCase = false;
};

class FieldCatalogue {
public:
    static FieldCatalogue& instance();

    // The caption also names the column in the database's refusals.
    void set(const QString& table, const QString& field, const FieldInfo& info);
    void set(const QString& table, std::initializer_list<std::pair<const char*, FieldInfo>> fields);
    // nullptr when the catalogue says nothing of the column.
    const FieldInfo* find(const QString& table, const QString& field) const;

    // The data set's fields of the table take the catalogue's caption, format, visibility
    // and upper case where they have none of their own.
    void applyTo(DataSet& ds, const QString& table) const;

private:
    QHash<QString, FieldInfo> m_fields; // "TABLE.FIELD"
};

} // namespace kv
