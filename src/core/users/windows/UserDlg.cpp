/*
 * Shows users and groups in a tree and lets the operator edit the focused row's options, mail
 * settings, picture, companies and access rights. A change of focus posts the open edit and loads
 * the new row into m_record; showRecord copies the record into the editors and gatherRecord brings
 * changes back, so code that alters the record during an edit must gather first and show
 * afterwards. Options, mail settings and picture wait in the record for Guardar, while companies
 * and rights are written by their own buttons. Database work goes through run(), which reports
 * failures, and changing commands ask allowed() first.
 */
#include "core/users/windows/UserDlg.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/session/windows/SelectEmpresaDlg.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "core/users/windows/NewUserDlg.h"
#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace kv;

namespace {

// The roles under which column 0 of a tree item keeps the row's USER_ID and its group. The company
// table uses kIdRole as well, for the company's id. The group is -1 for a group row, so its sign
// tells the two kinds apart.
constexpr int kIdRole = Qt::UserRole;
constexpr int kGrupoRole = Qt::UserRole + 1;
const QString kFoto = QStringLiteral("FOTO");
// Sets the picture actions apart in m_actions: \"Guardar\" is the caption of both the record's
// save and the picture's, and without the prefix the later insert would replace the earlier one.
const QString kPhotoPrefix = QStringLiteral("Fotografia/");

bool asBool(const QVariant& v) {
    return !v.isNull() && v.toInt() != 0;
}

// The button takes its caption and enabled state from the action, so updateStates only has to deal
// with actions.
QToolButton* buttonFor(QAction* action) {
    auto* b = new QToolButton;
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// The order matters at the end: setEditing(false) calls updateStates, which looks actions up by
// caption and uses the result without a null check, so the bars and the pages that create those
// actions must be built before it.
TUserDlgForm::TUserDlgForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent), m_dm(dm), m_admin(dm), m_rights(dm) {
    setWindowTitle(QStringLiteral("Gestão de Utilizadores"));
    HelpContext = TUsersAdmin::kMenuId;
    buildBars();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(buildUsersPanel());
    m_pages = new QTabWidget;
    m_pages->addTab(buildOptionsPage(), QStringLiteral("Definições"));
    m_pages->addTab(buildMailPage(), QStringLiteral("Configuração de Email"));
    m_acessosPage = buildAcessosPage();
    m_pages->addTab(m_acessosPage, QStringLiteral("Níveis de Acesso"));
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(1, 1);
    BodyLayout()->addWidget(splitter);
    // Rights are loaded when their tab comes to the front, not for each row walked through on the
    // other tabs. m_open keeps a tab change from reading before OpenData or after CloseData.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_open && rightsTabActive()) LoadAcessos();
    });

    // Answers the id of the picked company; AdicionarZonaClick takes a negative one as nothing
    // picked.
    chooseCompany = [this](QWidget* p) {
        TSelectEmpresaForm form(m_dm, p);
        return form.Select();
    };
    // One function serves both directions: save true asks for a name to write to, false for a file
    // to read. A cancelled dialog gives an empty text, and the callers then stop.
    choosePictureFile = [](QWidget* p, bool save) {
        const QString filter = QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)");
        return save ? QFileDialog::getSaveFileName(p, QStringLiteral("Guardar"), QString(), filter)
                    : QFileDialog::getOpenFileName(p, QStringLiteral("Carregar"), QString(), filter);
    };
    setEditing(false);
}

TUserDlgForm::~TUserDlgForm() = default;

// The caption is also the key in m_actions. Changing a caption here means changing it in
// updateStates too, and two actions with the same caption would leave only the later one reachable
// by lookup.
QAction* TUserDlgForm::addAction(const QString& caption, void (TUserDlgForm::*slot)()) {
    auto* a = new QAction(caption, this);
    connect(a, &QAction::triggered, this, slot);
    m_actions.insert(caption, a);
    return a;
}

// Null when no action has that caption. Picture actions are found with their prefix, as in
// \"Fotografia/Colar\".
QAction* TUserDlgForm::Action(const QString& caption) const {
    return m_actions.value(caption);
}

void TUserDlgForm::buildBars() {
    kv::ui::TRibbonGroup* grupos = AddBar(QStringLiteral("Grupos"));
    grupos->addLargeButton(addAction(QStringLiteral("Novo Grupo"), &TUserDlgForm::NovoGrupoClick));
    grupos->addSmallButton(addAction(QStringLiteral("Editar Grupo"), &TUserDlgForm::EditarGrupoClick));
    grupos->addSmallButton(addAction(QStringLiteral("Eliminar Grupo"), &TUserDlgForm::EliminarGrupoClick));
    kv::ui::TRibbonGroup* users = AddBar(QStringLiteral("Utilizadores"));
    users->addLargeButton(addAction(QStringLiteral("Novo Utilizador"), &TUserDlgForm::NovoUtilizadorClick));
    users->addSmallButton(
        addAction(QStringLiteral("Editar Utilizador"), &TUserDlgForm::EditarUtilizadorClick));
    users->addSmallButton(
        addAction(QStringLiteral("Eliminar Utilizador"), &TUserDlgForm::EliminarUtilizadorClick));
    users->addSmallButton(
        addAction(QStringLiteral("Importar definições do grupo"), &TUserDlgForm::ImportarDefinicoesClick));
    kv::ui::TRibbonGroup* defs = AddBar(QStringLiteral("Definições"));
    defs->addSmallButton(addAction(QStringLiteral("Alterar"), &TUserDlgForm::AlterarClick));
    defs->addSmallButton(addAction(QStringLiteral("Guardar"), &TUserDlgForm::GuardarClick));
    defs->addSmallButton(addAction(QStringLiteral("Cancelar"), &TUserDlgForm::CancelarClick));
    kv::ui::TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    sistema->addLargeButton(addAction(QStringLiteral("Sair"), &TUserDlgForm::SairClick));
}

