/*
 * Keeps the EMPRESAS rows, decides who may change them and which users may open a company, and
 * creates a company's database. The register owns the data set and hangs its rights and checks on
 * the set's before-events, so an insert, edit, delete or post is vetted wherever it starts. The
 * window points its binder, actions and grid at that same data set and turns clicks into register
 * calls. After a change the register emits usersChanged, and the window then reads the user list
 * again and enables its buttons to match. The register must be opened before its rows are used,
 * and access to a company can be changed only while its row is stored and not being edited.
 */
#include "core/companies/windows/EmpresasDlg.h"

#include "core/CoreSql.h"

#include "core/common/engine/Environment.h"
#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"
#include "core/session/windows/LoginDlg.h"
#include "core/shell/engine/Commands.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace kv;
using namespace kv::db;

namespace {

const QString kNome = QStringLiteral("NOME");
const QString kLocalizacao = QStringLiteral("LOCALIZACAO");
const QString kServerTipo = QStringLiteral("SERVER_TIPO");
const QString kServerNome = QStringLiteral("SERVER_NOME");
const QString kEmpresaId = QStringLiteral("EMPRESA_ID");

// A null field reads as an empty text, so the checks below need to test for emptiness only.
QString text(const DataSet& ds, const QString& field) {
    const QVariant v = ds.value(field);
    return v.isNull() ? QString() : v.toString();
}

// Name and location are trimmed, so a location of blanks counts as none; a null server type
// becomes 0.
CompanyRow rowOf(const DataSet& ds) {
    return CompanyRow{text(ds, kNome).trimmed(), text(ds, kLocalizacao).trimmed(),
                      ds.value(kServerTipo).toInt(), text(ds, kServerNome)};
}

// Where the row's database is: the data module's one composition, used to open and back
// it up too.
CompanyDatabase databaseOf(const TMyDM& dm, const CompanyRow& row) {
    // Can throw DBSchemaError when the row gives no usable database file, so each caller here
    // catches it.
    return dm.CompanyDatabaseOf(row.nome, row.localizacao, row.serverTipo, row.serverNome);
}

} // namespace

// --- the register ------------------------------------------------------------------------------

TEmpresasRegister::TEmpresasRegister(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm), m_rights(dm) {
    computerName = [] { return GetComputerNameUpper(); };
    db::setRowCaption(QStringLiteral("EMPRESAS"), QStringLiteral("uma empresa"));
    db::setColumnCaption(QStringLiteral("EMPRESAS"), kNome, QStringLiteral("Nome da Empresa"));
    m_empresas = NewFIBDataSet(this, dm.MainDatabase());
    m_empresas->setObjectName(QStringLiteral("ibtEmpresas"));
    m_empresas->setSelectSql(CoreSql("EmpresasDlg.SelectEmpresas"));
    m_empresas->setUpdateTableName(QStringLiteral("EMPRESAS"));
    m_empresas->setKeyFields(kEmpresaId);
    // The before-events refuse by throwing Abort, which stops the operation before the row is
    // touched.
    m_empresas->beforeInsert = [this](DataSet&) { guardInsert(); };
    // A new row starts as type 0 with an empty server name, the same pair that ServerTypeChanged
    // leaves for type 0.
    m_empresas->onNewRecord = [](DataSet& ds) {
        ds.setValue(kServerTipo, 0);
        ds.setValue(kServerNome, QString());
    };
    m_empresas->beforeEdit = [this](DataSet&) { guardEdit(); };
    // The snapshot is taken before the user types, so checkBeforePost can tell a rename from other
    // edits. An insert does not refresh it, which is why that check also tests for the Edit state.
    m_empresas->afterEdit = [this](DataSet& ds) { m_editedFrom = rowOf(ds); };
    m_empresas->beforeDelete = [this](DataSet&) { guardDelete(); };
    m_empresas->beforePost = [this](DataSet&) { checkBeforePost(); };
    // A scroll, post, cancel, delete or insert can change both the current company and the answer
    // of CanChangeUsers, so each of them announces it.
    m_empresas->afterScroll = [this](DataSet&) { emit usersChanged(); };
    m_empresas->afterPost = [this](DataSet&) { emit usersChanged(); };
    m_empresas->afterCancel = [this](DataSet&) { emit usersChanged(); };
    m_empresas->afterDelete = [this](DataSet&) { emit usersChanged(); };
    m_empresas->afterInsert = [this](DataSet&) { emit usersChanged(); };
}

