/*
 * Runs a modal, read-only row picker over one query whose rows are narrowed by named conditions
 * that can be switched on and off separately. The letter tabs, the inactive switch, the two lookup
 * filters and the advanced filter each end in RefreshSearch, which closes the query, applies the
 * conditions and opens it again. RunSearch opens the lookup lists around ExecuteSearch, which
 * prepares the query, shows the window and hands back the accepted row. The flag _Closed holds
 * refreshes back outside a search and while several conditions change together. A subclass sets
 * the select and then calls FormCreate before the first search.
 */
#include "masterdata/pickers/windows/TableSearch.h"

#include "core/forms/windows/GridUtils.h"

#include "masterdata/pickers/windows/FiltroAvancadoDlg.h"
#include "platform/data/Messages.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

using kv::FibDataSet;

namespace {

// The names under which the query keeps its conditions. The lookup filters also derive their bound
// value's name from them: FILTRO1 binds FILTRO1_V.
const QString kFiltro1 = QStringLiteral("FILTRO1");
const QString kFiltro2 = QStringLiteral("FILTRO2");
const QString kLetra = QStringLiteral("FILTRO_LETRA");
const QString kSimbolos = QStringLiteral("FILTRO_SIMBOLOS");
const QString kInactivo = QStringLiteral("INACTIVO");

} // namespace