QWidget* TUserDlgForm::buildUsersPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_users = new QTreeWidget;
    m_users->setHeaderLabels({QStringLiteral("Utilizadores e Grupos")});
    m_users->setMinimumWidth(220);
    connect(m_users, &QTreeWidget::currentItemChanged, this, [this] { focusChanged(); });
    layout->addWidget(m_users, 2);

    auto* zonas = new QGroupBox(QStringLiteral(" Zonas Autorizadas "));
    auto* zl = new QVBoxLayout(zonas);
    m_companies = new QTableWidget(0, 2);
    m_companies->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Nome da Empresa")});
    SetupPickList(m_companies);
    m_companies->horizontalHeader()->setStretchLastSection(true);
    zl->addWidget(m_companies);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        buttonFor(addAction(QStringLiteral("Adicionar Zona Autorizada"), &TUserDlgForm::AdicionarZonaClick)));
    buttons->addWidget(
        buttonFor(addAction(QStringLiteral("Remover Zona Autorizada"), &TUserDlgForm::RemoverZonaClick)));
    buttons->addStretch();
    zl->addLayout(buttons);
    layout->addWidget(zonas, 1);
    return panel;
}

// Each editor on this page is entered twice: in m_editors under its column, which is how
// showRecord and gatherRecord reach it, and in m_editArea, which setEditing enables and disables.
// A new column therefore needs no code beyond its editor, as long as the widget is of a type those
// two methods handle.
QWidget* TUserDlgForm::buildOptionsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const auto checkBox = [this](const char* column, const QString& caption) {
        auto* box = new QCheckBox(caption);
        m_editors.insert(QString::fromLatin1(column), box);
        m_editArea << box;
        return box;
    };

    auto* access = new QGroupBox(QStringLiteral(" Opções de Acesso "));
    auto* al = new QVBoxLayout(access);
    for (const TUserOption& o : UserAccessOptions())
        al->addWidget(checkBox(o.column, QString::fromUtf8(o.caption)));
    al->addStretch();
    grid->addWidget(access, 0, 0, 3, 1);

    auto* agenda = new QGroupBox(QStringLiteral(" Agenda "));
    auto* ag = new QFormLayout(agenda);
    for (const auto& [column, label] : {std::pair{"DAYBEGINS", "das:"}, std::pair{"DAYENDS", "às:"}}) {
        auto* time = new QTimeEdit;
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        m_editors.insert(QString::fromLatin1(column), time);
        m_editArea << time;
        ag->addRow(QString::fromUtf8(label), time);
    }
    ag->addRow(checkBox("AGENDA_PUBLICA", QStringLiteral("Partilha a agenda?")));
    grid->addWidget(agenda, 0, 1);

    auto* foto = new QGroupBox(QStringLiteral(" Fotografia "));
    auto* fl = new QVBoxLayout(foto);
    m_foto = new QLabel;
    m_foto->setMinimumSize(120, 120);
    m_foto->setAlignment(Qt::AlignCenter);
    m_foto->setFrameShape(QFrame::StyledPanel);
    fl->addWidget(m_foto, 1);
    auto* fb = new QGridLayout;
    const std::pair<const char*, void (TUserDlgForm::*)()> photo[] = {
        {"Cortar", &TUserDlgForm::FotoCortarClick},     {"Copiar", &TUserDlgForm::FotoCopiarClick},
        {"Colar", &TUserDlgForm::FotoColarClick},       {"Limpar", &TUserDlgForm::FotoLimparClick},
        {"Carregar", &TUserDlgForm::FotoCarregarClick}, {"Guardar", &TUserDlgForm::FotoGuardarClick},
        {"Esticar", &TUserDlgForm::FotoEsticarClick},
    };
    // Buttons fill rows of four: the fifth, \"Carregar\" (i = 4), starts the second row at column
    // 0, and \"Esticar\" (i = 6) lands in row 1, column 2.
    int i = 0;
    for (const auto& [caption, slot] : photo) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        connect(a, &QAction::triggered, this, slot);
        m_actions.insert(kPhotoPrefix + a->text(), a);
        fb->addWidget(buttonFor(a), i / 4, i % 4);
        ++i;
    }
    // Being checkable, the action holds the stretched state itself, and FotoEsticarClick reads it
    // from there.
    m_actions.value(kPhotoPrefix + QStringLiteral("Esticar"))->setCheckable(true);
    fl->addLayout(fb);
    grid->addWidget(foto, 1, 1);

    auto* outros = new QGroupBox(QStringLiteral(" Outros "));
    auto* ol = new QVBoxLayout(outros);
    for (const TUserOption& o : UserOtherOptions())
        ol->addWidget(checkBox(o.column, QString::fromUtf8(o.caption)));
    grid->addWidget(outros, 2, 1);
    grid->setRowStretch(3, 1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

QWidget* TUserDlgForm::buildMailPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const auto lineEdit = [this](const char* column) {
        auto* edit = new QLineEdit;
        edit->setMaxLength(100);
        m_editors.insert(QString::fromLatin1(column), edit);
        m_editArea << edit;
        return edit;
    };
    auto* who = new QFormLayout;
    who->addRow(QStringLiteral("Nome:"), lineEdit("MAIL_NAME"));
    who->addRow(QStringLiteral("Empresa:"), lineEdit("MAIL_COMPANY"));
    who->addRow(QStringLiteral("Endereço de Email:"), lineEdit("MAIL_ADDRESS"));
    who->addRow(QStringLiteral("Endereço de Resposta:"), lineEdit("MAIL_REPLY_ADDRESS"));
    layout->addLayout(who);

    // Builds the same box for either server and returns its form instead of the box, so that the
    // reception server can get two more rows below. The caller reaches the box through
    // parentWidget() to place it on the page.
    const auto serverBox = [&](const QString& title, MailServer server, const char* host, const char* port,
                               const char* user, const char* ssl) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->addRow(QStringLiteral("Servidor:"), lineEdit(host));
        auto* portBox = new QSpinBox;
        portBox->setRange(0, 65535);
        m_editors.insert(QString::fromLatin1(port), portBox);
        m_editArea << portBox;
        form->addRow(QStringLiteral("Porta:"), portBox);
        form->addRow(QStringLiteral("Utilizador:"), lineEdit(user));
        auto* password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        password->setMaxLength(120);
        // The password box goes into m_editArea but not into m_editors: the record gives no
        // password out, so there is no column value to show in it or compare it with.
        m_editArea << password;
        (server == MailServer::Smtp ? m_smtpPassword : m_popPassword) = password;
        // Only typing sets the flag, not the clear() in showRecord. A box that was typed in and
        // then emptied still counts as typed, which is how a stored password is removed.
        connect(password, &QLineEdit::textEdited, this,
                [this, server] { (server == MailServer::Smtp ? m_smtpTyped : m_popTyped) = true; });
        form->addRow(QStringLiteral("Palavra Chave:"), password);
        auto* encryption = new QComboBox;
        encryption->addItems(MailEncryptionCaptions());
        m_editors.insert(QString::fromLatin1(ssl), encryption);
        m_editArea << encryption;
        // activated comes from a choice by the user and not from setCurrentIndex, so showRecord
        // does not set it off. Gathering first saves what was typed in the other boxes from being
        // overwritten by showRecord. Choosing SSL (index 1) for sending, for example, puts port
        // 465 into the record, and showRecord brings it into the port box.
        connect(encryption, &QComboBox::activated, this, [this, server](int index) {
            if (!m_record.editing()) return;
            gatherRecord();
            TUsersAdmin::SetEncryption(m_record, server, index);
            showRecord();
        });
        form->addRow(QStringLiteral("Encriptação:"), encryption);
        return form;
    };
    auto* smtp = serverBox(QStringLiteral(" Servidor de Envio (SMTP) "), MailServer::Smtp, "MAIL_SMTP_SERVER",
                           "MAIL_SMTP_PORT", "MAIL_SMTP_USERNAME", "MAIL_SMTP_SSL");
    layout->addWidget(smtp->parentWidget());
    auto* copy = buttonFor(addAction(QStringLiteral("Copiar Dados de Servidor de Recepção"),
                                     &TUserDlgForm::CopiarRecepcaoClick));
    layout->addWidget(copy, 0, Qt::AlignLeft);
    auto* pop = serverBox(QStringLiteral(" Servidor de Recepção (POP3) "), MailServer::Pop, "MAIL_POP_SERVER",
                          "MAIL_POP_PORT", "MAIL_POP_USERNAME", "MAIL_POP_SSL");
    for (const auto& [column, caption] :
         {std::pair{"MAIL_POP_BEFORE_SMTP", "Autenticar em POP3 antes de SMTP."},
          std::pair{"MAIL_POP_DONT_DELETE", "Manter mensagens no servidor."}}) {
        auto* box = new QCheckBox(QString::fromUtf8(caption));
        m_editors.insert(QString::fromLatin1(column), box);
        m_editArea << box;
        pop->addRow(box);
    }
    layout->addWidget(pop->parentWidget());
    layout->addStretch();
    return page;
}

