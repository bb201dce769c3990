/*
 * Lets the user edit a grid's columns through a list whose rows mirror them, passing each edit
 * straight on to the grid. Fill loads the controls from the grid with m_filling set, so the
 * signals this raises are not taken for edits; after that, itemChanged, previewChosen and the
 * check box handlers call the grid's setters. Rows are tied to columns by the field name stored on
 * each item, not by position, because the list leaves out columns hidden from customisation.
 * Execute wraps Fill in a modal run and lets go of the grid afterwards.
 */
#include "analyses/export/windows/GridCustomizeForm.h"

#include "core/forms/windows/WindowRegistry.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GridFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
// Item data role holding a row's field name; the caption cannot serve as the key because the user
// may edit it.
constexpr int kFieldRole = Qt::UserRole + 1;
}

// Builds the controls first and connects their signals last. No grid is attached yet, so the
// handlers test m_grid before they use it.
TcxGridCustomizeForm::TcxGridCustomizeForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("cxGridCustomizeForm"));
    setWindowTitle(QStringLiteral("Personalização de Colunas"));

    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Coluna"), QStringLiteral("Visível"), QStringLiteral("Largura")});
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    m_list->header()->setSectionResizeMode(ColCaption, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(ColVisible, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(ColWidth, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // A header emits sectionClicked only when its sections are clickable, and the menu below
    // depends on that signal.
    m_list->header()->setSectionsClickable(true);
    m_list->headerItem()->setTextAlignment(ColWidth, Qt::AlignRight | Qt::AlignVCenter);

    m_visibleMenu = new QMenu(this);
    m_visibleMenu->addAction(QStringLiteral("Marcar Todos"), this, [this] { MarkAll(true); });
    m_visibleMenu->addAction(QStringLiteral("Desmarcar Todos"), this, [this] { MarkAll(false); });
    // Only the "Visível" header opens the menu. It appears at the left edge of that section, just
    // under the header, and popup returns at once, leaving the actions to call MarkAll later.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != ColVisible) return;
        const QHeaderView* h = m_list->header();
        m_visibleMenu->popup(h->mapToGlobal(QPoint(h->sectionViewportPosition(section), h->height())));
    });

    m_autoWidth = new QCheckBox(QStringLiteral("Ajuste Horizontal"));
    m_autoHeight = new QCheckBox(QStringLiteral("Ajuste Vertical"));
    auto* widthBox = new QGroupBox(QStringLiteral("Ajuste Automático Horizontal"));
    (new QVBoxLayout(widthBox))->addWidget(m_autoWidth);
    auto* heightBox = new QGroupBox(QStringLiteral("Ajuste Automático Vertical"));
    (new QVBoxLayout(heightBox))->addWidget(m_autoHeight);

    m_up = new QPushButton(QStringLiteral("Mover para cima"));
    m_down = new QPushButton(QStringLiteral("Mover para baixo"));
    m_preview = new QComboBox;
    m_preview->setMinimumContentsLength(16);
    m_clearPreview = new QPushButton(QStringLiteral("Limpar"));
    m_clearPreview->setToolTip(QStringLiteral("Limpar coluna de Pré-visualização"));

    auto* side = new QVBoxLayout;
    side->addWidget(widthBox);
    side->addWidget(heightBox);
    side->addSpacing(8);
    side->addWidget(m_up);
    side->addWidget(m_down);
    side->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(side);

    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(new QLabel(QStringLiteral("Pré-visualização:")));
    previewRow->addWidget(m_preview, 1);
    previewRow->addWidget(m_clearPreview);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(previewRow);
    layout->addWidget(buttons);
    resize(520, 420);

    connect(m_list, &QTreeWidget::itemChanged, this, &TcxGridCustomizeForm::itemChanged);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    connect(m_up, &QPushButton::clicked, this, &TcxGridCustomizeForm::MoveUp);
    connect(m_down, &QPushButton::clicked, this, &TcxGridCustomizeForm::MoveDown);
    connect(m_clearPreview, &QPushButton::clicked, this, &TcxGridCustomizeForm::ClearPreview);
    // activated fires for a choice by the user and not for setCurrentIndex, so Fill and
    // ClearPreview can move the selection without setting the preview column again.
    connect(m_preview, &QComboBox::activated, this, &TcxGridCustomizeForm::previewChosen);
    // toggled, unlike activated, also fires when Fill calls setChecked, hence the m_filling test
    // here and in the next handler.
    connect(m_autoWidth, &QCheckBox::toggled, this, [this](bool on) {
        if (m_grid && !m_filling) m_grid->setColumnAutoWidth(on);
    });
    connect(m_autoHeight, &QCheckBox::toggled, this, [this](bool on) {
        if (m_grid && !m_filling) m_grid->setCellAutoHeight(on);
    });
}