TTableSearchForm::TTableSearchForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TableSearchForm"));
    setWindowTitle(QStringLiteral("Pesquisa de Entidades"));
    resize(804, 450);

    tqTableQuery = kv::NewFIBDataSet(this, dm.WorkDatabase(), &dm.WorkReadTransaction());
    tqTableQuery->setObjectName(QStringLiteral("tqTableQuery"));
    tqTableQuery->setReadOnly(true);
    tqFiltro1 = kv::NewFIBDataSet(this, dm.WorkDatabase(), &dm.WorkReadTransaction());
    tqFiltro1->setObjectName(QStringLiteral("tqFiltro1"));
    tqFiltro1->setReadOnly(true);
    tqFiltro2 = kv::NewFIBDataSet(this, dm.WorkDatabase(), &dm.WorkReadTransaction());
    tqFiltro2->setObjectName(QStringLiteral("tqFiltro2"));
    tqFiltro2->setReadOnly(true);

    barPesquisas = AddBar(QStringLiteral("Pesquisas"));
    btnMostrarInactivos = new QAction(QStringLiteral("Mostrar Inactivos"), this);
    btnMostrarInactivos->setCheckable(true);
    connect(btnMostrarInactivos, &QAction::toggled, this, [this] { ToggleInactivos(); });
    barPesquisas->addLargeButton(btnMostrarInactivos);
    FiltroAvancadoBtn = new QAction(QStringLiteral("Filtro Avançado"), this);
    connect(FiltroAvancadoBtn, &QAction::triggered, this, [this] { FiltroAvancado(); });
    barPesquisas->addLargeButton(FiltroAvancadoBtn);
    VerFichaBtn = new QAction(QStringLiteral("Abrir Ficha da Entidade"), this);
    VerFichaBtn->setVisible(false); // the caller enables it
    connect(VerFichaBtn, &QAction::triggered, this, [this] { VerFicha(); });
    barPesquisas->addLargeButton(VerFichaBtn);
    bcIncSearch = new QComboBox;
    bcIncSearch->setObjectName(QStringLiteral("bcIncSearch"));
    bcIncSearch->setToolTip(QStringLiteral("Campo para pesquisa"));
    bcIncSearch->addItems({QStringLiteral("ID"), QStringLiteral("NOME")});
    // Connected after addItems: filling the empty combo changes its text, and the slot uses
    // SearchGrid, which is created only further down.
    connect(bcIncSearch, &QComboBox::currentTextChanged, this, [this] { IncSearchFieldChanged(); });
    // The field above its hint, and the hint wrapped, so that the ribbon fits the
    // window's designed width with both filters.
    auto* hint = new QLabel(QStringLiteral("Para pesquisa incremental, basta escolher o campo ao lado e "
                                           "escrever texto directamente na grelha."));
    hint->setWordWrap(true);
    hint->setFixedWidth(250);
    {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(2, 0, 2, 0);
        column->setSpacing(2);
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(QStringLiteral("Campo:"));
        caption->setBuddy(bcIncSearch);
        row->addWidget(caption);
        row->addWidget(bcIncSearch, 1);
        column->addLayout(row);
        column->addWidget(hint);
        barPesquisas->addWidget(box);
    }

    barFiltroCombos = AddBar(QStringLiteral("Filtros"));
    lcbFiltro1 = new kv::ui::TLookupComboBox;
    lcbFiltro2 = new kv::ui::TLookupComboBox;
    lblFiltro1 = new QLabel;
    lblFiltro2 = new QLabel;
    btnLimparFiltro1 = new QToolButton;
    btnLimparFiltro2 = new QToolButton;
    // The two filters one above the other.
    auto* filters = new QWidget;
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(2, 2, 2, 2);
    int which = 1;
    for (auto [combo, clear] :
         {std::pair{lcbFiltro1, btnLimparFiltro1}, std::pair{lcbFiltro2, btnLimparFiltro2}}) {
        combo->setObjectName(QStringLiteral("lcbFiltro%1").arg(which));
        combo->setMinimumWidth(190);
        clear->setText(QStringLiteral("X"));
        connect(combo, &kv::ui::TLookupComboBox::valueChosen, this, [this] { ApplyLookupFilters(); });
        // The lambda captures which by value, so each button keeps its own number, 1 or 2,
        // although the counter moves on to 3 after the loop.
        connect(clear, &QToolButton::clicked, this, [this, which] { ClearFiltro(which); });
        QLabel* caption = which == 1 ? lblFiltro1 : lblFiltro2;
        caption->setBuddy(combo);
        grid->addWidget(caption, which - 1, 0);
        grid->addWidget(combo, which - 1, 1);
        grid->addWidget(clear, which - 1, 2);
        ++which;
    }
    barFiltroCombos->addWidget(filters);
    SetFiltroCaptions(QStringLiteral("Filtro 1:"), QStringLiteral("Filtro 2:"));
    barFiltroCombos->hide();

    SearchGrid = new kv::ui::TDBGrid;
    SearchGrid->setObjectName(QStringLiteral("SearchGrid"));
    SearchGrid->setDataSet(tqTableQuery);
    SearchGrid->setReadOnly(true);
    SearchGrid->setFilterRowVisible(true);
    SearchGrid->setIncSearch(true);
    SearchGrid->setToolTip(QStringLiteral("(Alt + Letra) = escolher separador | F4=sair e aceitar selecção"));
    // Installed after the grid's own filter, so the window's keys come first.
    SearchGrid->view()->installEventFilter(this);
    connect(SearchGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { AcceptSelection(); });
    connect(SearchGrid, &kv::ui::TDBGrid::filterChanged, this,
            [this] { LastFilterText = SearchGrid->filterDisplayText(); });
    BodyLayout()->addWidget(SearchGrid, 1);

    TabSet = new QTabBar;
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedSouth);
    // Every letter in sight at the window's designed width: narrow tabs, no scrolling.
    TabSet->setUsesScrollButtons(false);
    TabSet->setExpanding(true);
    TabSet->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 14px; padding: 3px 4px; }"));
    // The positions matter: "123" is 0, A to Z are 1 to 26 and "#" is 27. kTabTodos and the Alt +
    // letter arithmetic in HandleKey depend on them.
    TabSet->addTab(QStringLiteral("123"));
    for (char c = 'A'; c <= 'Z'; ++c) TabSet->addTab(QString(QLatin1Char(c)));
    TabSet->addTab(QStringLiteral("#"));
    // Connected after the tabs are in, because adding the first one already changes the current
    // index. Later changes reach the query only while _Closed is false.
    connect(TabSet, &QTabBar::currentChanged, this, [this] { RefreshSearch(); });
    BodyLayout()->addWidget(TabSet);
}

TTableSearchForm::~TTableSearchForm() = default;

void TTableSearchForm::SetFiltroCaptions(const QString& caption1, const QString& caption2) {
    lblFiltro1->setText(caption1);
    lblFiltro2->setText(caption2);
}

