#pragma once

#include "output/html/windows/HTMLEditorForm.h"
#include "output/mail/engine/EmailCompose.h"

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

// The field the address book fills by default.
enum TAddressAddButtonKind { abkTo = 0, abkCc = 1, abkBcc = 2 };

// "Mensagem de Email": a message with attachments, written by the user and sent from his
// own mail account; the body is written with the HTML editor's commands.
class TEmailHTMLEditorForm : public THTMLEditorForm {
    Q_OBJECT
public:
    explicit TEmailHTMLEditorForm(TMyDM& dm, QWidget* parent = nullptr);

    // Fills the window (files joined by ";") and shows it modally for the logged-in user.
    // False without showing when the user has no row; true when the message was sent.
    bool Execute(const QString& to, const QString& cc, const QString& bcc, const QString& subject,
                 const QString& message, const QString& files);
    // "Enviar": true when the message was sent (the window then closes).
    bool Enviar();
    // "Para ...", "Cc ...", "Bcc ...": the address book, its choices after the fields.
    void AdicionarEnderecos(TAddressAddButtonKind kind);
    // The body as sent: empty for an empty editor.
    QString Html() const;

    QPushButton* btnEnviar = nullptr;
    QPushButton* btnPara = nullptr;
    QPushButton* btnCc = nullptr;
    QPushButton* btnBcc = nullptr;
    QLineEdit* teTO = nullptr;
    QLineEdit* teCC = nullptr;
    QLineEdit* teBCC = nullptr;
    QLineEdit* teAssunto = nullptr;
    QListWidget* lbAnexos = nullptr;

    QStringList AttachedFiles;
    QString fToEmails, fCcEmails, fBccEmails;

    // The message is sent, not saved: closing asks nothing of the editor's own.
    bool HasUnsavedChanges() override { return false; }
    bool AskBeforeClose() override { return TContentForm::AskBeforeClose(); }

protected:
    QString WindowCaption() const override { return QStringLiteral("Mensagem de Email"); }

private:
    std::optional<kv::TUserMailAccount> m_account;
    bool m_sent = false;
};

// The composer the document windows send through.
class TDocEmailComposeForm : public TEmailHTMLEditorForm {
    Q_OBJECT
public:
    using TEmailHTMLEditorForm::TEmailHTMLEditorForm;
};

// The one composer of the run, made on first use.
TDocEmailComposeForm* CreateDocEmailComposeForm(TMyDM& dm);