// Rebuilds the list and the preview choices from the grid's current state. The guard restores
// m_filling on each way out, including the early return for no grid, which leaves both lists
// empty.
void TcxGridCustomizeForm::Fill(ui::TDBGrid* grid) {
    m_grid = grid;
    const QScopedValueRollback<bool> guard(m_filling, true);
    m_list->clear();
    m_preview->clear();
    if (!grid) return;
    for (const QString& field : grid->columnsInViewOrder()) {
        if (!grid->isColumnCustomizable(field)) continue;
        const QString caption = grid->columnCaption(field);
        m_preview->addItem(caption, field);
        auto* item = new QTreeWidgetItem(m_list);
        // The field name goes under its own role so that fieldOf still finds the column after its
        // caption has been edited.
        item->setData(ColCaption, kFieldRole, field);
        item->setText(ColCaption, caption);
        item->setCheckState(ColVisible, grid->isColumnVisible(field) ? Qt::Checked : Qt::Unchecked);
        // Stored as a number under the edit role, so the cell is edited as a number and
        // itemChanged can read it back with toInt.
        item->setData(ColWidth, Qt::EditRole, grid->columnWidth(field));
        item->setTextAlignment(ColWidth, Qt::AlignRight | Qt::AlignVCenter);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable |
                       Qt::ItemIsUserCheckable);
    }
    // A combo box selects its first entry by itself once one is added to an empty one; without
    // this reset a grid with no preview column would appear to have one.
    m_preview->setCurrentIndex(-1);
    // The extra entry also covers a preview column hidden from customisation, which the loop
    // skipped. With columns A, B, C and preview B the combo holds A, B, C, B and index 3 is
    // chosen, so a combo index is not a list row; read the field from the entry's data.
    if (!grid->previewColumn().isEmpty()) {
        // The preview column is offered once more at the end, and chosen.
        m_preview->addItem(grid->columnCaption(grid->previewColumn()), grid->previewColumn());
        m_preview->setCurrentIndex(m_preview->count() - 1);
    }
    m_autoWidth->setChecked(grid->columnAutoWidth());
    m_autoHeight->setChecked(grid->cellAutoHeight());
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    updateButtons();
}

// exec blocks until the window closes. The rows and the grid pointer are dropped afterwards
// because the form outlives this call and must not act on a grid it is no longer shown for.
void TcxGridCustomizeForm::Execute(ui::TDBGrid* grid) {
    if (!grid) return;
    Fill(grid);
    exec();
    m_list->clear();
    m_preview->clear();
    m_grid = nullptr;
}

QString TcxGridCustomizeForm::fieldOf(const QTreeWidgetItem* item) const {
    return item ? item->data(ColCaption, kFieldRole).toString() : QString();
}