QWidget* TUserDlgForm::buildAcessosPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        buttonFor(addAction(QStringLiteral("Guardar Níveis de Acesso"), &TUserDlgForm::GuardarAcessosClick)));
    buttons->addWidget(
        buttonFor(addAction(QStringLiteral("Repor Níveis de Acesso"), &TUserDlgForm::ReporAcessosClick)));
    buttons->addStretch();
    layout->addLayout(buttons);
    // The model works on m_tree itself. Code that changes the tree directly has to tell the model
    // afterwards: reload() after a build, ChecksChanged() after a change of ticks.
    m_acessosModel = new TAcessosTreeModel(m_tree, this);
    m_acessosView = new QTreeView;
    m_acessosView->setModel(m_acessosModel);
    m_acessosView->setAlternatingRowColors(true);
    m_acessosView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The columns take the width of their texts once the tree is filled and stay
    // resizable; a narrow window scrolls sideways instead of cutting the captions.
    m_acessosView->header()->setStretchLastSection(false);
    m_acessosView->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The view reports the position in viewport coordinates, so it is the viewport that maps it to
    // the screen; mapping by the view would be off by the height of the header.
    connect(m_acessosView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = AcessosMenuAt(pos)) menu->exec(m_acessosView->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(m_acessosView);
    return page;
}

// --- data ------------------------------------------------------------------------------

