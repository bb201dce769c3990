#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::ui {
class TDBGrid;
}

namespace kv {

// "Personalização de Colunas": the columns of a grid (those not hidden from
// customisation, in their on-screen order) with caption, visibility and width; every
// change goes to the grid at once, there is nothing to cancel.
class TcxGridCustomizeForm : public QDialog {
    Q_OBJECT
public:
    explicit TcxGridCustomizeForm(QWidget* parent = nullptr);

    // Fills the list from the grid and shows the window modally; nothing for no grid.
    void Execute(ui::TDBGrid* grid);
    // Fills the list from the grid without showing the window.
    void Fill(ui::TDBGrid* grid);

    // The list's columns.
    enum { ColCaption = 0, ColVisible = 1, ColWidth = 2 };
    QTreeWidget* list() const { return m_list; }
    QComboBox* previewCombo() const { return m_preview; }
    QCheckBox* autoWidthBox() const { return m_autoWidth; }
    QCheckBox* autoHeightBox() const { return m_autoHeight; }
    QMenu* visibleMenu() const { return m_visibleMenu; }

    // What the controls do.
    void MoveUp();
    void MoveDown();
    void MarkAll(bool visible);
    void ClearPreview();

private:
    void itemChanged(QTreeWidgetItem* item, int column);
    void previewChosen(int index);
    QString fieldOf(const QTreeWidgetItem* item) const;
    void updateButtons();

    QPointer<ui::TDBGrid> m_grid;
    bool m_filling = false;
    QTreeWidget* m_list;
    QCheckBox* m_autoWidth;
    QCheckBox* m_autoHeight;
    QPushButton* m_up;
    QPushButton* m_down;
    QComboBox* m_preview;
    QPushButton* m_clearPreview;
    QMenu* m_visibleMenu;
};

// The run's one column chooser, made on first use.
TcxGridCustomizeForm& EnsurecxGridCustomizeForm();

// Column auto-width on exactly when the visible columns, at their own widths, fit in
// the grid's visible area; otherwise off, and the grid scrolls sideways.
void AutoFitTableViewColumns(ui::TDBGrid* grid);
// The same for a banded grid, whose bands span its columns.
void AutoFitBandedViewColumns(ui::TDBGrid* grid);

} // namespace kv
