#pragma once

#include "documents/engine/Grelhas.h"
#include "platform/ui/DBGrid.h"

#include <QPointer>
#include <functional>

// A size/colour grid shown on the program grid: band "Cores" with "Cor" and "Nome",
// band "Tamanhos" with one column per size, band "Totais" with "Total", and the sums
// of the sizes and the total in the footer. The article window shows stock per cell
// with it; the grid editor of a document line edits the line's quantities.
class TGrelhasBandedView : public TGrelhas {
    Q_OBJECT
public:
    // Shows itself in grid, or in a grid of its own made in parent.
    TGrelhasBandedView(TMyDM& dm, kv::ui::TDBGrid* grid = nullptr, QWidget* parent = nullptr);
    ~TGrelhasBandedView() override;

    kv::ui::TDBGrid* Grid() const { return m_grid; }

    // The caption of the focused column (a size) and the colour of the focused row.
    QString FocusedCellCaption() const;
    QString FocusedRowCaption() const;
    QVariant FocusedCellValue() const;

    // A double click on a size cell.
    std::function<void(TGrelhasBandedView&)> NotifyEvent;

private:
    void ShowCells();
    bool IsSizeColumn(int column) const;

    QPointer<kv::ui::TDBGrid> m_grid;
    bool m_freeView = false;
};
