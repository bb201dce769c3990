/*
 * Carries a view description over to a live grid in a fixed order: grid-wide options, each listed
 * column, gaps filled from the field catalogue, bands, visibility of unlisted fields, column order
 * and finally widths. The data set must already be bound, since the catalogue step and the hiding
 * of unlisted fields both read it from the grid.
 */
#include "platform/ui/GridView.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"

namespace kv::ui {

// Ignores case and returns the first match. The pointer goes into the columns vector, so a later
// add() may invalidate it.
TGridViewColumn* TGridView::column(const QString& field) {
    for (TGridViewColumn& c : columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// Binding comes first because the other overload asks the grid for its data set.
void AssignView(TDBGrid& grid, const TGridView& view, DataSet* dataSet) {
    grid.setDataSet(dataSet);
    AssignView(grid, view);
}

void AssignView(TDBGrid& grid, const TGridView& view) {
    grid.setFilterRowVisible(view.filterRow);
    grid.setFilterCaseInsensitive(view.filterCaseInsensitive);
    grid.setPreviewColumn(view.previewColumn);
    // Names are held in upper case so that the search for unlisted fields further down ignores
    // case.
    QStringList listed;
    QVector<TGridBand> bands;
    bool summaries = false;
    for (const TGridViewColumn& c : view.columns) {
        listed << c.field.toUpper();
        if (!c.caption.isEmpty()) grid.setColumnCaption(c.field, c.caption);
        if (!c.lookup.isEmpty()) grid.setColumnLookup(c.field, c.lookup);
        if (c.checkBox) grid.setColumnCheckBox(c.field);
        if (c.freeText || c.immediatePost) grid.setColumnLookupEditing(c.field, c.freeText, c.immediatePost);
        if (!c.buttons.isEmpty()) grid.setColumnButtons(c.field, c.buttons, c.buttonsEditable);
        if (!c.style.isEmpty()) grid.setColumnStyle(c.field, c.style);
        // Unlike the optional settings above, these three are set even at their defaults, so
        // assigning a view again resets them.
        grid.setColumnReadOnly(c.field, c.readOnly);
        grid.setColumnCustomizable(c.field, c.customizable);
        grid.setColumnVisible(c.field, c.visible);
        if (c.summary != GridSummary::None) {
            grid.setFooterSummary(c.field, c.summary);
            summaries = true;
        }
        if (c.band.isEmpty()) continue;
        // Bands are matched by caption, not by adjacency: columns banded A, B, A give two bands,
        // with the first and third columns both in A.
        auto band =
            std::find_if(bands.begin(), bands.end(), [&](const TGridBand& b) { return b.caption == c.band; });
        if (band == bands.end()) band = bands.insert(bands.end(), TGridBand{c.band, {}});
        band->fields << c.field;
    }
    // What the view leaves unsaid, the catalogue of the data set's table says.
    const auto* fib = qobject_cast<const FibDataSet*>(grid.dataSet());
    // For a data set of another class, or none, the table name stays empty and the catalogue is
    // skipped.
    if (const QString table = fib ? fib->updateTableName() : QString(); !table.isEmpty()) {
        const FieldCatalogue& catalogue = FieldCatalogue::instance();
        for (const QString& f : fib->fieldNames()) {
            const FieldInfo* info = catalogue.find(table, f);
            if (!info) continue;
            // A look-up from the view wins, because the catalogue's is used only where the grid
            // has none. Read-only works differently: the catalogue can add it even where the view
            // left the column editable, but never lifts it.
            if (!info->lookup.isEmpty() && grid.columnLookup(f).isEmpty())
                grid.setColumnLookup(f, info->lookup);
            if (info->readOnly) grid.setColumnReadOnly(f, true);
        }
    }
    grid.setBands(bands);
    if (summaries) grid.setFooterVisible(true);
    if (DataSet* ds = grid.dataSet(); ds && view.others == TGridView::Others::Hidden)
        for (const QString& f : ds->fieldNames())
            if (!listed.contains(f.toUpper())) grid.setColumnVisible(f, false);
    // Positions count only the columns the grid has: with A, B and C listed and B missing, A goes
    // to 0 and C to 1.
    if (view.others != TGridView::Others::ShownInPlace) {
        int position = 0;
        for (const TGridViewColumn& c : view.columns)
            if (grid.columnOf(c.field) >= 0) grid.moveColumn(c.field, position++);
    }
    // Widths last: auto-width shares the room out by the columns' own widths.
    if (view.autoWidth) grid.setColumnAutoWidth(*view.autoWidth);
    for (const TGridViewColumn& c : view.columns)
        if (c.width > 0) grid.setColumnWidth(c.field, c.width);
}

} // namespace kv::ui
