/*
 * Keeps one program-wide table of column descriptions, keyed without regard to case, and hands
 * them to data sets. Subsystems fill it through set(); applyTo() then walks a data set's fields,
 * looks each one up with find() and fills in what the field has not set for itself.
 */
#include "platform/data/FieldCatalogue.h"

#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"

namespace kv {

namespace {
QString keyOf(const QString& table, const QString& field) {
    return table.toUpper() + QLatin1Char('.') + field.toUpper();
}
} // namespace

FieldCatalogue& FieldCatalogue::instance() {
    static FieldCatalogue c;
    return c;
}

void FieldCatalogue::set(const QString& table, const QString& field, const FieldInfo& info) {
    m_fields.insert(keyOf(table, field), info);
    if (!info.caption.isEmpty()) db::setColumnCaption(table.toUpper(), field.toUpper(), info.caption);
}

void FieldCatalogue::set(const QString& table,
                         std::initializer_list<std::pair<const char*, FieldInfo>> fields) {
    for (const auto& [field, info] : fields) set(table, QLatin1String(field), info);
}

const FieldInfo* FieldCatalogue::find(const QString& table, const QString& field) const {
    if (table.isEmpty()) return nullptr;
    const auto it = m_fields.constFind(keyOf(table, field));
    // Points into m_fields, so it is good until the next set(), which may move or replace the
    // entry.
    return it == m_fields.constEnd() ? nullptr : &it.value();
}

void FieldCatalogue::applyTo(DataSet& ds, const QString& table) const {
    if (table.isEmpty() || m_fields.isEmpty()) return;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field& f = ds.field(i);
        const FieldInfo* info = find(table, f.name());
        if (!info) continue;
        // A label still equal to the field's name counts as not set.
        if (!info->caption.isEmpty() && f.displayLabel() == f.name()) f.setDisplayLabel(info->caption);
        if (!info->displayFormat.isEmpty() && f.displayFormat().isEmpty())
            f.setDisplayFormat(info->displayFormat);
        // The flags go one way: visible = true does not show a field hidden elsewhere.
        if (!info->visible) f.setVisible(false);
        if (info->upperCase) f.setUpperCase(true);
    }
}

} // namespace kv
