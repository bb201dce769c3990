/*
 * Provides the marketing windows: the list of messages, the editor of sending accounts and the SMS
 * editor. The list opens the other two, and the SMS editor can open the accounts as well, after
 * which it reads its combos again. The accounts window holds one writing transaction from opening
 * to closing, which Execute() commits or rolls back as a whole. The SMS editor holds none: it
 * gathers a request and leaves the rows and the send to kv::EnviarSms. State left by one showing
 * is reset when the window is executed again.
 */
#include "output/sms/windows/MarketingForms.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "output/OutputSql.h"
#include "output/sms/engine/Marketing.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using kv::ui::TDataSetActions;

namespace {
// The keys are the stored ACCOUNT_TYPE values; mostrarPagina() tests for 1, and the message list
// uses the same texts for its type column.
kv::LookupList ListaTipos() {
    return {{0, QStringLiteral("Email")}, {1, QStringLiteral("SMS")}};
}
// The keys are what kv::PortaSmtpProposta() switches on, 1 giving 465, 2 giving 587 and 0 giving
// 25, so the two must change together.
kv::LookupList ListaLigacoes() {
    return {{0, QString::fromUtf8("Sem encriptação")}, {1, QString::fromUtf8("Encriptação SSL")},
            {2, QString::fromUtf8("Encriptação TLS")}};
}
// Without focus of its own the button leaves the keyboard in the field the user was typing in.
QToolButton* Botao(const QString& texto, const char* nome) {
    auto* b = new QToolButton;
    b->setText(texto);
    b->setObjectName(QLatin1String(nome));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// --- accounts ------------------------------------------------------------------------------

TBulkEmailsSMSAccountsForm::TBulkEmailsSMSAccountsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TBulkEmailsSMSAccountsForm"));
    setWindowTitle(QStringLiteral("Contas de Envio"));
    HelpContext = kMenu;
    ibtContas = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtContas->setObjectName(QStringLiteral("ibtContas"));
    ibtContas->setSelectSql(OutputSql("Marketing.Contas"));
    ibtContas->setUpdateTableName(QStringLiteral("MARKETING_ACCOUNTS"));
    // The key field and the update table are what the dataset needs to build its modifying
    // statements, which Execute() asks for on opening.
    ibtContas->setKeyFields(QStringLiteral("ID"));
    ibtContas->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_MARKETING_ACCOUNTS_ID"));
    InstallRecordGuards(ibtContas);
    // A new account starts as an email one without encryption. Its ports are left unset here and
    // get their defaults when the row is posted.
    ibtContas->onNewRecord.add([](kv::DataSet& ds) {
        ds.setValue(QStringLiteral("ACCOUNT_TYPE"), 0);
        ds.setValue(QStringLiteral("MAIL_SMTP_SSL"), 0);
        ds.setValue(QStringLiteral("MAIL_POP_SSL"), 0);
    });
    // The typed password joins the row at this last moment, encrypted. It has to happen before the
    // post, because the handlers below forget it right after.
    ibtContas->beforePost.add([this](kv::DataSet& ds) {
        kv::PrepararContaMarketing(DataModule(), ds, m_chaveEscrita);
    });
    // These are the moments when a typed password no longer belongs to the current row. If it
    // survived a scroll or a cancel, the next post would store it in another account.
    for (kv::DataSet::Handler* h : {&ibtContas->afterPost, &ibtContas->afterCancel, &ibtContas->afterScroll,
                                    &ibtContas->afterOpen})
        h->add([this](kv::DataSet&) {
            // The stored password is never shown back; a new one is typed over nothing.
            m_chaveEscrita.clear();
            // clear() does not emit textEdited, so emptying the box does not put the row in edit.
            edSmsChave->clear();
            mostrarPagina();
        });

    Binder = new kv::ui::TDataBinder(this);
    Binder->setDataSet(ibtContas);
    Actions = new TDataSetActions(this);
    Actions->setDataSet(ibtContas);
    WireRecordActions(Actions, Binder);
    AddRegistoBar(Actions);
    AddNavegacaoBar(Actions);
    actSair = new QAction(QStringLiteral("Sair"), this);
    actSair->setObjectName(QStringLiteral("actSair"));
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    // Sair is the way out that keeps the work: it ends the dialog as Accepted, on which Execute()
    // commits. The flag is up just while CanClose() asks, so HasUnsavedChanges() skips the rows
    // already posted; it is lowered again even when the user chooses to stay.
    connect(actSair, &QAction::triggered, this, [this] {
        // What was saved is kept; only a row still being typed is asked about.
        m_saindo = true;
        const bool pode = CanClose();
        m_saindo = false;
        if (pode) done(QDialog::Accepted);
    });

    // Makes a text box bound to a column of the current account. It uses Binder, so it can be
    // called only after Binder has been created and given its dataset.
    const auto texto = [this](const char* campo, const char* nome) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(nome));
        Binder->bind(e, QLatin1String(campo));
        return e;
    };
    auto* cabeca = new QFormLayout;
    auto* nome = new QHBoxLayout;
    nome->addWidget(texto("ACCOUNT_NAME", "edNome"), 1);
    auto* id = new QLineEdit;
    // The number comes from the generator, so it is shown but not typed.
    id->setReadOnly(true);
    id->setMaximumWidth(60);
    Binder->bind(id, QStringLiteral("ID"));
    nome->addWidget(id);
    cabeca->addRow(QStringLiteral("Nome"), nome);
    cbTipo = new kv::ui::TLookupComboBox;
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->setList(ListaTipos());
    Binder->bind(cbTipo, QStringLiteral("ACCOUNT_TYPE"));
    cabeca->addRow(QStringLiteral("Tipo"), cbTipo);
    BodyLayout()->addLayout(cabeca);

    pgEmails = new QGroupBox(QStringLiteral("Emails"));
    auto* fe = new QFormLayout(pgEmails);
    fe->addRow(QStringLiteral("Nome:"), texto("MAIL_NAME", "edMailNome"));
    fe->addRow(QStringLiteral("Email:"), texto("MAIL_ADDRESS", "edMailEmail"));
    fe->addRow(QStringLiteral("Resposta:"), texto("MAIL_REPLY_ADDRESS", "edMailResposta"));
    auto* smtp = new QGroupBox(QStringLiteral("Servidor de Email para Envio (SMTP)"));
    auto* fs = new QFormLayout(smtp);
    fs->addRow(QStringLiteral("Servidor:"), texto("MAIL_SMTP_SERVER", "edSmtpServidor"));
    fs->addRow(QStringLiteral("Utilizador:"), texto("MAIL_SMTP_USERNAME", "edSmtpUtilizador"));
    edSmtpPorta = texto("MAIL_SMTP_PORT", "edSmtpPorta");
    fs->addRow(QStringLiteral("Porta:"), edSmtpPorta);
    cbLigacao = new kv::ui::TLookupComboBox;
    cbLigacao->setObjectName(QStringLiteral("cbLigacao"));
    cbLigacao->setList(ListaLigacoes());
    Binder->bind(cbLigacao, QStringLiteral("MAIL_SMTP_SSL"));
    fs->addRow(QString::fromUtf8("Ligação:"), cbLigacao);
    auto* popAntes = new QCheckBox(QStringLiteral("Autenticar em POP3 antes de SMTP."));
    Binder->bind(popAntes, QStringLiteral("MAIL_POP_BEFORE_SMTP"));
    fs->addRow(popAntes);
    fe->addRow(smtp);
    pgSms = new QGroupBox(QStringLiteral("SMS"));
    auto* fsms = new QFormLayout(pgSms);
    fsms->addRow(QStringLiteral("Utilizador:"), texto("SMS_USERNAME", "edSmsUtilizador"));
    // Deliberately not bound to SMS_PASSWORD: a bound box would show the stored value and write
    // the typed one to the row unencrypted. The text travels through m_chaveEscrita instead.
    edSmsChave = new QLineEdit;
    edSmsChave->setObjectName(QStringLiteral("edSmsChave"));
    edSmsChave->setEchoMode(QLineEdit::Password);
    edSmsChave->setPlaceholderText(QString::fromUtf8("(guardada; escreva outra para a mudar)"));
    fsms->addRow(QStringLiteral("Palavra Chave:"), edSmsChave);
    fsms->addRow(QStringLiteral("Remetente:"), texto("SMS_SENDER_ID", "edSmsRemetente"));
    // Both pages exist from the start with their fields bound; mostrarPagina() just changes which
    // one is on top.
    Paginas = new QStackedWidget;
    Paginas->addWidget(pgEmails);
    Paginas->addWidget(pgSms);
    BodyLayout()->addWidget(Paginas, 1);

    // The flush comes first because mostrarPagina() reads the type from the dataset, not from the
    // combo; without it the page would follow the previous type.
    connect(cbTipo, &kv::ui::TLookupComboBox::valueChosen, this, [this] {
        Binder->flush();
        mostrarPagina();
    });
    // The SMTP connection proposes its port.
    connect(cbLigacao, &kv::ui::TLookupComboBox::valueChosen, this, [this](const QVariant& v) {
        // Writes the chosen connection to the row before the port is proposed. The proposal
        // replaces a port typed by hand: with 2525 in the box, choosing TLS leaves 587.
        Binder->flush();
        if (ibtContas->isEditing())
            ibtContas->setValue(QStringLiteral("MAIL_SMTP_PORT"), kv::PortaSmtpProposta(v.toInt()));
    });
    // A typed password puts the row in edit, as any field does.
    connect(edSmsChave, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!ibtContas->active()) return;
        if (!ibtContas->isEditing()) {
            try {
                ibtContas->edit();
            } catch (const std::exception&) {
                // The row could not be put in edit, so the text is removed; left in the box, it
                // would look like a password about to be saved.
                edSmsChave->clear();
                return;
            }
        }
        // Holds the whole text of the box, not the last key. Emptying the box again leaves it
        // empty, and the post then keeps the stored password.
        m_chaveEscrita = t;
    });
    resize(560, 560);
}