// Registers the conditions once, so that later code only switches them or gives them new text and
// values. All start disabled except the one that hides inactive rows, which follows the button.
void TTableSearchForm::FormCreate() {
    _OrderBy = tqTableQuery->orderClause();
    SqlText = tqTableQuery->selectSql();
    LastFilterText.clear();
    LastUserID = DataModule().UserID;
    LastTabIndex = 1;
    // The lookup conditions have no text yet; ApplyLookupFilters supplies it together with the
    // bound value.
    tqTableQuery->setCondition(kFiltro1, QString(), false);
    tqTableQuery->setCondition(kFiltro2, QString(), false);
    // Stays disabled until RefreshSearch binds :L to the letter of the chosen tab.
    tqTableQuery->setCondition(kLetra, QStringLiteral("(T.NOME_1ST_CHAR = :L)"), false);
    tqTableQuery->setCondition(kSimbolos,
                               QStringLiteral("(T.NOME_1ST_CHAR < 'A') or (T.NOME_1ST_CHAR > 'Z')"), false);
    tqTableQuery->setCondition(kInactivo, QStringLiteral("(T.INACTIVO = 0)"),
                               !btnMostrarInactivos->isChecked());
    bcIncSearch->setCurrentText(QStringLiteral("NOME"));
}

// Only stores the select of the list. RunSearch opens it for the duration of a search, and a
// filter that was never given a select is left closed there.
void TTableSearchForm::SetFiltro(int which, const QString& caption, const QString& listSql) {
    (which == 1 ? lblFiltro1 : lblFiltro2)->setText(caption);
    (which == 1 ? tqFiltro1 : tqFiltro2)->setSelectSql(listSql);
    barFiltroCombos->show();
}

bool TTableSearchForm::RunSearch(const QString& caption, bool showDlgButton, QVariant& AID, qint64& ARecNo) {
    // Shown when asked for; usable only once the kind's record window is there.
    const bool ficha = HasRecordWindow(RecordKind(TableType));
    VerFichaBtn->setVisible(showDlgButton);
    VerFichaBtn->setEnabled(showDlgButton && ficha);
    const QString fichaHint = ficha ? QStringLiteral("Abrir Ficha da Entidade")
                                    : QStringLiteral("Abrir Ficha da Entidade (Ainda não disponível)");
    VerFichaBtn->setToolTip(fichaHint);
    VerFichaBtn->setStatusTip(fichaHint);
    // An empty caption keeps the title the window already has.
    if (!caption.isEmpty()) setWindowTitle(caption);
    auto closeLists = [this] {
        tqFiltro1->close();
        tqFiltro2->close();
    };
    // The lists must be open before ExecuteSearch, which copies their rows into the combos. They
    // are closed on both ways out, so a failed search leaves no list open.
    try {
        if (!tqFiltro1->selectSql().isEmpty()) tqFiltro1->open();
        if (!tqFiltro2->selectSql().isEmpty()) tqFiltro2->open();
        ExecuteSearch(AID, ARecNo);
    } catch (...) {
        closeLists();
        throw;
    }
    closeLists();
    // ExecuteSearch sets ARecNo to -1 before the window opens and replaces it only after an
    // accepted row, so a cancelled search gives false.
    return ARecNo >= 0;
}

void TTableSearchForm::SetColumns(std::initializer_list<kv::ui::TGridViewColumn> columns) {
    kv::ui::TGridView view{.others = kv::ui::TGridView::Others::ShownInPlace, .filterRow = true};
    view.columns = columns;
    kv::ui::AssignView(*SearchGrid, view);
}

// --- searching ---------------------------------------------------------------------------

