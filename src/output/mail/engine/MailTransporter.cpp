/*
 * Sends mail over SMTP and reads it over POP3 with libcurl, turning the program's message object
 * into headers and MIME parts and back. A transporter holds the account's settings and the reason
 * of the last failure; the libcurl one adds one handle per protocol, opened on demand by a NOOP
 * and reused by the commands that follow. Sending checks files and addresses first, then connects,
 * builds the mail, performs it and closes the SMTP session. Reading keeps the POP3 session open
 * between calls until Disconnect, a send with popFirst or the destructor ends it. Texts that reach
 * a header or a file name go through the small helpers in the first half, which keep line breaks
 * and folder names out of them.
 */
#include "output/mail/engine/MailTransporter.h"

#include "core/common/engine/Files.h"
#include "core/common/engine/Maker.h"
#include "output/mail/engine/MimeMessage.h"
#include "platform/net/CurlSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {

// ---- the message

void TbvMailMessage::Clear() {
    FileList.clear();
    ToList.clear();
    CcList.clear();
    BccList.clear();
    IsMime = Receipt = IsOk = false;
    Date = QDateTime();
    ReplyTo.clear();
    HtmlBody.clear();
    TextBody.clear();
    From.clear();
    Subject.clear();
    DateStr.clear();
    UID.clear();
}

// Clears first, so a null source leaves an empty message, and the source must be another object or
// its own content would be gone before the copy. IsOk and DateStr are not copied: GetMessage sets
// IsOk itself after the call.
void TbvMailMessage::CopyFrom(const TbvMailMessage* message) {
    Clear();
    if (!message) return;
    TextBody = message->TextBody;
    HtmlBody = message->HtmlBody;
    FileList << message->FileList;
    ToList << message->ToList;
    CcList << message->CcList;
    BccList << message->BccList;
    IsMime = message->IsMime;
    From = message->From;
    Subject = message->Subject;
    Date = message->Date;
    UID = message->UID;
    ReplyTo = message->ReplyTo;
    Receipt = message->Receipt;
}

// ---- the transporter's common part

TbvCustomMailTransporter::TbvCustomMailTransporter() : m_message(CreateMessageObject()) {}

TbvCustomMailTransporter::~TbvCustomMailTransporter() = default;

std::unique_ptr<TbvMailMessage> TbvCustomMailTransporter::CreateMessageObject() {
    return std::make_unique<TbvMailMessage>();
}

// Gives the first missing setting as a text for the user, or an empty string when server and user
// name are both there. A blank password is not reported here. ConnectSMTP puts the text in
// LastErrorText as it stands.
QString TbvCustomMailTransporter::MissingSMTP() const {
    if (SMTPServerName.trimmed().isEmpty())
        return QStringLiteral("Configuração de SMTP incompleta: falta o servidor.");
    if (SMTPUserName.trimmed().isEmpty())
        return QStringLiteral("Configuração de SMTP incompleta: falta o utilizador.");
    return {};
}

QString TbvCustomMailTransporter::MissingPOP3() const {
    if (POP3ServerName.trimmed().isEmpty())
        return QStringLiteral("Configuração de POP3 incompleta: falta o servidor.");
    if (POP3UserName.trimmed().isEmpty())
        return QStringLiteral("Configuração de POP3 incompleta: falta o utilizador.");
    return {};
}

bool TbvCustomMailTransporter::HasPOP3Info() const {
    return MissingPOP3().isEmpty();
}

bool TbvCustomMailTransporter::HasSMTPInfo() const {
    return MissingSMTP().isEmpty();
}

// ---- pieces of a message