void TBulkEmailsSMSAccountsForm::mostrarPagina() {
    // A closed or empty dataset, or a row without a type, shows the email page.
    const bool sms = ibtContas->active() && !ibtContas->isEmpty() &&
                     ibtContas->value(QStringLiteral("ACCOUNT_TYPE")).toInt() == 1;
    Paginas->setCurrentWidget(sms ? pgSms : pgEmails);
}

// Defined here because destroying the owned transaction needs its full type, which this file
// includes.
TBulkEmailsSMSAccountsForm::~TBulkEmailsSMSAccountsForm() = default;

bool TBulkEmailsSMSAccountsForm::HasUnsavedChanges() {
    // Posted rows still wait for the commit in Execute(), so they count as unsaved: closing other
    // than as Accepted rolls them back. While Sair is closing they are about to be committed and
    // do not count.
    return TContentForm::HasUnsavedChanges() || (!m_saindo && ibtContas->pendingWrites() > 0);
}

bool TBulkEmailsSMSAccountsForm::Execute() {
    // Ends the editing session, and the order matters: the dataset is closed while its transaction
    // still exists, the transaction is then committed or rolled back, and the dataset drops both
    // pointers before the object is destroyed. The checks on active() and isActive() let it be
    // called when opening stopped halfway, or again after a failed commit.
    const auto terminar = [this](bool gravar) {
        if (ibtContas->active()) ibtContas->close();
        if (m_tr && m_tr->isActive()) gravar ? m_tr->commit() : m_tr->rollback();
        ibtContas->postInto(nullptr);
        ibtContas->setReadTransaction(nullptr);
        m_tr.reset();
    };
    try {
        m_tr = std::make_unique<kv::db::Transaction>(DataModule().WorkDatabase(),
                                                     kv::db::TransactionOptions::writing());
        m_tr->start();
        // Reading and posting share one transaction, so the window sees its own posted rows before
        // they are committed. Both must be set before open().
        ibtContas->setReadTransaction(m_tr.get());
        ibtContas->postInto(m_tr.get());
        ibtContas->open();
        // Needed on the first opening; later ones find the statements already there.
        if (ibtContas->insertSql().isEmpty()) ibtContas->generateModifySql();
    } catch (const std::exception& e) {
        ReportActionError(e);
        terminar(false);
        return false;
    }
    mostrarPagina();
    const bool ok = ShowModal() == QDialog::Accepted;
    try {
        terminar(ok);
    } catch (const std::exception& e) {
        ReportActionError(e);
        // The commit failed, so the second call rolls back what is still active and detaches the
        // dataset, leaving the window ready for another Execute().
        terminar(false);
        return false;
    }
    return ok;
}