TEmpresasRegister::~TEmpresasRegister() = default;

// Calling it on an open register does nothing. The filled insert statement marks that the SQL is
// already prepared, so reopening after Close skips that step.
void TEmpresasRegister::Open() {
    if (m_empresas->active()) return;
    if (m_empresas->insertSql().isEmpty()) {
        m_empresas->generateModifySql();
        // The key comes from the table's own trigger.
        m_empresas->setInsertSql(CoreSql("EmpresasDlg.InsertEmpresas"));
    }
    m_empresas->open();
    emit usersChanged();
}

void TEmpresasRegister::Close() {
    CloseFIBDataSet(*m_empresas);
}

void TEmpresasRegister::guardInsert() {
    if (!m_rights.Cria(kMenuId)) throw Abort();
}

// m_internalEdit lets CreateDatabase write the location of the file it has just made for a user
// who holds the Cria right but not Altera.
void TEmpresasRegister::guardEdit() {
    if (!m_internalEdit && !m_rights.Altera(kMenuId)) throw Abort();
}

void TEmpresasRegister::guardDelete() {
    if (!m_rights.Elimina(kMenuId)) throw Abort();
    // The open company is refused before the question is asked. EmpresaID counts only while a work
    // connection exists; without one, any row may go on to the confirmation.
    if (m_dm.WorkConnected() && m_empresas->value(kEmpresaId).toInt() == m_dm.EmpresaID) {
        WarningBox(
            QStringLiteral("A empresa %1 está aberta e não pode ser eliminada. Abra outra empresa antes "
                           "de a eliminar.")
                .arg(text(*m_empresas, kNome)));
        throw Abort();
    }
    // Only the row goes: the company's database file stays where it is.
    if (!ConfirmBox(QStringLiteral("Quer eliminar esta empresa?"))) throw Abort();
}

// Runs before each post and throws Abort to refuse it. The name must be filled and storable. With
// a location given, only the file clash is checked after that. Without one, the name must also be
// a valid file name, and a renamed company may get its old file as location before the clash
// check.
void TEmpresasRegister::checkBeforePost() {
    FibDataSet& ds = *m_empresas;
    const QString nome = text(ds, kNome).trimmed();
    if (nome.isEmpty()) {
        WarningBox(QStringLiteral("Indique o nome da empresa."));
        throw Abort();
    }
    QString why;
    if (!isStorableCompanyName(m_dm.Location(), nome, &why)) {
        WarningBox(why);
        throw Abort();
    }
    // The trimmed name is what gets stored: " Alfa " is posted as "Alfa".
    ds.setValue(kNome, nome);
    // Two companies on one file would upgrade and post into each other's data.
    const auto checkFileIsFree = [&] {
        // The row is read when the lambda is called, not when it is defined, so the call at the
        // end sees a location filled in by the rename step.
        CompanyDatabase target;
        try {
            target = databaseOf(m_dm, rowOf(ds));
        } catch (const DBSchemaError& e) {
            WarningBox(e.message());
            throw Abort();
        }
        // A row being inserted has no key until the database gives it one, so -1 stands in for it.
        const QVariant id = ds.value(kEmpresaId);
        const QString other = companyUsingFile(m_dm.MainDatabase(), m_dm.Location(), target.fileName,
                                               id.isNull() ? -1 : id.toInt());
        if (!other.isEmpty()) {
            WarningBox(
                QStringLiteral("A base de dados %1 já é da empresa \"%2\".").arg(target.fileName, other));
            throw Abort();
        }
    };
    if (!text(ds, kLocalizacao).trimmed().isEmpty()) return checkFileIsFree();
    // Without a location the name names the database file.
    if (!isValidCompanyFileName(nome, &why)) {
        WarningBox(why);
        throw Abort();
    }
    // Renamed without a location, a company would no longer find its database: it keeps
    // the file its old name gave it.
    if (ds.state() == DataSetState::Edit && m_editedFrom.localizacao.isEmpty() &&
        !m_editedFrom.nome.isEmpty() && m_editedFrom.nome != nome) {
        // Example: "Alfa" without a location is renamed to "Beta". The file is worked out from the
        // old row, and its path goes into LOCALIZACAO, so the company goes on using the file of
        // "Alfa".
        try {
            const CompanyDatabase old = databaseOf(m_dm, m_editedFrom);
            // File existence can be tested here only when neither the row nor the main location
            // names a server. A remote file is therefore kept untested, while a missing local one
            // is not kept, and the new name then decides the file.
            const bool local = old.serverName.isEmpty() && m_dm.Location().server.isEmpty();
            if (!local || QFileInfo::exists(old.fileName)) ds.setValue(kLocalizacao, old.fileName);
        } catch (const DBSchemaError&) {
            // The old name named no file: there is nothing to keep.
        }
    }
    // Must come after the rename step: it then tests the file the company will really use, either
    // the kept one or the one that follows from the new name.
    checkFileIsFree();
}