namespace {

const QString kSmtpError = QStringLiteral("Erro: [SMTP] ");
const QString kPop3Error = QStringLiteral("Erro: [POP3] ");

// True for printable ASCII only, 0x20 to 0x7e, and for an empty text. A tab or a line break makes
// it false, so callers replace control characters by spaces first.
bool PlainAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// Turns each control character, DEL included, into one space, so the length stays the same and a
// CR LF inside a subject or a name cannot start a new header line.
QString WithoutLineBreaks(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    return text;
}

QString QuotedString(QString text) {
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash just
    // put before a quote would be doubled too and the quote would end the string early.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The display name of "Name <addr>" or "\"Name\" <addr>".
QString DisplayNameOf(const QString& item) {
    const QString s = item.trimmed();
    const qsizetype lt = s.lastIndexOf(QLatin1Char('<'));
    if (lt <= 0) return {};
    QString name = s.left(lt).trimmed();
    // Undoes the quoting and the backslash escapes, because MailHeaderAddress quotes the name
    // again; without this step each pass would add another layer of backslashes.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) {
        name = name.mid(1, name.size() - 2);
        QString plain;
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name[i] == QLatin1Char('\\') && i + 1 < name.size()) ++i;
            plain += name[i];
        }
        name = plain;
    }
    return name;
}

} // namespace

QString MailAddressOf(const QString& item) {
    // Done before trimming, which would silently drop a line break at either end instead of
    // refusing the item.
    for (const QChar c : item)
        if (c.unicode() < 0x20 && c != QLatin1Char(' ') && c != QLatin1Char('\t')) return {};
    QString s = item.trimmed();
    const qsizetype lt = s.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0) {
        if (!s.endsWith(QLatin1Char('>'))) return {};
        s = s.mid(lt + 1, s.size() - lt - 2).trimmed();
    }
    static const QRegularExpression kAddress(
        QStringLiteral(R"(^[^\s<>()\[\],;:"@\\]+@[^\s<>()\[\],;:"@\\]+$)"));
    return kAddress.match(s).hasMatch() ? s : QString();
}

// Plain text is returned as it is; anything else becomes base64 encoded words. The result may hold
// folds (CR LF and a space), which suit a header of its own but not a quoted parameter, so
// MailAttachmentType takes them out again.
QString MailEncodeHeaderText(const QString& text) {
    const QString clean = WithoutLineBreaks(text);
    if (PlainAscii(clean)) return clean;
    // Encoded words of at most 45 bytes of UTF-8 each (60 in base64), never splitting a
    // character, folded one per line.
    QStringList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size();) {
        // A surrogate pair is taken as one character of 4 bytes; converting its halves apart would
        // lose it.
        const qsizetype n = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, n).toUtf8();
        // 45 bytes give 60 in base64 and 72 with the 12 of the wrapping, within the 75 an encoded
        // word may have. With 23 letters "é" of 2 bytes, the first word closes at 44 bytes, as 46
        // would pass the limit, and the last letter gets a second word.
        if (chunk.size() + bytes.size() > 45) {
            words << QStringLiteral("=?UTF-8?B?%1?=").arg(QString::fromLatin1(chunk.toBase64()));
            chunk.clear();
        }
        chunk += bytes;
        i += n;
    }
    if (!chunk.isEmpty())
        words << QStringLiteral("=?UTF-8?B?%1?=").arg(QString::fromLatin1(chunk.toBase64()));
    // Decoders drop the white space between two neighbouring encoded words, so the folds add no
    // spaces to the text read at the other end.
    return words.join(QStringLiteral("\r\n "));
}

// An ASCII name is quoted and any other is encoded without quotes, because encoded words are not
// decoded inside a quoted string by the standard. The address is not checked here: SendMessage has
// already refused recipients without a valid one.
QString MailHeaderAddress(const QString& item) {
    const QString address = MailAddressOf(item);
    const QString name = WithoutLineBreaks(DisplayNameOf(item)).trimmed();
    if (name.isEmpty()) return address;
    return (PlainAscii(name) ? QuotedString(name) : MailEncodeHeaderText(name)) + QStringLiteral(" <") +
           address + QLatin1Char('>');
}

QString MailAttachmentDisposition(const QString& name) {
    const QString clean = WithoutLineBreaks(name);
    if (PlainAscii(clean)) return QStringLiteral("attachment; filename=") + QuotedString(clean);
    // The extended form of the parameter carries UTF-8 in percent codes: "relatório.pdf" becomes
    // relat%C3%B3rio.pdf. The second argument lists the signs that this form lets through
    // unencoded besides letters, digits and "-._~".
    return QStringLiteral("attachment; filename*=UTF-8''") +
           QString::fromLatin1(QUrl::toPercentEncoding(clean, "!#$&+^`|"));
}

