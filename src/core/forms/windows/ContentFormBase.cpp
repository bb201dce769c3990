/*
 * Runs a window that shows and edits one main record, with further tabs for related rows, lists
 * and analyses. Execute and ExecuteModal check the right, open the data, locate the record, switch
 * on the satellites of the pages in front and show the window; done closes the data again.
 * UseRecord replaces the built-in data set with a TRegistoDados, and must come before the methods
 * that add satellite, list or analysis pages. m_lazyPages ties pages to satellites, so that these
 * are read only when shown. Most commands go through runAction, which turns exceptions into
 * messages.
 */
#include "core/forms/windows/ContentFormBase.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/PictureField.h"

#include "core/CoreSql.h"

#include "core/common/engine/RecordSql.h"
#include "core/common/engine/RegistoDados.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DataImport.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

using kv::DataSet;
using kv::FibDataSet;
using namespace kv::db;

namespace {

// The folder commands test for this field before using it, since the window's table need not have
// it.
const QString kPastaRede = QStringLiteral("PASTA_REDE");

// Kept in a function so that SetFolderChooser can put another chooser in place of the Qt dialog.
// With an empty function in its place, DefinirPastaExterna does nothing.
TContentBaseForm::FolderChooser& chooser() {
    static TContentBaseForm::FolderChooser c = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    return c;
}

TContentBaseForm::FolderOpener& opener() {
    static TContentBaseForm::FolderOpener o = [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return o;
}

TContentBaseForm::PictureFileChooser& pictureChooser() {
    // One function serves both directions, with save choosing the dialog. Both dialogs give an
    // empty name when cancelled, which UsePictures takes as nothing to do.
    static TContentBaseForm::PictureFileChooser c = [](QWidget* parent, bool save) {
        const QString filter = QStringLiteral("Imagens (*.jpg *.jpeg *.png *.bmp *.ico *.gif)");
        return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar Imagem"), QString(),
                                                   filter)
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("Importar Imagem"), QString(),
                                                   filter);
    };
    return c;
}

} // namespace

// Returns the focused row as a map from upper-case names to values, empty when there is no view,
// model or current row. OpenDocumentFromRow relies on those upper-case keys.
TGridRowValues FocusedRowValues(QAbstractItemView* view) {
    TGridRowValues row;
    if (!view || !view->model()) return row;
    QModelIndex index = view->currentIndex();
    if (!index.isValid()) return row;
    const QAbstractItemModel* model = view->model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        // Index and model step down together. In a sorted grid the third row on screen may be the
        // tenth of the source, and its row number means nothing to the wrong model.
        index = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    if (const auto* dsModel = qobject_cast<const kv::DataSetModel*>(model)) {
        // Every field of the row's record, shown or not.
        const DataSet* ds = dsModel->dataSet();
        // The view's index may point past the rows the data set has now; that gives an empty map
        // rather than a read out of range.
        if (!ds || !ds->active() || index.row() >= ds->displayRowCount()) return row;
        for (int i = 0; i < ds->fieldCount(); ++i)
            row.insert(ds->field(i).name().toUpper(), ds->displayValue(index.row(), i));
        return row;
    }
    // With any other model the keys are the column headers, so a later lookup by field name works
    // only where the headers carry those names. EditRole asks for the value rather than its
    // display text.
    for (int c = 0; c < model->columnCount(); ++c)
        row.insert(model->headerData(c, Qt::Horizontal).toString().toUpper(),
                   model->index(index.row(), c).data(Qt::EditRole));
    return row;
}

// --- construction --------------------------------------------------------------------------

TContentBaseForm::TContentBaseForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    m_setup = std::make_unique<TRecordWindowSetup>(*this, kv::ui::TDataSetActions::Captions::Detail);
    ibtPrincipal = m_setup->dataSet;
    ibtPrincipal->setKeyFields(QStringLiteral("ID"));
    // The sheet's step runs before the key check. UseRecord adds the same pair to the data set it
    // brings in, so a change here belongs there too.
    ibtPrincipal->beforePost = [this](DataSet& ds) {
        gravarFolha(ds);
        CheckDuplicateKey();
    };
    hookFolhaCalculo(*ibtPrincipal);
    alPrincipal = m_setup->mainActions;
    alDetalhe = m_setup->secondActions;

    pcMain = new QTabWidget(Body());
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsIdentificacao = new QWidget;
    tsIdentificacao->setObjectName(QStringLiteral("tsIdentificacao"));
    pcMain->addTab(tsIdentificacao, QStringLiteral("Identificação"));
    BodyLayout()->addWidget(pcMain, 1);
    // Connected after the first tab is added, so that adding it does not fire this. Changes of
    // page before the data is open load nothing; Execute calls OpenPageData itself once the record
    // is located.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (ibtPrincipal->active()) runAction([this] { OpenPageData(); });
    });
    buildBars();
}

TContentBaseForm::~TContentBaseForm() {
    // The sheet has no owner: it goes first, so that closing the data asks nothing.
    QWidget* folha = EmbeddedFolhaCalculoForm.data();
    // The member is cleared before the delete, so code that runs while the sheet goes finds no
    // sheet to turn to.
    EmbeddedFolhaCalculoForm.clear();
    delete folha;
    FreeButtonList(ButtonList);
    // An exception leaving a destructor would end the program, so a failing close stops here.
    try {
        CloseData();
    } catch (const std::exception&) {
        // The window is going: nothing is left to tell.
    }
}

