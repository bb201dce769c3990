#pragma once

#include "platform/data/Spreadsheet.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>

// A sheet shown in a table view: columns lettered "A", "B" … (or numbered), rows numbered
// from 1, a margin of empty rows and columns to type into. It shows either a copy of a
// sheet with the marks of its rows (the import marks, TImportRowMark, as the rows'
// colours), or a workbook's sheet in place with the cells' styles, which the spreadsheet
// tool changes through its own editor (the model only reads it).
class TSpreadsheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A cell's left and top lines (kv::LineStyle), left | top << 2.
    static constexpr int LinesRole = Qt::UserRole + 1;

    explicit TSpreadsheetModel(QObject* parent = nullptr);

    const kv::Sheet& Sheet() const { return m_book ? m_book->sheets[m_sheetIndex] : m_sheet; }
    // The sheet in the grid, with the marks of its rows.
    void SetSheet(const kv::Sheet& sheet, const QHash<int, int>& marks = {});
    // A workbook's sheet shown where it is; `write` takes what is typed in place (false
    // when it was refused) and `formula` gives a cell's formula as shown (A1 or R1C1).
    void SetWorkbook(const kv::Workbook* book, int sheet, std::function<bool(int, int, const QString&)> write,
                     std::function<QString(int, int, bool r1c1)> formula);
    const kv::Workbook* Workbook() const { return m_book; }
    int SheetIndex() const { return m_sheetIndex; }
    // The workbook changed: rows and columns added or gone, every cell shown again.
    void Refresh();
    // The mark of a row (imNenhuma when none).
    int RowMark(int row) const { return m_marks.value(row, 1); }
    void SetRowMark(int row, int mark);
    const QHash<int, int>& Marks() const { return m_marks; }
    void ClearMarks();
    // A typed text becomes a value as a .csv cell would (numbers, dates, else text).
    void SetText(int row, int column, const QString& text);
    // The style table of the sheet shown as a copy: its cells then show their number
    // format, alignment, font and fill (a row's mark still colours it).
    void SetStyleBook(const kv::Workbook* styles);
    // The copy's cell takes the style table's entry.
    void SetCellStyle(int row, int column, quint32 style);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    kv::Sheet m_sheet;
    QHash<int, int> m_marks;
    const kv::Workbook* m_book = nullptr;
    const kv::Workbook* m_styles = nullptr;
    int m_sheetIndex = 0;
    std::function<bool(int, int, const QString&)> m_write;
    std::function<QString(int, int, bool)> m_formula;
    int m_rows = 0, m_columns = 0; // as the view last heard

    int rowsWanted() const;
    int columnsWanted() const;
    QVariant styled(const QModelIndex& index, int role) const;
    QVariant copied(const QModelIndex& index, int role) const;
};