bool TUserDlgForm::run(const std::function<void()>& f) {
    // Database and mail password errors end here: they are reported and turned into false. Other
    // exceptions pass through. After false, f may have stopped halfway, so a variable it was to
    // fill can still hold its initial value; callers either test the answer or start from a
    // harmless default.
    try {
        f();
        return true;
    } catch (const kv::db::DbError& e) {
        m_dm.RecordFIBError(e);
    } catch (const MailPasswordError& e) {
        ErrorBox(QString::fromStdString(e.what()));
    }
    return false;
}

// ok stays false when the check itself fails, so a database error refuses the command instead of
// letting it through.
bool TUserDlgForm::allowed(int kind) {
    bool ok = false;
    run([&] { ok = m_rights.Check(TUsersAdmin::kMenuId, false, kind); });
    return ok;
}

bool TUserDlgForm::OpenData() {
    // Old clear-text mail passwords are encrypted before anything else reads them.
    run([this] { EncryptClearMailPasswords(m_dm); });
    // Taken before the tree is refilled, so that opening the data again returns to the same row.
    const int focus = FocusedId();
    const bool ok = run([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_tree.Build(CommandRegistry::instance());
        m_acessosModel->reload();
        m_acessosView->expandAll();
        // Needs the expanded tree: a column is sized by the rows that are laid out, and captions
        // under a closed branch would not count.
        for (int c = 0; c < m_acessosModel->columnCount(); ++c) m_acessosView->resizeColumnToContents(c);
        m_open = true;
        fillUsers(focus);
    });
    // Stands outside run() so that the wait cursor also goes away when the work inside was cut
    // short by an error.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (!ok) CloseData();
    return ok;
}

// Empties the window without writing: an edit still open is dropped with the record. The record is
// replaced before showRecord and setEditing, since both read it to blank the editors and disable
// the commands.
void TUserDlgForm::CloseData() {
    m_open = false;
    m_filling = true;
    m_users->clear();
    m_filling = false;
    m_companies->setRowCount(0);
    m_record = TUserRecord();
    m_tree.ClearFlags();
    m_acessosModel->ChecksChanged();
    showRecord();
    setEditing(false);
}

// A form hosted inside another widget is handed to the main window and the method returns with the
// data still open. As a window of its own it is shown modally, and the data is closed when that
// ends.
bool TUserDlgForm::Execute() {
    if (!OpenData()) return false;
    if (!isWindow()) {
        // Hosted: the main window shows its tab.
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, -1, windowTitle());
        }
        return true;
    }
    ShowModal();
    CloseData();
    return true;
}

// m_filling silences focusChanged while the tree is cleared and rebuilt, which would otherwise
// post and load at each move of the current item. The final loadRow does that work once, for the
// row that ends up focused.
void TUserDlgForm::fillUsers(int focusId) {
    m_filling = true;
    m_users->clear();
    QHash<int, QTreeWidgetItem*> groups;
    QTreeWidgetItem* focus = nullptr;
    for (const TUsersAdmin::Entry& e : m_admin.Entries()) {
        // Works in one pass because Entries() lists groups before users, so a user's group is
        // already in the hash. A user whose group is not found goes to the top level and stays
        // reachable.
        QTreeWidgetItem* parent = e.isGroup() ? nullptr : groups.value(e.grupo);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_users);
        item->setText(0, e.nome);
        item->setData(0, kIdRole, e.id);
        item->setData(0, kGrupoRole, e.grupo);
        if (e.isGroup()) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            groups.insert(e.id, item);
        }
        if (e.id == focusId) focus = item;
    }
    m_users->expandAll();
    // Without a match the first row is taken. A focusId of -1, as passed after a deletion, asks
    // for just that.
    if (!focus && m_users->topLevelItemCount() > 0) focus = m_users->topLevelItem(0);
    m_users->setCurrentItem(focus);
    m_filling = false;
    loadRow();
}

// -1 when no row is focused; the commands test for it before they go to the database.
int TUserDlgForm::FocusedId() const {
    const QTreeWidgetItem* item = m_users->currentItem();
    return item ? item->data(0, kIdRole).toInt() : -1;
}

// Also false when there is no current row, so false alone does not prove that a user is focused;
// callers test the id as well.
bool TUserDlgForm::FocusedIsGroup() const {
    const QTreeWidgetItem* item = m_users->currentItem();
    return item && item->data(0, kGrupoRole).toInt() < 0;
}

// Moving to another row goes through focusChanged, so an open edit is posted on the way. False
// when the id is not in the tree, and the focus then stays where it was.
bool TUserDlgForm::LocateUser(int id) {
    for (QTreeWidgetItemIterator it(m_users); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id) {
            m_users->setCurrentItem(*it);
            return true;
        }
    return false;
}

// By now the tree already points at the new row while m_record still holds the one being left.
// postPending must therefore work from m_record, not from FocusedId(), and has to run before
// loadRow replaces the record.
void TUserDlgForm::focusChanged() {
    if (m_filling || !m_open) return;
    postPending();
    loadRow();
}

// Leaving a row posts what was changed in it and drops an untouched edit.
void TUserDlgForm::postPending() {
    // gatherRecord comes before modified(), because changes still sitting in the editors are
    // unknown to the record. If posting fails, the error is shown and the edit is cancelled, as
    // the focus is already moving on.
    if (!m_record.editing()) return;
    gatherRecord();
    if (m_record.modified()) {
        if (!run([this] { m_admin.Post(m_record); })) run([this] { m_admin.Cancel(m_record); });
    } else {
        run([this] { m_admin.Cancel(m_record); });
    }
    setEditing(false);
}

