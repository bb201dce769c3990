/*
 * Edits the mail columns of one user record in a modal dialog. Execute reads the record, puts it
 * in edit, fills the fields through mostrar and shows the window; "Ok" runs Guardar, which gathers
 * the fields into m_record with recolher and posts it, while leaving any other way cancels the
 * edit. m_record is shared by these steps, so code that changes it while the window is up must
 * call recolher first and mostrar after, as the copy button does. Passwords travel apart from the
 * other fields: m_smtpTyped and m_popTyped decide whether they are written.
 */
#include "output/mail/windows/UserEmailSettingsForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "output/mail/engine/EmailCompose.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using kv::MailServer;

namespace {

// In spite of the names, the two SSL columns hold the encryption choice as the index of its combo,
// not a yes or no.
const QString kSmtpSsl = QStringLiteral("MAIL_SMTP_SSL");
const QString kSmtpPort = QStringLiteral("MAIL_SMTP_PORT");
const QString kPopSsl = QStringLiteral("MAIL_POP_SSL");
const QString kPopPort = QStringLiteral("MAIL_POP_PORT");

// The line edits of the dialog and the columns they show.
struct Texto {
    // A pointer to member, so that the table is tied to no instance: this->*t.edit gives the
    // widget, which the constructor has to create before mostrar or recolher runs.
    QLineEdit* TUserEmailSettingsForm::*edit;
    const char* column;
};
// A plain text column needs just a row here to be both shown and saved; ports, encryption, check
// boxes and passwords are handled one by one in mostrar and recolher.
const Texto kTextos[] = {
    {&TUserEmailSettingsForm::edEmail, "MAIL_ADDRESS"},
    {&TUserEmailSettingsForm::edNome, "MAIL_NAME"},
    {&TUserEmailSettingsForm::edEmpresa, "MAIL_COMPANY"},
    {&TUserEmailSettingsForm::edResposta, "MAIL_REPLY_ADDRESS"},
    {&TUserEmailSettingsForm::edSmtpServidor, "MAIL_SMTP_SERVER"},
    {&TUserEmailSettingsForm::edSmtpUtilizador, "MAIL_SMTP_USERNAME"},
    {&TUserEmailSettingsForm::edPopServidor, "MAIL_POP_SERVER"},
    {&TUserEmailSettingsForm::edPopUtilizador, "MAIL_POP_USERNAME"},
};

} // namespace