void TTableSearchForm::RefreshSearch() {
    // Methods that change several conditions, or the tab as well, set _Closed meanwhile, so that
    // one refresh at their end replaces one for each change.
    if (_Closed) return;
    tqTableQuery->close();
    // Both tab conditions go off first, so at most one of them is on afterwards. For "#" neither
    // is, and that is also the one tab where a row with a null NOME_1ST_CHAR appears, since no
    // comparison with null holds.
    tqTableQuery->setConditionEnabled(kLetra, false);
    tqTableQuery->setConditionEnabled(kSimbolos, false);
    const QString tab = TabSet->currentIndex() < 0 ? QString() : TabSet->tabText(TabSet->currentIndex());
    if (tab.isEmpty() || tab == QLatin1String("123")) {
        tqTableQuery->setConditionEnabled(kSimbolos, true);
    } else if (tab != QLatin1String("#")) {
        // The letter is bound, not written into the text: tab "M" gives T.NOME_1ST_CHAR = :L with
        // L = "M".
        tqTableQuery->setConditionText(kLetra, QStringLiteral("(T.NOME_1ST_CHAR = :L)"),
                                       {{QStringLiteral("L"), tab}});
        tqTableQuery->setConditionEnabled(kLetra, true);
    }
    tqTableQuery->applyConditions();
    tqTableQuery->open();
    tqTableQuery->first();
    // A click on a tab or a combo may have taken the focus; giving it back lets the next typed
    // text go to the grid's incremental search.
    SearchGrid->view()->setFocus();
}

void TTableSearchForm::AcceptSelection() {
    // Without an open query, a row and a current cell there is nothing to choose, and the window
    // stays open.
    if (!tqTableQuery->active() || tqTableQuery->isEmpty() || !SearchGrid->view()->currentIndex().isValid())
        return;
    // The ID, the record number and the PK are taken here, before accept ends the modal loop.
    // CollectSelection reads the other texts later, so the query must stay open on this row until
    // then.
    SelectedID = tqTableQuery->value(QStringLiteral("ID")).toInt();
    SelectedRecNo = tqTableQuery->recNo();
    if (tqTableQuery->findField(QStringLiteral("PK")))
        SelectedPK = tqTableQuery->value(QStringLiteral("PK")).toString();
    accept();
}

// Called after the window was accepted and before ExecuteSearch closes the query. A field the
// select lacks leaves its member as it was, which is the empty text set at the start of the
// search.
void TTableSearchForm::CollectSelection(qint64& ARecNo, QVariant& AID) {
    AID = SelectedID;
    ARecNo = SelectedRecNo;
    auto text = [this](const char* field, QString& out) {
        if (tqTableQuery->findField(QLatin1String(field)))
            out = tqTableQuery->value(QLatin1String(field)).toString();
    };
    text("NOME", SelectedNome);
    text("CODIGO", SelectedCodigo);
    text("PK", SelectedPK);
}

void TTableSearchForm::ExecuteSearch(QVariant& AID, qint64& ARecNo) {
    LastFilterText.clear();
    tqTableQuery->cancelConditions();
    // A search starts without the conditions of the previous one. FormCreate does not register the
    // grid filter's condition, hence the check that each exists.
    for (const QString& name : {kv::kGridFilterCondition, kFiltro1, kFiltro2, kLetra, kSimbolos})
        if (tqTableQuery->hasCondition(name)) tqTableQuery->setConditionEnabled(name, false);
    tqTableQuery->setConditionEnabled(kInactivo, !btnMostrarInactivos->isChecked());
    // LayoutFileName goes by LastUserID, so the old layout has to be saved before the ID is
    // replaced; the other way round it would land in the new user's file.
    if (DataModule().UserID != LastUserID) {
        SaveSearchLayout(); // still the previous user's file
        LastUserID = DataModule().UserID;
    }
    tqTableQuery->close();
    kv::CreateFieldsWithOrigin(*tqTableQuery);
    // The fields were made again: the grid's columns follow them.
    SearchGrid->model()->setDataSet(tqTableQuery);
    LoadSearchLayout();
    // The hook comes after the fields are made and before the first opening. A subclass can
    // therefore look up fields, add conditions and change LastTabIndex, which SelectTab reads
    // below.
    PreProcess();
    ApplyFilterOptions();
    FillFiltroCombo(lcbFiltro1, tqFiltro1);
    FillFiltroCombo(lcbFiltro2, tqFiltro2);

    // The window is used for search after search, so the previous choice is wiped before it is
    // shown; a cancelled search then reports -1 and -1.
    SelectedNome.clear();
    SelectedCodigo.clear();
    SelectedPK.clear();
    SelectedID = -1;
    SelectedRecNo = -1;
    AID = -1;
    ARecNo = -1;
    try {
        // From here on refreshes take effect, and SelectTab runs the first query.
        _Closed = false;
        SelectTab(LastTabIndex);
        if (ShowModal() == QDialog::Accepted) CollectSelection(ARecNo, AID);
    } catch (...) {
        // Restores the idle state before passing the error on: refreshes held back and the query
        // closed.
        _Closed = true;
        tqTableQuery->close();
        throw;
    }
    // Set before the tab goes back to 0, as that change would otherwise open the query again. The
    // tab is remembered first: a search left on "D" stores 4, and the next one starts there.
    _Closed = true;
    LastTabIndex = TabSet->currentIndex();
    TabSet->setCurrentIndex(0);
    tqTableQuery->close();
    SaveSearchLayout();
}

