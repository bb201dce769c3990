/*
 * Builds and drives a modal grid editor for a table whose columns are known only at run time.
 * Prepare checks the access right, confirms the name in the catalogue, fits the one data set to
 * that table, opens it and lays out the grid; Execute then shows the window and closes the data
 * afterwards. Windows with their own select enter through PrepareFixed instead, and both paths end
 * in SetupColumns. The data set's events call virtual methods, so a derived window changes a rule
 * by overriding it, and Categoria is the menu id against which access, printing and export are
 * checked.
 */
#include "masterdata/tables/windows/TabelasDlg.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Referencias.h"
#include "core/common/engine/SchemaNames.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// One style name for both places that mark a column read-only, the shared view and
// SetReadOnlyColumn, so that the two look alike.
const QString kReadOnlyStyle = QStringLiteral("cxStyleReadOnly");

// The position of a caption is the kind handed to ExportTo, so the order carries meaning and
// cannot be changed here alone.
const char* const kExportCaptions[kv::ui::kGridExportKinds] = {
    "Exportar para Texto", "Exportar para HTML", "Exportar para XLS (Excel)", "Exportar para XML",
    "Exportar para XML (Simples)"};

} // namespace

TTabelasForm::TTabelasForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TabelasForm"));
    setWindowTitle(QStringLiteral("Tabelas"));
    resize(640, 480);

    ibtTabelas = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabelas->setObjectName(QStringLiteral("ibtTabelas"));
    ibtTabelas->setSelectSql(kv::ReferenceTableSelect());
    // These handlers call virtual methods when the event fires, so in a finished derived window
    // its override is what runs.
    ibtTabelas->beforeInsert = [this](kv::DataSet&) { BeforeInsert(); };
    ibtTabelas->beforeEdit = [this](kv::DataSet&) { BeforeEdit(); };
    ibtTabelas->beforeDelete = [this](kv::DataSet&) { BeforeDelete(); };
    ibtTabelas->beforePost = [this](kv::DataSet&) { BeforePost(); };
    ibtTabelas->afterPost = [this](kv::DataSet&) { AfterPost(); };
    // The look-up lists over this table follow what was stored.
    for (kv::DataSet::Handler* stored : {&ibtTabelas->afterPost, &ibtTabelas->afterDelete})
        stored->add([this](kv::DataSet&) {
            // The table name is read when the event fires, because Prepare gives the same data set
            // another table from one opening to the next.
            kv::TTableLookups::Of(DataModule()).TableChanged(ibtTabelas->updateTableName());
        });
    ibtTabelas->onNewRecord = [this](kv::DataSet&) { NewRecord(); };
    connect(ibtTabelas, &kv::DataSet::stateChanged, this, [this] { StateChanged(); });

    DataSetActions = new kv::ui::TDataSetActions(this);
    DataSetActions->setDataSet(ibtTabelas);
    WireRecordActions(DataSetActions, nullptr);
    using A = kv::ui::TDataSetActions;
    // Each letter is combined with Ctrl+Alt below, so Post is Ctrl+Alt+G. S is taken by Sair
    // further down, and Qt triggers neither action when two enabled ones share a shortcut.
    const std::pair<A::Kind, Qt::Key> shortcuts[] = {{A::Insert, Qt::Key_I},
                                                     {A::Post, Qt::Key_G},
                                                     {A::Edit, Qt::Key_A},
                                                     {A::Cancel, Qt::Key_C},
                                                     {A::Delete, Qt::Key_E}};
    for (const auto& [kind, key] : shortcuts)
        DataSetActions->action(kind)->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | key));
    AddRegistoBar(DataSetActions);

    kv::ui::TRibbonGroup* exterior = AddBar(QStringLiteral("Exterior"));
    PrintPreviewBtn = new QAction(QStringLiteral("Pré-visualizar"), this);
    connect(PrintPreviewBtn, &QAction::triggered, this, [this] { PrintPreview(); });
    exterior->addLargeButton(PrintPreviewBtn);
    ExportMenu = new QMenu(this);
    for (int kind = 0; kind < kv::ui::kGridExportKinds; ++kind) {
        QAction* a = ExportMenu->addAction(QString::fromUtf8(kExportCaptions[kind]));
        // The kind is captured by value, since the loop variable is gone by the time an entry is
        // chosen.
        connect(a, &QAction::triggered, this, [this, kind] { ExportTo(kind); });
    }
    exterior->addMenuButton(QStringLiteral("Exportar"), QIcon(), ExportMenu, true);

    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    SairLargeButton = new QAction(QStringLiteral("&Sair"), this);
    SairLargeButton->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(SairLargeButton, &QAction::triggered, this, &QDialog::reject);
    sistema->addLargeButton(SairLargeButton);

    // The moves keep their shortcuts in a group that is not shown.
    kv::ui::TRibbonGroup* ficheiro = AddBar(QStringLiteral("Ficheiro"));
    // Qt honours a shortcut only through a visible widget that holds the action. The group is
    // hidden, so each action is added to the window as well.
    for (auto k : {A::First, A::Prior, A::Next, A::Last}) {
        ficheiro->addSmallButton(DataSetActions->action(k));
        addAction(DataSetActions->action(k));
    }
    ficheiro->hide();

    TabelasGrid = new kv::ui::TDBGrid;
    TabelasGrid->setObjectName(QStringLiteral("TabelasGrid"));
    TabelasGrid->setDataSet(ibtTabelas);
    BodyLayout()->addWidget(TabelasGrid, 1);
}