// The record is read first, since showRecord fills the editors from it and setEditing uses it to
// decide which commands are enabled. With no focused row an invalid record takes its place, which
// blanks the editors.
void TUserDlgForm::loadRow() {
    const int id = FocusedId();
    run([&] { m_record = id >= 0 ? m_admin.Read(id) : TUserRecord(); });
    showRecord();
    setEditing(false);
    fillCompanies();
    // Unsaved ticks of the previous row are dropped.
    if (rightsTabActive()) LoadAcessos();
}

void TUserDlgForm::fillCompanies() {
    m_companies->setRowCount(0);
    const int id = FocusedId();
    if (id < 0) return;
    QVector<TUsersAdmin::Company> list;
    run([&] { list = m_admin.Companies(id); });
    for (const TUsersAdmin::Company& c : list) {
        const int row = m_companies->rowCount();
        m_companies->insertRow(row);
        auto* idItem = new QTableWidgetItem(QString::number(c.id));
        // The id is kept as data besides the shown text, so RemoverZonaClick need not read it back
        // from the caption.
        idItem->setData(kIdRole, c.id);
        m_companies->setItem(row, 0, idItem);
        m_companies->setItem(row, 1, new QTableWidgetItem(c.nome));
    }
    // Gives RemoverZonaClick a current row to work on right after loading.
    if (m_companies->rowCount() > 0) m_companies->selectRow(0);
}

bool TUserDlgForm::rightsTabActive() const {
    return m_pages->currentWidget() == m_acessosPage;
}

// The ticks are cleared when no row is focused or loading fails, so that those of the previous
// user do not stay on show under another name. The model is told in either case, because m_tree
// changes behind its back.
void TUserDlgForm::LoadAcessos() {
    const int id = FocusedId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (id < 0)
        m_tree.ClearFlags();
    else if (!run([&] { m_admin.LoadAcessos(m_tree, id); }))
        m_tree.ClearFlags();
    QApplication::restoreOverrideCursor();
    m_acessosModel->ChecksChanged();
}

// --- record and editors ----------------------------------------------------------------

QLineEdit* TUserDlgForm::mailPasswordBox(MailServer server) const {
    return server == MailServer::Smtp ? m_smtpPassword : m_popPassword;
}

// Overwrites the editors with the record, including what was typed and not gathered. The widget
// type decides the conversion, and null becomes an unticked box, an empty text, 0, the first entry
// or 00:00. gatherRecord has to use the same conversions, or untouched columns would look changed.
void TUserDlgForm::showRecord() {
    const bool was = m_filling;
    m_filling = true;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QVariant v = m_record.value(it.key());
        if (auto* box = qobject_cast<QCheckBox*>(it.value()))
            box->setChecked(asBool(v));
        else if (auto* edit = qobject_cast<QLineEdit*>(it.value()))
            edit->setText(v.toString());
        else if (auto* spin = qobject_cast<QSpinBox*>(it.value()))
            spin->setValue(v.toInt());
        else if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            combo->setCurrentIndex(qBound(0, v.toInt(), 2));
        else if (auto* time = qobject_cast<QTimeEdit*>(it.value()))
            time->setTime(v.toTime().isValid() ? v.toTime() : QTime(0, 0));
    }
    // The placeholder tells that a password is stored without showing it. Clearing the box loses
    // nothing already gathered, since a typed password then waits in the record.
    for (const MailServer server : {MailServer::Smtp, MailServer::Pop}) {
        QLineEdit* box = mailPasswordBox(server);
        box->clear();
        box->setPlaceholderText(m_record.hasMailPassword(server) ? QStringLiteral("(palavra chave guardada)")
                                                                 : QString());
    }
    // The boxes are empty now, so a flag left on would make the next gatherRecord take that
    // emptiness as a wish to remove the password.
    m_smtpTyped = m_popTyped = false;
    showPicture();
    m_filling = was;
}

// Only what the user changed goes into the record, so untouched columns stay unwritten.
void TUserDlgForm::gatherRecord() {
    if (!m_record.editing()) return;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QString& column = it.key();
        const QVariant v = m_record.value(column);
        if (auto* box = qobject_cast<QCheckBox*>(it.value())) {
            // Null and 0 both show as unticked, so a null column stays null until the box is
            // ticked; then 1 is stored.
            if (asBool(v) != box->isChecked()) m_record.setValue(column, box->isChecked() ? 1 : 0);
        } else if (auto* edit = qobject_cast<QLineEdit*>(it.value())) {
            // An emptied box stores null, not an empty text. A null column reads as an empty text
            // here and so does not differ from an untouched box.
            if (v.toString() != edit->text())
                m_record.setValue(column, edit->text().isEmpty() ? QVariant() : QVariant(edit->text()));
        } else if (auto* spin = qobject_cast<QSpinBox*>(it.value())) {
            if (v.toInt() != spin->value() || (v.isNull() && spin->value() != 0))
                m_record.setValue(column, spin->value());
        } else if (auto* combo = qobject_cast<QComboBox*>(it.value())) {
            // Compares with what the box could show, not with the raw value: a stored 5 was shown
            // as entry 2, and if the box still stands at 2 the 5 is left as it is.
            if (qBound(0, v.toInt(), 2) != combo->currentIndex())
                m_record.setValue(column, combo->currentIndex());
        } else if (auto* time = qobject_cast<QTimeEdit*>(it.value())) {
            const QTime shown = v.toTime().isValid() ? v.toTime() : QTime(0, 0);
            if (shown != time->time()) m_record.setValue(column, time->time());
        }
    }
    // Passwords go by the typed flag because an empty box is ambiguous: untouched it keeps the
    // stored password, typed in and emptied it removes it.
    if (m_smtpTyped) m_record.setMailPassword(MailServer::Smtp, m_smtpPassword->text());
    if (m_popTyped) m_record.setMailPassword(MailServer::Pop, m_popPassword->text());
}