// --- the SMS editor -------------------------------------------------------------------------

TSMSEditorForm::TSMSEditorForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TSMSEditorForm"));
    setWindowTitle(QStringLiteral("Editor de SMS"));
    HelpContext = TBulkEmailsSMSForm::kMenu;
    // Both datasets just fill the combos; no update table is set, and their rows are changed in
    // other windows.
    ibtContas = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtContas->setSelectSql(OutputSql("Marketing.ContasSms"));
    ibtCampanhas = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtCampanhas->setSelectSql(OutputSql("Marketing.Campanhas"));

    auto* f = new QFormLayout;
    cbConta = new kv::ui::TLookupComboBox;
    cbConta->setObjectName(QStringLiteral("cbConta"));
    btnContas = Botao(QStringLiteral("#"), "btnContas");
    auto* conta = new QHBoxLayout;
    conta->addWidget(cbConta, 1);
    conta->addWidget(btnContas);
    f->addRow(QStringLiteral("Conta:"), conta);
    cbCampanha = new kv::ui::TLookupComboBox;
    cbCampanha->setObjectName(QStringLiteral("cbCampanha"));
    btnLimparCampanha = Botao(QStringLiteral("X"), "btnLimparCampanha");
    btnCampanhas = Botao(QStringLiteral("#"), "btnCampanhas");
    auto* campanha = new QHBoxLayout;
    campanha->addWidget(cbCampanha, 1);
    campanha->addWidget(btnLimparCampanha);
    campanha->addWidget(btnCampanhas);
    f->addRow(QStringLiteral("Campanha:"), campanha);
    edDestinatario = new QPlainTextEdit;
    edDestinatario->setObjectName(QStringLiteral("edDestinatario"));
    edDestinatario->setMaximumHeight(60);
    f->addRow(QString::fromUtf8("Destinatário:"), edDestinatario);
    edAssunto = new QLineEdit;
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    edAssunto->setMaxLength(255);
    f->addRow(QStringLiteral("Assunto:"), edAssunto);
    BodyLayout()->addLayout(f);
    gbMensagem = new QGroupBox(QStringLiteral(" Mensagem "));
    auto* gl = new QVBoxLayout(gbMensagem);
    edMensagem = new QPlainTextEdit;
    edMensagem->setObjectName(QStringLiteral("edMensagem"));
    gl->addWidget(edMensagem);
    BodyLayout()->addWidget(gbMensagem, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnEnviar = new QPushButton(QString::fromUtf8("Enviar Já"));
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    auto* fechar = new QPushButton(QStringLiteral("Fechar"));
    botoes->addWidget(btnEnviar);
    botoes->addWidget(fechar);
    BodyLayout()->addLayout(botoes);

    connect(edMensagem, &QPlainTextEdit::textChanged, this, [this] {
        // The box holds 160 characters, line ends counted.
        if (kv::FaltamCaracteres(edMensagem->toPlainText()) < 0) {
            // Characters are dropped from the end until the text fits. A line break counts as two:
            // 159 characters and a break make 161, and dropping the break leaves 159, with 1 to
            // spare. The end is cut even when the typing was in the middle.
            QString t = edMensagem->toPlainText();
            while (!t.isEmpty() && kv::FaltamCaracteres(t) < 0) t.chop(1);
            // Without the blocker setPlainText() would emit textChanged and enter this handler
            // again.
            const QSignalBlocker b(edMensagem);
            edMensagem->setPlainText(t);
            // setPlainText() puts the cursor at the start, where the next key would land in front
            // of the message.
            edMensagem->moveCursor(QTextCursor::End);
        }
        contar();
    });
    connect(btnEnviar, &QPushButton::clicked, this, [this] { EnviarJa(); });
    // Closing by this button reports whether a message went out since ExecNew() started.
    connect(fechar, &QPushButton::clicked, this, [this] { done(m_enviada ? QDialog::Accepted : QDialog::Rejected); });
    // The chosen account is remembered by its ID and put back, because lerListas() gives the combo
    // a new list that may hold new or renamed accounts.
    connect(btnContas, &QToolButton::clicked, this, [this] {
        const QVariant antes = cbConta->value();
        CreateBulkEmailsSMSAccountsForm(DataModule()).Execute();
        lerListas();
        cbConta->setValue(antes);
    });
    // An invalid value stands for no campaign, and EnviarJa() passes it on as null.
    connect(btnLimparCampanha, &QToolButton::clicked, this, [this] { cbCampanha->setValue(QVariant()); });
    connect(btnCampanhas, &QToolButton::clicked, this, [this] {
        const QVariant antes = cbCampanha->value();
        AbrirTabelaCrmCampanhas(ibtCampanhas);
        lerListas();
        cbCampanha->setValue(antes);
    });
    // Gives the group box its first title, since no text has changed yet.
    contar();
    resize(560, 520);
}