TTabelasForm::~TTabelasForm() = default;

// The reference check returns no result, so it can refuse only by an exception, which also skips
// GuardDelete. An override that drops this call loses both checks.
void TTabelasForm::BeforeDelete() {
    kv::RecusarSeReferido(DataModule().WorkDatabase(), ibtTabelas->updateTableName(), *ibtTabelas);
    GuardDelete();
}

// Prepare is virtual, so a derived window's own preparation runs here, and nothing is shown when
// it returns false.
void TTabelasForm::Execute(const QString& TableName, const QString& Titulo) {
    if (!Prepare(TableName, Titulo)) return;
    ShowAndClose();
}

void TTabelasForm::ShowAndClose() {
    // The guard closes the data set on every way out, an exception from ShowModal included.
    const auto closeData = qScopeGuard([this] { ibtTabelas->close(); });
    ShowModal();
}

// May be called again for another table on the same window. A refused right leaves the title and
// the open data as they were; an unknown name is found out later, when the title has changed and
// the old data is closed.
bool TTabelasForm::Prepare(const QString& TableName, const QString& Titulo) {
    // Set again at each call, so a value given beforehand does not count on this path, whereas
    // PrepareFixed uses Categoria as it stands.
    Categoria = 10700;
    HelpContext = Categoria;
    if (!UserAcessos().Acede(Categoria)) return false;
    // The name is quoted in the select, and a quoted identifier is matched case for case, so "
    // tab_x " has to become "TAB_X" first.
    const QString table = TableName.trimmed().toUpper();
    setWindowTitle(Titulo);

    ibtTabelas->close();
    // The statements made for the last table name its columns, so neither they nor its fields may
    // outlive the change of table.
    ibtTabelas->clearFields();
    ibtTabelas->setInsertSql({});
    ibtTabelas->setUpdateSql({});
    ibtTabelas->setDeleteSql({});
    ibtTabelas->setRefreshSql({});
    bool known = false;
    QString keys;
    // The result leaves the lambda through known and keys, which keeps a failed query (false from
    // Guard) apart from a name the catalogue does not have, reported below.
    if (!DataModule().Guard([&] {
            kv::db::Transaction& tr = ibtTabelas->readTransaction();
            known = kv::IsUserTable(tr, table);
            if (known) keys = TablePrimaryKeyFields(tr, table);
        }))
        return false;
    if (!known) {
        kv::ReportError(QStringLiteral("A tabela \"%1\" não existe na base de dados.").arg(TableName));
        return false;
    }
    // The order of steps matters: TN is filled before the fields are prepared, the fields are
    // needed to choose the ordering and the key, and the key is set before the modifying
    // statements are generated.
    return DataModule().Guard([&] {
        ibtTabelas->setMacro(QStringLiteral("TN"), kv::db::quoteIdentifier(table));
        ibtTabelas->setUpdateTableName(table);
        ibtTabelas->prepareFields();
        // Every reference table has an ID; a table without one is read in its own order.
        if (ibtTabelas->findField(QStringLiteral("ID")))
            ibtTabelas->resetOrderClause();
        else
            ibtTabelas->setOrderClause(QString());
        // The last source that applies wins: the catalogue's primary key, ID when there is none,
        // and PK whenever the table has that field. A table with primary key ID and a further PK
        // field is therefore keyed on PK.
        if (keys.isEmpty()) keys = QStringLiteral("ID");
        if (ibtTabelas->findField(QStringLiteral("PK"))) keys = QStringLiteral("PK");
        ibtTabelas->setKeyFields(keys);
        ibtTabelas->generateModifySql();
        ibtTabelas->open();
        // The columns under the captions the schema gives them, in the grid and in the
        // database's refusals.
        m_schemaCaptions = kv::TableColumnCaptions(ibtTabelas->readTransaction(), table);
        SetupColumns();
    });
}