QString MailAttachmentType(const QString& path) {
    const QString name = WithoutLineBreaks(QFileInfo(path).fileName());
    // The type comes from the file's extension alone, so the file is not opened for it. The name
    // is repeated here beside the one in Content-Disposition for mail readers that look only at
    // this header.
    return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name() +
           QStringLiteral("; name=") +
           (PlainAscii(name)
                ? QuotedString(name)
                : QLatin1Char('"') +
                      MailEncodeHeaderText(name).replace(QStringLiteral("\r\n "), QStringLiteral(" ")) +
                      QLatin1Char('"'));
}

// Makes a name from a received mail fit to be a file in the attachment folder. What stands before
// the last "/" or "\" goes, whichever system wrote it, so "x\y/b.txt" gives "b.txt"; with neither,
// lastIndexOf gives -1 and the text is kept from 0.
QString MailSafeFileName(const QString& name) {
    QString base =
        name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    QString clean;
    for (const QChar c : base)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean += c;
    clean = clean.trimmed();
    // "." and ".." name folders, not files, and an empty name would leave only the folder's path,
    // so a fixed name stands in for them.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("anexo");
    // Keeps the extension when a long name is cut: for one ending in ".pdf", 196 characters, the
    // dot and "pdf" make 200. The extension is itself held to 20 characters so that it cannot use
    // up the whole length.
    if (clean.size() > 200) {
        const QString suffix = QFileInfo(clean).suffix().left(20);
        clean = clean.left(200 - suffix.size() - 1) + QLatin1Char('.') + suffix;
    }
    return clean;
}

// ---- libcurl

namespace {

// Turns a libcurl result into a text for the user. It reads the server's last reply code from the
// handle, so it must be called before Impl::Close; with no reply the code stays 0 and is left out.
// tooLarge tells an answer beyond the collector's limit from other write errors.
QString Describe(CURLcode rc, CURL* handle, const QString& host, int port, bool tooLarge) {
    long reply = 0;
    if (handle) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
    QString text;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        text = QStringLiteral("O servidor %1 não foi encontrado.").arg(host);
        break;
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("Não foi possível ligar ao servidor %1 na porta %2.").arg(host).arg(port);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = QStringLiteral("O servidor %1 não respondeu a tempo.").arg(host);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        text = QStringLiteral("O envio da mensagem foi cancelado.");
        break;
    case CURLE_LOGIN_DENIED:
        text = QStringLiteral("O servidor recusou o utilizador ou a palavra chave.");
        break;
    case CURLE_USE_SSL_FAILED:
        text = QStringLiteral("O servidor não permite ligações encriptadas com TLS (STARTTLS).");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = QStringLiteral("O certificado do servidor %1 não é de confiança.").arg(host);
        break;
    case CURLE_SSL_CONNECT_ERROR:
        text = QStringLiteral("Não foi possível estabelecer a ligação encriptada ao servidor %1.").arg(host);
        break;
    case CURLE_READ_ERROR:
        text = QStringLiteral("Não foi possível ler um dos ficheiros a anexar.");
        break;
    case CURLE_WRITE_ERROR:
        text = tooLarge ? QStringLiteral("A resposta do servidor é demasiado grande.")
                        : QStringLiteral("A resposta do servidor não pôde ser guardada.");
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("A ligação ao servidor %1 foi interrompida.").arg(host);
        break;
    default:
        text = QStringLiteral("O servidor %1 recusou o pedido.").arg(host);
    }
    // The last answer says nothing of a silence or a cancel: it answered an earlier command.
    if (reply > 0 && rc != CURLE_OPERATION_TIMEDOUT && rc != CURLE_ABORTED_BY_CALLBACK)
        text += QStringLiteral(" (resposta do servidor: %1)").arg(reply);
    return text;
}

// Lives on SendMessage's stack and points to the transporter's own SendProgress, so both must last
// until curl_easy_perform returns.
struct SendProgressData {
    const std::function<bool(qint64, qint64)>* report = nullptr;
    qint64 estimate = 0; // the message's size as sent, for when the library does not know it
};

