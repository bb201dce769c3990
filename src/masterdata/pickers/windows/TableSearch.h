#pragma once

#include "platform/ui/GridView.h"

#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"

#include <QPointer>

#include <QVariant>
#include <functional>
#include <initializer_list>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QTabBar;
class QToolButton;

namespace kv {
class FibDataSet;
class FilterCriteria;
namespace ui {
class TDBGrid;
class TLookupComboBox;
class TRibbonGroup;
} // namespace ui
} // namespace kv

// The kind of row a picker chooses; it also names the record window "Abrir Ficha da
// Entidade" opens.
enum class TTableSearchType {
    tstCli,
    tstFor,
    tstObras,
    tstArtigos,
    tstPessoal,
    tstEquipamentos,
    tstContactos,
    tstSeguros,
    tstVendedores
};

// The base of the modal entity pickers. A subclass gives the search query (one master
// table aliased T with ID, NOME_1ST_CHAR and INACTIVO; PK, CODIGO and NOME when wanted
// back), its two lookup filters and its columns, calls FormCreate, and runs a search
// through ExecuteSearch. The picker only reads: the query is read-only and runs in the
// data module's company read transaction.
//
// Sorting by the column headers and the filter row run on the server (the program's
// grid); the grid layout and the window position are kept per user and window in the
// definitions folder.
class TTableSearchForm : public TContentForm {
    Q_OBJECT
public:
    explicit TTableSearchForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTableSearchForm() override;

    static constexpr int kTabTodos = 27; // the letter tab "#": every row

    // ---- fields
    bool _Closed = true; // the query is not reopened while true
    QString _OrderBy;
    QString LastFilterText;
    int LastUserID = -1;
    int LastTabIndex = 1;
    QString SqlText;
    TTableSearchType TableType = TTableSearchType::tstCli;
    QString Filtro1FieldName;
    QString Filtro2FieldName;
    qint64 SelectedRecNo = -1;
    QVariant SelectedID = -1;
    QString SelectedPK;
    QString SelectedCodigo;
    QString SelectedNome;

    // ---- components
    kv::FibDataSet* tqTableQuery = nullptr;
    // The lookup filters' rows: the first field is the value, the second the text shown.
    kv::FibDataSet* tqFiltro1 = nullptr;
    kv::FibDataSet* tqFiltro2 = nullptr;
    kv::ui::TLookupComboBox* lcbFiltro1 = nullptr;
    kv::ui::TLookupComboBox* lcbFiltro2 = nullptr;
    QLabel* lblFiltro1 = nullptr;
    QLabel* lblFiltro2 = nullptr;
    QToolButton* btnLimparFiltro1 = nullptr; // the "X" buttons
    QToolButton* btnLimparFiltro2 = nullptr;
    QAction* VerFichaBtn = nullptr;
    QAction* btnMostrarInactivos = nullptr;
    QAction* FiltroAvancadoBtn = nullptr;
    QComboBox* bcIncSearch = nullptr;
    QTabBar* TabSet = nullptr;
    kv::ui::TDBGrid* SearchGrid = nullptr;
    kv::ui::TRibbonGroup* barPesquisas = nullptr;
    kv::ui::TRibbonGroup* barFiltroCombos = nullptr; // hidden until a subclass shows it

    // Once the subclass has set the query's select: records its text and order, adds
    // the named conditions and starts on the "A" tab with "NOME" as search field.
    void FormCreate();
    // The captions of the lookup filters ("Filtro 1:" and "Filtro 2:" until renamed).
    void SetFiltroCaptions(const QString& caption1, const QString& caption2);

    // ---- virtual operations, in slot order
    virtual void RefreshSearch();
    virtual void AcceptSelection();
    virtual void PreProcess() {}
    // One modal search: AID and ARecNo take the chosen row's ID and record number,
    // -1 and -1 when nothing was chosen.
    virtual void ExecuteSearch(QVariant& AID, qint64& ARecNo);
    virtual void VerFicha();
    virtual void CollectSelection(qint64& ARecNo, QVariant& AID);

    // "Filtro Avançado": the conditions the dialog builds become the grid filter's
    // condition of the search query, with bound values; false (said) when a value is
    // refused, and the dialog stays open on it.
    void FiltroAvancado();
    bool ApplyAdvancedFilter(const kv::FilterCriteria& criteria);

    // The kind of record window "Abrir Ficha da Entidade" opens (OpenRecord); it is given
    // the row's ID (CODIGO for articles, PK for contacts).
    static QString RecordKind(TTableSearchType type);

    // The condition a lookup filter puts on its column: texts by prefix, anything else
    // by equality, a null value as "is null"; the value is bound as :<param>, never
    // written into the text. Empty when the field is not in the query.
    struct FilterCondition {
        QString text;
        QVariantMap params;
    };
    FilterCondition BuildFilterCondition(const QString& fieldName, const QVariant& value,
                                         const QString& param) const;

protected:
    // A lookup filter of a picker: its caption and the select of its list (the first
    // column the value, the second the text shown); the filter bar is shown.
    void SetFiltro(int which, const QString& caption, const QString& listSql);
    // One search as the pickers run it: the caption, the record-window button by
    // `showDlgButton`, the lookup lists open only while the window is shown. True when
    // a row was chosen.
    bool RunSearch(const QString& caption, bool showDlgButton, QVariant& AID, qint64& ARecNo);
    // The grid's captions and hidden columns; the select's order stays.
    void SetColumns(std::initializer_list<kv::ui::TGridViewColumn> columns);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Alt + letter, "#", F4 and Ctrl+Enter; true when the key was the window's.
    bool HandleKey(QKeyEvent* key);
    void ApplyFilterOptions();
    void ToggleInactivos();
    void ApplyLookupFilters();
    void ClearFiltro(int which);
    void FillFiltroCombo(kv::ui::TLookupComboBox* combo, kv::FibDataSet* dataSet);
    void SelectTab(int index);
    void IncSearchFieldChanged();
    QString LayoutFileName() const;
    // The grid and the window's place, in the file of the user LastUserID.
    void SaveSearchLayout();
    void LoadSearchLayout();
    void FitColumns();
};

// The one picker of a kind over the run's data module: made on first use, made again
// over another data module, dropped when the company closes.
template <class Form> Form& EnsureSearchForm(TMyDM& dm) {
    return KeptWindow<Form>(dm, TWindowLifetime::PerCompany);
}