// Creates the ribbon's groups in the order they appear. The file and photo actions start hidden
// within hidden groups: a subclass that needs one must show both the action and its group.
void TContentBaseForm::buildBars() {
    using kv::ui::TDataSetActions;
    barRegisto = AddRegistoBar(alPrincipal);
    actDuplicar = new QAction(QStringLiteral("&Duplicar Registo"), this);
    connect(actDuplicar, &QAction::triggered, this, [this] { runAction([this] { DuplicateRecord(); }); });
    barRegisto->addLargeButton(actDuplicar);

    barNavegacao = AddNavegacaoBar(alPrincipal);
    // Adding the four moves to the window as well lets any shortcuts they have work from it, not
    // just from the ribbon.
    addActions({alPrincipal->action(TDataSetActions::First), alPrincipal->action(TDataSetActions::Prior),
                alPrincipal->action(TDataSetActions::Next), alPrincipal->action(TDataSetActions::Last)});

    barSistema = AddBar(QStringLiteral("Sistema"));
    mnuContexto = new QMenu(QStringLiteral("Contexto"), this);
    barSistema->addMenuButton(QStringLiteral("Contexto"), QIcon(), mnuContexto, true);
    mnuPastaExterna = new QMenu(QStringLiteral("Pasta Externa"), this);
    actDefinirPasta = mnuPastaExterna->addAction(QStringLiteral("Definir Pasta Externa"));
    actRemoverPasta = mnuPastaExterna->addAction(QStringLiteral("Remover Pasta Externa"));
    actAbrirPasta = mnuPastaExterna->addAction(QStringLiteral("Abrir Pasta Externa"));
    connect(actDefinirPasta, &QAction::triggered, this,
            [this] { runAction([this] { DefinirPastaExterna(); }); });
    connect(actRemoverPasta, &QAction::triggered, this,
            [this] { runAction([this] { RemoverPastaExterna(); }); });
    connect(actAbrirPasta, &QAction::triggered, this, [this] { runAction([this] { AbrirPastaExterna(); }); });
    barSistema->addMenuButton(QStringLiteral("Pasta Externa"), QIcon(), mnuPastaExterna, true);
    actImprimir = new QAction(QStringLiteral("Imprimir"), this);
    actImprimir->setVisible(false); // subclasses that print show it
    barSistema->addLargeButton(actImprimir);
    actSair = new QAction(QStringLiteral("&Sair"), this);
    // Goes through close(), and so through the same unsaved-work rule as the window's other ways
    // out.
    connect(actSair, &QAction::triggered, this, &QWidget::close);
    barSistema->addLargeButton(actSair);

    barPesquisa = AddBar(QStringLiteral("Pesquisa"));
    auto* searchBox = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->addWidget(new QLabel(QStringLiteral("Pesquisar por Código:")));
    edtPesquisaID = new QLineEdit;
    edtPesquisaID->setObjectName(QStringLiteral("edtPesquisaID"));
    edtPesquisaID->setPlaceholderText(QStringLiteral("ID"));
    edtPesquisaCodigo = new QLineEdit;
    edtPesquisaCodigo->setObjectName(QStringLiteral("edtPesquisaCodigo"));
    edtPesquisaCodigo->setPlaceholderText(QStringLiteral("Código"));
    searchLayout->addWidget(edtPesquisaID);
    searchLayout->addWidget(edtPesquisaCodigo);
    barPesquisa->addWidget(searchBox);
    connect(edtPesquisaID, &QLineEdit::returnPressed, this,
            [this] { runAction([this] { SearchIDText(edtPesquisaID->text()); }); });
    connect(edtPesquisaCodigo, &QLineEdit::returnPressed, this,
            [this] { runAction([this] { SearchCodeText(edtPesquisaCodigo->text()); }); });

    barFicheiro = AddBar(QStringLiteral("Ficheiro"));
    for (const char* caption :
         {"Carregar de Ficheiro", "Carregar de XML", "Guardar em Ficheiro", "Guardar em XML",
          "Importar de dados externos", "Marcar para Sincronização", "Importar de ficheiro Excel"}) {
        // The caption doubles as the key FileAction searches by, so changing a text here means
        // changing it wherever the action is asked for.
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setVisible(false);
        barFicheiro->addSmallButton(a);
        m_fileActions << a;
    }
    barFoto = AddBar(QStringLiteral("Foto"));
    for (const char* caption : {"Copiar", "Cortar", "Colar", "Eliminar", "Importar", "Exportar", "Ajustar"}) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setVisible(false);
        barFoto->addSmallButton(a);
        m_photoActions << a;
    }
    barFicheiro->hide();
    barFoto->hide();
}

QAction* TContentBaseForm::FileAction(const QString& caption) const {
    for (QAction* a : m_fileActions)
        if (a->text() == caption) return a;
    return nullptr;
}

// Matches the whole caption exactly and gives null when none fits. UsePictures depends on the
// captions listed in buildBars.
QAction* TContentBaseForm::PhotoAction(const QString& caption) const {
    for (QAction* a : m_photoActions)
        if (a->text() == caption) return a;
    return nullptr;
}