// Passes one edited cell on to the grid. It also runs for changes made by code, such as those of
// MarkAll, and ignores them only while m_filling is set.
void TcxGridCustomizeForm::itemChanged(QTreeWidgetItem* item, int column) {
    if (m_filling || !m_grid) return;
    const QString field = fieldOf(item);
    switch (column) {
    case ColCaption:
        m_grid->setColumnCaption(field, item->text(ColCaption));
        break;
    case ColVisible:
        m_grid->setColumnVisible(field, item->checkState(ColVisible) == Qt::Checked);
        break;
    case ColWidth: {
        bool ok = false;
        const int width = item->data(ColWidth, Qt::EditRole).toInt(&ok);
        // A width must be a whole number above zero. For anything else, such as 0, the cell goes
        // back to the width the grid still has; the guard keeps that correction from entering this
        // handler again.
        if (ok && width > 0) {
            m_grid->setColumnWidth(field, width);
        } else {
            const QScopedValueRollback<bool> guard(m_filling, true);
            item->setData(ColWidth, Qt::EditRole, m_grid->columnWidth(field));
        }
        break;
    }
    default:
        break;
    }
}

// Changes only the check marks; itemChanged then carries each change to the grid, so this must not
// run with m_filling set.
void TcxGridCustomizeForm::MarkAll(bool visible) {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(ColVisible, visible ? Qt::Checked : Qt::Unchecked);
}

// Moves the current column in the grid first and then its row in the list. Row 0 and no current
// row (-1) do nothing.
void TcxGridCustomizeForm::MoveUp() {
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (row <= 0 || !m_grid) return;
    // The column goes just before the previous row's column on screen, so columns
    // hidden from customisation keep their places.
    const QString before = fieldOf(m_list->topLevelItem(row - 1));
    // The target is a position among all the grid's columns, not a list row. With H, A, B on
    // screen and H hidden from customisation, B is row 1 and moves to A's position 1, although its
    // new row is 0.
    const int target = m_grid->columnsInViewOrder().indexOf(before);
    m_grid->moveColumn(fieldOf(item), target);
    {
        // The grid already has the new order, so the list only has to follow it. Between the two
        // calls the item belongs to no list, and inserting it hands ownership back.
        const QScopedValueRollback<bool> guard(m_filling, true);
        m_list->takeTopLevelItem(row);
        m_list->insertTopLevelItem(row - 1, item);
    }
    // Taking the row out made another one current; choosing it again lets repeated clicks keep
    // moving the same column.
    m_list->setCurrentItem(item);
    updateButtons();
}

// The mirror of MoveUp, stopping at the last row. With A, H, B on screen and H hidden from
// customisation, A is row 0 and its target is B's position 2, not row 1.
void TcxGridCustomizeForm::MoveDown() {
    QTreeWidgetItem* item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row + 1 >= m_list->topLevelItemCount() || !m_grid) return;
    const QString after = fieldOf(m_list->topLevelItem(row + 1));
    const int target = m_grid->columnsInViewOrder().indexOf(after);
    m_grid->moveColumn(fieldOf(item), target);
    {
        const QScopedValueRollback<bool> guard(m_filling, true);
        m_list->takeTopLevelItem(row);
        m_list->insertTopLevelItem(row + 1, item);
    }
    m_list->setCurrentItem(item);
    updateButtons();
}

void TcxGridCustomizeForm::previewChosen(int index) {
    if (!m_grid || index < 0) return;
    m_grid->setPreviewColumn(m_preview->itemData(index).toString());
}

void TcxGridCustomizeForm::ClearPreview() {
    if (m_grid) m_grid->setPreviewColumn({});
    m_preview->setCurrentIndex(-1);
}

// Enables the buttons under the same row limits that MoveUp and MoveDown check. No current row
// gives -1, which disables both, as does a list with a single row.
void TcxGridCustomizeForm::updateButtons() {
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_list->topLevelItemCount());
}

TcxGridCustomizeForm& EnsurecxGridCustomizeForm() {
    return KeptWindow<TcxGridCustomizeForm>();
}

// Accepts no grid and then does nothing; the banded variant relies on this.
void AutoFitTableViewColumns(ui::TDBGrid* grid) {
    if (grid) ui::AutoFitColumns(*grid);
}

void AutoFitBandedViewColumns(ui::TDBGrid* grid) {
    // The bands span exactly their columns, so the columns' width is the bands' too.
    AutoFitTableViewColumns(grid);
}

} // namespace kv