TUserEmailSettingsForm::TUserEmailSettingsForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent), m_admin(dm) {
    setObjectName(QStringLiteral("TUserEmailSettingsForm"));
    setWindowTitle(QString::fromUtf8("Configuração do Email do Utilizador"));

    // The name is copied into a QString, so the temporary byte arrays passed by servidor may go
    // once the call ends.
    const auto texto = [](const char* nome) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(nome));
        e->setMaxLength(100);
        return e;
    };
    edEmail = texto("edEmail");
    edNome = texto("edNome");
    edEmpresa = texto("edEmpresa");
    edResposta = texto("edResposta");
    auto* pagina = new QWidget;
    auto* pl = new QVBoxLayout(pagina);
    auto* quem = new QFormLayout;
    quem->addRow(QStringLiteral("Email:"), edEmail);
    quem->addRow(QStringLiteral("Nome:"), edNome);
    quem->addRow(QStringLiteral("Empresa:"), edEmpresa);
    quem->addRow(QStringLiteral("Resposta:"), edResposta);
    pl->addLayout(quem);

    // Builds one server's box and hands the widgets back through the references, which are the
    // dialog's own members. The prefix names the line edits: "edSmtp" gives "edSmtpServidor",
    // "edSmtpUtilizador" and "edSmtpChave". The form layout is returned so that each server can
    // add its own rows below the common ones.
    const auto servidor = [&](const QString& titulo, QLineEdit*& nome, QLineEdit*& utilizador,
                              QLineEdit*& chave, QSpinBox*& porta, QComboBox*& ligacao, const char* prefixo) {
        auto* box = new QGroupBox(titulo);
        auto* f = new QFormLayout(box);
        nome = texto((QByteArray(prefixo) + "Servidor").constData());
        utilizador = texto((QByteArray(prefixo) + "Utilizador").constData());
        chave = texto((QByteArray(prefixo) + "Chave").constData());
        chave->setMaxLength(120);
        chave->setEchoMode(QLineEdit::Password);
        porta = new QSpinBox;
        porta->setRange(0, 65535);
        ligacao = new QComboBox;
        // The order of the captions matters: the index is what gets stored and what meNenhuma is
        // compared with.
        ligacao->addItems(MailEncryptionCaptions());
        f->addRow(QStringLiteral("Servidor:"), nome);
        f->addRow(QStringLiteral("Utilizador:"), utilizador);
        f->addRow(QStringLiteral("Palavra Chave:"), chave);
        f->addRow(QStringLiteral("Porta:"), porta);
        f->addRow(QString::fromUtf8("Ligação:"), ligacao);
        pl->addWidget(box);
        return f;
    };
    QFormLayout* smtp = servidor(QStringLiteral("Servidor de Email para Envio (SMTP)"), edSmtpServidor,
                                 edSmtpUtilizador, edSmtpChave, edSmtpPorta, cbSmtpLigacao, "edSmtp");
    btnCopiar = new QPushButton(QString::fromUtf8("Copiar Dados de Servidor de Recepção"));
    smtp->addRow(btnCopiar);
    QFormLayout* pop = servidor(QString::fromUtf8("Servidor de Email para Recepção (POP3)"), edPopServidor,
                                edPopUtilizador, edPopChave, edPopPorta, cbPopLigacao, "edPop");
    ckPopAntes = new QCheckBox(QStringLiteral("Autenticar em POP3 antes de SMTP."));
    ckManter = new QCheckBox(QStringLiteral("Manter mensagens no servidor."));
    pop->addRow(ckPopAntes);
    pop->addRow(ckManter);
    lbSemEncriptacao = new QLabel(QString::fromUtf8("Atenção: numa ligação sem encriptação, a palavra chave "
                                                    "e as mensagens passam pela rede sem protecção."));
    lbSemEncriptacao->setObjectName(QStringLiteral("lbSemEncriptacao"));
    lbSemEncriptacao->setWordWrap(true);
    lbSemEncriptacao->setStyleSheet(QStringLiteral("color: #b00000;"));
    pl->addWidget(lbSemEncriptacao);
    pl->addStretch();
    auto* abas = new QTabWidget;
    abas->addTab(pagina, QStringLiteral("Configuração de Email"));
    BodyLayout()->addWidget(abas, 1);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);

    // activated fires for the user's choices and not for setCurrentIndex, so filling the combos in
    // mostrar does not replace a stored port with the proposed one.
    connect(cbSmtpLigacao, &QComboBox::activated, this, [this](int i) { ligacaoMudou(MailServer::Smtp, i); });
    connect(cbPopLigacao, &QComboBox::activated, this, [this](int i) { ligacaoMudou(MailServer::Pop, i); });
    // textEdited ignores clear() and setText(), so the flags go up for typing alone.
    connect(edSmtpChave, &QLineEdit::textEdited, this, [this] { m_smtpTyped = true; });
    connect(edPopChave, &QLineEdit::textEdited, this, [this] { m_popTyped = true; });
    connect(btnCopiar, &QPushButton::clicked, this, [this] {
        // Gathering first makes the copy use what is on screen, unsaved edits included; without it
        // mostrar would put the old record back over them.
        recolher();
        TUsersAdmin::CopyReceptionToSending(m_record);
        mostrar();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Guardar()) accept();
    });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 640);
}

