/*
 * Lets the user write an e-mail and sends it from his own account. Execute fills the fields, reads
 * the account and blocks in the modal window; Enviar, run by the send button, checks the
 * recipients and the account, has a fresh transporter prepared from the fields and sends behind a
 * progress display. The account is held only while Execute runs, and m_sent carries the outcome
 * from Enviar back to it. The window is kept and reused, so each Execute has to set again whatever
 * the last use left behind.
 */
#include "output/mail/windows/EmailHTMLEditorForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "output/mail/engine/MailTransporter.h"
#include "output/mail/windows/EmailSelectAddressesForm.h"
#include "output/mail/windows/UserEmailSettingsForm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString M(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

TEmailHTMLEditorForm::TEmailHTMLEditorForm(TMyDM& dm, QWidget* parent) : THTMLEditorForm(dm, parent) {
    setObjectName(QStringLiteral("TEmailHTMLEditorForm"));
    setWindowTitle(QStringLiteral("Mensagem de Email"));

    auto* cabecalho = new QGridLayout;
    btnEnviar = new QPushButton(QStringLiteral("Enviar"));
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setMinimumSize(90, 90);
    QFont grande = btnEnviar->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    grande.setBold(true);
    btnEnviar->setFont(grande);
    cabecalho->addWidget(btnEnviar, 0, 0, 4, 1);
    // Builds one row of the header. The button and field pointers come in by reference, so the
    // call sets the class's own members. An empty caption makes no button and leaves `botao` as it
    // was; the subject row uses this to put a label in column 1 instead.
    const auto linha = [&](int row, QPushButton*& botao, const QString& caption, QLineEdit*& campo,
                           const char* nome) {
        if (!caption.isEmpty()) {
            botao = new QPushButton(caption);
            cabecalho->addWidget(botao, row, 1);
        }
        campo = new QLineEdit;
        campo->setObjectName(QLatin1String(nome));
        cabecalho->addWidget(campo, row, 2);
    };
    linha(0, btnPara, QStringLiteral("Para ..."), teTO, "teTO");
    linha(1, btnCc, QStringLiteral("Cc ..."), teCC, "teCC");
    linha(2, btnBcc, QStringLiteral("Bcc ..."), teBCC, "teBCC");
    QPushButton* semBotao = nullptr;
    linha(3, semBotao, QString(), teAssunto, "teAssunto");
    cabecalho->addWidget(new QLabel(QStringLiteral("Assunto:")), 3, 1, Qt::AlignRight);
    auto* anexos = new QVBoxLayout;
    anexos->addWidget(new QLabel(QStringLiteral("Anexos:")));
    lbAnexos = new QListWidget;
    lbAnexos->setObjectName(QStringLiteral("lbAnexos"));
    // The file's name stays in sight however long its folder.
    lbAnexos->setTextElideMode(Qt::ElideMiddle);
    lbAnexos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    anexos->addWidget(lbAnexos);
    cabecalho->addLayout(anexos, 0, 3, 4, 1);
    cabecalho->setColumnStretch(2, 3);
    cabecalho->setColumnStretch(3, 2);
    TopLayout()->addLayout(cabecalho);

    connect(btnEnviar, &QPushButton::clicked, this, [this] { Enviar(); });
    connect(btnPara, &QPushButton::clicked, this, [this] { AdicionarEnderecos(abkTo); });
    connect(btnCc, &QPushButton::clicked, this, [this] { AdicionarEnderecos(abkCc); });
    connect(btnBcc, &QPushButton::clicked, this, [this] { AdicionarEnderecos(abkBcc); });
    // An item's text is the attachment's path itself, elided only on screen; Enviar reads the same
    // text when it collects the files.
    connect(lbAnexos, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { DataModule().Anexos().AbrirFicheiro(item->text()); });
    resize(760, 560);
}

bool TEmailHTMLEditorForm::Execute(const QString& to, const QString& cc, const QString& bcc,
                                   const QString& subject, const QString& message, const QString& files) {
    teAssunto->setText(subject);
    teTO->setText(to);
    teCC->setText(cc);
    teBCC->setText(bcc);
    // The window outlives each use: without this, closing it unsent after an earlier success would
    // answer true.
    m_sent = false;
    if (!SetSource(message)) return false;
    AttachedFiles = kv::EmailFilesOf(files);
    lbAnexos->clear();
    lbAnexos->addItems(AttachedFiles);
    for (int i = 0; i < lbAnexos->count(); ++i) lbAnexos->item(i)->setToolTip(lbAnexos->item(i)->text());
    // A failed read is reported and then leaves by the same way as a user without an account:
    // false, with the window never shown.
    try {
        m_account = kv::ReadUserMailAccount(DataModule(), DataModule().UserID);
    } catch (const std::exception& e) {
        ReportActionError(e);
        m_account.reset();
    }
    if (!m_account) return false;
    ShowModal();
    // Dropping the account makes Enviar refuse to run outside Execute, and the next use reads the
    // settings afresh.
    m_account.reset();
    return m_sent;
}

