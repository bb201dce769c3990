/*
 * Gives the exports one way to read a grid, whether its cells were stored beforehand or are
 * fetched from a DataSet on request. Columns, field indexes and look-up functions are matched by
 * column position, so a field is added first and given its own text afterwards. A cell can be
 * asked for as a value or as display text.
 */
#include "analyses/export/engine/ExportTable.h"

#include "platform/data/DataSet.h"

namespace kv {

// Whatever no test or case names becomes Text, so a new field type exports as text until it gets a
// case here.
TExportValueType ExportValueTypeOf(FieldType type) {
    if (isIntegerType(type)) return TExportValueType::Integer;
    if (isFloatType(type)) return TExportValueType::Number;
    switch (type) {
    case FieldType::Date:
        return TExportValueType::Date;
    case FieldType::Time:
        return TExportValueType::Time;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return TExportValueType::DateTime;
    case FieldType::Boolean:
        return TExportValueType::Boolean;
    default:
        return TExportValueType::Text;
    }
}

// ---- in memory

void TMemoryExportTable::addRow(const QVector<QVariant>& values, const QStringList& texts, int level) {
    m_values.append(values);
    m_texts.append(texts);
    m_levels.append(level);
    if (level > 0) m_hierarchical = true;
}

QVariant TMemoryExportTable::value(int row, int column) const {
    return m_values.value(row).value(column);
}

QString TMemoryExportTable::text(int row, int column) const {
    const QStringList& texts = m_texts.at(row);
    // The text list may be short: with texts {"A"}, column 0 reads "A" and column 1 falls back on
    // its value.
    if (column < texts.size()) return texts.at(column);
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

// ---- over a data set

TDataSetExportTable::TDataSetExportTable(DataSet& dataSet) : m_ds(dataSet) {}

TExportColumn& TDataSetExportTable::addField(int fieldIndex, const QString& caption, int width) {
    const Field& f = m_ds.field(fieldIndex);
    TExportColumn column;
    column.name = f.name();
    column.caption = caption;
    column.type = ExportValueTypeOf(f.type());
    column.width = width;
    column.displayFormat = f.displayFormat();
    m_fields.append(fieldIndex);
    columns.append(column);
    // The reference points into columns, so it holds only until the next column is added.
    return columns.last();
}

void TDataSetExportTable::setColumnText(int column, std::function<QString(const QVariant&)> textOf) {
    m_texts.insert(column, std::move(textOf));
    // What the look-up shows is text, whatever the stored key is.
    if (column >= 0 && column < columns.size()) columns[column].type = TExportValueType::Text;
}

int TDataSetExportTable::rowCount() const {
    // An inactive data set counts as empty and is not asked for its records.
    return m_ds.active() ? m_ds.recordCount() : 0;
}

QVariant TDataSetExportTable::value(int row, int column) const {
    const QVariant v = m_ds.rowValue(row, m_fields.at(column));
    if (v.isNull()) return {};
    // The value is the look-up's text too, matching the Text type set above; a null never reaches
    // the function.
    if (auto it = m_texts.constFind(column); it != m_texts.constEnd()) return it.value()(v);
    return v;
}

QString TDataSetExportTable::text(int row, int column) const {
    const QVariant v = m_ds.rowValue(row, m_fields.at(column));
    if (v.isNull()) return {};
    if (auto it = m_texts.constFind(column); it != m_texts.constEnd()) return it.value()(v);
    return m_ds.field(m_fields.at(column)).displayText(v);
}

} // namespace kv