bool TUserEmailSettingsForm::Execute(int userId) {
    try {
        m_record = m_admin.Read(userId);
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
    if (!m_record.isValid()) return false;
    m_admin.Edit(m_record);
    mostrar();
    const bool guardado = ShowModal() == QDialog::Accepted;
    // After "Ok" the record has already been posted by Guardar, so just the other ways out have to
    // end the edit here. An error in the cancel is reported and the answer is still false.
    if (!guardado) {
        try {
            m_admin.Cancel(m_record);
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    }
    m_record = TUserRecord();
    return guardado;
}

bool TUserEmailSettingsForm::Guardar() {
    recolher();
    try {
        m_admin.Post(m_record);
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
    return true;
}

void TUserEmailSettingsForm::mostrar() {
    for (const Texto& t : kTextos)
        (this->*t.edit)->setText(m_record.value(QLatin1String(t.column)).toString());
    edSmtpPorta->setValue(m_record.value(kSmtpPort).toInt());
    edPopPorta->setValue(m_record.value(kPopPort).toInt());
    // A code out of range goes to the nearest choice: null or -1 shows index 0, and 7 shows index
    // 2.
    cbSmtpLigacao->setCurrentIndex(qBound(0, m_record.value(kSmtpSsl).toInt(), 2));
    cbPopLigacao->setCurrentIndex(qBound(0, m_record.value(kPopSsl).toInt(), 2));
    ckPopAntes->setChecked(m_record.value(QStringLiteral("MAIL_POP_BEFORE_SMTP")).toInt() != 0);
    ckManter->setChecked(m_record.value(QStringLiteral("MAIL_POP_DONT_DELETE")).toInt() != 0);
    // A stored password is never shown: the field stays empty unless a new one is typed.
    for (const auto& [edit, server, typed] : {std::tuple{edSmtpChave, MailServer::Smtp, m_smtpTyped},
                                              std::tuple{edPopChave, MailServer::Pop, m_popTyped}}) {
        if (!typed) edit->clear();
        edit->setPlaceholderText(m_record.hasMailPassword(server) ? QStringLiteral("(palavra chave guardada)")
                                                                  : QString());
    }
    // setCurrentIndex does not raise activated, so the warning has to be refreshed by hand.
    avisarSemEncriptacao();
}

void TUserEmailSettingsForm::recolher() {
    for (const Texto& t : kTextos) {
        // A text of blanks alone is trimmed to nothing and stored as null, not as an empty string.
        const QString v = (this->*t.edit)->text().trimmed();
        m_record.setValue(QLatin1String(t.column), v.isEmpty() ? QVariant() : QVariant(v));
    }
    m_record.setValue(kSmtpPort, edSmtpPorta->value());
    m_record.setValue(kPopPort, edPopPorta->value());
    m_record.setValue(kSmtpSsl, cbSmtpLigacao->currentIndex());
    m_record.setValue(kPopSsl, cbPopLigacao->currentIndex());
    m_record.setValue(QStringLiteral("MAIL_POP_BEFORE_SMTP"), ckPopAntes->isChecked() ? 1 : 0);
    m_record.setValue(QStringLiteral("MAIL_POP_DONT_DELETE"), ckManter->isChecked() ? 1 : 0);
    // With the flag down the record's password is left alone, so an empty field does not erase it.
    // The text is not trimmed, as blanks may belong to a password.
    if (m_smtpTyped) m_record.setMailPassword(MailServer::Smtp, edSmtpChave->text());
    if (m_popTyped) m_record.setMailPassword(MailServer::Pop, edPopChave->text());
    // From here the typed passwords are in m_record, so the flags can go down: after a failed post
    // a second "Ok" has nothing to gather again.
    m_smtpTyped = m_popTyped = false;
}

// Replaces whatever port was there, one typed by hand included, even when the same choice is
// picked again.
void TUserEmailSettingsForm::ligacaoMudou(MailServer server, int encryption) {
    (server == MailServer::Smtp ? edSmtpPorta : edPopPorta)
        ->setValue(kv::ProposedMailPort(server, encryption));
    avisarSemEncriptacao();
}

void TUserEmailSettingsForm::avisarSemEncriptacao() {
    // One side is enough: SMTP encrypted and POP3 on meNenhuma still shows the warning.
    lbSemEncriptacao->setVisible(cbSmtpLigacao->currentIndex() == meNenhuma ||
                                 cbPopLigacao->currentIndex() == meNenhuma);
}

TUserEmailSettingsForm* CreateUserEmailSettingsForm(TMyDM& dm) {
    return &KeptWindow<TUserEmailSettingsForm>(dm, TWindowLifetime::PerRun, QApplication::activeWindow());
}
