/*
 * Lets the user pick a row from a reference table named at run time and answers its key as text.
 * Execute checks the name against the database, puts it into the query, opens the data and fits
 * the grid to the fields found; RunModal then shows the window, and a double-click stores the key
 * and accepts. The key is empty on cancel or failure. A subclass can load its own query and still
 * finish through RunModal.
 */
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/SchemaNames.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch.h"
#include "masterdata/tables/windows/TabelasDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/GridView.h"

#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

TTabelasSimpleSearchForm::TTabelasSimpleSearchForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TabelasSimpleSearchForm"));
    resize(560, 420);
    ibtTabelas = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabelas->setObjectName(QStringLiteral("ibtTabelas"));
    ibtTabelas->setSelectSql(kv::ReferenceTableSelect());
    ibtTabelas->setReadOnly(true);

    TabelasGrid = new kv::ui::TDBGrid;
    TabelasGrid->setObjectName(QStringLiteral("TabelasGrid"));
    TabelasGrid->setDataSet(ibtTabelas);
    TabelasGrid->setReadOnly(true);
    connect(TabelasGrid->view(), &QAbstractItemView::doubleClicked, this, [this] { TabelasGridDblClick(); });
    BodyLayout()->addWidget(TabelasGrid, 1);
}

TTabelasSimpleSearchForm::~TTabelasSimpleSearchForm() = default;

QString TTabelasSimpleSearchForm::Execute(const QString& TableName, const QString& Titulo) {
    ChosenKey.clear();
    Categoria = 10700;
    const QString table = TableName.trimmed().toUpper();
    setWindowTitle(Titulo);
    ibtTabelas->close();
    ibtTabelas->clearFields();
    // Set on each run, because a subclass that inherits this overload may have put its own SELECT
    // on the same dataset.
    ibtTabelas->setSelectSql(kv::ReferenceTableSelect());
    // The name becomes SQL text: only a table of the database passes.
    bool known = false;
    if (!DataModule().Guard([&] { known = kv::IsUserTable(ibtTabelas->readTransaction(), table); }))
        return {};
    if (!known) {
        kv::ReportError(QStringLiteral("A tabela \"%1\" não existe na base de dados.").arg(TableName));
        return {};
    }
    if (!DataModule().Guard([&] {
            // The order matters here: the table name must be in the query before prepareFields can
            // find its fields, and the fields must be known before the ordering is chosen. A table
            // without an ID field gets an empty order clause, the others the default one.
            ibtTabelas->setMacro(QStringLiteral("TN"), kv::db::quoteIdentifier(table));
            ibtTabelas->prepareFields();
            if (ibtTabelas->findField(QStringLiteral("ID")))
                ibtTabelas->resetOrderClause();
            else
                ibtTabelas->setOrderClause(QString());
            ibtTabelas->open();
        }))
        return {};
    kv::ui::TGridView view{.others = kv::ui::TGridView::Others::ShownInPlace, .autoWidth = true};
    DescribeReferenceColumns(view);
    kv::ui::AssignView(*TabelasGrid, view);
    return RunModal();
}

QString TTabelasSimpleSearchForm::RunModal() {
    // Closes the dataset on both exits. ChosenKey is text of its own, filled at the double-click,
    // so it outlives the closed data.
    const auto closeData = qScopeGuard([this] { ibtTabelas->close(); });
    if (ShowModal() != QDialog::Accepted) return {};
    return ChosenKey;
}

void TTabelasSimpleSearchForm::TabelasGridDblClick() {
    if (!TabelasGrid->view()->currentIndex().isValid()) return;
    if (!ibtTabelas->active() || ibtTabelas->isEmpty()) return;
    // PK wins over ID: a row with PK "A7" and ID 7 answers "A7". With neither field the dialog
    // still accepts, but the key is empty, which reads as nothing chosen.
    if (ibtTabelas->findField(QStringLiteral("PK")))
        ChosenKey = ibtTabelas->value(QStringLiteral("PK")).toString();
    else if (ibtTabelas->findField(QStringLiteral("ID")))
        ChosenKey = ibtTabelas->value(QStringLiteral("ID")).toString();
    else
        ChosenKey.clear();
    accept();
}

TTabelasSimpleSearchForm& EnsureTabelasSimpleSearchForm(TMyDM& dm) {
    return EnsureSearchForm<TTabelasSimpleSearchForm>(dm);
}

QString PesquisarCategoriaArtigo(TMyDM& dm) {
    return EnsureTabelasSimpleSearchForm(dm).Execute(QStringLiteral("TAB_CATEGORIAS_ARTIGOS"),
                                                     QStringLiteral("Pesquisa de Categorias de Artigos"));
}