// Gives an empty list when the set is closed or empty, during an insert, or when the row has no
// key. Otherwise it reads in a transaction of its own, so it sees committed changes and leaves the
// register's transactions alone.
QVector<TEmpresasRegister::User> TEmpresasRegister::AuthorisedUsers() {
    QVector<User> out;
    FibDataSet& ds = *m_empresas;
    if (!ds.active() || ds.isEmpty() || ds.state() == DataSetState::Insert) return out;
    const QVariant id = ds.value(kEmpresaId);
    if (id.isNull()) return out;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("EmpresasDlg.SelectUsers"));
    q.setParam(kEmpresaId, id);
    q.execute();
    while (q.next()) out.append(User{q.value(0).toInt(), q.value(1).toString()});
    tr.commit();
    return out;
}

// Access is stored against EMPRESA_ID, so the row must already have its key, and a pending edit or
// insert must be posted or cancelled first.
bool TEmpresasRegister::CanChangeUsers() const {
    const FibDataSet& ds = *m_empresas;
    return ds.active() && !ds.isEmpty() && !ds.isEditing() && !ds.value(kEmpresaId).isNull();
}

// A negative id means that no user was chosen. False comes back for that, for a row that cannot
// take users, for a missing right, and when the procedure reports anything but 1 in RESULTADO.
bool TEmpresasRegister::AddUser(int userId) {
    if (userId < 0 || !CanChangeUsers()) return false;
    // Who may open a company is a change to it.
    if (!m_rights.Altera(kMenuId)) return false;
    bool added = false;
    {
        // The inner block finishes the transaction before usersChanged is emitted. The window
        // answers that signal by reading the list in another transaction, which would not see an
        // uncommitted row.
        Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
        TransactionScope scope(tr);
        StoredProc sp(tr, QStringLiteral("USER_EMPRESAS_IU"));
        sp.setParam(QStringLiteral("USER_ID"), userId);
        sp.setParam(kEmpresaId, m_empresas->value(kEmpresaId));
        sp.execute();
        added = sp.output(QStringLiteral("RESULTADO")).toInt() == 1;
        scope.commit();
    }
    emit usersChanged();
    return added;
}