// Commands of the window's own buttons: a refusal is silent, a database failure is
// recorded by the data module, anything else is shown.
void TContentBaseForm::runAction(const std::function<void()>& f) {
    // The handler for Abort stands first, so a refusal never gets as far as ReportActionError.
    try {
        f();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// --- duplicate key -------------------------------------------------------------------------

void TContentBaseForm::CheckDuplicateKey() {
    // Only a new row is checked; a changed row passes. The check is also skipped when OpenData
    // found no key fields or the data set names no update table.
    if (ibtPrincipal->state() != kv::DataSetState::Insert) return;
    const QString table = ibtPrincipal->updateTableName();
    if (fTablePrimaryKeyFields.isEmpty() || table.isEmpty()) return;
    // The table's own constraint stays the real guard; this only warns in good time.
    Transaction tr(ibtPrincipal->database(), TransactionOptions::reading());
    if (kv::RecordKeyExists(tr, table, fTablePrimaryKeyFields, ibtPrincipal)) {
        kv::WarningBox(QStringLiteral("Já existe um registo com mesmo código do que está a inserir!"));
        // Thrown from the before-post handler, this stops the post, and the row stays in insert
        // with what was typed, ready for another code.
        throw kv::Abort();
    }
}

// --- data ----------------------------------------------------------------------------------

void TContentBaseForm::CloseData() {
    // With a record object the closing is left to it, and the satellites of the lazy pages are
    // switched off. Otherwise they would be read at the next opening even with their pages out of
    // sight.
    if (m_record) {
        m_record->Close();
        // Read again only when shown after the next opening.
        for (const auto& [page, satellite] : std::as_const(m_lazyPages))
            m_record->Ligacao(satellite).SetActive(false);
        return;
    }
    // The data set closes before the commit, so that nothing is still open on the transaction when
    // it ends.
    ibtPrincipal->close();
    m_setup->Commit();
}

void TContentBaseForm::reportOpeningFailure(const std::exception& e) {
    // Database failures go to the data module as in ReportActionError; the rest go through
    // kv::ReportError instead of an error box.
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        DataModule().RecordFIBError(*db);
    else
        kv::ReportError(kv::ui::ErrorText(e));
}

// False covers both a refusal, which is silent, and a failure, which has been reported by then.
// Callers need only stop and close what was opened.
bool TContentBaseForm::OpenData() {
    try {
        // Runs before the table name is read, so a subclass can still prepare the data set here.
        BeforeOpenData();
        fTablePrimaryKeyFields.clear();
        if (!ibtPrincipal->updateTableName().isEmpty()) {
            // The block ends this reading transaction before the main data is opened. The key
            // fields it finds are what CheckDuplicateKey works with.
            Transaction tr(ibtPrincipal->database(), TransactionOptions::reading());
            fTablePrimaryKeyFields = TablePrimaryKeyFields(tr, ibtPrincipal->updateTableName());
        }
        if (m_record)
            m_record->Open();
        else
            ibtPrincipal->open();
        return true;
    } catch (const kv::Abort&) {
        return false;
    } catch (const std::exception& e) {
        reportOpeningFailure(e);
        return false;
    }
}

// The record is kept by address and must outlive the window's use of it. Data set, binder and main
// actions are all moved to it together; one left behind would go on working on the constructor's
// data set. Handlers hooked earlier on ibtPrincipal stay with the old one, so this comes before
// CloseHiddenPagesOnMove.
void TContentBaseForm::UseRecord(kv::TRegistoDados& record) {
    m_record = &record;
    ibtPrincipal = &record.Dados();
    ibtPrincipal->beforePost.add([this](DataSet& ds) {
        gravarFolha(ds);
        CheckDuplicateKey();
    });
    hookFolhaCalculo(*ibtPrincipal);
    Binder()->setDataSet(ibtPrincipal);
    alPrincipal->setDataSet(ibtPrincipal);
    if (record.NavegaPorChave()) {
        using A = kv::ui::TDataSetActions;
        using M = kv::TRegistoDados::TMovimento;
        // When the record navigates by key, the four move buttons call Mover instead of stepping
        // through the data set. Any kind that is not First, Prior or Next counts as Last.
        alPrincipal->move = [this](A::Kind kind) {
            const M m = kind == A::First   ? M::Primeiro
                        : kind == A::Prior ? M::Anterior
                        : kind == A::Next  ? M::Proximo
                                           : M::Ultimo;
            return m_record->Mover(m);
        };
    }
}

// The grid is made without a parent; the layout it is added to gives it one. Its object name also
// serves as its section in the saved layouts, so renaming a satellite drops the users' stored
// columns for it.
kv::ui::TDBGrid* TContentBaseForm::newGrid(const QString& name, kv::FibDataSet& ds,
                                           const kv::ui::TGridView& view, bool readOnly) {
    auto* grid = new kv::ui::TDBGrid;
    grid->setObjectName(QStringLiteral("grid") + name);
    grid->setReadOnly(readOnly);
    // The view once the data set's fields are known: at its first opening.
    ds.afterOpen.add([grid, view, &ds](DataSet&) {
        // True at the first opening only, because AssignView ties the grid to the data set. Later
        // openings keep the view and whatever the user has changed in it.
        if (grid->dataSet() != &ds) kv::ui::AssignView(*grid, view, &ds);
    });
    return grid;
}

// For the name "Linhas" the page becomes "tsLinhas" and the grid "gridLinhas". A null tabs means
// the main tab set.
kv::ui::TDBGrid* TContentBaseForm::addGridPage(const QString& name, const QString& caption,
                                               kv::FibDataSet& ds, const kv::ui::TGridView& view,
                                               bool readOnly, QTabWidget* tabs) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts") + name);
    auto* layout = new QVBoxLayout(page);
    kv::ui::TDBGrid* grid = newGrid(name, ds, view, readOnly);
    layout->addWidget(grid);
    (tabs ? tabs : pcMain)->addTab(page, caption);
    return grid;
}

QToolBar* TContentBaseForm::AddPageBar(QBoxLayout* into, const QString& caption, const QString& name) {
    auto* bar = new QToolBar(caption);
    bar->setObjectName(QStringLiteral("bar") + name);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setFloatable(false);
    bar->setMovable(false);
    into->addWidget(bar);
    return bar;
}

// A satellite's bar on its page: insert, save, change, cancel and delete on its data set,
// so that it acts on the grid shown with it and on no other.
void TContentBaseForm::satelliteBar(QBoxLayout* into, const QString& satellite, const QString& caption,
                                    kv::FibDataSet& ds, bool changeOnly) {
    // Each satellite gets an action list of its own, fixed to its data set, so these buttons do
    // not follow the main record's actions.
    auto* actions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    actions->setObjectName(QStringLiteral("al") + satellite);
    actions->setDataSet(&ds);
    actions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };
    QToolBar* bar = AddPageBar(into, caption, satellite);
    using A = kv::ui::TDataSetActions;
    // With changeOnly just Post and Cancel are put on the bar: rows can be changed in the grid,
    // while the bar offers no way to add or delete them.
    for (A::Kind k : {A::Insert, A::Post, A::Edit, A::Cancel, A::Delete})
        if (!changeOnly || k == A::Post || k == A::Cancel) bar->addAction(actions->action(k));
}