void TSMSEditorForm::contar() {
    gbMensagem->setTitle(QStringLiteral(" Mensagem  ( Faltam %1 caracteres.)")
                             .arg(kv::FaltamCaracteres(edMensagem->toPlainText())));
}

// Closing and opening again forces a fresh read, so accounts and campaigns edited meanwhile
// appear. It replaces the combo lists, so callers set the selected values afterwards. A database
// failure is thrown to the caller.
void TSMSEditorForm::lerListas() {
    for (kv::FibDataSet* ds : {ibtContas, ibtCampanhas}) {
        ds->close();
        ds->open();
    }
    cbConta->setList(kv::LookupListOf(*ibtContas, QStringLiteral("ID"), QStringLiteral("ACCOUNT_NAME")));
    cbCampanha->setList(kv::LookupListOf(*ibtCampanhas, QStringLiteral("ID"), QStringLiteral("DESIGNACAO")));
}

bool TSMSEditorForm::ExecNew() {
    try {
        // Read before anything is shown: without the lists there is no account to choose, and the
        // window does not open.
        lerListas();
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
    m_enviada = false;
    edDestinatario->clear();
    cbConta->setValue(QVariant());
    cbCampanha->setValue(QVariant());
    edAssunto->clear();
    edMensagem->clear();
    // Called explicitly so the title is right even when the message box was already empty and
    // clear() changed nothing.
    contar();
    // The dialog result is not needed; m_enviada tells whether the gateway accepted a message.
    ShowModal();
    ibtContas->close();
    ibtCampanhas->close();
    return m_enviada;
}

// Sends what the window holds now. EnviarSms writes a row at each attempt, so trying again after a
// refusal adds another row instead of reusing the first.
bool TSMSEditorForm::EnviarJa() {
    const QVariant conta = cbConta->value();
    // Checked here so that a missing account is told at once; toInt() would otherwise turn it into
    // account 0.
    if (!conta.isValid() || conta.isNull()) {
        kv::WarningBox(QStringLiteral("A mensagem tem de ter uma conta de envio associada!"));
        return false;
    }
    kv::TPedidoSms p;
    p.contaId = conta.toInt();
    p.campanhaId = cbCampanha->value().isValid() ? cbCampanha->value() : QVariant();
    // Taken as one string, line breaks included; EnviarSms trims its ends for the gateway.
    p.destinatario = edDestinatario->toPlainText();
    p.assunto = edAssunto->text();
    p.texto = edMensagem->toPlainText();
    p.utilizador = DataModule().UserName;
    kv::TResultadoSms r;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The settings are read for each send, and the call blocks the window until the gateway
        // answers or the request times out.
        r = kv::EnviarSms(DataModule(), kv::ReadSmsGatewayConfig(DataModule()), p);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        // The cursor is restored before the error is shown; the success path has its own restore,
        // so each override is undone once.
        QApplication::restoreOverrideCursor();
        ReportActionError(e);
        return false;
    }
    if (!r.enviada) {
        // The window keeps what was typed; the gateway's answer says why.
        kv::ErrorBox(r.resposta);
        return false;
    }
    // Set before done(), because ExecNew() returns this flag once the modal loop ends.
    m_enviada = true;
    kv::WarningBox(QStringLiteral("A mensagem foi enviada com sucesso!"));
    done(QDialog::Accepted);
    return true;
}