// The right is checked before the question, so nobody confirms a removal that would then be
// refused. True means the delete was run and committed, even if it matched no row.
bool TEmpresasRegister::RemoveUser(const User& user) {
    if (user.id < 0 || !CanChangeUsers()) return false;
    if (!m_rights.Altera(kMenuId)) return false;
    if (!ConfirmBox(
            QStringLiteral("Quer mesmo retirar ao utilizador: %1, o acesso a esta empresa?").arg(user.nome)))
        return false;
    {
        Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
        TransactionScope scope(tr);
        // Deletes the link between this user and this company, both taken as parameters; as in
        // AddUser, the commit comes before the signal.
        Query q(tr, CoreSql("EmpresasDlg.DeleteUserEmpresas"));
        q.setParam(QStringLiteral("USER_ID"), user.id);
        q.setParam(kEmpresaId, m_empresas->value(kEmpresaId));
        q.execute();
        scope.commit();
    }
    emit usersChanged();
    return true;
}

// Ignored outside an edit, when the row may not be written. Type 0 clears the server name; any
// other value puts in the computer name, or an empty text if no computerName function is set.
void TEmpresasRegister::ServerTypeChanged(int serverTipo) {
    if (!m_empresas->isEditing()) return;
    m_empresas->setValue(kServerNome,
                         serverTipo == 0 ? QString() : (computerName ? computerName() : QString()));
}

bool TEmpresasRegister::CreateDatabase() {
    if (!m_rights.Cria(kMenuId)) return false;
    FibDataSet& ds = *m_empresas;
    if (!ds.active()) return false;
    // Posting first runs checkBeforePost, so a clash of files is found before any database is
    // created. A refusal leaves this method as Abort, which CriarClick catches.
    if (ds.isEditing()) ds.post();
    if (ds.isEmpty()) return false;

    // Taken after the post, so it holds the trimmed name and any location the check filled in.
    // Whether the location is still empty decides the last step below.
    const CompanyRow row = rowOf(ds);
    CompanyDatabase target;
    try {
        target = databaseOf(m_dm, row);
    } catch (const DBSchemaError& e) {
        WarningBox(e.message());
        return false;
    }

    // Details of an earlier failure are cleared first, so what the data module holds afterwards
    // belongs to this run; -1 means no line.
    m_dm.SQLScriptError = false;
    m_dm.SQLScriptError_Text.clear();
    m_dm.SQLScriptError_SQL.clear();
    m_dm.SQLScriptError_LineIndex = -1;
    {
        // The block ends the wait cursor before the success message is shown.
        kv::ui::WaitCursor wait;
        try {
            CreateCompanyDatabase(m_dm.SystemDatabase(), m_dm.Location().params(target.connection));
        } catch (const DBSchemaError& e) {
            // The statement, its line and the server's text are kept for these two kinds, where a
            // script statement is at fault. Other kinds leave the cleared values and just show
            // their message.
            if (e.kind() == DBSchemaError::Kind::StatementFailed ||
                e.kind() == DBSchemaError::Kind::InvalidScript) {
                m_dm.SQLScriptError = true;
                m_dm.SQLScriptError_Text = e.serverText();
                m_dm.SQLScriptError_SQL = e.statement();
                m_dm.SQLScriptError_LineIndex = e.line();
            }
            // An invalid script gives a warning; every other kind, a failed statement included,
            // gives an error box.
            if (e.kind() == DBSchemaError::Kind::InvalidScript)
                WarningBox(e.message());
            else
                ErrorBox(e.message());
            return false;
        } catch (const DbError& e) {
            m_dm.RecordFIBError(e);
            return false;
        }
    }
    InfoBox(QStringLiteral("Base de Dados criada com sucesso."));

    // A location the user gave is left as it is. An empty one is filled, so a later rename no
    // longer affects which file the company uses.
    if (row.localizacao.isEmpty()) {
        // The file as its server sees it, without the server's name.
        const QScopedValueRollback<bool> internal(m_internalEdit, true);
        // This edit passes guardEdit through m_internalEdit, but the post still runs
        // checkBeforePost. With the location now filled, that check stops after the file clash
        // test. The flag is restored even if a step throws.
        ds.edit();
        ds.setValue(kLocalizacao, target.fileName);
        ds.post();
    }
    return true;
}

