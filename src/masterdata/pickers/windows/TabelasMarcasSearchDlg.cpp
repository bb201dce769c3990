/*
 * Searches brands with a fixed query and fixed columns, reusing the dataset, grid and modal run of
 * the simple table picker. Execute() reloads the data each time, and the double-click handling
 * inherited from the base supplies the key.
 */
#include "masterdata/pickers/windows/TabelasMarcasSearchDlg.h"

#include "masterdata/MasterdataSql.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/GridView.h"

TTabelasMarcasSearchForm::TTabelasMarcasSearchForm(TMyDM& dm, QWidget* parent)
    : TTabelasSimpleSearchForm(dm, parent) {
    setObjectName(QStringLiteral("TabelasMarcasSearchForm"));
    setWindowTitle(QStringLiteral("Pesquisa de Marcas"));
}

QString TTabelasMarcasSearchForm::Execute() {
    ChosenKey.clear();
    Categoria = 10700;
    ibtTabelas->close();
    ibtTabelas->clearFields();
    // The inherited Execute overload may have left a table name in this macro and its fields in
    // the dataset; both are dropped before the brand query is set.
    ibtTabelas->clearMacro(QStringLiteral("TN"));
    ibtTabelas->setSelectSql(MasterdataSql("TabelasMarcasSearchDlg.SelectTabMarcas"));
    ibtTabelas->resetOrderClause();
    if (!DataModule().Guard([&] { ibtTabelas->open(); })) return {};
    kv::ui::TGridView view{.autoWidth = true};
    view.columns = {
        {.field = "PK", .caption = "ID"},
        {.field = "DESIGNACAO", .caption = "DESIGNAÇÃO"},
        {.field = "FILIAL"},
    };
    kv::ui::AssignView(*TabelasGrid, view);
    return RunModal();
}

TTabelasMarcasSearchForm& EnsureTabelasMarcasSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TTabelasMarcasSearchForm>(dm);
}

QString PesquisarMarca(TMyDM& dm) {
    return EnsureTabelasMarcasSearchForm(dm).Execute();
}