void TTableSearchForm::SaveSearchLayout() {
    const QString file = LayoutFileName();
    {
        // The inner block ends the grid's ini object, already written out, before the window's
        // place goes into the same file.
        kv::TMyIniFile ini(file);
        SearchGrid->SaveLayout(ini, SearchGrid->objectName());
        ini.UpdateFile();
    }
    kv::SaveFormPosToIni(file, objectName(), this);
}

void TTableSearchForm::LoadSearchLayout() {
    const QString file = LayoutFileName();
    kv::LoadFormPosFromIni(file, objectName(), this);
    const kv::TMyIniFile ini(file);
    // Without a stored section, as on a user's first search, the grid keeps the columns it has.
    if (ini.SectionExists(SearchGrid->objectName())) SearchGrid->RestoreLayout(ini, SearchGrid->objectName());
}

// QTabBar signals only a real change of index. When the tab is already current the refresh has to
// be called directly, or the query would stay closed.
void TTableSearchForm::SelectTab(int index) {
    if (TabSet->currentIndex() == index)
        RefreshSearch();
    else
        TabSet->setCurrentIndex(index); // its change refreshes
}

// Uses the user the layout was loaded for, not the one in the data module; ExecuteSearch brings
// the two together.
QString TTableSearchForm::LayoutFileName() const {
    return GridLayoutFile(LastUserID);
}

// --- options and filters ----------------------------------------------------------------------

void TTableSearchForm::ApplyFilterOptions() {
    auto setting = [this](const char* name) { return DataModule().GetTabGeralField(QLatin1String(name)); };
    kv::ApplyCompanyFilterSettings(DataModule(), *SearchGrid);
    const QVariant keep = setting("FILTROS_GUARDAR");
    // A null, missing or zero setting clears the filter row. Otherwise the loop returns at the
    // first field that has a filter text, and when no field has one nothing is set.
    if (!keep.isNull() && keep.isValid() && keep.toInt() != 0) {
        // The previous search's filter is turned into SQL again.
        for (const QString& field : tqTableQuery->fieldNames())
            if (const QString text = SearchGrid->filterText(field); !text.isEmpty())
                return SearchGrid->setFilterText(field, text);
    } else {
        SearchGrid->clearFilter();
    }
}

void TTableSearchForm::ToggleInactivos() {
    // Until FormCreate has registered the condition there is nothing to switch.
    if (!tqTableQuery->hasCondition(kInactivo)) return;
    // The former state is put back before RefreshSearch, so a toggle outside a search changes the
    // condition without opening the query.
    const bool wasClosed = _Closed;
    _Closed = true;
    tqTableQuery->setConditionEnabled(kInactivo, !btnMostrarInactivos->isChecked());
    tqTableQuery->close();
    tqTableQuery->applyConditions();
    _Closed = wasClosed;
    RefreshSearch();
}

// The platform's criteria build it: text columns by prefix, the others by equality, a
// missing value as IS NULL, every value bound.
TTableSearchForm::FilterCondition TTableSearchForm::BuildFilterCondition(const QString& fieldName,
                                                                         const QVariant& value,
                                                                         const QString& param) const {
    // An empty result means "no filter": ApplyLookupFilters disables the condition when the text
    // is empty. A field or value the criteria refuse ends the same way, without a message.
    if (fieldName.isEmpty()) return {};
    try {
        const kv::FilterSql sql = kv::filterCriteriaToSql(
            kv::FilterCriteria::prefixOrEqual(*tqTableQuery, fieldName, value), *tqTableQuery, param);
        return {sql.text, sql.params};
    } catch (const kv::FilterCriteriaError&) {
        return {};
    }
}