// --- the window --------------------------------------------------------------------------------

TEmpresasDlgForm::TEmpresasDlgForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Gestão de Empresas"));
    setObjectName(QStringLiteral("TEmpresasDlgForm"));
    HelpContext = TEmpresasRegister::kMenuId;
    m_register = new TEmpresasRegister(dm, this);
    // The data set made by the base is put aside while ibtPrincipal points at the register's; the
    // destructor puts it back.
    m_baseDataSet = ibtPrincipal;
    ibtPrincipal = &m_register->Empresas();
    // The binder and the actions still refer to the base's data set, so both must be moved over
    // before any field is bound below.
    Binder()->setDataSet(ibtPrincipal);
    alPrincipal->setDataSet(ibtPrincipal);
    fPrimaryKeyField = kEmpresaId;
    barPesquisa->hide();
    mnuPastaExterna->menuAction()->setVisible(false);
    actDuplicar->setVisible(false);

    chooseDatabaseFile = [](QWidget* p, const QString& start) {
        return QFileDialog::getOpenFileName(p, QString(), start,
                                            QStringLiteral("Ficheiros Base de Dados FireBird (*.fdb *.FDB)"));
    };
    // Execute of the chooser returns the user's id; AddUserClick takes a negative one as nobody
    // chosen.
    chooseUser = [this](QWidget* p) {
        TSelectUserForm form(m_dm, p);
        return form.Execute();
    };

    // First tab: the company.
    pcMain->setTabText(0, QStringLiteral("Empresa"));
    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* fields = new QWidget;
    page->addWidget(fields);
    ui::TRecordLayout layout(fields, *Binder(), 1);
    m_id = layout.text(kEmpresaId, QStringLiteral("ID:"));
    // The key comes from the database, so it is shown but cannot be typed.
    m_id->setReadOnly(true);
    m_nome = layout.text(kNome, QStringLiteral("Nome da Empresa:"), true);

    auto* dbBox = new QGroupBox(QStringLiteral("Localização da base de dados (caminho local ao servidor)"));
    auto* dbLayout = new QVBoxLayout(dbBox);
    auto* dbFields = new QWidget;
    dbLayout->addWidget(dbFields);
    ui::TRecordLayout dbRecord(dbFields, *Binder(), 1);
    m_localizacao = new QLineEdit;
    m_localizacao->setObjectName(kLocalizacao);
    Binder()->bind(m_localizacao, kLocalizacao);
    m_browse = new QToolButton;
    m_browse->setText(QStringLiteral("..."));
    m_criar = new QPushButton(QStringLiteral("Criar"));
    auto* dbRow = new QWidget;
    auto* dbRowLayout = new QHBoxLayout(dbRow);
    dbRowLayout->setContentsMargins(0, 0, 0, 0);
    dbRowLayout->addWidget(m_localizacao, 1);
    dbRowLayout->addWidget(m_browse);
    dbRowLayout->addWidget(m_criar);
    dbRecord.add(dbRow, QStringLiteral("Base de Dados:"));
    auto* tipo = new ui::TLookupComboBox;
    tipo->setObjectName(kServerTipo);
    // The keys 0 and 1 are stored in SERVER_TIPO and are the values ServerTypeChanged tests, so
    // they must change together.
    LookupList tipos;
    tipos.add(0, QStringLiteral("Monoposto"));
    tipos.add(1, QStringLiteral("Servidor Remoto"));
    tipo->setList(tipos);
    m_serverTipo = tipo;
    dbRecord.add(Binder()->bind(tipo, kServerTipo), QStringLiteral("Tipo:"));
    m_serverNome = dbRecord.text(kServerNome, QStringLiteral("Nome do Servidor ou Endereço IP"));
    page->addWidget(dbBox);
    page->addStretch(1);
    // The register changes the server name in the row itself, so the rule holds without the window
    // too.
    connect(tipo, &ui::TLookupComboBox::valueChosen, this,
            [this](const QVariant& v) { m_register->ServerTypeChanged(v.toInt()); });
    connect(m_browse, &QToolButton::clicked, this, [this] { BrowseClick(); });
    connect(m_criar, &QPushButton::clicked, this, [this] { CriarClick(); });

    // Second tab: every company; a double click goes back to the first.
    m_all = new QTableView;
    m_all->setObjectName(QStringLiteral("cxGridEmpresas"));
    m_model = new DataSetModel(this);
    m_all->setModel(m_model);
    m_all->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_all->setSelectionMode(QAbstractItemView::SingleSelection);
    m_all->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_all->verticalHeader()->hide();
    m_all->horizontalHeader()->setStretchLastSection(true);
    pcMain->addTab(m_all, QStringLiteral("Todas as Empresas"));
    connect(m_all, &QTableView::doubleClicked, this, [this] { pcMain->setCurrentIndex(0); });
    // A click moves the data set to the clicked row, as grid rows and record numbers run in step.
    // During an edit the click is ignored, since moving away would disturb the unsaved row.
    connect(m_all, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && !ibtPrincipal->isEditing() && i.row() < ibtPrincipal->recordCount())
            ibtPrincipal->setRecNo(i.row());
    });

    // Third tab: who may open the company.
    m_usersPage = new QWidget;
    auto* usersLayout = new QVBoxLayout(m_usersPage);
    m_users = new QListWidget;
    m_users->setObjectName(QStringLiteral("lbUtilizadores"));
    usersLayout->addWidget(m_users, 1);
    auto* buttons = new QHBoxLayout;
    m_addUser = new QPushButton(QStringLiteral("Adicionar Utilizador"));
    m_addUser->setToolTip(
        QStringLiteral("Adiciona um utilizador à lista de acessos autorizados a esta empresa"));
    m_removeUser = new QPushButton(QStringLiteral("Remover Utilizador"));
    m_removeUser->setToolTip(
        QStringLiteral("Remove um utilizador da lista de acessos autorizados a esta empresa"));
    buttons->addWidget(m_addUser);
    buttons->addWidget(m_removeUser);
    buttons->addStretch(1);
    usersLayout->addLayout(buttons);
    pcMain->addTab(m_usersPage, QStringLiteral("Utilizadores Autorizados"));
    connect(m_addUser, &QPushButton::clicked, this, [this] { AddUserClick(); });
    connect(m_removeUser, &QPushButton::clicked, this, [this] { RemoveUserClick(); });

    // Connected after the register is built and before it is opened, so the signal at the end of
    // Open already fills the list.
    connect(m_register, &TEmpresasRegister::usersChanged, this, [this] { fillUsers(); });
    connect(ibtPrincipal, &DataSet::stateChanged, this, [this] { updateStates(); });
    // The opposite way of the grid click: when the record moves, the grid selection follows. The
    // range test covers an empty set and a model that does not hold the row yet.
    connect(ibtPrincipal, &DataSet::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount()) m_all->selectRow(row);
        updateStates();
    });
    // Added to the event rather than assigned, so the register's own afterInsert handler stays in
    // place.
    ibtPrincipal->afterInsert.add([this](DataSet&) {
        pcMain->setCurrentIndex(0);
        m_nome->setFocus();
    });
    updateStates();
}

