#pragma once

// The sheet grid of the spreadsheet tool: a table view over one sheet of the edited
// workbook, with the cells' styles, merged ranges as spans, hidden rows and columns,
// thin, thick and double lines, the sheet's view options (grid, titles, formulas, R1C1
// titles) and the clipboard. Every change goes through the workbook's editor, so undo
// sees it; the grid shows the result.

#include "core/forms/windows/SpreadsheetModel.h"
#include "output/spreadsheet/engine/SheetEdit.h"

#include <QStyledItemDelegate>
#include <QTableView>

class QMimeData;

// Draws a cell's lines; the grid calls it over the grid lines, after the cells.
class TSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A text longer than its cell runs on over the empty cells to its right.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A vertical (or horizontal) line of the style on the grid line at `at`, from `from`
    // to `to`.
    static void PaintLine(QPainter& painter, kv::LineStyle style, bool vertical, int at, int from, int to,
                          const QColor& background);
};

class TSheetGrid : public QTableView {
    Q_OBJECT
public:
    // The clipboard format of the program's own cells.
    static const QString kMimeType;

    explicit TSheetGrid(QWidget* parent = nullptr);

    // The workbook's editor and the sheet shown.
    void SetEditor(kv::SheetEditor* editor, int sheet);
    kv::SheetEditor* Editor() const { return m_editor; }
    int SheetIndex() const { return m_sheet; }
    void SetSheetIndex(int sheet);
    TSpreadsheetModel* Model() const { return m_model; }

    // The workbook changed: cells, spans, hidden rows and columns and view options again.
    void Refresh();
    // The selection's bounding range (the current cell when nothing is selected).
    kv::CellRange Selection() const;
    void SelectRange(const kv::CellRange& range);

    // The view options of the sheet shown ("Mostrar &grelha", "Mostrar &títulos",
    // "Mostrar &fórmulas", numbers in the column titles).
    void SetShowGrid(bool on);
    void SetShowHeaders(bool on);
    void SetShowFormulas(bool on);
    void SetR1C1(bool on);

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // What a copy of the selection puts on the clipboard.
    QMimeData* MimeOfSelection() const;
    // Pastes at the selection's top-left cell.
    void PasteMime(const QMimeData* mime);

    using QTableView::edit;
    bool IsEditingInPlace() const { return state() == QAbstractItemView::EditingState; }

signals:
    // A change was refused (a formula that does not read, a selection too large); the
    // message is for the user.
    void Refused(const QString& message);
    // Anything the tool's commands show may have changed (the selection or the cells).
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    kv::SheetEditor* m_editor = nullptr;
    int m_sheet = 0;
    TSpreadsheetModel* m_model;
    TSheetDelegate* m_delegate;
    QSet<int> m_hiddenRows, m_hiddenColumns, m_sizedRows, m_sizedColumns;
    QVector<kv::CellRange> m_spans;

    kv::Sheet* CurrentSheet() const;
    bool Write(int row, int column, const QString& text);
    template <typename F> bool Guarded(F&& change);
};
