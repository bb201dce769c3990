/*
 * Prepares outgoing mail: the mail settings in a user's record become a TUserMailAccount, which
 * together with the composed message and the stored passwords fills a transporter. Nothing is sent
 * here. Recipient fields stay plain text with separators until PrepareMailTransporter splits them
 * into lists. Address rows come either from the database or from a vCard file, in the same shape,
 * so a caller can treat both alike.
 */
#include "output/mail/engine/EmailCompose.h"

#include "core/common/engine/Text.h"
#include "core/session/engine/MainModule.h"
#include "core/users/engine/UsersAdmin.h"
#include "masterdata/vcard/engine/Bvvcard.h"
#include "output/OutputSql.h"
#include "output/mail/engine/MailTransporter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QRegularExpression>

namespace kv {

QStringList EmailAddressesOf(const QString& field) {
    QStringList out;
    for (const QString& piece : field.split(kEmailListSeparator)) {
        const QString address = piece.trimmed();
        if (!address.isEmpty()) out << address;
    }
    return out;
}

QString EmailAppend(const QString& field, const QString& addresses) {
    if (addresses.isEmpty()) return field;
    return field.isEmpty() ? addresses : field + kEmailListSeparator + QLatin1Char(' ') + addresses;
}

QStringList EmailFilesOf(const QString& files) {
    QStringList out;
    SplitToList(files, kEmailListSeparator, out);
    return out;
}

QString DocEmailSubject(const QString& designacaoTipo) {
    return QStringLiteral("Envio de documento ") + designacaoTipo;
}

// Collects the gaps before answering, so one message names them all; an empty result means nothing
// checked here is missing. The POP3 fields count only with popBeforeSmtp, and passwords are not
// looked at.
QString TUserMailAccount::Missing() const {
    QStringList missing;
    if (smtpServer.trimmed().isEmpty()) missing << QStringLiteral("o servidor de envio (SMTP)");
    if (smtpUser.trimmed().isEmpty()) missing << QStringLiteral("o utilizador do servidor de envio (SMTP)");
    // A message goes from an address: the user's own, or a user name that is one.
    if (MailAddressOf(mailAddress).isEmpty() && MailAddressOf(smtpUser).isEmpty())
        missing << QStringLiteral("o endereço de email do utilizador");
    if (popBeforeSmtp) {
        if (popServer.trimmed().isEmpty()) missing << QStringLiteral("o servidor de recepção (POP3)");
        if (popUser.trimmed().isEmpty())
            missing << QStringLiteral("o utilizador do servidor de recepção (POP3)");
    }
    if (missing.isEmpty()) return {};
    return QStringLiteral("Falta indicar ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// A blank mail name falls back to the user's name. With an address the name goes in quotes, which
// lets it hold commas, and the address in angle brackets; without one the name stands alone.
QString TUserMailAccount::From() const {
    const QString name = mailName.trimmed().isEmpty() ? nome : mailName;
    if (mailAddress.trimmed().isEmpty()) return name;
    return QLatin1Char('"') + name + QStringLiteral("\" <") + mailAddress.trimmed() + QLatin1Char('>');
}

std::optional<TUserMailAccount> ReadUserMailAccount(TMyDM& dm, int userId) {
    TUsersAdmin admin(dm);
    const TUserRecord r = admin.Read(userId);
    if (!r.isValid()) return std::nullopt;
    const auto text = [&](const char* column) { return r.value(QString::fromLatin1(column)).toString(); };
    const auto number = [&](const char* column) { return r.value(QString::fromLatin1(column)).toInt(); };
    TUserMailAccount a;
    a.userId = userId;
    a.nome = text("NOME");
    a.mailName = text("MAIL_NAME");
    a.mailAddress = text("MAIL_ADDRESS");
    a.mailCompany = text("MAIL_COMPANY");
    a.replyAddress = text("MAIL_REPLY_ADDRESS");
    a.smtpServer = text("MAIL_SMTP_SERVER");
    a.smtpUser = text("MAIL_SMTP_USERNAME");
    a.smtpPort = number("MAIL_SMTP_PORT");
    a.smtpSsl = number("MAIL_SMTP_SSL");
    a.popServer = text("MAIL_POP_SERVER");
    a.popUser = text("MAIL_POP_USERNAME");
    a.popPort = number("MAIL_POP_PORT");
    a.popSsl = number("MAIL_POP_SSL");
    a.popBeforeSmtp = number("MAIL_POP_BEFORE_SMTP") != 0;
    return a;
}

// 587 is the standard port for submitting mail. It is proposed for SMTP with meTLS alone; POP3 and
// the other encryptions keep what MailPortFor gives.
int ProposedMailPort(MailServer server, int encryption) {
    if (server == MailServer::Smtp && encryption == meTLS) return 587;
    return MailPortFor(server, encryption);
}

bool PrepareMailTransporter(TMyDM& dm, const TUserMailAccount& account, const TComposedMail& mail,
                            TbvCustomMailTransporter& t, QString& error) {
    // Both passwords are read before the transporter is touched, so a failure leaves it as it was.
    // An unreadable POP3 password is an error even for an account without popBeforeSmtp.
    const std::optional<QString> smtpPassword = ReadMailPassword(dm, account.userId, MailServer::Smtp);
    const std::optional<QString> popPassword = ReadMailPassword(dm, account.userId, MailServer::Pop);
    if (!smtpPassword || !popPassword) {
        error = QStringLiteral("A palavra chave de email guardada não pode ser lida: volte a indicá-la na "
                               "configuração do email.");
        return false;
    }
    t.SMTPUserName = account.smtpUser;
    t.SMTPPassword = *smtpPassword;
    t.SMTPServerName = account.smtpServer;
    t.SetSMTPServerPort(account.smtpPort);
    t.SMTPSSL = account.smtpSsl;
    t.POP3UserName = account.popUser;
    t.POP3Password = *popPassword;
    t.POP3ServerName = account.popServer;
    t.SetPOP3ServerPort(account.popPort);
    t.POP3SSL = account.popSsl;
    TbvMailMessage& m = t.MailMessage();
    m.ReplyTo = account.replyAddress;
    m.From = account.From();
    m.FileList = mail.files;
    m.Subject = mail.subject;
    // Clears plain text that a reused transporter may still hold, so that it does not go out
    // beside the new HTML.
    m.TextBody.clear();
    m.HtmlBody = mail.html;
    m.ToList = EmailAddressesOf(mail.to);
    m.CcList = EmailAddressesOf(mail.cc);
    m.BccList = EmailAddressesOf(mail.bcc);
    return true;
}

QVector<TEmailAddressRow> EmailAddressBook(TMyDM& dm, TEmailAddressSource source) {
    const char* name = nullptr;
    switch (source) {
    case TEmailAddressSource::Clientes:
        name = "Email.Clientes";
        break;
    case TEmailAddressSource::Fornecedores:
        name = "Email.Fornecedores";
        break;
    case TEmailAddressSource::Contactos:
        name = "Email.Contactos";
        break;
    case TEmailAddressSource::Vendedores:
        name = "Email.Vendedores";
        break;
    case TEmailAddressSource::Pessoal:
        name = "Email.Pessoal";
        break;
    case TEmailAddressSource::Utilizadores:
        name = "Email.Utilizadores";
        break;
    case TEmailAddressSource::VCard:
        return {};
    }
    QVector<TEmailAddressRow> rows;
    // Users are read from the main database and the other sources from the work database, so the
    // transaction has to match the statement chosen above.
    db::Transaction tr(source == TEmailAddressSource::Utilizadores ? dm.MainDatabase() : dm.WorkDatabase(),
                       db::TransactionOptions::reading());
    db::Query q(tr, OutputSql(name));
    q.execute();
    // Columns are read by position, so each statement must give number, name, address and company
    // in this order.
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                     q.value(2).toString().trimmed(), q.value(3).toString().trimmed()});
    return rows;
}

// Walks the lines with inCard telling whether a card is open: lines outside are skipped, and a
// card is parsed when its END line comes, so one without END adds nothing. On failure rows is
// empty and error says why; a file without cards succeeds with no rows.
bool EmailAddressesFromVCards(const QString& fileName, QVector<TEmailAddressRow>& rows, QString& error) {
    rows.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Não foi possível abrir o ficheiro %1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > kMaxVCardFileBytes) {
        error = QStringLiteral("O ficheiro %1 é demasiado grande para uma lista de contactos.").arg(fileName);
        return false;
    }
    const QString text = TbvVCard::DecodeText(file.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList card;
    int cards = 0;
    bool inCard = false;
    for (const QString& line : text.split(lineEnd)) {
        const QString t = line.trimmed();
        if (!inCard) {
            if (t.compare(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) == 0) {
                inCard = true;
                card = {line};
            }
            continue;
        }
        // Kept untrimmed, since in a vCard a leading space marks the continuation of the line
        // before.
        card << line;
        if (t.compare(QLatin1String("END:VCARD"), Qt::CaseInsensitive) != 0) continue;
        inCard = false;
        // Cards count even without an email address. One card over the limit fails the whole file
        // and discards the rows gathered.
        if (++cards > kMaxVCards) {
            error = QStringLiteral("O ficheiro %1 tem mais de %2 contactos.").arg(fileName).arg(kMaxVCards);
            rows.clear();
            return false;
        }
        TbvVCard v;
        v.LoadFromText(card.join(QStringLiteral("\r\n")));
        const TbvNameRec& n = v.Identification.Name;
        QString nome = v.Identification.FormattedName.trimmed();
        // Without a formatted name the parts are joined. The filter drops blank ones, so given
        // name A, no middle name and family name B give A B with a single space.
        if (nome.isEmpty())
            nome = QStringList{n.GivenName, n.AdditionalNames, n.FamilyName}
                       .filter(QRegularExpression(QStringLiteral("\\S")))
                       .join(QLatin1Char(' '));
        // One row for each address, numbered on across cards: two addresses in the first card take
        // 1 and 2, and the next card starts at 3. A card without an address gives no row.
        for (const TbvEmailRec* e : {&v.TelecomInfo.Email1, &v.TelecomInfo.Email2})
            if (!e->Address.trimmed().isEmpty())
                rows.append({qint64(rows.size() + 1), nome, e->Address.trimmed(),
                             v.BusinessInfo.Company.Name.trimmed()});
    }
    return true;
}

} // namespace kv
