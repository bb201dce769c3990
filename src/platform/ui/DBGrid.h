#pragma once

#include "platform/data/FilterCriteria.h"
#include "platform/data/GridLayout.h"
#include "platform/data/Summaries.h"

#include <QColor>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QTreeWidget;
class QTreeWidgetItem;
class QKeyEvent;

namespace kv {
class DataSet;
class DataSetModel;
class Field;
class TMyIniFile;
} // namespace kv

namespace kv::ui {

class TDBGrid;
class TGroupedModel;
class TGroupByBox;
// How a date or date-and-time column groups its values (the grouping's "Agrupamento:").
enum class DateGrouping {
    Default = 0,
    DateTime = 1,
    RelativeToToday = 2,
    Hour = 3,
    Date = 4,
    Month = 5,
    Year = 6
};
// When group footers are shown ("Rodapé de Grupos:").
enum class GroupFooters { Hidden = 0, WhenExpanded = 1, Always = 2 };

// ---- sorting ----------------------------------------------------------------------------

// The sorted columns of a grid, in sort order. A header click cycles the clicked column
// unsorted → descending → ascending → unsorted; without Shift the other columns'
// sorting is cleared first.
class TGridSortState {
public:
    struct Column {
        QString field;
        Qt::SortOrder order;
        bool operator==(const Column& o) const { return field == o.field && order == o.order; }
    };
    void click(const QString& field, bool shift);
    void clear() { m_columns.clear(); }
    void setColumns(const QVector<Column>& columns) { m_columns = columns; }
    const QVector<Column>& columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }
    // The position (from 1) of a field in the sort, 0 when unsorted.
    int position(const QString& field) const;
    std::optional<Qt::SortOrder> orderOf(const QString& field) const;

private:
    QVector<Column> m_columns;
};

// The ORDER BY list of the sorted columns: each field's origin ("E.NOME"), else its
// name, quoted where needed, with " DESC" for descending. Names come from the data
// set's own fields only.
QString GridOrderClause(const DataSet& dataSet, const TGridSortState& sort);

// ---- filter row ----------------------------------------------------------------------

// What a filter-row cell holds for a field: text by prefix (or LIKE when it has "%" or
// "_"), numbers, dates and Booleans by equality; a leading "=", "<>", ">", ">=", "<" or
// "<=" picks the comparison. A date typed for a date-and-time field stands for the whole
// day. Empty: no condition. Throws FilterCriteriaError when the text is not a value of
// the field's kind.
std::vector<FilterCriteriaItem> FilterRowItems(const Field& field, const QString& text);

// ---- footer --------------------------------------------------------------------------

// The summaries (platform/data/Summaries.h) the footer shows.
using kv::ComputeSummaries;
using kv::ComputeSummary;
using kv::GridSummary;
using kv::GridSummaryRequest;
using kv::TSummaryAccumulator;

// ---- delegates -----------------------------------------------------------------------