// --- the list ----------------------------------------------------------------------------------

TBulkEmailsSMSForm::TBulkEmailsSMSForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TBulkEmailsSMSForm"));
    setWindowTitle(QStringLiteral("Marketing via Email/SMS"));
    HelpContext = kMenu;
    // The list just displays messages; rows are written by EnviarSms.
    ibtMensagens = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtMensagens->setObjectName(QStringLiteral("ibtMensagens"));
    ibtMensagens->setSelectSql(OutputSql("Marketing.Mensagens"));
    kv::ui::TRibbonGroup* bar = AddBar(QStringLiteral("Acções"));
    actContas = new QAction(QStringLiteral("Contas"), this);
    actNovoSMS = new QAction(QStringLiteral("Novo SMS"), this);
    actSair = new QAction(QStringLiteral("Sair"), this);
    actContas->setObjectName(QStringLiteral("actContas"));
    actNovoSMS->setObjectName(QStringLiteral("actNovoSMS"));
    actSair->setObjectName(QStringLiteral("actSair"));
    bar->addLargeButton(actContas);
    bar->addLargeButton(actNovoSMS);
    AddBar(QStringLiteral("Sistema"))->addLargeButton(actSair);
    connect(actContas, &QAction::triggered, this, &TBulkEmailsSMSForm::Contas);
    connect(actNovoSMS, &QAction::triggered, this, &TBulkEmailsSMSForm::NovoSMS);
    // Goes through close() so that closeEvent() runs and releases the dataset.
    connect(actSair, &QAction::triggered, this, &QWidget::close);

    Grid = new kv::ui::TDBGrid;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setReadOnly(true);
    kv::ui::TGridView v;
    // MSG_ID identifies the rows, and so it is among the columns below although hidden.
    v.keyField = QStringLiteral("MSG_ID");
    v.filterRow = true;
    // The message text is shown as a preview of its row, which is why TEXT has no column of its
    // own.
    v.previewColumn = QStringLiteral("TEXT");
    using C = kv::ui::TGridViewColumn;
    v.columns = {C{.field = QStringLiteral("MSG_TYPE"), .caption = QStringLiteral("TIPO"),
                   .lookup = QStringLiteral("Marketing_TipoMensagem"), .width = 60},
                 C{.field = QStringLiteral("ACCOUNT_ID"), .caption = QStringLiteral("CONTA"), .width = 60},
                 C{.field = QStringLiteral("NOME_CONTA"), .caption = QStringLiteral("NOME da CONTA"), .width = 180},
                 C{.field = QStringLiteral("INSERTED_AT"), .caption = QStringLiteral("CRIADO EM"), .width = 140},
                 C{.field = QStringLiteral("NOME_CAMPANHA"), .caption = QStringLiteral("NOME da CAMPANHA"), .width = 180},
                 C{.field = QStringLiteral("SUBJECT"), .caption = QStringLiteral("ASSUNTO"), .width = 240},
                 C{.field = QStringLiteral("PROCESSED"), .caption = QStringLiteral("PROCESSADA?"), .checkBox = true},
                 C{.field = QStringLiteral("MSG_ID"), .caption = QStringLiteral("ID"), .visible = false},
                 C{.field = QStringLiteral("CAMPANHA_ID"), .caption = QStringLiteral("CAMPANHA"), .visible = false},
                 C{.field = QStringLiteral("SEND_TO"), .caption = QStringLiteral("ENVIADA PARA"), .visible = false},
                 C{.field = QStringLiteral("SCHEDULED_AT"), .caption = QStringLiteral("AGENDADA PARA"), .visible = false},
                 C{.field = QStringLiteral("STARTED_AT"), .caption = QStringLiteral("INICIADA EM"), .visible = false},
                 C{.field = QStringLiteral("USERNAME"), .caption = QStringLiteral("OPERADOR"), .visible = false}};
    // Registered under the name the MSG_TYPE column refers to, before Execute() applies the view.
    kv::LookupRegistry::instance().set(QStringLiteral("Marketing_TipoMensagem"), ListaTipos());
    // Kept for Execute(), since the view cannot be assigned until the dataset is open.
    m_vista = v;
    BodyLayout()->addWidget(Grid, 1);
    resize(1100, 640);
}