// libcurl calls this during the transfer, on the thread that runs it. A report returning false
// becomes 1, which makes libcurl stop with CURLE_ABORTED_BY_CALLBACK. The sent amount is capped at
// the total because the estimate may be lower than what really goes out.
int SendProgressCall(void* data, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    const auto& p = *static_cast<SendProgressData*>(data);
    const qint64 total = ultotal > 0 ? qint64(ultotal) : p.estimate;
    return (*p.report)(std::min(qint64(ulnow), total), total) ? 0 : 1;
}

// Owns a libcurl list. libcurl copies the strings added but not the list set as an option, so the
// object must outlive the handle's use of it.
struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void Add(const QString& line) { list = curl_slist_append(list, line.toUtf8().constData()); }
};

// One address per line, the next lines starting with a space, which marks them as the same header;
// many recipients thus do not make one very long line.
QString FoldedAddresses(const QStringList& items) {
    QStringList out;
    for (const QString& item : items) out << MailHeaderAddress(item);
    return out.join(QStringLiteral(",\r\n "));
}

// A folder of the user's own: created owner-only, refused when someone else owns it.
bool PrivateFolder(const QString& wanted, QString& folder, QString& error) {
    // The default folder carries the user's number, so that two users of one machine do not meet
    // in the same temporary folder.
    folder = wanted.isEmpty() ? GetTempDirectory() + QStringLiteral("kelvamar-correio-%1").arg(::getuid())
                              : wanted;
    // The result is not needed: whether the folder was made now, was there before or could not be
    // made, the check after it decides.
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    if (!info.isDir() || info.ownerId() != ::getuid()) {
        error = QStringLiteral("A pasta dos anexos recebidos não pode ser usada: %1").arg(folder);
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Saves under the name, or "name (2).ext", "name (3).ext"…: no file is ever replaced.
QString SaveUnique(const QString& folder, const QString& name, const QByteArray& data) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + info.completeSuffix();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        QFile file(folder + QLatin1Char('/') + candidate);
        // NewOnly makes the check for an existing file and its creation a single step, so a file
        // that appears meanwhile is not overwritten. An existing "a.pdf" leads to "a (2).pdf"; any
        // other failure to open ends the search, as another number would not help.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) continue;
            return {};
        }
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // A partly written attachment is removed, so that a full disk does not leave a cut file
        // under a good name.
        if (file.write(data) != data.size()) {
            file.remove();
            return {};
        }
        return candidate;
    }
    return {};
}

} // namespace

// ---- the libcurl transporter

struct TbvCurlMailTransporter::Impl {
    // The open flags are set after a NOOP has succeeded and cleared with the handle; they do not
    // prove that the connection is still alive. The error buffer is handed to both handles, so it
    // must live as long as they do.
    CURL* smtp = nullptr;
    bool smtpOpen = false;
    CURL* pop = nullptr;
    bool popOpen = false;
    char error[CURL_ERROR_SIZE] = {};

    static void Close(CURL*& handle, bool& open) {
        if (handle) curl_easy_cleanup(handle); // ends an open session with QUIT
        handle = nullptr;
        open = false;
    }
};

TbvCurlMailTransporter::TbvCurlMailTransporter() : d(std::make_unique<Impl>()) {
    net::InitCurlOnce();
}

TbvCurlMailTransporter::~TbvCurlMailTransporter() {
    // Closes the handles while Impl and its error buffer still exist; Impl has no destructor that
    // would free them.
    Disconnect();
}