// Needs UseRecord to have been called, since the data set comes from m_record; the same holds for
// the other methods that add a satellite or list.
kv::ui::TDBGrid* TContentBaseForm::AddSatellitePage(const QString& satellite, const QString& caption,
                                                    const kv::ui::TGridView& view, QTabWidget* tabs) {
    kv::FibDataSet& ds = m_record->Satelite(satellite);
    kv::ui::TDBGrid* grid = addGridPage(satellite, caption, ds, view, false, tabs);
    // The cast holds because addGridPage gives its page a QVBoxLayout, and adding the grid to it
    // made the page the grid's parent.
    auto* layout = static_cast<QBoxLayout*>(grid->parentWidget()->layout());
    // The bar is appended after the grid, so the layout reads grid, bar; the next statement takes
    // the last item and puts it at 0, giving bar, grid.
    satelliteBar(layout, satellite, caption, ds);
    // The bar over the grid.
    layout->insertWidget(0, layout->takeAt(layout->count() - 1)->widget());
    return grid;
}

// Here the caller owns the layout, so the bar can simply be added before its grid.
kv::ui::TDBGrid* TContentBaseForm::AddSatelliteGrid(const QString& satellite, const QString& barCaption,
                                                    const kv::ui::TGridView& view, QBoxLayout* into,
                                                    bool changeOnly) {
    kv::FibDataSet& ds = m_record->Satelite(satellite);
    satelliteBar(into, satellite, barCaption, ds, changeOnly);
    kv::ui::TDBGrid* grid = newGrid(satellite, ds, view, false);
    into->addWidget(grid);
    return grid;
}

// A list is opened the first time its page comes to the front of pcMain and is not opened again
// while it stays active. Double-clicking a row brings that record into the window and returns to
// the first page.
kv::ui::TDBGrid* TContentBaseForm::AddListPage(const QString& list, const QString& caption,
                                               const kv::ui::TGridView& view) {
    kv::FibDataSet& ds = m_record->Lista(list);
    kv::ui::TDBGrid* grid = addGridPage(list, caption, ds, view, true);
    connect(pcMain, &QTabWidget::currentChanged, this, [this, page = grid->parentWidget(), &ds] {
        if (pcMain->currentWidget() == page && !ds.active()) runAction([&ds] { ds.open(); });
    });
    connect(grid->view(), &QAbstractItemView::doubleClicked, this, [this, &ds] {
        if (!ds.active() || ds.isEmpty()) return;
        // The key is copied before anything moves, since locating the record may change the row
        // the list stands on.
        const QVariant key = ds.value(fPrimaryKeyField);
        runAction([this, key] {
            // A record that cannot be found leaves the user on the list.
            if (LocateRecord(fPrimaryKeyField, key)) pcMain->setCurrentIndex(0);
        });
    });
    return grid;
}

// The grid is read-only and its satellite is read only once the page shows. Rows stand for
// documents, so a double click goes to OpenDocumentFromGrid.
kv::ui::TDBGrid* TContentBaseForm::AddAnalysisPage(const QString& satellite, const QString& caption,
                                                   const kv::ui::TGridView& view, QTabWidget* tabs) {
    kv::ui::TDBGrid* grid = addGridPage(satellite, caption, m_record->Satelite(satellite), view, true, tabs);
    ActivateWhenShown(grid->parentWidget(), satellite);
    connect(grid->view(), &QAbstractItemView::doubleClicked, this,
            [this, grid] { runAction([this, grid] { OpenDocumentFromGrid(grid->view()); }); });
    return grid;
}

// A page already in front when the data opens causes no tab change, so WhenPageShown would not
// fire for it. Execute and ExecuteModal call this after locating the record to cover that case.
void TContentBaseForm::ActivateShownPages() {
    if (!ibtPrincipal->active()) return;
    for (const auto& [page, satellite] : std::as_const(m_lazyPages))
        if (page && IsPageShown(page)) m_record->Ligacao(satellite).SetActive(true);
}

void TContentBaseForm::ActivateWhenShown(QWidget* page, const QString& satellite) {
    // This list is also what CloseData, ActivateShownPages and CloseHiddenPagesOnMove go through;
    // a page left out of it would not be switched off with the others.
    m_lazyPages.append({page, satellite});
    // Read when first shown; from then on it follows the row.
    WhenPageShown(page, [this, satellite] {
        // A page brought forward before the data is open is left to ActivateShownPages.
        if (!ibtPrincipal->active()) return;
        runAction([this, satellite] { m_record->Ligacao(satellite).SetActive(true); });
    });
}

// Checks the right, then whether an importer exists, then that no edit is pending; the first that
// fails ends the command. Only the missing importer is explained here.
void TContentBaseForm::ImportarDadosExternos() {
    if (!UserAcessos().Cria(HelpContext)) return;
    if (!HasDataImporter()) {
        kv::ReportInfo(QString::fromUtf8(
            "A importação de dados externos ainda não está disponível nesta versão do programa."));
        return;
    }
    // A pending edit would be committed or dropped with the import.
    if (!ibtPrincipal || ibtPrincipal->state() != kv::DataSetState::Browse) return;
    runAction([this] {
        ImportExternalData(ibtPrincipal->updateTableName(), UpdateTransaction());
        // The import writes through the update transaction and not through this data set, which
        // must be refreshed to show the new rows.
        ibtPrincipal->refresh();
    });
}

QAction* TContentBaseForm::AddImportarDadosExternos() {
    QAction* a = mnuContexto->addAction(QStringLiteral("Importar de dados externos"));
    a->setObjectName(QStringLiteral("actImportarExternos"));
    connect(a, &QAction::triggered, this, [this] { ImportarDadosExternos(); });
    // Enabled or not is decided each time the menu opens, because the state changes with every
    // edit. ImportarDadosExternos tests it again for other ways of calling it.
    connect(mnuContexto, &QMenu::aboutToShow, a,
            [this, a] { a->setEnabled(ibtPrincipal && ibtPrincipal->state() == kv::DataSetState::Browse); });
    return a;
}