// A column shown through a named lookup list of the registry, edited with its combo.
class TLookupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TLookupDelegate(const QString& listName, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    const QString& listName() const { return m_list; }
    // A typed text is a value too (upper case, at most maxLength when above 0), and a
    // value the list lacks shows as it is.
    void setFreeText(bool on, int maxLength = 0) {
        m_freeText = on;
        m_maxLength = maxLength;
    }
    // A chosen item reaches the model at once.
    void setImmediatePost(bool on) { m_immediate = on; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString m_list;
    bool m_freeText = false;
    bool m_immediate = false;
    int m_maxLength = 0;
};

// The editor of a tree look-up: the value's text, and the tree of the list's items
// under it (top-level items in bold), on the current one; double click, Enter or F4
// on an item chooses it.
class TTreeLookupEditor : public QLineEdit {
    Q_OBJECT
public:
    TTreeLookupEditor(const QString& listName, std::function<QString(const QString&)> parentOf,
                      QWidget* parent = nullptr);
    void setValue(const QVariant& value);
    const QVariant& value() const { return m_value; }
    // The tree shown under the editor, expanded, on the current value's item.
    void showTree();
    QTreeWidget* tree() const { return m_tree; }

signals:
    // An item was chosen (or the tree closed without one: `chosen` false).
    void closed(bool chosen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void choose(QTreeWidgetItem* item);
    QString m_list;
    QVariant m_value;
    QFrame* m_popup;
    QTreeWidget* m_tree;
};

// A look-up column whose list is a tree of codes: shown as a look-up, chosen from the
// tree; `parentOf` gives a code's parent ("" for a top-level one).
class TTreeLookupDelegate : public TLookupDelegate {
    Q_OBJECT
public:
    TTreeLookupDelegate(const QString& listName, std::function<QString(const QString&)> parentOf,
                        QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    std::function<QString(const QString&)> m_parentOf;
};

// Any other column edited in place: a text takes at most its column's length, and a
// number as many decimals as its column shows (its display format, else its scale),
// so nothing typed is cut or rounded on the way. A number is typed as text: what is no
// number reaches the field as typed, which refuses it with its own message.
class TFieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TFieldDelegate(std::function<const Field*(int column)> fieldOf, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The decimals a number column is edited with.
    static int EditDecimals(const Field& field);
    // Texts offered as a text column is typed in (none: nothing offered).
    std::function<QStringList(int column)> completionsOf;

private:
    std::function<const Field*(int)> m_fieldOf;
};

// A 0/1 column shown as a check box (null unchecked); a click stores 1 or 0.
class TCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
};

// A column with buttons at the right of its cells ("…", "X", "Ver"): the cell shows the
// first line of its value, and a click on a button is reported instead of editing. With
// an editing delegate the rest of the cell is edited through it, beside the buttons.
class TButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `editing` edits the rest of the cell; `shown` (a look-up's) draws it and, when no
    // editing one is given, is not used to edit.
    explicit TButtonsDelegate(const QStringList& captions, QObject* parent = nullptr,
                              QStyledItemDelegate* editing = nullptr, QStyledItemDelegate* shown = nullptr);
    const QStringList& captions() const { return m_captions; }
    bool editable() const { return m_editing != nullptr; }
    // Where button `button` sits in a cell (the widget gives the font).
    QRect buttonRect(const QRect& cell, int button, const QWidget* widget = nullptr) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

signals:
    void buttonClicked(int row, int button);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int buttonAt(const QRect& cell, const QPoint& pos, const QWidget* widget) const;
    QStringList m_captions;
    QStyledItemDelegate* m_editing;
    QStyledItemDelegate* m_shown;
};

// ---- the grid's pieces -----------------------------------------------------------------

// The named grid styles over the data: alternate rows ("cxStyleLinhaPar"), a style per
// column and a style chosen per row.
class TGridStyleModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
    std::function<QString(int row, const QString& field)> cellStyle;
    QHash<QString, QString> columnStyles; // field (upper case) → style
    bool alternateRows = true;
    QString fieldAt(int column) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QSet<QString> readOnlyColumns; // fields (upper case) shown but not edited in the grid
    QColor textColor;              // the text where no style gives one (invalid: the palette's)
    const TGridSortState* sort = nullptr;
    QHash<QString, QString> captions; // field (upper case) → caption
};

// The header with the filter row under the captions: one editor per column, kept
// under its section.
class TFilterHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TFilterHeader(TDBGrid* grid);
    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return m_filterVisible; }
    // Editors for the model's columns (made again when the columns change).
    void rebuildEditors();
    QLineEdit* editor(int logicalIndex) const { return m_editors.value(logicalIndex); }
    void clearEditors();
    QSize sizeHint() const override;
    // The row of band captions over the column captions (0 without bands).
    int bandHeight() const;
    void setModel(QAbstractItemModel* model) override;
    // Measuring the captions shapes every caption's text, and a model reset drops the
    // header's own measure: it is kept here across resets over the same columns, and
    // dropped when the columns, a caption or the font change.
    void forgetMeasure();