namespace {

// The common options of a session; false when the server name makes no address.
bool Prepare(CURL* c, const TbvCustomMailTransporter& t, bool smtp, const QString& path, char* error) {
    const QString server = (smtp ? t.SMTPServerName : t.POP3ServerName).trimmed();
    QUrl url;
    // SMTP has two kinds of encryption: 1 encrypts from the first byte (smtps), 2 starts plain and
    // switches with STARTTLS further down. For POP3 any value above 0 means encrypted from the
    // start.
    url.setScheme(smtp ? (t.SMTPSSL == 1 ? QStringLiteral("smtps") : QStringLiteral("smtp"))
                       : (t.POP3SSL > 0 ? QStringLiteral("pop3s") : QStringLiteral("pop3")));
    // In strict mode a name that cannot be a host leaves the host empty instead of being
    // corrected, and the check below then returns false.
    url.setHost(server, QUrl::StrictMode);
    url.setPort(smtp ? t.SMTPServerPort() : t.POP3ServerPort());
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty()) return false;
    // Drops the options of the previous command but keeps the live connection, so the next command
    // goes over the same session. Everything has to be set again, and callers must set their own
    // options after Prepare, never before.
    curl_easy_reset(c);
    // libcurl copies string options, which is why the temporary byte arrays here may die at the
    // end of each statement.
    curl_easy_setopt(c, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, smtp ? "smtp,smtps" : "pop3,pop3s");
    curl_easy_setopt(c, CURLOPT_USERNAME, (smtp ? t.SMTPUserName : t.POP3UserName).toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, (smtp ? t.SMTPPassword : t.POP3Password).toUtf8().constData());
    // CURLUSESSL_ALL makes the transfer fail when the server does not offer STARTTLS, instead of
    // sending the password and the mail unencrypted.
    if (smtp && t.SMTPSSL == 2) curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.CAFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(t.CAFile).constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(t.ConnectTimeout > 0 ? t.ConnectTimeout : 30));
    // A time-out of silence, not of the whole exchange: under one byte a second for that long.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(t.Timeout > 0 ? t.Timeout : 300));
    // And the wait for an answer to a command, the message's end among them.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(t.Timeout > 0 ? t.Timeout : 300));
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run
    // outside the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    return true;
}

} // namespace

