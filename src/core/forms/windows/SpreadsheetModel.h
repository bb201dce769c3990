#pragma once

#include "platform/data/Spreadsheet.h"

#include <QAbstractTableModel>
#include <QHash>

// A sheet shown in a table view: columns lettered "A", "B" …, rows numbered from 1, a
// margin of empty rows and columns to type into, and the marks of the rows (the import
// marks, TImportRowMark) shown as the rows' colours.
class TSpreadsheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSpreadsheetModel(QObject* parent = nullptr);

    const kv::Sheet& Sheet() const { return m_sheet; }
    // The sheet in the grid, with the marks of its rows.
    void SetSheet(const kv::Sheet& sheet, const QHash<int, int>& marks = {});
    // The mark of a row (imNenhuma when none).
    int RowMark(int row) const { return m_marks.value(row, 1); }
    void SetRowMark(int row, int mark);
    const QHash<int, int>& Marks() const { return m_marks; }
    void ClearMarks();
    // A typed text becomes a value as a .csv cell would (numbers, dates, else text).
    void SetText(int row, int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    kv::Sheet m_sheet;
    QHash<int, int> m_marks;
};