// An exception must not leave a destructor, so a failure while closing is swallowed and the
// pointer is still put back.
TEmpresasDlgForm::~TEmpresasDlgForm() {
    try {
        m_register->Close();
    } catch (const std::exception&) {
    }
    // The base closes the data set it made itself.
    ibtPrincipal = m_baseDataSet;
}

// The fields are set up once the set is open and before the model gets it, so the grid starts with
// the right columns and captions. False means the opening failed and the error was already
// recorded or shown.
bool TEmpresasDlgForm::OpenData() {
    try {
        m_register->Open();
        // The list shows the name and the location.
        for (const char* hidden : {"EMPRESA_ID", "SERVER_TIPO", "SERVER_NOME"})
            ibtPrincipal->fieldByName(QLatin1String(hidden)).setVisible(false);
        ibtPrincipal->fieldByName(kLocalizacao).setDisplayLabel(QStringLiteral("LOCALIZAÇÃO"));
        m_model->setDataSet(ibtPrincipal);
        fillUsers();
        updateStates();
        return true;
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
        return false;
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
        return false;
    }
}

// The model lets go of the data set before it closes, so the grid does not read rows from a closed
// set.
void TEmpresasDlgForm::CloseData() {
    m_model->setDataSet(nullptr);
    m_register->Close();
    m_users->clear();
}