// Rebuilds both lookup conditions from the combos' present values, whichever of the two was
// changed, and refreshes once at the end.
void TTableSearchForm::ApplyLookupFilters() {
    const bool wasClosed = _Closed;
    _Closed = true;
    // Moves to "#" so that the filtered rows are not also cut down to one letter. _Closed is
    // already true, so the tab's change does not run a query of its own.
    TabSet->setCurrentIndex(kTabTodos);
    // Holds references only; the constants and members behind them outlive the loop.
    struct Filter {
        const QString& condition;
        const QString& field;
        kv::ui::TLookupComboBox* combo;
    };
    for (const Filter& f :
         {Filter{kFiltro1, Filtro1FieldName, lcbFiltro1}, Filter{kFiltro2, Filtro2FieldName, lcbFiltro2}}) {
        // No value gives an empty condition, which is then disabled. The bound names differ,
        // FILTRO1_V and FILTRO2_V, so both filters can be in the query together.
        const QVariant value = f.combo->value();
        const FilterCondition c =
            value.isValid() && !value.isNull()
                ? BuildFilterCondition(f.field, value, f.condition + QStringLiteral("_V"))
                : FilterCondition{};
        tqTableQuery->setConditionText(f.condition, c.text, c.params);
        tqTableQuery->setConditionEnabled(f.condition, !c.text.isEmpty());
    }
    tqTableQuery->close();
    tqTableQuery->applyConditions();
    _Closed = wasClosed;
    RefreshSearch();
}

// Empties one combo and goes through ApplyLookupFilters, so the other filter stays in force and
// the tab moves to "#".
void TTableSearchForm::ClearFiltro(int which) {
    (which == 1 ? lcbFiltro1 : lcbFiltro2)->setValue(QVariant());
    ApplyLookupFilters();
}

void TTableSearchForm::FillFiltroCombo(kv::ui::TLookupComboBox* combo, FibDataSet* dataSet) {
    // A list that is not open, or lacks either the value or the text column, leaves the combo as
    // it is.
    if (!dataSet->active() || dataSet->fieldCount() < 2) return;
    // Read before the list is replaced and put back after it, so that the combo keeps its value
    // from one search to the next.
    const QVariant current = combo->value();
    kv::LookupList list;
    // The loop runs up to recordCount, so the rows are all fetched beforehand.
    dataSet->fetchAll();
    for (int row = 0; row < dataSet->recordCount(); ++row)
        list.add(dataSet->rowValue(row, 0), dataSet->rowValue(row, 1).toString());
    combo->setList(list);
    combo->setValue(current);
}

// Picks the search field by moving the current cell to its column. The row stays the same, or is
// the first when no cell is current, and the text typed so far is dropped because it belonged to
// the old column.
void TTableSearchForm::IncSearchFieldChanged() {
    SearchGrid->incSearchReset();
    const int column = SearchGrid->columnOf(bcIncSearch->currentText());
    QTableView* view = SearchGrid->view();
    // The combo's text can be empty while a subclass refills it, or name a field the grid does not
    // show; the cell then stays where it is.
    if (column < 0 || !view->model()) return;
    const int row = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
    view->setCurrentIndex(view->model()->index(row, column));
}

void TTableSearchForm::FiltroAvancado() {
    TFiltroAvancadoDlg dlg(*SearchGrid, this);
    // The result decides whether the dialog closes, so the criteria are applied while it is still
    // open. The captured window outlives the dialog, which is local to this call.
    dlg.onAccept = [this](const kv::FilterCriteria& criteria) { return ApplyAdvancedFilter(criteria); };
    dlg.exec();
}

bool TTableSearchForm::ApplyAdvancedFilter(const kv::FilterCriteria& criteria) {
    try {
        // A refused value is reported and ends here, before LastFilterText changes or the query is
        // refreshed.
        kv::applyFilterCriteria(*tqTableQuery, criteria);
    } catch (const kv::FilterCriteriaError& e) {
        kv::ReportError(e.message());
        return false;
    }
    LastFilterText = criteria.toText();
    RefreshSearch();
    return true;
}

// --- the record window of a row -------------------------------------------------------------------