// Keeps a move between records from reading satellites nobody is looking at: just before the row
// changes, those with no page shown are switched off and closed. Showing one of their pages again
// switches them back on through WhenPageShown.
void TContentBaseForm::CloseHiddenPagesOnMove() {
    auto fechar = [this](DataSet& ds) {
        // Moves made with the controls disabled are the program's own, not the user's, and leave
        // the pages as they are.
        if (ds.controlsDisabled() || !m_record) return;
        // A satellite may show on several pages: it stays while one of them is shown.
        QSet<QString> vistos;
        for (const auto& [page, satellite] : std::as_const(m_lazyPages))
            if (page && IsPageShown(page)) vistos.insert(satellite);
        // Done in a second pass because the shown satellites must all be known first. If one
        // satellite is on a shown page and on a hidden one, a single pass could close it on
        // account of the hidden page.
        for (const auto& [page, satellite] : std::as_const(m_lazyPages)) {
            if (vistos.contains(satellite)) continue;
            kv::TMasterDetailLink& link = m_record->Ligacao(satellite);
            if (!link.IsActive()) continue;
            link.SetActive(false);
            link.Close();
        }
    };
    ibtPrincipal->beforeScroll.add(fechar);
    ibtPrincipal->beforeClose.add(fechar);
}

namespace {
// The tab sets between the page and the window, each with the child that leads to the page.
QVector<QPair<QTabWidget*, QWidget*>> TabPath(QWidget* page, const QWidget* window) {
    // Goes from the page up to the window, innermost tab set first. A page on an inner tab set
    // that sits on a page P of pcMain gives (inner, page), then (pcMain, P).
    QVector<QPair<QTabWidget*, QWidget*>> path;
    for (QWidget* w = page; w && w != window; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        if (!stack) break;
        // Qt keeps the pages of a tab widget in a stack inside it, so the tab widget is the page's
        // grandparent; indexOf confirms that this widget really is one of its pages.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            path.append({tabs, w});
    }
    return path;
}
} // namespace

// Each tab set on the way must have the right child in front: an inner tab may be current while
// its outer page is not. A page under no tab set has an empty path and counts as shown.
bool TContentBaseForm::IsPageShown(QWidget* page) const {
    for (const auto& [tabs, child] : TabPath(page, this))
        if (tabs->currentWidget() != child) return false;
    return true;
}

// The callback runs after each tab change that leaves the page in front, not just the first, so it
// must bear being repeated.
void TContentBaseForm::WhenPageShown(QWidget* page, std::function<void()> shown) {
    watchPage(page, [this, page, shown] {
        if (IsPageShown(page)) shown();
    });
}

void TContentBaseForm::watchPage(QWidget* page, std::function<void()> changed) {
    // The path is read when a tab changes: pages may be placed after this is asked.
    auto watched = std::make_shared<QSet<QTabWidget*>>();
    // The function lives in a shared pointer so that the connection to pcMain can go on calling it
    // after this method has returned.
    auto watch = std::make_shared<std::function<void()>>();
    *watch = [this, page, changed, watched] {
        // Tab sets already connected are remembered in watched; without that, each look would add
        // a connection and changed would run several times for one click.
        for (const auto& [tabs, child] : TabPath(page, this))
            if (!watched->contains(tabs)) {
                watched->insert(tabs);
                connect(tabs, &QTabWidget::currentChanged, this, [changed] { changed(); });
            }
    };
    (*watch)();
    // Until the page has its place, the main pages' changes look for it again.
    connect(pcMain, &QTabWidget::currentChanged, this, [watch] { (*watch)(); });
}

// The guarded pointer lets the bar be destroyed before the window.
void TContentBaseForm::ShowBarWithPage(QWidget* bar, QWidget* page) {
    QPointer<QWidget> b(bar);
    auto follow = [this, b, page] {
        if (b) b->setVisible(IsPageShown(page));
    };
    watchPage(page, follow);
    // Sets the bar right for the present page, since watchPage only speaks when a tab changes.
    follow();
}

namespace {
// A caption in the catalogue wins unless it is blank. Otherwise the title comes from the field
// name: "UTIL01T" becomes "Util01T", its second to fourth letters lowered and the rest kept. A
// space is put on either side.
QString UserFieldTitle(const QString& table, const QString& field) {
    const kv::FieldInfo* info = kv::FieldCatalogue::instance().find(table, field);
    const QString nome = info && !info->caption.trimmed().isEmpty()
                             ? info->caption.trimmed()
                             : field.left(1) + field.mid(1, 3).toLower() + field.mid(4);
    return QLatin1Char(' ') + nome + QLatin1Char(' ');
}
} // namespace

// Places one titled box per field and binds its editor to the main record. A positive down fills
// the page column by column with that many rows; otherwise the boxes run in rows of three.
QWidget* TContentBaseForm::AddUserFieldsPage(QTabWidget* tabs, const QStringList& fields, int down,
                                             const QHash<QString, QString>& lists) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCamposUtilizador"));
    auto* grid = new QGridLayout(page);
    kv::ui::TDataBinder& b = *Binder();
    const QString table = ibtPrincipal->updateTableName();
    for (int i = 0; i < fields.size(); ++i) {
        const QString& campo = fields[i];
        auto* caixa = new QGroupBox(UserFieldTitle(table, campo));
        caixa->setObjectName(QStringLiteral("gb") + campo);
        auto* cl = new QVBoxLayout(caixa);
        // The last letter of the field's name picks the editor: D a date, T a lookup list, N a
        // line aligned right, and anything else a plain line.
        if (campo.endsWith(QLatin1Char('D'))) {
            auto* d = new QDateEdit;
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
            cl->addWidget(b.bind(d, campo));
        } else if (campo.endsWith(QLatin1Char('T'))) {
            const kv::FieldInfo* info = kv::FieldCatalogue::instance().find(table, campo);
            // A list the caller gives for the field, keyed in upper case, takes precedence over
            // the catalogue's own; with neither, the list name is empty.
            auto* c = new kv::ui::TLookupComboBox(lists.value(campo.toUpper(), info ? info->lookup : QString()));
            cl->addWidget(b.bind(c, campo));
        } else {
            auto* t = new QLineEdit;
            if (campo.endsWith(QLatin1Char('N'))) t->setAlignment(Qt::AlignRight);
            cl->addWidget(b.bind(t, campo));
        }
        // For the sixth field (i = 5), a down of 4 gives row 1, column 1, while rows of three give
        // row 1, column 2.
        if (down > 0)
            grid->addWidget(caixa, i % down, i / down);
        else
            grid->addWidget(caixa, i / 3, i % 3);
        m_userFields << caixa;
    }
    // The row after the last takes the spare height and keeps the boxes at the top. Seven fields
    // in threes fill rows 0 to 2, and (7 + 2) / 3 gives row 3.
    grid->setRowStretch(down > 0 ? down : int(fields.size() + 2) / 3, 1);
    tabs->addTab(page, QStringLiteral("Campos do Utilizador"));
    return page;
}