// Relies on the derived constructor having set the select, the table name and the key.
bool TTabelasForm::PrepareFixed(const QString& caption) {
    HelpContext = Categoria;
    if (!UserAcessos().Acede(Categoria)) return false;
    setWindowTitle(caption);
    ibtTabelas->close();
    // Without schema captions the loop in SetupColumns does nothing, and the captions come from
    // DescribeColumns alone.
    m_schemaCaptions.clear();
    return DataModule().Guard([&] {
        ibtTabelas->open();
        // Done once per window, after the first open. The flag is set only when Statements
        // returns, so after an exception the next opening tries again.
        if (!m_statementsMade) {
            Statements();
            m_statementsMade = true;
        }
        SetupColumns();
    });
}

void TTabelasForm::SetReadOnlyColumn(const QString& field, bool readOnly) {
    TabelasGrid->setColumnReadOnly(field, readOnly);
    TabelasGrid->setColumnStyle(field, readOnly ? kReadOnlyStyle : QString());
}

// Builds the view in layers: the window's description, then the schema's captions on top. A schema
// caption replaces only the caption, so DESIGNACAO shows "DESIGNAÇÃO" just while the schema has
// none for it, and a hidden or read-only column stays so.
void TTabelasForm::SetupColumns() {
    const kv::Field* id = ibtTabelas->findField(QStringLiteral("ID"));
    // False for an integer ID and for a table without one; StateChanged then leaves the column as
    // the view described it.
    m_idTyped = id && !kv::isIntegerType(id->type());
    kv::ui::TGridView view{.others = kv::ui::TGridView::Others::ShownInPlace, .autoWidth = true};
    DescribeColumns(view);
    for (auto it = m_schemaCaptions.cbegin(); it != m_schemaCaptions.cend(); ++it) {
        if (kv::ui::TGridViewColumn* c = view.column(it.key()))
            c->caption = it.value();
        else
            view.add({.field = it.key(), .caption = it.value()});
    }
    kv::ui::AssignView(*TabelasGrid, view);
}

void TTabelasForm::DescribeColumns(kv::ui::TGridView& view) {
    DescribeReferenceColumns(view);
}

void DescribeReferenceColumns(kv::ui::TGridView& view) {
    for (const char* f : {"ID", "PK", "FILIAL"})
        view.add({.field = QLatin1String(f), .readOnly = true, .style = kReadOnlyStyle});
    view.add({.field = "DESIGNACAO", .caption = "DESIGNAÇÃO"});
    view.add({.field = "LASTCHANGE", .visible = false});
}

void TTabelasForm::StateChanged() {
    // A text ID (a country's code) has no generator to fill it: it is typed with the
    // new row, and read-only once the row exists.
    if (m_idTyped) SetReadOnlyColumn(QStringLiteral("ID"), ibtTabelas->state() != kv::DataSetState::Insert);
}

// Runs for edited rows as well as new ones, so an old row takes the data module's current FILIAL
// when it is saved.
void TTabelasForm::BeforePost() {
    if (kv::Field* f = ibtTabelas->findField(QStringLiteral("FILIAL"))) f->setValue(DataModule().Filial());
}

// Closing and opening runs the select again, so the grid shows the rows as the database now
// returns them. A window that clears ReloadAfterPost skips that second read.
void TTabelasForm::AfterPost() {
    if (!ReloadAfterPost) return;
    ibtTabelas->close();
    ibtTabelas->open();
}

void TTabelasForm::PrintPreview() {
    if (!UserAcessos().Imprime(Categoria)) return;
    kv::ui::PreviewGrid(*TabelasGrid, windowTitle(), QString(), {}, this);
}

// The kind is the entry's position in kExportCaptions, so 2 exports to XLS. The title is the
// window's, which the preparation set to the table's caption.
void TTabelasForm::ExportTo(int kind) {
    if (!UserAcessos().Exporta(Categoria)) return;
    kv::ui::GridExportService::Export(
        {.grid = TabelasGrid, .kind = kind, .title = windowTitle(), .parent = this, .chooseFile = {}});
}