QString TTableSearchForm::RecordKind(TTableSearchType type) {
    // Has no default, so a compiler that checks enum switches can point out a kind added later;
    // the empty text is reached only by a value outside the enum.
    switch (type) {
    case TTableSearchType::tstCli:
        return QStringLiteral("CLIENTES");
    case TTableSearchType::tstFor:
        return QStringLiteral("FORNECEDORES");
    case TTableSearchType::tstObras:
        return QStringLiteral("OBRAS");
    case TTableSearchType::tstArtigos:
        return QStringLiteral("ARTIGOS");
    case TTableSearchType::tstPessoal:
        return QStringLiteral("PESSOAL");
    case TTableSearchType::tstEquipamentos:
        return QStringLiteral("EQUIPAMENTOS");
    case TTableSearchType::tstContactos:
        return QStringLiteral("CONTACTOS");
    case TTableSearchType::tstSeguros:
        return QStringLiteral("SEGUROS");
    case TTableSearchType::tstVendedores:
        return QStringLiteral("VENDEDORES");
    }
    return {};
}

void TTableSearchForm::VerFicha() {
    if (!tqTableQuery->active() || tqTableQuery->isEmpty()) return;
    const char* key = TableType == TTableSearchType::tstArtigos     ? "CODIGO"
                      : TableType == TTableSearchType::tstContactos ? "PK"
                                                                    : "ID";
    // A select without the key column has nothing to open the record by, so the button does
    // nothing.
    if (!tqTableQuery->findField(QLatin1String(key))) return;
    // The picker waits modally: the record opens modally too, so that it can be used.
    OpenRecord(RecordKind(TableType), tqTableQuery->value(QLatin1String(key)), true);
}

// --- keys ------------------------------------------------------------------------------------------

bool TTableSearchForm::HandleKey(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Alt + D gives Key_D - Key_A + 1 = 4, the position of "D" behind the "123" tab.
    if ((mods & Qt::AltModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
        TabSet->setCurrentIndex(key->key() - Qt::Key_A + 1);
        return true;
    }
    // Compared by the text typed and not by key code, since the key that gives "#" differs between
    // keyboard layouts.
    if (key->text() == QLatin1String("#")) {
        TabSet->setCurrentIndex(kTabTodos);
        return true;
    }
    // The key counts as handled even when AcceptSelection finds no row, so it does not go on to
    // the grid.
    if (key->key() == Qt::Key_F4 ||
        ((mods & Qt::ControlModifier) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))) {
        AcceptSelection();
        return true;
    }
    return false;
}

bool TTableSearchForm::eventFilter(QObject* watched, QEvent* event) {
    // The grid would take these keys for its incremental search.
    if (watched == SearchGrid->view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleKey(key)) return true;
        // Escape closes the window only when no incremental text is typed; with some text the key
        // is passed on and the window stays.
        if (key->key() == Qt::Key_Escape && SearchGrid->incSearchText().isEmpty()) {
            reject();
            return true;
        }
    }
    return TContentForm::eventFilter(watched, event);
}

void TTableSearchForm::showEvent(QShowEvent* e) {
    TContentForm::showEvent(e);
    SearchGrid->view()->setFocus();
    FitColumns();
}

// The constructor's resize happens while the window is hidden, and Qt delivers that event only
// when it is shown, so SearchGrid exists by the time FitColumns uses it.
void TTableSearchForm::resizeEvent(QResizeEvent* e) {
    TContentForm::resizeEvent(e);
    FitColumns();
}

void TTableSearchForm::FitColumns() {
    // A column is never narrower than its caption.
    QHeaderView* header = SearchGrid->view()->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c) && header->sectionSize(c) < header->sectionSizeHint(c))
            header->resizeSection(c, header->sectionSizeHint(c));
    // Stretched only when the columns fit at their own widths; else the grid scrolls.
    SearchGrid->setColumnAutoWidth(SearchGrid->columnsNaturalWidth() <= SearchGrid->clientWidth());
}

// Serves the same keys when the focus is outside the grid, for instance on a button; those pressed
// in the grid are caught earlier by eventFilter.
void TTableSearchForm::keyPressEvent(QKeyEvent* e) {
    if (!HandleKey(e)) TContentForm::keyPressEvent(e);
}