// Switches the widgets only. Whether an edit is open is known by m_record, so callers bring the
// record into the new state first; updateStates then reads it from there.
void TUserDlgForm::setEditing(bool on) {
    for (QWidget* w : std::as_const(m_editArea)) w->setEnabled(on);
    updateStates();
}

// The two group commands are enabled on a user's row as well, since EditarGrupoClick then edits
// the group of that user. Companies and rights can be set for groups too, so they need just a
// valid row, while the three user commands need a row that is not a group.
void TUserDlgForm::updateStates() {
    const bool row = m_record.isValid();
    const bool editing = m_record.editing();
    const bool user = row && !m_record.isGroup();
    m_actions.value(QStringLiteral("Alterar"))->setEnabled(row && !editing);
    m_actions.value(QStringLiteral("Guardar"))->setEnabled(editing);
    m_actions.value(QStringLiteral("Cancelar"))->setEnabled(editing);
    m_actions.value(QStringLiteral("Copiar Dados de Servidor de Recepção"))->setEnabled(editing);
    m_actions.value(QStringLiteral("Editar Utilizador"))->setEnabled(user);
    m_actions.value(QStringLiteral("Eliminar Utilizador"))->setEnabled(user);
    m_actions.value(QStringLiteral("Importar definições do grupo"))->setEnabled(user);
    m_actions.value(QStringLiteral("Editar Grupo"))->setEnabled(row);
    m_actions.value(QStringLiteral("Eliminar Grupo"))->setEnabled(row);
    m_actions.value(QStringLiteral("Adicionar Zona Autorizada"))->setEnabled(row);
    m_actions.value(QStringLiteral("Remover Zona Autorizada"))->setEnabled(row);
    m_actions.value(QStringLiteral("Guardar Níveis de Acesso"))->setEnabled(row);
    m_actions.value(QStringLiteral("Repor Níveis de Acesso"))->setEnabled(row);
}

// --- commands ----------------------------------------------------------------------------

void TUserDlgForm::NovoGrupoClick() {
    // An open edit is posted before the dialog, because fillUsers loads a row afresh and would
    // discard it. A cancelled dialog answers -1 and the tree is left alone; a new id becomes the
    // focused row.
    if (!allowed(TUserAcessos::kCria)) return;
    postPending();
    TNewGroupForm dlg(m_dm, this);
    const int id = dlg.NovoGrupo();
    if (id >= 0) run([&] { fillUsers(id); });
}

// On a user's row this renames the group the user belongs to. The focus is remembered apart from
// the group, so the tree returns to that user and not to the group.
void TUserDlgForm::EditarGrupoClick() {
    const QTreeWidgetItem* item = m_users->currentItem();
    if (!item || !allowed(TUserAcessos::kAltera)) return;
    postPending();
    const int focus = FocusedId();
    const int grupo = FocusedIsGroup() ? focus : item->data(0, kGrupoRole).toInt();
    TNewGroupForm dlg(m_dm, this);
    if (dlg.Alterar(grupo)) run([&] { fillUsers(focus); });
}

// A focused user comes back as WrongKind and gets the same message as a group that has users. With
// NotFound there is neither message nor question, but the refill at the end takes the vanished row
// off the tree.
void TUserDlgForm::EliminarGrupoClick() {
    const int id = FocusedId();
    if (id < 0 || !allowed(TUserAcessos::kElimina)) return;
    TUsersAdmin::Refusal refusal = TUsersAdmin::Refusal::None;
    if (!run([&] { refusal = m_admin.CheckDeleteGroup(id); })) return;
    if (refusal == TUsersAdmin::Refusal::WrongKind || refusal == TUsersAdmin::Refusal::HasUsers) {
        WarningBox(QStringLiteral("Não pode eliminar um grupo que tenha utilizadores!"));
        return;
    }
    if (m_record.editing()) CancelarClick();
    // Stays false when the question is declined, or the deletion fails or is refused. The refill
    // then goes back to the same row; after a deletion -1 sends it to the first one.
    bool deleted = false;
    if (refusal == TUsersAdmin::Refusal::None &&
        ConfirmBox(QStringLiteral("Quer mesmo eliminar este grupo?")))
        run([&] { deleted = m_admin.DeleteGroup(id); });
    run([&] { fillUsers(deleted ? -1 : id); });
}

void TUserDlgForm::NovoUtilizadorClick() {
    if (!allowed(TUserAcessos::kCria)) return;
    postPending();
    // On a group the new user goes into that group, on a user into the same group as that user.
    // With no current row the value stays null, which NovoUser takes as a request for a group row.
    QVariant grupo;
    if (const QTreeWidgetItem* item = m_users->currentItem())
        grupo = FocusedIsGroup() ? item->data(0, kIdRole) : item->data(0, kGrupoRole);
    TNewUserForm dlg(m_dm, this);
    // The new row starts with its group's options, rights and companies.
    const int id = dlg.NovoUser(grupo);
    if (id >= 0) run([&] { fillUsers(id); });
}