protected:
    void changeEvent(QEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent* e) override;
    // A caption dragged up onto the group-by box groups by its column.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void placeEditors();
    int m_pressed = -1; // the section a drag may take to the group-by box
    int captionHeight() const;
    QSize measure() const;
    void paintBand(QPainter* painter, const QRect& section, int logicalIndex) const;

    TDBGrid* m_grid;
    QVector<QLineEdit*> m_editors;
    bool m_filterVisible = false;
    mutable QSize m_measure;        // the captions' size hint (invalid: to measure)
    mutable int m_editorHeight = -1; // a filter editor's height (-1: to measure)
};

// The footer: the summaries of the columns, under their sections.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(TDBGrid* grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TDBGrid* m_grid;
};

// A caption over a run of columns.
struct TGridBand {
    QString caption;
    QStringList fields;
};

// The program's grid: a table view over a data set. The view's current row is the
// data set's current record. Column header clicks sort on the server, the filter row
// filters on the server, the footer shows column summaries, typing searches the
// focused column incrementally, and the columns' widths, order and visibility are kept
// as INI text.
class TDBGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    QTableView* view() const { return m_view; }
    DataSetModel* model() const { return m_model; }
    TGridStyleModel* styleModel() const { return m_styles; }
    TFilterHeader* header() const { return m_header; }
    TGridFooter* footer() const { return m_footer; }

    // The model column of a field; -1 when it is not shown.
    int columnOf(const QString& field) const;
    QString fieldAt(int column) const;
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // ---- columns
    void setColumnCaption(const QString& field, const QString& caption);
    // A list that is a check box (LookupList::checkBox) makes a check-box column.
    void setColumnLookup(const QString& field, const QString& listName);
    // Texts offered while a text column is typed in (the names typed before, say).
    void setColumnCompletions(const QString& field, const QStringList& texts);
    // A look-up whose list is a tree of codes, chosen from the tree.
    void setColumnTreeLookup(const QString& field, const QString& listName,
                             std::function<QString(const QString& code)> parentOf);
    void setColumnCheckBox(const QString& field);
    // A look-up column's editor: free text also takes a typed text (upper case, at most
    // the field's length); immediate writes a chosen item to the field at once.
    void setColumnLookupEditing(const QString& field, bool freeText, bool immediate);
    // Buttons at the right of the column's cells; a click moves to the row and sends
    // columnButtonClicked. Editable: the rest of the cell is typed in as any other.
    void setColumnButtons(const QString& field, const QStringList& captions, bool editable = false);
    // Shown but not edited in the grid (the data set may still change it).
    void setColumnReadOnly(const QString& field, bool readOnly = true);
    void setColumnStyle(const QString& field, const QString& styleName);
    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;
    // The caption shown (without the sort marks).
    QString columnCaption(const QString& field) const;
    // The look-up list a column is shown through ("" for none).
    QString columnLookup(const QString& field) const;
    // A column hidden from customisation stays out of the column chooser and the
    // simple XML export.
    void setColumnCustomizable(const QString& field, bool customizable);
    bool isColumnCustomizable(const QString& field) const;
    // The fields of the shown columns (visible or not) in their on-screen order.
    QStringList columnsInViewOrder() const;
    // Puts a column at a position of the on-screen order (from 0).
    void moveColumn(const QString& field, int position);
    // A column's own width: kept while it is hidden or stretched by auto-width.
    int columnWidth(const QString& field) const;
    void setColumnWidth(const QString& field, int width);

    // ---- bands: captions over groups of columns, in a row above the column captions
    void setBands(const QVector<TGridBand>& bands);
    const QVector<TGridBand>& bands() const { return m_bands; }
    // The caption of the band a field belongs to ("" for none).
    QString bandCaption(const QString& field) const;

    // ---- column auto-width: on, the visible columns are stretched in proportion to
    // their own widths to fill the grid; off, they keep their widths and the grid
    // scrolls.
    void setColumnAutoWidth(bool on);
    bool columnAutoWidth() const { return m_autoWidth; }
    // What the visible columns take at their own widths.
    int columnsNaturalWidth() const;
    // The width the columns have to fit in.
    int clientWidth() const;
    // Rows as high as their wrapped text.
    void setCellAutoHeight(bool on);
    bool cellAutoHeight() const { return m_autoHeight; }
    // The column whose text goes under each row, across the grid ("" for none); the
    // column itself is not shown among the others. One line, or the whole text wrapped
    // with cell auto-height.
    void setPreviewColumn(const QString& field);
    const QString& previewColumn() const { return m_previewColumn; }
    // The preview text under a row of the view, and the height it takes (0: none).
    QString previewText(int viewRow) const;
    int previewHeight(int viewRow) const;

    // ---- sorting: a header click (Shift adds to the sort)
    void headerClicked(int column, bool shift);
    // Header clicks sort only while allowed (the default); forbidding clears the sort.
    void setSortingAllowed(bool allowed);
    bool sortingAllowed() const { return m_sortingAllowed; }
    const TGridSortState& sortState() const { return m_sort; }
    void clearSorting();
    // Puts a sort in place as the header clicks would (kept as it was when it fails).
    void setSorting(const QVector<TGridSortState::Column>& columns);

    // ---- filter row
    void setFilterRowVisible(bool visible);
    // At once (the default) or when the cell is left.
    void setFilterImmediate(bool immediate) { m_filterImmediate = immediate; }
    bool filterImmediate() const { return m_filterImmediate; }
    void setFilterCaseInsensitive(bool on) { m_criteria.caseInsensitive = on; }
    // Types into the filter cell of a field and applies as the row would.
    void setFilterText(const QString& field, const QString& text);
    QString filterText(const QString& field) const;
    // The criteria the filter row holds; applying them is the filter applier's job.
    const FilterCriteria& filterCriteria() const { return m_criteria; }
    // A readable form of the filter (empty: no filter).
    QString filterDisplayText() const;
    void clearFilter();
    // Criteria made elsewhere (the filter builder, a saved filter) in place of the filter
    // row's, applied as the row's would be; `caption` is their readable form.
    void setFilterCriteria(const FilterCriteria& criteria, const QString& caption = {});
    // The last filter text the row could not read (empty when all is well).
    const QString& filterError() const { return m_filterError; }

    // ---- grouping: rows grouped by columns in order (every row read), each group with the
    // footer's summaries; read-only while grouped. No columns: the plain rows again.
    void setGroupColumns(const QStringList& fields);
    QStringList groupColumns() const { return m_groupFields; }
    bool isGrouped() const;
    void setGroupFooters(GroupFooters mode);
    GroupFooters groupFooters() const { return m_groupFooters; }
    void setDateGrouping(DateGrouping grouping);
    DateGrouping dateGrouping() const { return m_dateGrouping; }
    void setAllGroupsExpanded(bool expanded);
    TGroupedModel* groupedModel() const { return m_grouped; }
    // Adds a column to the grouping at a position (-1: after the others), or moves it
    // there; and takes one out.
    void groupByColumn(const QString& field, int position = -1);
    void ungroupColumn(const QString& field);
    // The data-set row a view index shows (-1: a group row or footer), and back.
    int dataRowOf(const QModelIndex& index) const;
    QModelIndex viewIndex(int dataRow, int column) const;

    // ---- advanced mode: every row read, and grouped, sorted and summed by the grid
    // itself, with the group-by box and the footer shown. Off again: the groups go (the
    // last first), the server sorts, box and footer are hidden.
    void setAdvancedMode(bool on);
    bool advancedMode() const { return m_advanced; }
    // Grids that offer advanced mode (the analyses) take it from a layout's grid mode.
    void setAdvancedModeOffered(bool on) { m_advancedOffered = on; }
    bool advancedModeOffered() const { return m_advancedOffered; }
    // The box over the grid the grouped columns stand in; a header dropped on it groups.
    void setGroupByBoxVisible(bool visible);
    bool groupByBoxVisible() const;
    TGroupByBox* groupByBox() const { return m_groupBox; }

    // ---- view options
    // How days read in group rows (Qt date format; "" the default).
    void setDateFormat(const QString& format);
    const QString& dateFormat() const { return m_dateFormat; }
    // The date filters the filter builder offers for this grid (DateFilterKind flags).
    void setDateFilters(int kinds) { m_dateFilters = kinds; }
    int dateFilters() const { return m_dateFilters; }
    // The font of the rows, captions and footer.
    void setGridFont(const QFont& font);
    // The rows' text colour (invalid: the palette's).
    void setTextColor(const QColor& color);
    QColor textColor() const;

    // ---- footer
    void setFooterSummary(const QString& field, GridSummary kind);
    GridSummary footerSummary(const QString& field) const { return m_summaries.value(field.toUpper()); }
    void setFooterVisible(bool visible);
    bool footerVisible() const;
    // The footer's text of a field ("" without a summary).
    QString footerText(const QString& field) const;

    // ---- incremental search over the focused column: the first row whose shown text
    // begins with what was typed (case ignored). It looks through the rows read so far
    // and at most kIncSearchReadAhead more per keystroke, so a huge select is never
    // read to its end.
    static constexpr int kIncSearchReadAhead = 2048;
    void setIncSearch(bool on) { m_incSearch = on; }
    bool incSearch() const { return m_incSearch; }
    // Adds text to the search; true when a row matched.
    bool incSearchType(const QString& text);
    const QString& incSearchText() const { return m_incText; }
    void incSearchReset() { m_incText.clear(); }

    // ---- editing rows as a data-aware grid does: a row being edited stays so until it
    // is left (then posted) or cancelled (Esc); Enter moves to the next cell; with
    // appending allowed, Down on the last row appends a row, focused on its first
    // editable cell.
    void setRowEditing(bool on);
    bool rowEditing() const { return m_rowEditing; }
    void setAppendAllowed(bool on) { m_appendAllowed = on; }
    bool appendAllowed() const { return m_appendAllowed; }
    // Keys pressed in a cell, with or without its editor open: true when taken.
    std::function<bool(const QString& field, QKeyEvent* event)> editKeyDown;
    // The editor open in the current cell (nullptr: none), and its text.
    QWidget* currentEditor() const;
    QString editingText() const;
    void setEditingText(const QString& text);
    // Closes the open editor, writing what it holds into the row (or dropping it).
    void commitEditor();
    void cancelEditor();
    // The current cell's field, and a move of the current cell within its row.
    QString focusedField() const;
    void focusField(const QString& field);
    // The first visible column that may be edited ("" when none).
    QString firstEditableField() const;
    // The current cell moves on to the next visible column of its row (as Enter does).
    void moveToNextCell();
    // An editor the grid's delegates made: its keys go to editKeyDown.
    void watchEditor(QWidget* editor);
    // A window's own editor for a field's cells (nullptr: the grid's), filled and read
    // through its user property.
    std::function<QWidget*(const QString& field, QWidget* parent)> editorOf;

    // ---- layout: column widths, order, visibility and the captions the user gave
    void SaveLayout(TMyIniFile& ini, const QString& section) const;
    void RestoreLayout(const TMyIniFile& ini, const QString& section);
    QString LayoutText() const;
    void RestoreLayoutText(const QString& text);
    // The whole stored layout of the view, what the grid draws and what it keeps
    // without drawing it yet (band ids, alignments, tags, …): see GridViewLayout.h.
    const TGridViewState& layoutState() const { return m_layoutState; }
    void setLayoutState(const TGridViewState& state) { m_layoutState = state; }

    // ---- how sorting and filtering reach a Firebird data set (installed by the core)
    struct Services {
        // The order in effect put in place and the data re-read; false when it failed.
        std::function<bool(DataSet* dataSet, const QString& order)> setOrder;
        // The criteria into the data set's "cxFilter" condition (throws FilterCriteriaError).
        std::function<void(QWidget* grid, const FilterCriteria* criteria, DataSet* dataSet,
                           const QString& filterText)>
            applyFilter;
    };
    static Services SetServices(Services services);
    static const Services& services();

