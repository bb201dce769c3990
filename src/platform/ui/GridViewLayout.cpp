/*
 * Translates between a grid and the TGridViewState record that is written to ini files and
 * streams. Capturing starts from the state last stored in the grid and lays the live settings over
 * it, so details the grid does not manage itself survive a load and save. Applying goes the other
 * way and ends by storing the record in the grid for the next capture. The save and load functions
 * at the end differ only in the banded flag and in the reader or writer they pass to two shared
 * helpers.
 */
#include "platform/ui/GridViewLayout.h"

#include "platform/ui/DBGrid.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <functional>

namespace kv::ui {

// Begins with the stored state rather than an empty one; whatever is not overwritten below is
// passed on as it was.
TGridViewState GridViewStateOf(const TDBGrid& grid, bool banded) {
    TGridViewState st = grid.layoutState();
    st.name = grid.objectName();
    st.className = banded ? QStringLiteral("TDBGridBandedView") : QStringLiteral("TDBGridTableView");
    st.banded = banded;
    st.dataBound = grid.dataSet() != nullptr;
    st.cellAutoHeight = grid.cellAutoHeight();
    st.columnAutoWidth = grid.columnAutoWidth();
    st.footer = grid.footerVisible();
    st.previewColumn = grid.previewColumn();
    st.groupFooters = int(grid.groupFooters());
    st.dateGrouping = int(grid.dateGrouping());
    st.dateFormat = grid.dateFormat();
    st.dateFilters = grid.dateFilters();
    st.previewVisible = !grid.previewColumn().isEmpty();
    st.groupByBox = grid.groupByBoxVisible();
    // The record holds the opposite of the grid's advanced mode. Where that mode is not offered,
    // the stored value is left as it is.
    if (grid.advancedModeOffered()) st.gridMode = !grid.advancedMode();
    // Only a font or colour the user chose is kept; the program's own is not.
    st.font = grid.testAttribute(Qt::WA_SetFont) ? grid.font().toString() : QString();
    st.textColor = grid.textColor().isValid() ? grid.textColor().name() : QString();

    const QVector<TGridBand>& bands = grid.bands();
    if (banded) {
        QVector<TGridBandState> novas;
        for (int i = 0; i < bands.size(); ++i) {
            // Bands are paired with stored ones by position. A band beyond the stored list starts
            // from defaults and takes its position as id.
            TGridBandState b = i < st.bands.size() ? st.bands[i] : TGridBandState{};
            if (i >= st.bands.size()) b.id = i;
            b.caption = bands[i].caption;
            b.colIndex = i;
            int largura = 0;
            for (const QString& f : bands[i].fields)
                if (grid.isColumnVisible(f)) largura += grid.columnWidth(f);
            // A stored width is kept; only a zero is replaced by the sum of the band's visible
            // columns. Columns of 80 and 120 with a hidden one of 60 give 200.
            if (b.width == 0) b.width = largura;
            novas << b;
        }
        st.bands = novas;
    }

    QVector<TGridColumnState> colunas;
    const QStringList ordem = grid.columnsInViewOrder();
    for (int i = 0; i < ordem.size(); ++i) {
        const QString& f = ordem[i];
        // A column already in the stored state keeps its other attributes, the id among them; a
        // new one takes its column number as id.
        const int antes = st.columnByName(f);
        TGridColumnState c = antes >= 0 ? st.columns[antes] : TGridColumnState{};
        if (antes < 0) c.id = grid.columnOf(f);
        c.name = f;
        c.caption = grid.columnCaption(f);
        c.width = grid.columnWidth(f);
        c.visible = grid.isColumnVisible(f);
        c.index = i;
        // Cleared first, since the stored column may still name a band it has since left; -1 means
        // it stands in none.
        c.bandIndex = -1;
        c.colIndex = 0;
        for (int b = 0; b < bands.size(); ++b) {
            const int pos = bands[b].fields.indexOf(f);
            if (pos >= 0) {
                c.bandIndex = b;
                c.colIndex = pos;
                break;
            }
        }
        const int sort = grid.sortState().position(f);
        // Shifted to count from zero: position 1 becomes 0, and 0 becomes -1, which
        // ApplyGridViewState reads as not sorted.
        c.sortIndex = sort - 1;
        const auto order = grid.sortState().orderOf(f);
        // Stored as 0 for unsorted, 1 for ascending and 2 for descending.
        c.sortOrder = !order ? 0 : *order == Qt::AscendingOrder ? 1 : 2;
        // The lookup is by upper-case name, the form ApplyGridViewState also gives the group
        // columns; a column that is not grouped gets -1.
        c.groupIndex = int(grid.groupColumns().indexOf(f.toUpper()));
        colunas << c;
    }
    // The list is replaced whole, so stored columns the grid no longer has drop out here.
    st.columns = colunas;
    return st;
}

// The record may come from a file written for other columns, so columns the grid lacks are passed
// over when placing and grouping, and a font or colour that cannot be parsed leaves the grid's
// own.
void ApplyGridViewState(TDBGrid& grid, const TGridViewState& st) {
    if (grid.advancedModeOffered()) grid.setAdvancedMode(!st.gridMode);
    grid.setCellAutoHeight(st.cellAutoHeight);
    grid.setColumnAutoWidth(st.columnAutoWidth);
    grid.setFooterVisible(st.footer);
    grid.setGroupByBoxVisible(st.groupByBox);
    grid.setPreviewColumn(st.previewColumn);
    grid.setGroupFooters(GroupFooters(st.groupFooters));
    grid.setDateFormat(st.dateFormat);
    grid.setDateFilters(st.dateFilters);
    if (!st.font.isEmpty()) {
        QFont f;
        if (f.fromString(st.font)) grid.setGridFont(f);
    }
    if (!st.textColor.isEmpty() && QColor::isValidColorName(st.textColor))
        grid.setTextColor(QColor(st.textColor));

    QVector<TGridColumnState> colunas = st.columns;
    // Stable, so columns with equal indexes keep the order they have in the record.
    std::stable_sort(colunas.begin(), colunas.end(),
                     [](const TGridColumnState& a, const TGridColumnState& b) { return a.index < b.index; });
    const QStringList presentes = grid.columnsInViewOrder();
    int posicao = 0;
    for (const TGridColumnState& c : colunas) {
        if (!presentes.contains(c.name, Qt::CaseInsensitive)) continue;
        if (!c.caption.isEmpty()) grid.setColumnCaption(c.name, c.caption);
        if (c.width > 0) grid.setColumnWidth(c.name, c.width);
        grid.setColumnVisible(c.name, c.visible);
        // The counter moves on only for columns the grid has, so the targets have no gaps. Going
        // from left to right, each move leaves the columns already placed where they are.
        grid.moveColumn(c.name, posicao++);
    }

    // A record that is not banded, or has no bands, leaves the grid's present bands alone.
    if (st.banded && !st.bands.isEmpty()) {
        QVector<TGridBand> bandas(st.bands.size());
        for (int b = 0; b < st.bands.size(); ++b) bandas[b].caption = st.bands[b].caption;
        // Sorted by place within the band, so that appending the fields one by one gives each band
        // its right order. A band index outside the list leaves the column without a band.
        QVector<TGridColumnState> porBanda = colunas;
        std::stable_sort(
            porBanda.begin(), porBanda.end(),
            [](const TGridColumnState& a, const TGridColumnState& b) { return a.colIndex < b.colIndex; });
        for (const TGridColumnState& c : porBanda)
            if (c.bandIndex >= 0 && c.bandIndex < bandas.size()) bandas[c.bandIndex].fields << c.name;
        grid.setBands(bandas);
    }

    QVector<TGridColumnState> ordenadas;
    // Both values must say sorted: a sort index with order 0 is ignored.
    for (const TGridColumnState& c : colunas)
        if (c.sortIndex >= 0 && c.sortOrder > 0) ordenadas << c;
    std::stable_sort(
        ordenadas.begin(), ordenadas.end(),
        [](const TGridColumnState& a, const TGridColumnState& b) { return a.sortIndex < b.sortIndex; });
    QVector<TGridSortState::Column> sort;
    for (const TGridColumnState& c : ordenadas)
        sort.append({c.name, c.sortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder});
    // Sorting is set only when it differs, which spares the grid a needless new sort.
    if (!(sort == grid.sortState().columns())) grid.setSorting(sort);

    // Grouped by the columns with a group position, in its order; dates as the view says.
    QVector<TGridColumnState> agrupadas;
    for (const TGridColumnState& c : colunas)
        if (c.groupIndex >= 0 && presentes.contains(c.name, Qt::CaseInsensitive)) agrupadas << c;
    std::stable_sort(
        agrupadas.begin(), agrupadas.end(),
        [](const TGridColumnState& a, const TGridColumnState& b) { return a.groupIndex < b.groupIndex; });
    QStringList grupos;
    // Upper case again, so that the comparison with the grid's group columns below is not upset by
    // letter case alone.
    for (const TGridColumnState& c : agrupadas) grupos << c.name.toUpper();
    // Set before the group columns, so that a new grouping is made with the right date buckets
    // from the start.
    if (grid.dateGrouping() != DateGrouping(st.dateGrouping))
        grid.setDateGrouping(DateGrouping(st.dateGrouping));
    if (grupos != grid.groupColumns()) grid.setGroupColumns(grupos);
    // Becomes the base of the next GridViewStateOf, which takes from it band ids, band widths and
    // whatever else it does not read from the grid.
    grid.setLayoutState(st);
}

namespace {

// Captures the grid and hands the record to the writer, whose result is returned; a null grid
// gives false and nothing is written.
bool Guardar(TDBGrid* grid, bool banded, const std::function<bool(const TGridViewState&)>& escrever) {
    if (!grid) return false;
    return escrever(GridViewStateOf(*grid, banded));
}

// The reader receives a record already filled with the grid's current state, not a blank one. It
// works on a local copy, so a failed read returns false with the grid unchanged.
bool Carregar(TDBGrid* grid, bool banded, const std::function<bool(TGridViewState&)>& ler) {
    if (!grid) return false;
    TGridViewState st = GridViewStateOf(*grid, banded);
    if (!ler(st)) return false;
    ApplyGridViewState(*grid, st);
    return true;
}

} // namespace

// The banded flag decides the class name recorded and whether the bands are captured from the
// grid.
bool SaveBandedViewToIni(TDBGrid* grid, const QString& fileName) {
    return Guardar(grid, true, [&](const TGridViewState& s) { return SaveGridViewToIni(&s, fileName); });
}
bool SaveTableViewToIni(TDBGrid* grid, const QString& fileName) {
    return Guardar(grid, false, [&](const TGridViewState& s) { return SaveGridViewToIni(&s, fileName); });
}
bool LoadBandedViewFromIni(TDBGrid* grid, const QString& fileName) {
    return Carregar(grid, true, [&](TGridViewState& s) { return LoadGridViewFromIni(&s, fileName); });
}
bool LoadTableViewFromIni(TDBGrid* grid, const QString& fileName) {
    return Carregar(grid, false, [&](TGridViewState& s) { return LoadGridViewFromIni(&s, fileName); });
}
bool SaveBandedViewToStream(TDBGrid* grid, QIODevice* stream) {
    return Guardar(grid, true, [&](const TGridViewState& s) { return SaveGridViewToStream(&s, stream); });
}
bool SaveTableViewToStream(TDBGrid* grid, QIODevice* stream) {
    return Guardar(grid, false, [&](const TGridViewState& s) { return SaveGridViewToStream(&s, stream); });
}
bool LoadBandedViewFromStream(TDBGrid* grid, QIODevice* stream) {
    if (!stream) return false;
    return Carregar(grid, true, [&](TGridViewState& s) { return LoadGridViewFromStream(&s, stream); });
}

} // namespace kv::ui