// The pending edit is posted first so that the dialog and the record do not hold two versions of
// the row; the refill afterwards reads name and group as they were saved.
void TUserDlgForm::EditarUtilizadorClick() {
    const int id = FocusedId();
    if (id < 0 || FocusedIsGroup() || !allowed(TUserAcessos::kAltera)) return;
    postPending();
    TNewUserForm dlg(m_dm, this);
    if (dlg.Alterar(id)) run([&] { fillUsers(id); });
}

// Follows EliminarGrupoClick, with the logged-in user as the case that gets a message. The check
// comes before the question, so nobody confirms a deletion that is then refused.
void TUserDlgForm::EliminarUtilizadorClick() {
    const int id = FocusedId();
    if (id < 0 || FocusedIsGroup() || !allowed(TUserAcessos::kElimina)) return;
    TUsersAdmin::Refusal refusal = TUsersAdmin::Refusal::None;
    if (!run([&] { refusal = m_admin.CheckDeleteUser(id); })) return;
    if (refusal == TUsersAdmin::Refusal::CurrentUser) {
        WarningBox(QStringLiteral("Não pode eliminar o utilizador com que entrou no programa!"));
        return;
    }
    if (m_record.editing()) CancelarClick();
    bool deleted = false;
    if (refusal == TUsersAdmin::Refusal::None &&
        ConfirmBox(QStringLiteral(
            "Se eliminar este utilizador, elimina a AGENDA, TAREFAS, ACESSOS e DEFINIÇÕES. Quer continuar?")))
        run([&] { deleted = m_admin.DeleteUser(id); });
    run([&] { fillUsers(deleted ? -1 : id); });
}

void TUserDlgForm::ImportarDefinicoesClick() {
    const int id = FocusedId();
    if (id < 0 || FocusedIsGroup() || !allowed(TUserAcessos::kAltera)) return;
    if (!ConfirmBox(QStringLiteral("Quer copiar todas as definições do grupo?"))) return;
    // Dropped before the import writes the same row: the record was read earlier, and posting it
    // later could put old values over those of the group.
    if (m_record.editing()) CancelarClick();
    run([&] { m_admin.ImportGroupDefs(id); });
    loadRow();
    LoadAcessos();
}

// The company is added at once, whether or not the row is in edit, and Cancelar does not take it
// back. A company the user already has is not added again; the list is simply read anew.
void TUserDlgForm::AdicionarZonaClick() {
    const int id = FocusedId();
    if (id < 0 || !allowed(TUserAcessos::kAltera)) return;
    const int empresa = chooseCompany ? chooseCompany(this) : -1;
    if (empresa < 0) return;
    run([&] { m_admin.AddCompany(id, empresa); });
    fillCompanies();
}

// The company comes from the current line of the list and the user from the tree. Both are tested
// before the rights check, so an empty list ends here quietly.
void TUserDlgForm::RemoverZonaClick() {
    const int id = FocusedId();
    const int row = m_companies->currentRow();
    if (id < 0 || row < 0 || !allowed(TUserAcessos::kAltera)) return;
    const int empresa = m_companies->item(row, 0)->data(kIdRole).toInt();
    run([&] { m_admin.RemoveCompany(id, empresa); });
    fillCompanies();
}

// showRecord follows Edit because entering edit can change values: a port of 0 for sending without
// encryption becomes 25, and the box has to show that before gatherRecord compares it.
void TUserDlgForm::AlterarClick() {
    if (!m_record.isValid() || m_record.editing() || !allowed(TUserAcessos::kAltera)) return;
    m_admin.Edit(m_record);
    showRecord();
    setEditing(true);
}

// When posting fails the method stops before showRecord, so the window stays in edit with the
// typed values and the user can correct them and save again. On success the editors show the row
// as read back.
void TUserDlgForm::GuardarClick() {
    if (!m_record.editing()) return;
    gatherRecord();
    if (!run([this] { m_admin.Post(m_record); })) return;
    showRecord();
    setEditing(false);
}

// Also called by the commands that delete, import or close, which drop an open edit where a change
// of focus would post it.
void TUserDlgForm::CancelarClick() {
    run([this] { m_admin.Cancel(m_record); });
    showRecord();
    setEditing(false);
}

// Gathers first so that reception data just typed is what gets copied, password included, and so
// that showRecord does not wipe the other boxes. Nothing is stored until the record is posted.
void TUserDlgForm::CopiarRecepcaoClick() {
    if (!m_record.editing()) return;
    gatherRecord();
    m_admin.CopyReceptionToSending(m_record);
    showRecord();
}