QString TEmailHTMLEditorForm::Html() const {
    return Editor->document()->isEmpty() ? QString() : Source();
}

// The address book starts from empty strings, not from the fields' present text, so it returns
// only the new choices. Passing the present text would append it to itself.
void TEmailHTMLEditorForm::AdicionarEnderecos(TAddressAddButtonKind kind) {
    fToEmails.clear();
    fCcEmails.clear();
    fBccEmails.clear();
    TEmailSelectAddressesForm* livro = CreateEmailSelectAddressesForm(DataModule());
    if (!livro || !livro->Execute(kind, fToEmails, fCcEmails, fBccEmails)) return;
    // All three fields are updated whichever button opened the book, because `kind` only sets its
    // default and the user may fill any of them there.
    teTO->setText(kv::EmailAppend(teTO->text(), fToEmails));
    teCC->setText(kv::EmailAppend(teCC->text(), fCcEmails));
    teBCC->setText(kv::EmailAppend(teBCC->text(), fBccEmails));
}

// Each check that fails returns false and leaves the window open with its contents, so the user
// can correct them and try again.
bool TEmailHTMLEditorForm::Enviar() {
    if (!m_account) return false;
    // One address in any of the three fields is enough; a message with only Bcc recipients goes
    // on.
    if (kv::EmailAddressesOf(teTO->text()).isEmpty() && kv::EmailAddressesOf(teCC->text()).isEmpty() &&
        kv::EmailAddressesOf(teBCC->text()).isEmpty()) {
        kv::WarningBox(M("É necessário indicar pelo menos um destinatário!"));
        return false;
    }
    if (const QString falta = m_account->Missing(); !falta.isEmpty()) {
        if (!kv::ConfirmBox(M("Não tem as configurações de email completas. Quer configurar agora?\n\n") +
                            falta))
            return false;
        if (TUserEmailSettingsForm* conta = CreateUserEmailSettingsForm(DataModule()))
            conta->Execute(m_account->userId);
        // The account is read again because the settings window may have changed it. If that read
        // fails or finds no row, the earlier account stays, so m_account still holds a value for
        // the check that follows.
        try {
            if (auto lida = kv::ReadUserMailAccount(DataModule(), m_account->userId)) m_account = lida;
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
        if (const QString ainda = m_account->Missing(); !ainda.isEmpty())
            kv::WarningBox(M("As configurações de email ainda não estão completas!\n\n") + ainda);
        // The user sends again once the account is complete.
        return false;
    }
    QStringList ficheiros;
    // The files are taken from the list on screen, not from AttachedFiles.
    for (int i = 0; i < lbAnexos->count(); ++i) ficheiros << lbAnexos->item(i)->text();
    const kv::TComposedMail mail{teTO->text(),      teCC->text(), teBCC->text(),
                                 teAssunto->text(), Html(),       ficheiros};
    std::unique_ptr<kv::TbvCustomMailTransporter> transporter = kv::CreateMailTransporter();
    QString erro;
    bool preparado = false;
    // Preparation can fail in two ways, by answering false with `erro` filled or by throwing; both
    // end in the same error box.
    try {
        preparado = kv::PrepareMailTransporter(DataModule(), *m_account, mail, *transporter, erro);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!preparado) {
        kv::ErrorBox(erro);
        return false;
    }
    bool enviado = false;
    // Copied beforehand so that the sending job does not touch m_account.
    const bool popPrimeiro = m_account->popBeforeSmtp;
    const bool terminado = kv::RunWithProgress(this, M("A enviar a mensagem…"), [&](kv::WaitProgress& p) {
        // The transporter calls this from the sending thread. It holds a reference to `p`, so it
        // is of use only while RunWithProgress is running; a cancel takes effect when the next
        // call answers false.
        transporter->SendProgress = [&p](qint64 enviados, qint64 total) {
            p.Report(enviados, total);
            return !p.Cancelled();
        };
        enviado = transporter->SendMessage(popPrimeiro, transporter->MailMessage());
    });
    // Cancelled by the user: nothing to tell him, the message stays to be sent again.
    if (!enviado && !terminado) return false;
    // The test above needs both flags false. A cancel that comes after the message has gone leaves
    // `enviado` true, so the user is told it was sent instead of being invited to send it twice.
    if (!enviado) {
        kv::ErrorBox(transporter->LastErrorText.isEmpty() ? M("A mensagem não foi enviada.")
                                                          : transporter->LastErrorText);
        return false;
    }
    kv::InfoBox(QStringLiteral("Mensagem enviada!"));
    m_sent = true;
    // Ends ShowModal in Execute, which then returns m_sent. Closing the window in another way
    // leaves that false.
    accept();
    return true;
}

TDocEmailComposeForm* CreateDocEmailComposeForm(TMyDM& dm) {
    return &KeptWindow<TDocEmailComposeForm>(dm, TWindowLifetime::PerRun, QApplication::activeWindow());
}