QGroupBox* TContentBaseForm::UserFieldBox(const QString& field) const {
    for (QGroupBox* g : m_userFields)
        if (g->objectName().compare(QStringLiteral("gb") + field, Qt::CaseInsensitive) == 0) return g;
    return nullptr;
}

void TContentBaseForm::SetUserFieldCaption(const QString& field, const QString& caption) {
    const QString table = ibtPrincipal->updateTableName();
    kv::FieldCatalogue& catalogo = kv::FieldCatalogue::instance();
    // Starts from the entry already there, so its lookup and other settings survive and only the
    // caption changes. A blank caption returns the title to the one made from the field name.
    kv::FieldInfo info = catalogo.find(table, field) ? *catalogo.find(table, field) : kv::FieldInfo{};
    info.caption = caption.trimmed();
    catalogo.set(table, field, info);
    // The catalogue is changed even when this window has no box for the field, so pages built
    // later show the new caption.
    if (QGroupBox* g = UserFieldBox(field)) g->setTitle(UserFieldTitle(table, field));
}

QWidget* TContentBaseForm::AddUnavailablePage(const QString& caption, const QString& text, QTabWidget* tabs) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lblIndisponivel"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    (tabs ? tabs : pcMain)->addTab(label, caption);
    return label;
}

// Takes one of three ways: key navigation by the record object, reopening with a parameter of the
// field's name, or a search among the open rows. A null keyField stands for the primary key. False
// means the row was not found or the data was not open to search.
bool TContentBaseForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    const QString field = kv::isNullValue(keyField) ? fPrimaryKeyField : keyField.toString();
    if (m_record && m_record->NavegaPorChave() &&
        field.compare(m_record->ChaveNavegacao(), Qt::CaseInsensitive) == 0) {
        // A null key shows the first row.
        if (kv::isNullValue(value)) return m_record->Mover(kv::TRegistoDados::TMovimento::Primeiro);
        // Remembers the row on show, because Localizar may leave it. With record 12 shown and 99
        // asked for but missing, the window goes back to 12.
        const QVariant antes =
            ibtPrincipal->active() && !ibtPrincipal->isEmpty() ? ibtPrincipal->value(field) : QVariant();
        if (m_record->Localizar(value)) return true;
        // Not there: the row shown stays, as a search over every row leaves it.
        if (!kv::isNullValue(antes)) m_record->Localizar(antes);
        return false;
    }
    if (kv::isNullValue(value)) return false;
    // The query itself selects the record here, so it has to be opened again for the new value.
    // When nothing matches, the data set stays open and empty.
    if (ibtPrincipal->hasParam(field)) {
        ibtPrincipal->setParam(field, value);
        ibtPrincipal->close();
        ibtPrincipal->open();
        return !ibtPrincipal->isEmpty();
    }
    if (!ibtPrincipal->active()) return false;
    return ibtPrincipal->locate(field, value);
}

void TContentBaseForm::FillColumnsMenu(QMenu*, int, const std::function<void(QAction*)>&) {}

// Clearing the list after the deletes leaves no dangling pointers, so a second call does nothing.
void TContentBaseForm::FreeButtonList(QList<QAction*>& list) {
    qDeleteAll(list);
    list.clear();
}

// Needs a current row, then the right to create, then the user's consent. The fields listed as
// exceptions are not copied: the key, the code and the unique identifiers would clash with the
// original row.
void TContentBaseForm::DuplicateRecord() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Cria(HelpContext)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo duplicar este registo?"))) return;
    // PK and GUID are unique on every table that has them: the copy gets its own.
    kv::AppendCopyOfCurrent(*ibtPrincipal,
                            {fPrimaryKeyField.toUpper(), QStringLiteral("ID"), QStringLiteral("CODIGO"),
                             QStringLiteral("PK"), QStringLiteral("GUID")});
}