bool TEmpresasDlgForm::Execute() {
    return ExecuteModal(QVariant());
}

// The id is stored beside each name, and RemoveUserClick reads it back from there. If reading
// fails the list stays empty, and the buttons are still brought up to date.
void TEmpresasDlgForm::fillUsers() {
    m_users->clear();
    if (!ibtPrincipal->active()) return;
    try {
        for (const TEmpresasRegister::User& u : m_register->AuthorisedUsers()) {
            auto* item = new QListWidgetItem(u.nome, m_users);
            item->setData(Qt::UserRole, u.id);
        }
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
    }
    updateStates();
}

// "Criar" stays enabled during an edit because CreateDatabase posts the row first, while the user
// buttons need a stored row. A closed set disables all four.
void TEmpresasDlgForm::updateStates() {
    const bool editing = ibtPrincipal->isEditing();
    const bool canUsers = m_register->CanChangeUsers();
    m_browse->setEnabled(editing);
    m_criar->setEnabled(ibtPrincipal->active() && (editing || !ibtPrincipal->isEmpty()));
    m_addUser->setEnabled(canUsers);
    m_removeUser->setEnabled(canUsers);
}

// An empty answer means the dialog was cancelled, and the location stays as it was. The refresh
// shows the new value in the bound field.
void TEmpresasDlgForm::BrowseClick() {
    if (!ibtPrincipal->isEditing()) return;
    const QString file = chooseDatabaseFile ? chooseDatabaseFile(this, m_dm.MainDir) : QString();
    if (file.isEmpty()) return;
    ibtPrincipal->setValue(kLocalizacao, file);
    Binder()->refresh();
}

void TEmpresasDlgForm::CriarClick() {
    try {
        // Text still in the fields must reach the row first, or CreateDatabase would post and use
        // the old values.
        Binder()->flush();
        m_register->CreateDatabase();
    } catch (const Abort&) {
    } catch (const DbError& e) {
        m_dm.RecordFIBError(e);
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
    // Runs after success and failure alike: the post may have trimmed the name, and a new database
    // may have filled the location.
    Binder()->refresh();
    updateStates();
}

// The state is tested before the chooser opens, so no user is picked in vain; AddUser tests it
// again along with the right. The list is refilled by usersChanged, not here.
void TEmpresasDlgForm::AddUserClick() {
    if (!m_register->CanChangeUsers()) return;
    const int userId = chooseUser ? chooseUser(this) : -1;
    if (userId < 0) return;
    m_dm.Guard([&] { m_register->AddUser(userId); });
}

void TEmpresasDlgForm::RemoveUserClick() {
    QListWidgetItem* item = m_users->currentItem();
    if (!item || !m_register->CanChangeUsers()) return;
    // The user is copied out of the list item because the removal ends in usersChanged, which
    // clears the list and deletes its items.
    const TEmpresasRegister::User user{item->data(Qt::UserRole).toInt(), item->text()};
    m_dm.Guard([&] { m_register->RemoveUser(user); });
}

void RegisterEmpresasDlgForm() {
    RegisterWindow<TEmpresasDlgForm>(QStringLiteral("EnsureEmpresasDlgForm"), TWindowLifetime::PerRun, false);
}