// Writes the ticks of m_tree for the focused row, so the tree must hold that row's rights. It does
// because the button sits on the rights tab, and both entering the tab and changing rows there
// load them again.
void TUserDlgForm::GuardarAcessosClick() {
    const int id = FocusedId();
    if (id < 0 || !allowed(TUserAcessos::kAltera)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    run([&] { m_admin.SaveAcessos(m_tree, id); });
    QApplication::restoreOverrideCursor();
}

// Puts back the stored rights by reading them again; ticks not yet saved are lost, hence the
// question.
void TUserDlgForm::ReporAcessosClick() {
    if (FocusedId() < 0) return;
    if (ConfirmBox(QStringLiteral("Tem a certeza que quer repor os níveis de acesso?"))) LoadAcessos();
}

void TUserDlgForm::SairClick() {
    if (m_record.editing()) CancelarClick();
    close();
}

// Covers closing by other ways than Sair. After SairClick the edit is already cancelled and the
// test finds nothing to do.
void TUserDlgForm::closeEvent(QCloseEvent* e) {
    if (m_record.editing()) CancelarClick();
    TContentForm::closeEvent(e);
}

// Builds the menu for the clicked cell. A tick column offers the column entries and a tree row the
// row entries; a caption cell therefore gives only the latter, and a spot with neither gives null.
// The form owns the menu, and the next call replaces it.
QMenu* TUserDlgForm::AcessosMenuAt(const QPoint& pos) {
    const QModelIndex index = m_acessosView->indexAt(pos);
    ClickedNode = m_acessosModel->nodeOf(index);
    ClickedColumn =
        index.isValid() && TAcessosTreeModel::flagOfColumn(index.column()) >= 0 ? index.column() : -1;
    if (ClickedNode < 0 && ClickedColumn < 0) return nullptr;
    if (m_acessosMenu) m_acessosMenu->deleteLater();
    m_acessosMenu = new QMenu(this);
    if (ClickedColumn >= 0) {
        // The entries capture copies of the flag and the node, since ClickedColumn and ClickedNode
        // change with the next click. They alter ticks in the tree only; storing them takes
        // GuardarAcessosClick.
        const int flag = TAcessosTreeModel::flagOfColumn(ClickedColumn);
        m_acessosMenu->addAction(QStringLiteral("Marcar a coluna toda"), this,
                                 [this, flag] { m_acessosModel->SetColumn(flag, true); });
        m_acessosMenu->addAction(QStringLiteral("Descarmar a coluna toda"), this,
                                 [this, flag] { m_acessosModel->SetColumn(flag, false); });
    }
    if (ClickedNode >= 0) {
        const int node = ClickedNode;
        m_acessosMenu->addAction(QStringLiteral("Marcar a linha toda"), this,
                                 [this, node] { m_acessosModel->SetRow(node, true); });
        m_acessosMenu->addAction(QStringLiteral("Desmarcar a linha toda"), this,
                                 [this, node] { m_acessosModel->SetRow(node, false); });
    }
    return m_acessosMenu;
}

// --- picture ------------------------------------------------------------------------------

void TUserDlgForm::showPicture() {
    QPixmap pix;
    const QByteArray bytes = m_record.value(kFoto).toByteArray();
    if (!bytes.isEmpty()) pix.loadFromData(bytes);
    m_foto->setPixmap(pix);
}

// Lets a picture command start the edit by itself. AlterarClick may be refused for lack of rights,
// so the answer comes from the record's state afterwards and not from having called it.
bool TUserDlgForm::beginPictureEdit() {
    if (!m_record.isValid()) return false;
    if (!m_record.editing()) AlterarClick();
    return m_record.editing();
}

// Changes the record only; the picture reaches the database when the row is posted. No bytes means
// null in the column, which is how cutting and clearing remove a picture.
void TUserDlgForm::setPicture(const QByteArray& bytes) {
    gatherRecord();
    m_record.setValue(kFoto, bytes.isEmpty() ? QVariant() : QVariant(bytes));
    showPicture();
}

// Needs no edit and no right, as it only reads. Without a readable picture the clipboard keeps
// what it had.
void TUserDlgForm::FotoCopiarClick() {
    const QImage image = QImage::fromData(m_record.value(kFoto).toByteArray());
    if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

// The copy has to come before the clearing, because it takes the picture from the record.
void TUserDlgForm::FotoCortarClick() {
    if (!beginPictureEdit()) return;
    FotoCopiarClick();
    setPicture({});
}

void TUserDlgForm::FotoColarClick() {
    if (!beginPictureEdit()) return;
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull()) return;
    // The clipboard holds pixels and not a file, so the image is encoded as PNG in memory to get
    // bytes for the column.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setPicture(bytes);
}

void TUserDlgForm::FotoLimparClick() {
    if (beginPictureEdit()) setPicture({});
}

void TUserDlgForm::FotoCarregarClick() {
    if (!beginPictureEdit()) return;
    const QString file = choosePictureFile ? choosePictureFile(this, false) : QString();
    if (file.isEmpty()) return;
    QFile f(file);
    // A file that cannot be opened gives empty bytes, which fail the image test below, so one
    // warning serves both cases. A good file is stored byte for byte, in its own format.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (QImage::fromData(bytes).isNull()) {
        WarningBox(QStringLiteral("Não foi possível ler a imagem."));
        return;
    }
    setPicture(bytes);
}

// Writes the bytes of the column as they are, without converting to the format the chosen name
// suggests. A write that stores fewer bytes than asked counts as a failure too.
void TUserDlgForm::FotoGuardarClick() {
    const QByteArray bytes = m_record.value(kFoto).toByteArray();
    if (bytes.isEmpty()) return;
    const QString file = choosePictureFile ? choosePictureFile(this, true) : QString();
    if (file.isEmpty()) return;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ErrorBox(QStringLiteral("Não foi possível guardar a imagem."));
}

// Affects only how the label draws the picture; the record is not touched, so no edit is needed.
void TUserDlgForm::FotoEsticarClick() {
    m_foto->setScaledContents(m_actions.value(kPhotoPrefix + QStringLiteral("Esticar"))->isChecked());
}

// --- opener ---------------------------------------------------------------------------------

void RegisterUserDlgForm() {
    // Hosted as a tab by the main window (its Execute shows the tab).
    RegisterWindow<TUserDlgForm>(QStringLiteral("CreateUserDlgForm"), TWindowLifetime::PerRun, true);
}