signals:
    // The filter changed (applied, or refused: see filterError()).
    void filterChanged();
    void sortChanged();
    void columnButtonClicked(const QString& field, int button);
    // The current cell moved to another column ("" when there was none).
    void focusedFieldChanged(const QString& previous, const QString& current);
    void advancedModeChanged(bool on);
    // The grouped columns changed.
    void groupingChanged();
    // A column was shown or hidden, or the preview column changed.
    void columnsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TFilterHeader;
    friend class TGridFooter;
    void modelReset();
    void syncViewToDataSet();
    void syncDataSetToView(const QModelIndex& current);
    void applySort();
    void filterEdited(int column, const QString& text, bool finished);
    void applyFilter();
    void applyCriteria(const FilterCriteria& criteria);
    // The delegates are made again when a setting changed (force) or the columns did;
    // a reset over the same columns keeps them.
    void applyColumnSettings(bool force = true);
    void invalidateSummaries();
    void fitColumns();
    bool viewKey(QKeyEvent* key);
    void editorClosed(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    int incSearchRow(int fieldIndex, const QString& prefix) const;

    void applyGrouping();
    void setViewModel(QAbstractItemModel* model);
    void updateRowHeights();
    // The data set's rows (all read) in the order of the sorted headers; empty unsorted.
    QVector<int> memoryOrder() const;
    TGroupByBox* m_groupBox = nullptr;
    bool m_advanced = false;
    bool m_advancedOffered = false;
    QString m_dateFormat;
    int m_dateFilters = 0xff;
    QTableView* m_view;
    TGroupedModel* m_grouped = nullptr;
    QStringList m_groupFields;
    GroupFooters m_groupFooters = GroupFooters::WhenExpanded;
    DateGrouping m_dateGrouping = DateGrouping::Default;
    DataSetModel* m_model;
    TGridStyleModel* m_styles;
    TFilterHeader* m_header;
    TGridFooter* m_footer;
    QPointer<DataSet> m_dsWatched;
    QList<QMetaObject::Connection> m_dsLinks;
    bool m_syncing = false;
    bool m_readOnly = false;
    bool m_focusBeforeReset = false;

    QHash<QString, QString> m_captions;
    QHash<QString, QString> m_lookups;
    QHash<QString, std::function<QString(const QString&)>> m_treeParents;
    QHash<QString, QStringList> m_completions;
    QHash<QString, bool> m_checkBoxes;
    QSet<QString> m_freeText;
    QSet<QString> m_immediatePost;
    QHash<QString, QStringList> m_buttons;
    QSet<QString> m_buttonsEditable;
    bool m_rowEditing = false;
    bool m_appendAllowed = false;
    QString m_focusedField;
    QHash<QString, bool> m_hidden;
    QHash<QString, bool> m_notCustomizable;
    QHash<QString, int> m_naturalWidths; // field (upper) → the column's own width
    bool m_autoWidth = false;
    bool m_fitting = false;
    bool m_autoHeight = false;
    QString m_previewColumn;
    QList<QAbstractItemDelegate*> m_delegates;

    TGridSortState m_sort;
    bool m_sortingAllowed = true;
    std::optional<QString> m_baseOrder;

    bool m_filterImmediate = true;
    QHash<QString, QString> m_filterTexts; // field (upper) → text
    QStringList m_editorFields;            // the columns the filter cells were made for
    QStringList m_delegateFields;          // the columns the delegates were made for
    FilterCriteria m_criteria;
    QString m_builderCaption; // the criteria came from setFilterCriteria
    QString m_filterError;
    TGridViewState m_layoutState;

    QVector<TGridBand> m_bands;
    QHash<QString, GridSummary> m_summaries;
    mutable QHash<QString, QString> m_summaryCache;
    mutable bool m_summaryValid = false;

    bool m_incSearch = false;
    QString m_incText;
    int m_incColumn = -1;
};

} // namespace kv::ui
