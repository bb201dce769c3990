#pragma once

// What the e-mail composer does without its windows: the user's mail account and whether
// it can send, the addresses of the composer's fields, the message handed to the
// transporter, and the address book's sources.

#include "core/users/engine/MailPasswords.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TMyDM;

namespace kv {

class TbvCustomMailTransporter;

// ---- the composer's fields
// Addresses in a field are kept apart by ";"; a field shows them joined by "; ".
inline constexpr QChar kEmailListSeparator = QLatin1Char(';');
// The addresses of a field: split at ";", each trimmed, empty pieces dropped.
QStringList EmailAddressesOf(const QString& field);
// The field with `addresses` after it ("; " between when the field holds text).
QString EmailAppend(const QString& field, const QString& addresses);
// The files of a call: paths joined by ";", empty pieces dropped.
QStringList EmailFilesOf(const QString& files);
// The subject of a document sent from its window.
QString DocEmailSubject(const QString& designacaoTipo);

// ---- the user's account (USERS.MAIL_*)
struct TUserMailAccount {
    int userId = -1;
    QString nome; // the user's name
    QString mailName, mailAddress, mailCompany, replyAddress;
    QString smtpServer, smtpUser;
    int smtpPort = 25, smtpSsl = 0;
    QString popServer, popUser;
    int popPort = 110, popSsl = 0;
    bool popBeforeSmtp = false;

    // What stops a send, named by the settings dialog's captions; empty when complete.
    QString Missing() const;
    // The sender: the name (MAIL_NAME, else the user's) and, when there is one, the
    // address: "\"Name\" <address>".
    QString From() const;
};
// The user's row; none when the user has no row.
std::optional<TUserMailAccount> ReadUserMailAccount(TMyDM& dm, int userId);

// The port the settings dialog proposes for an encryption: sending 465 with SSL, 587
// with TLS (STARTTLS), 25 without; reception 995 with SSL, 110 otherwise.
int ProposedMailPort(MailServer server, int encryption);

// A message as the composer hands it over.
struct TComposedMail {
    QString to, cc, bcc; // the fields' texts
    QString subject;
    QString html;
    QStringList files;
};

// Fills the transporter with the account (passwords read and decrypted here, on the
// caller's thread) and its message with the mail. False, with the reason, when a
// stored password cannot be read.
bool PrepareMailTransporter(TMyDM& dm, const TUserMailAccount& account, const TComposedMail& mail,
                            TbvCustomMailTransporter& transporter, QString& error);

// ---- the address book
enum class TEmailAddressSource {
    Clientes,
    Fornecedores,
    Contactos,
    Vendedores,
    Pessoal,
    Utilizadores,
    VCard
};

struct TEmailAddressRow {
    qint64 uuid = 0;
    QString nome, email, empresa;
};

// The rows of a source from the databases, by name (not for VCard).
QVector<TEmailAddressRow> EmailAddressBook(TMyDM& dm, TEmailAddressSource source);

// Bounds of a file of cards.
inline constexpr qint64 kMaxVCardFileBytes = qint64(32) << 20;
inline constexpr int kMaxVCards = 20000;
// One row per address of every card of the file, numbered from 1; the name is the
// card's formatted name, else its given, additional and family names. False, with the
// reason, when the file cannot be read or is beyond the bounds.
bool EmailAddressesFromVCards(const QString& fileName, QVector<TEmailAddressRow>& rows, QString& error);

} // namespace kv
