/*
 * Shows the size and colour cells held by the base class in a grid, either one handed in or one
 * made here. The base's loaded signal runs ShowCells, which builds the columns afresh and ties the
 * grid to Cells(); its clearing signal unties them. Columns are read by position: 0 and 1 describe
 * the colour, sizes start at 2 and the total comes last, so the order in ShowCells, IsSizeColumn
 * and the Focused methods must change together.
 */
#include "documents/windows/GrelhasBandedView.h"

#include "platform/data/MemTable.h"
#include "platform/ui/GridView.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

using namespace kv;
using namespace kv::ui;

TGrelhasBandedView::TGrelhasBandedView(TMyDM& dm, TDBGrid* grid, QWidget* parent)
    : TGrelhas(dm, nullptr, nullptr, nullptr), m_grid(grid) {
    // A grid made here without a parent has no other owner, so m_freeView marks it for the
    // destructor to delete.
    if (!m_grid) {
        m_grid = new TDBGrid(parent);
        m_freeView = !parent;
    }
    m_grid->setObjectName(QStringLiteral("grelhas"));
    m_grid->setFooterVisible(true);
    QTableView* v = m_grid->view();
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setTabKeyNavigation(true);
    v->horizontalHeader()->setSectionsClickable(false);
    v->horizontalHeader()->setSectionsMovable(false);
    // Each typed value is posted at once, so the row's total and the footer follow.
    connect(v->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (Cells().active()) Cells().checkBrowseMode();
    });
    connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (IsSizeColumn(index.column()) && NotifyEvent) NotifyEvent(*this);
    });
    connect(this, &TGrelhas::loaded, this, &TGrelhasBandedView::ShowCells);
    connect(this, &TGrelhas::clearing, this, [this] {
        if (!m_grid) return;
        m_grid->setBands({});
        m_grid->setDataSet(nullptr);
    });
}

// The grid may outlive this object, so it is untied first, while the base's cells still exist. The
// QPointer is null if the grid has already gone.
TGrelhasBandedView::~TGrelhasBandedView() {
    if (m_grid) m_grid->setDataSet(nullptr);
    if (m_freeView) delete m_grid.data();
}

bool TGrelhasBandedView::IsSizeColumn(int column) const {
    return column >= 2 && column < ColCount() - 1;
}

void TGrelhasBandedView::ShowCells() {
    if (!m_grid) return;
    if (!Cells().active()) {
        m_grid->setBands({});
        m_grid->setDataSet(nullptr);
        return;
    }
    m_grid->setReadOnly(ReadOnly());
    TGridView view{.others = TGridView::Others::ShownInPlace};
    const QString cores = QStringLiteral("Cores");
    view.add({.field = kCor, .caption = QStringLiteral("Cor"), .band = cores, .readOnly = true, .width = 60});
    view.add(
        {.field = kNome, .caption = QStringLiteral("Nome"), .band = cores, .readOnly = true, .width = 125});
    // A few sizes still leave the band's caption room.
    const QString tamanhos = QStringLiteral("Tamanhos");
    // The caption's width plus 16 is shared among the sizes, rounded up, with 40 as the least: a
    // width of 80 over 2 sizes gives (80 + 16 + 1) / 2 = 48 each, over 4 sizes 40.
    const int n = int(Tamanhos().size());
    const int largura =
        n > 0 ? std::max(40, (m_grid->fontMetrics().horizontalAdvance(tamanhos) + 16 + n - 1) / n) : 40;
    for (int i = 0; i < n; ++i)
        view.add({.field = SizeField(i),
                  .caption = Tamanhos()[i],
                  .band = tamanhos,
                  .width = largura,
                  .summary = GridSummary::Sum});
    view.add({.field = kTotal,
              .caption = QStringLiteral("Total"),
              .band = QStringLiteral("Totais"),
              .readOnly = true,
              .width = 60,
              .summary = GridSummary::Sum});
    AssignView(*m_grid, view, &Cells());
}

QString TGrelhasBandedView::FocusedCellCaption() const {
    if (!m_grid || !Cells().active()) return {};
    // With no current cell the column is -1, which IsSizeColumn refuses; column 2 gives the first
    // size.
    const int c = m_grid->view()->currentIndex().column();
    return IsSizeColumn(c) ? Tamanhos().value(c - 2) : QString();
}

QString TGrelhasBandedView::FocusedRowCaption() const {
    if (!m_grid || !Cells().active() || Cells().isEmpty()) return {};
    return Cells().value(kCor).toString();
}

QVariant TGrelhasBandedView::FocusedCellValue() const {
    if (!m_grid || !Cells().active() || Cells().isEmpty()) return {};
    // The view's column number serves as the field number in Cells(), so both must keep the same
    // order.
    const int c = m_grid->view()->currentIndex().column();
    return c >= 0 && c < Cells().fieldCount() ? Cells().value(c) : QVariant();
}
