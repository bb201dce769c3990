#pragma once

#include "platform/data/FieldTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kv {

class DataSet;

// What a grid shows, as the exports read it: the visible columns in their order and
// the rows, each cell both as a typed value and as the text the user sees.
enum class TExportValueType { Text, Integer, Number, Date, Time, DateTime, Boolean };

TExportValueType ExportValueTypeOf(FieldType type);

struct TExportColumn {
    QString name; // the field's name; empty for a column of a plain view
    QString caption;
    TExportValueType type = TExportValueType::Text;
    int width = 0;         // pixels, as shown
    QString displayFormat; // numbers: a mask such as "#,##0.00"; dates and times: a Qt format
};

class TExportTable {
public:
    virtual ~TExportTable() = default;

    QString title;
    QVector<TExportColumn> columns;

    virtual int rowCount() const = 0;
    // Null when the cell is empty.
    virtual QVariant value(int row, int column) const = 0;
    virtual QString text(int row, int column) const = 0;
    // The depth of a row in a tree (0 at the top).
    virtual int level(int) const { return 0; }
    virtual bool hierarchical() const { return false; }
};

// Rows kept in memory: a pivot's or a tree's cells, test fixtures.
class TMemoryExportTable : public TExportTable {
public:
    // Texts default to the values as text.
    void addRow(const QVector<QVariant>& values, const QStringList& texts = {}, int level = 0);
    int rowCount() const override { return int(m_values.size()); }
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;
    int level(int row) const override { return m_levels.value(row); }
    bool hierarchical() const override { return m_hierarchical; }

private:
    QVector<QVector<QVariant>> m_values;
    QVector<QStringList> m_texts;
    QVector<int> m_levels;
    bool m_hierarchical = false;
};

// The rows of a data set, read as the export asks for them: the whole select is read
// once (recordCount), values come from the records, texts through the fields' display
// formats or a column's own text (a look-up list's caption).
class TDataSetExportTable : public TExportTable {
public:
    explicit TDataSetExportTable(DataSet& dataSet);
    // Adds a column for a field, with its type and display format from the field.
    TExportColumn& addField(int fieldIndex, const QString& caption, int width);
    // How a column's value is shown instead of the field's display text.
    void setColumnText(int column, std::function<QString(const QVariant&)> textOf);

    int rowCount() const override;
    QVariant value(int row, int column) const override;
    QString text(int row, int column) const override;

private:
    DataSet& m_ds;
    QVector<int> m_fields;
    QHash<int, std::function<QString(const QVariant&)>> m_texts;
};

} // namespace kv