// Returns at once when the session is open. On failure it sets LastErrorText and closes the
// handle, so the next call starts from a new one.
bool TbvCurlMailTransporter::ConnectSMTP() {
    if (d->smtpOpen) return true;
    if (const QString missing = MissingSMTP(); !missing.isEmpty()) {
        LastErrorText = missing;
        return false;
    }
    if (!d->smtp) d->smtp = curl_easy_init();
    if (!d->smtp || !Prepare(d->smtp, *this, true, {}, d->error)) {
        LastErrorText = kSmtpError + QStringLiteral("Servidor inválido: %1").arg(SMTPServerName);
        Impl::Close(d->smtp, d->smtpOpen);
        return false;
    }
    // Connecting, encrypting and logging in happen on the first command.
    net::CurlAnswer answer;
    curl_easy_setopt(d->smtp, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(d->smtp, CURLOPT_WRITEFUNCTION, &net::CurlCollect);
    curl_easy_setopt(d->smtp, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = curl_easy_perform(d->smtp);
    if (rc != CURLE_OK) {
        LastErrorText = kSmtpError + Describe(rc, d->smtp, SMTPServerName, SMTPServerPort(), answer.tooLarge);
        Impl::Close(d->smtp, d->smtpOpen);
        return false;
    }
    d->smtpOpen = true;
    return true;
}

bool TbvCurlMailTransporter::ConnectPOP3() {
    if (d->popOpen) return true;
    if (const QString missing = MissingPOP3(); !missing.isEmpty()) {
        LastErrorText = missing;
        return false;
    }
    if (!d->pop) d->pop = curl_easy_init();
    if (!d->pop || !Prepare(d->pop, *this, false, QStringLiteral("/"), d->error)) {
        LastErrorText = kPop3Error + QStringLiteral("Servidor inválido: %1").arg(POP3ServerName);
        Impl::Close(d->pop, d->popOpen);
        return false;
    }
    curl_easy_setopt(d->pop, CURLOPT_CUSTOMREQUEST, "NOOP");
    // The answer to NOOP is a single line. Without this, libcurl would go on waiting for the
    // multi-line body that POP3 listings have.
    curl_easy_setopt(d->pop, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(d->pop);
    if (rc != CURLE_OK) {
        LastErrorText = kPop3Error + Describe(rc, d->pop, POP3ServerName, POP3ServerPort(), false);
        Impl::Close(d->pop, d->popOpen);
        return false;
    }
    d->popOpen = true;
    return true;
}

namespace {

// One POP3 command over the open session; its multi-line answer in `answer`.
CURLcode Pop3(CURL* c, const TbvCustomMailTransporter& t, const QString& path, const char* command,
              bool nobody, net::CurlAnswer& answer, char* error) {
    // Resets the options and so clears the command and the NOBODY of the call before. With no
    // command, libcurl sends LIST for the path "/" and RETR 3 for "/3"; a given command replaces
    // that verb and keeps the number.
    Prepare(c, t, false, path, error);
    if (command) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(c, CURLOPT_NOBODY, nobody ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &net::CurlCollect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    return curl_easy_perform(c);
}

} // namespace

// Returns 0 both for an empty mailbox and for a failure; LastErrorText, cleared at the start,
// tells them apart.
int TbvCurlMailTransporter::GetMessageCount() {
    LastErrorText.clear();
    if (!ConnectPOP3()) return 0;
    net::CurlAnswer answer;
    const CURLcode rc = Pop3(d->pop, *this, QStringLiteral("/"), nullptr, false, answer, d->error);
    if (rc != CURLE_OK) {
        LastErrorText = kPop3Error + Describe(rc, d->pop, POP3ServerName, POP3ServerPort(), answer.tooLarge);
        return 0;
    }
    int count = 0;
    // LIST answers with one line per message. "1 120\r\n2 300\r\n" splits into three pieces, the
    // last one empty, and counts as 2.
    for (const QByteArray& line : answer.body.split('\n'))
        if (!line.trimmed().isEmpty()) ++count;
    return count;
}

// Returns true only when the server took the whole mail. A single invalid address or missing file
// refuses it all before anything is sent, and the SMTP session is closed on every path that tried
// to connect.
bool TbvCurlMailTransporter::SendMessage(bool popFirst, TbvMailMessage& message) {
    LastErrorText.clear();
    // What makes the message is checked before any connection.
    for (const QString& path : message.FileList) {
        if (!QFileInfo(path).isFile()) {
            LastErrorText = QStringLiteral("O ficheiro a anexar não existe: %1").arg(path);
            return false;
        }
    }
    // The envelope's recipients, from all three lists. Bcc addresses go to the server only through
    // this one; no header names them.
    QStringList recipients;
    for (const QStringList* list : {&message.ToList, &message.CcList, &message.BccList}) {
        for (const QString& item : *list) {
            if (item.trimmed().isEmpty()) continue;
            const QString address = MailAddressOf(item);
            if (address.isEmpty()) {
                LastErrorText = QStringLiteral("Endereço de email inválido: %1").arg(item.trimmed());
                return false;
            }
            recipients << address;
        }
    }
    if (recipients.isEmpty()) {
        LastErrorText = QStringLiteral("A mensagem não tem destinatários.");
        return false;
    }
    QString sender = MailAddressOf(message.From);
    // Without an address in From, the SMTP user name serves as sender when it is itself an
    // address.
    if (sender.isEmpty()) sender = MailAddressOf(SMTPUserName);
    if (sender.isEmpty()) {
        LastErrorText = QStringLiteral("O remetente não tem endereço de email.");
        return false;
    }

    bool sent = false;
    if (ConnectSMTP() && (!popFirst || ConnectPOP3())) {
        SList headers;
        // The time of sending; the message's own Date field is not used.
        headers.Add(QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(Qt::RFC2822Date));
        headers.Add(QStringLiteral("From: ") +
                    (message.From.trimmed().isEmpty() ? sender : MailHeaderAddress(message.From)));
        QStringList to, cc;
        for (const QString& item : message.ToList)
            if (!item.trimmed().isEmpty()) to << item;
        for (const QString& item : message.CcList)
            if (!item.trimmed().isEmpty()) cc << item;
        headers.Add(QStringLiteral("To: ") +
                    (to.isEmpty() ? QStringLiteral("undisclosed-recipients:;") : FoldedAddresses(to)));
        if (!cc.isEmpty()) headers.Add(QStringLiteral("Cc: ") + FoldedAddresses(cc));
        // A reply address that is not valid is left out rather than stopping the send.
        if (!MailAddressOf(message.ReplyTo).isEmpty())
            headers.Add(QStringLiteral("Reply-To: ") + MailHeaderAddress(message.ReplyTo));
        headers.Add(QStringLiteral("Subject: ") + MailEncodeHeaderText(message.Subject));
        headers.Add(QStringLiteral("Message-ID: <%1@%2>")
                        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                             sender.section(QLatin1Char('@'), 1)));
        headers.Add(QStringLiteral("X-Mailer: ") + kMakerMailer);
        if (message.Receipt) headers.Add(QStringLiteral("Disposition-Notification-To: <%1>").arg(sender));

        SList rcpt;
        for (const QString& address : recipients) rcpt.Add(QLatin1Char('<') + address + QLatin1Char('>'));

        // One body, the text one when there is one, then the files.
        curl_mime* mime = curl_mime_init(d->smtp);
        curl_mimepart* body = curl_mime_addpart(mime);
        const bool text = !message.TextBody.isEmpty();
        const QByteArray bytes = (text ? message.TextBody : message.HtmlBody).toUtf8();
        // libcurl copies the bytes here, while the files added below are read only during the
        // transfer; one that cannot be read by then ends it with CURLE_READ_ERROR.
        curl_mime_data(body, bytes.constData(), size_t(bytes.size()));
        curl_mime_type(body, text ? "text/plain; charset=UTF-8" : "text/html; charset=UTF-8");
        curl_mime_encoder(body, "quoted-printable");
        for (const QString& path : message.FileList) {
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_filedata(part, QFile::encodeName(path).constData());
            curl_mime_encoder(part, "base64");
            curl_slist* own = curl_slist_append(
                nullptr, (QStringLiteral("Content-Type: ") + MailAttachmentType(path)).toUtf8().constData());
            own = curl_slist_append(own, (QStringLiteral("Content-Disposition: ") +
                                          MailAttachmentDisposition(QFileInfo(path).fileName()))
                                             .toUtf8()
                                             .constData());
            // The 1 hands the list to the part, which frees it with the mime; these headers take
            // the place of the type and disposition libcurl would write itself.
            curl_mime_headers(part, own, 1);
        }

        // Needed although the session is open: it clears the NOOP that ConnectSMTP left as the
        // command, and libcurl then reuses the connection for the mail.
        Prepare(d->smtp, *this, true, {}, d->error);
        net::CurlAnswer answer;
        curl_easy_setopt(d->smtp, CURLOPT_WRITEFUNCTION, &net::CurlCollect);
        curl_easy_setopt(d->smtp, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(d->smtp, CURLOPT_MAIL_FROM,
                         (QLatin1Char('<') + sender + QLatin1Char('>')).toUtf8().constData());
        curl_easy_setopt(d->smtp, CURLOPT_MAIL_RCPT, rcpt.list);
        curl_easy_setopt(d->smtp, CURLOPT_HTTPHEADER, headers.list);
        curl_easy_setopt(d->smtp, CURLOPT_MIMEPOST, mime);
        SendProgressData progress{&SendProgress, 0};
        if (SendProgress) {
            // Base64 takes 4 bytes for 3 and a line end for every 76.
            progress.estimate = 2048 + bytes.size() * 3 / 2;
            // A file of 57 bytes makes 19 groups of 3, 76 characters in base64 and 78 with the
            // line end. The body's share above is a rough allowance, with 2048 for the headers.
            for (const QString& path : message.FileList)
                progress.estimate += (QFileInfo(path).size() + 2) / 3 * 4 * 78 / 76;
            curl_easy_setopt(d->smtp, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(d->smtp, CURLOPT_XFERINFOFUNCTION, &SendProgressCall);
            curl_easy_setopt(d->smtp, CURLOPT_XFERINFODATA, &progress);
        }
        const CURLcode rc = curl_easy_perform(d->smtp);
        sent = rc == CURLE_OK;
        // A server that stopped answering, or a send cancelled, is not asked to QUIT:
        // its answer would be waited for as long again.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if ((rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_ABORTED_BY_CALLBACK) &&
            curl_easy_getinfo(d->smtp, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
            socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
        if (!sent)
            LastErrorText =
                kSmtpError + Describe(rc, d->smtp, SMTPServerName, SMTPServerPort(), answer.tooLarge);
        Impl::Close(d->smtp, d->smtpOpen); // the mime data must outlive the handle's use of it
        curl_mime_free(mime);
    }
    // Does nothing after a send, which has already closed the handle; it is for the case where
    // SMTP opened but POP3 did not.
    Impl::Close(d->smtp, d->smtpOpen);
    if (popFirst) Impl::Close(d->pop, d->popOpen);
    return sent;
}

// Fetches the unique ids and then the message, fills the transporter's own message, saves the
// attachments to disk and only then copies the result out. On false the reason is in
// LastErrorText, except when message is null.
bool TbvCurlMailTransporter::GetMessage(int number, TbvMailMessage* message) {
    LastErrorText.clear();
    if (!message || !ConnectPOP3()) return false;
    MailMessage().Clear();
    const QString path = QStringLiteral("/%1").arg(number);

    net::CurlAnswer uids;
    CURLcode rc = Pop3(d->pop, *this, QStringLiteral("/"), "UIDL", false, uids, d->error);
    net::CurlAnswer raw;
    // Lets the collector take as much as a MIME message may have; beyond it the transfer stops
    // with a write error and tooLarge tells Describe why.
    raw.max = kMaxMimeBytes;
    if (rc == CURLE_OK) rc = Pop3(d->pop, *this, path, nullptr, false, raw, d->error);
    if (rc != CURLE_OK) {
        LastErrorText = kPop3Error +
                        Describe(rc, d->pop, POP3ServerName, POP3ServerPort(), raw.tooLarge || uids.tooLarge);
        return false;
    }
    TMimeMessage parsed;
    QString error;
    if (!ParseMimeMessage(raw.body, parsed, error)) {
        LastErrorText = kPop3Error + error;
        return false;
    }
    TbvMailMessage& m = MailMessage();
    m.From = parsed.from;
    m.ToList = parsed.to;
    m.CcList = parsed.cc;
    m.BccList = parsed.bcc;
    m.Subject = parsed.subject;
    // UIDL gives lines such as "3 abc"; the one whose number matches supplies the UID. When none
    // does, the UID stays empty and the message is still returned.
    for (const QByteArray& line : uids.body.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 2 && fields[0].toInt() == number) m.UID = QString::fromUtf8(fields[1]);
    }
    m.Date = parsed.date;
    m.Receipt = parsed.receipt;
    m.TextBody = parsed.textBody;
    m.HtmlBody = parsed.htmlBody;
    if (!parsed.attachments.empty()) {
        QString folder;
        if (!PrivateFolder(AttachmentFolder, folder, error)) {
            LastErrorText = kPop3Error + error;
            return false;
        }
        for (const TMimeAttachment& attachment : parsed.attachments) {
            const QString saved = SaveUnique(folder, MailSafeFileName(attachment.fileName), attachment.data);
            if (saved.isEmpty()) {
                LastErrorText = kPop3Error + QStringLiteral("Não foi possível guardar o anexo %1 em %2.")
                                                 .arg(MailSafeFileName(attachment.fileName), folder);
                return false;
            }
            // Stores the full path under the name really used, which may carry a "(2)", so the
            // list can be opened as it is.
            m.FileList << folder + QLatin1Char('/') + saved;
        }
    }
    message->CopyFrom(&m);
    // Set after CopyFrom, which clears it.
    message->IsOk = true;
    return true;
}

// DELE only marks the message; by the POP3 standard the server removes it when the session ends
// with QUIT, here when the handle is closed. Until then the other messages keep their numbers.
bool TbvCurlMailTransporter::DeleteMessage(int number) {
    LastErrorText.clear();
    if (!ConnectPOP3()) {
        // Replaces the more detailed reason that ConnectPOP3 left in LastErrorText.
        LastErrorText = QStringLiteral("Erro: [POP3]. Falha ao efectuar ligação ao servidor de POP3.");
        return false;
    }
    net::CurlAnswer answer;
    const CURLcode rc =
        Pop3(d->pop, *this, QStringLiteral("/%1").arg(number), "DELE", true, answer, d->error);
    if (rc != CURLE_OK) {
        LastErrorText = kPop3Error + Describe(rc, d->pop, POP3ServerName, POP3ServerPort(), answer.tooLarge);
        return false;
    }
    return true;
}

void TbvCurlMailTransporter::Disconnect() {
    Impl::Close(d->pop, d->popOpen);
    Impl::Close(d->smtp, d->smtpOpen);
}

std::unique_ptr<TbvCustomMailTransporter> CreateMailTransporter() {
    return std::make_unique<TbvCurlMailTransporter>();
}

} // namespace kv