// The warning also appears when the data is not open, as LocateRecord answers false for both.
void TContentBaseForm::SearchByCode(const QString& text) {
    if (!LocateRecord(QStringLiteral("CODIGO"), text))
        kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

void TContentBaseForm::SearchByID(const QVariant& id) {
    if (!LocateRecord(QStringLiteral("ID"), id)) kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

// The window holds a single table, key and pick function: calling this again replaces them, and a
// button made earlier then uses the new ones too.
QAction* TContentBaseForm::AddSearchCommand(const QString& table, const QString& keyField,
                                            std::function<QVariant()> pick, kv::ui::TRibbonGroup* bar) {
    m_searchTable = table;
    m_searchKey = keyField;
    m_searchPick = std::move(pick);
    auto* pesquisar = new QAction(QStringLiteral("Pesquisar"), this);
    pesquisar->setObjectName(QStringLiteral("actPesquisar"));
    connect(pesquisar, &QAction::triggered, this, [this] { Pesquisar(); });
    (bar ? bar : barPesquisa)->addLargeButton(pesquisar);
    return pesquisar;
}

void TContentBaseForm::Pesquisar() {
    if (!m_searchPick) return;
    runAction([this] {
        // A pending edit has to be settled before moving to another record. The flush puts typed
        // text into the row first; a No returns with the edit still going, a Yes cancels it.
        if (ibtPrincipal->active() && ibtPrincipal->isEditing()) {
            Binder()->flush();
            if (!kv::AskConfirm(QString::fromUtf8("A tabela de %1 está em modo edição, quer cancelar?")
                                    .arg(m_searchTable)))
                return;
            ibtPrincipal->cancel();
        }
        const QVariant key = m_searchPick();
        // Nothing was picked. This must not reach LocateRecord, where a null key under key
        // navigation would jump to the first row.
        if (!key.isValid() || key.isNull() || key.toString().isEmpty()) return;
        LocateRecord(m_searchKey, key);
    });
}

// Codes are looked up in capitals, so typing "ab1" searches for "AB1".
void TContentBaseForm::SearchCodeText(const QString& typed) {
    SearchByCode(typed.toUpper());
}

void TContentBaseForm::SearchIDText(const QString& typed) {
    bool ok = false;
    // Spaces around the number are accepted, but the rest must be a whole number: " 15 " searches
    // for 15, while "12a" and an empty box give the error.
    const qlonglong id = typed.trimmed().toLongLong(&ok);
    if (!ok) {
        kv::ErrorBox(QStringLiteral("O valor indicado é inválido!"));
        return;
    }
    SearchByID(id);
}

// --- opening -------------------------------------------------------------------------------

bool TContentBaseForm::Execute(const QVariant& id) {
    // Opens the window without waiting for it to close; true means it was shown. Without the right
    // to enter, nothing is opened.
    if (!UserAcessos().Acede(HelpContext)) return false;
    // The sheet's question is asked once in an opening.
    m_folhaAbrindo = true;
    // Lowers both sheet flags on each way out of this method, early returns and exceptions
    // included, so that a failed opening leaves no flag set for the next.
    struct Fim {
        TContentBaseForm* f;
        ~Fim() { f->m_folhaAbrindo = f->m_folhaFica = false; }
    } fim{this};
    try {
        if (!OpenData()) {
            CloseData();
            return false;
        }
        // The result is not looked at: the window opens even when the id is not found.
        LocateRecord(fPrimaryKeyField, id);
        ActivateShownPages();
        SetupView();
        OpenPageData();
        show();
        raise();
        activateWindow();
        return true;
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        reportOpeningFailure(e);
    }
    // Reached when something failed after the data was opened. That failure has been reported, so
    // a second one while closing is dropped.
    try {
        CloseData();
    } catch (const std::exception&) {
    }
    return false;
}

bool TContentBaseForm::ExecuteModal(const QVariant& id) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    // Becomes true just before the modal loop, and it is what the caller gets back: whether the
    // window came up, not whether it was accepted.
    bool shown = false;
    try {
        if (OpenData()) {
            LocateRecord(fPrimaryKeyField, id);
            ActivateShownPages();
            SetupView();
            OpenPageData();
            shown = true;
            ShowModal();
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        // Only failures before the window came up are reported as opening failures.
        if (!shown) reportOpeningFailure(e);
    }
    // Covers the openings that never reached the window. After a normal showing, done() has
    // already closed the data.
    try {
        CloseData();
    } catch (const std::exception&) {
    }
    return shown;
}

// The base applies the closing rule and saves the grid layouts first; the data is closed only once
// the window has really gone, so a No leaves the record open.
void TContentBaseForm::done(int result) {
    TContentForm::done(result);
    if (!isHidden()) return; // kept open by the closing rule
    try {
        CloseData();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// --- pictures --------------------------------------------------------------------------------

TContentBaseForm::PictureFileChooser TContentBaseForm::SetPictureFileChooser(PictureFileChooser c) {
    // The old chooser is handed back so that the caller can restore it.
    PictureFileChooser previous = std::move(pictureChooser());
    pictureChooser() = std::move(c);
    return previous;
}

QString TContentBaseForm::ChoosePictureFile(QWidget* parent, bool save) {
    return pictureChooser() ? pictureChooser()(parent, save) : QString();
}

// Shows the photo group and connects its commands. Which picture they act on is asked at each
// click through active, so one set of buttons can serve several pictures; a null answer makes the
// click do nothing.
void TContentBaseForm::UsePictures(std::function<TPictureField*()> active) {
    barFoto->show();
    const auto on = [this, active](const char* caption, std::function<void(TPictureField&)> act) {
        // The caption must be one of those buildBars created, as the action found is used at once.
        QAction* a = PhotoAction(QString::fromUtf8(caption));
        a->setVisible(true);
        connect(a, &QAction::triggered, this, [this, active, act] {
            if (TPictureField* field = active()) runAction([&] { act(*field); });
        });
        return a;
    };
    on("Copiar", [](TPictureField& f) { f.Copy(); });
    on("Cortar", [](TPictureField& f) { f.Cut(); });
    on("Colar", [](TPictureField& f) { f.Paste(QApplication::clipboard()->image()); });
    on("Eliminar", [](TPictureField& f) { f.Clear(); });
    on("Importar", [this](TPictureField& f) {
        if (const QString file = pictureChooser()(this, false); !file.isEmpty()) f.Load(file);
    });
    on("Exportar", [this](TPictureField& f) {
        if (const QString file = pictureChooser()(this, true); !file.isEmpty()) f.Export(file);
    });
    QAction* ajustar = on("Ajustar", [](TPictureField& f) { f.SetStretch(!f.Stretch()); });
    ajustar->setCheckable(true);
}

// --- external folder -------------------------------------------------------------------------

TContentBaseForm::FolderChooser TContentBaseForm::SetFolderChooser(FolderChooser c) {
    FolderChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

TContentBaseForm::FolderOpener TContentBaseForm::SetFolderOpener(FolderOpener o) {
    FolderOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

// With no folder stored it goes on to ask for one, which has an effect only while the record is
// being edited. A stored folder that does not exist on this machine is not opened.
void TContentBaseForm::AbrirPastaExterna() {
    if (!ibtPrincipal->active() || !ibtPrincipal->findField(kPastaRede)) return;
    const QString folder = ibtPrincipal->value(kPastaRede).toString().trimmed();
    if (folder.isEmpty()) {
        DefinirPastaExterna();
        return;
    }
    if (QDir(folder).exists() && opener()) opener()(folder);
}

void TContentBaseForm::DefinirPastaExterna() {
    // The record has to be in edit already; this command does not start an edit.
    if (!ibtPrincipal->isEditing() || !ibtPrincipal->findField(kPastaRede) || !chooser()) return;
    const QString chosen = chooser()(this, ibtPrincipal->value(kPastaRede).toString());
    // Cancelling the dialog keeps the folder there was. A new one is only set on the record and
    // goes with it when it is posted or cancelled.
    if (!chosen.isEmpty()) ibtPrincipal->setValue(kPastaRede, chosen);
}

void TContentBaseForm::RemoverPastaExterna() {
    if (!ibtPrincipal->isEditing() || !ibtPrincipal->findField(kPastaRede)) return;
    // Writes a null rather than an empty text; AbrirPastaExterna treats both as no folder.
    ibtPrincipal->setValue(kPastaRede, QVariant());
}

// --- documents of a grid ------------------------------------------------------------------------

void TContentBaseForm::OpenDocumentFromGrid(QAbstractItemView* view) {
    // A view without the keyboard focus is ignored, so a command shared by several grids acts only
    // on the one in use.
    if (!view || !view->hasFocus() || !view->currentIndex().isValid()) return;
    runAction([&] { OpenDocumentFromRow(FocusedRowValues(view)); });
}

// Finds the editor for the row's document type and shows the document in it. False means nothing
// was opened: an empty row, an unknown type, a series not permitted, no editor for it, or a number
// that leads to no document.
bool TContentBaseForm::OpenDocumentFromRow(const TGridRowValues& row) {
    if (row.isEmpty()) return false;
    const QString tipo = row.value(QStringLiteral("TIPO_DOC")).toString();
    const bool hasNumero = row.contains(QStringLiteral("NUMERO"));
    // DOCUMENTO is preferred when the row has both columns; hasNumero still records whether NUMERO
    // was there, which decides below how the text is read.
    const QString numeroText = row.contains(QStringLiteral("DOCUMENTO"))
                                   ? row.value(QStringLiteral("DOCUMENTO")).toString()
                                   : row.value(QStringLiteral("NUMERO")).toString();
    const int ano = row.value(QStringLiteral("ANO")).toInt();
    const QString serie = row.value(QStringLiteral("SERIE")).toString();

    // A document of another series needs the user's own permission. This is asked before any query
    // is made.
    if (serie != DataModule().Serie() &&
        !DataModule().GetUserField(DataModule().UserID, QStringLiteral("ALTERA_SERIE")).toBool()) {
        kv::WarningBox(QStringLiteral("Opção não autorizada!"));
        return false;
    }

    Database& db = DataModule().WorkDatabase();
    Transaction tr(db, TransactionOptions::reading());
    // Stands for a type without a category, so that a null in the table is not mistaken for
    // category 0.
    int categoria = -1;
    int destino = 0;
    {
        Query q(tr, CoreSql("ContentFormBase.SelectTabTipodoc"));
        q.setParam(QStringLiteral("CODIGO"), tipo);
        q.execute();
        if (!q.next()) return false;
        categoria = q.value(0).isNull() ? -1 : q.value(0).toInt();
        destino = q.value(1).toInt();
    }
    // Looked up before the number is worked out, so a type with no editor costs no further query.
    TShowDocFn show = TDocEditorRegistry::instance().Find(categoria, destino);
    if (!show) return false;

    TDocKey key{tipo, serie, 0, ano, {}};
    // All the conditions must hold. A row showing DOCUMENTO "A/77" without a NUMERO column, with
    // destino 1 and categoria 3, is looked up by that text; the same row with a NUMERO column, or
    // with destino 0, has its text read as a number.
    const bool supplierOwnNumber =
        destino != 0 && !hasNumero && (categoria == 0 || categoria == 3 || categoria == 5);
    if (supplierOwnNumber) {
        // The row shows the supplier's own number: the internal one is looked up.
        Query q(tr, CoreSql("ContentFormBase.SelectDocumentos"));
        q.setParam(QStringLiteral("TIPO"), tipo);
        q.setParam(QStringLiteral("NUMERO"), numeroText);
        q.setParam(QStringLiteral("ANO"), ano);
        q.setParam(QStringLiteral("SERIE"), serie);
        q.setParam(QStringLiteral("ENTIDADE"), row.value(QStringLiteral("ENTIDADE_ID")).toString());
        q.execute();
        const bool found = q.next();
        // The key starts with number 0, which is replaced here or in the branch below; when
        // neither succeeds the method returns before the key is used.
        if (found) key.Numero = q.value(0).toInt();
        q.close();
        if (!found) return false;
    } else {
        bool ok = false;
        // "12" gives 12, while "A-7" or an empty text fails the conversion.
        key.Numero = numeroText.trimmed().toInt(&ok);
        if (!ok) return false; // not a document number: nothing to open
    }
    if (categoria == 1) {
        // Only category 1 carries a version, and a row without one counts as version "0".
        const QVariant versao = row.value(QStringLiteral("VERSAO"));
        key.Versao = kv::isNullValue(versao) ? QStringLiteral("0") : versao.toString();
    }
    // The reading transaction ends before the editor is called, so it is not held open while the
    // user works there.
    tr.commit();
    show(key);
    return true;
}