// The list is not modal. If it is already open, it is brought to the front without reading the
// messages again.
void TBulkEmailsSMSForm::Execute() {
    try {
        if (!ibtMensagens->active()) {
            ibtMensagens->open();
            // The view needs the select's fields.
            if (!m_vistaAplicada) kv::ui::AssignView(*Grid, m_vista, ibtMensagens);
            // The view is laid once and survives later closings. If open() or AssignView() throws,
            // the flag stays down and the next Execute() that opens the dataset tries again.
            m_vistaAplicada = true;
        }
    } catch (const std::exception& e) {
        ReportActionError(e);
        return;
    }
    show();
    raise();
}

void TBulkEmailsSMSForm::closeEvent(QCloseEvent* e) {
    // The base class decides first whether the window may close; when it refuses, the dataset
    // stays open under the visible grid.
    TContentForm::closeEvent(e);
    if (e->isAccepted()) ibtMensagens->close();
}

void TBulkEmailsSMSForm::Contas() {
    CreateBulkEmailsSMSAccountsForm(DataModule()).Execute();
}

void TBulkEmailsSMSForm::NovoSMS() {
    if (!CreateSMSEditorForm(DataModule()).ExecNew()) return;
    // The new row was written through another transaction, so the select has to run again to bring
    // it in.
    ibtMensagens->close();
    ibtMensagens->open();
}

TBulkEmailsSMSAccountsForm& CreateBulkEmailsSMSAccountsForm(TMyDM& dm) {
    // The active window becomes the parent, so the dialog belongs to whichever window opened it,
    // the list or the SMS editor.
    return KeptWindow<TBulkEmailsSMSAccountsForm>(dm, TWindowLifetime::PerCompany, QApplication::activeWindow());
}

TSMSEditorForm& CreateSMSEditorForm(TMyDM& dm) {
    return KeptWindow<TSMSEditorForm>(dm, TWindowLifetime::PerCompany, QApplication::activeWindow());
}

void RegisterMarketing() {
    // Only the list is registered by name; the accounts and the SMS editor are reached through the
    // two functions above.
    RegisterWindow<TBulkEmailsSMSForm>(QStringLiteral("AddBulkEmailsSMSForm"), TWindowLifetime::PerCompany, true);
}
