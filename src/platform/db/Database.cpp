/*
 * Holds one attachment to a Firebird database and what depends on it: the registered transactions,
 * kept statements, cached catalogue facts and the character set that text is converted with.
 * Attaching or creating first lets go of an existing attachment, settles the codec, opens the new
 * one, empties the catalogue caches and then sets the remembered session variables again.
 * Detaching goes the other way, ending transactions and statements before the attachment they live
 * on. The connection parameters and session variables outlast a detach, which is what lets
 * restoreConnection rebuild a lost connection.
 */
#include "platform/db/Database.h"

#include "platform/data/Messages.h"
#include "platform/db/FbClient.h"
#include "platform/db/Query.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

using namespace Firebird;

namespace kv::db {

namespace {

// Builds a parameter block for the client library, here the one sent when attaching or creating.
// The buffer belongs to the builder, so the Xpb has to outlive the call that reads it.
class Xpb {
public:
    explicit Xpb(unsigned kind) {
        fb::Status st;
        m_b.reset(fb::util()->getXpbBuilder(&st, kind, nullptr, 0));
    }
    // The value is passed as a zero-terminated string, so an embedded zero byte would end it
    // early.
    void str(unsigned char tag, const QByteArray& v) {
        fb::Status st;
        m_b->insertString(&st, tag, v.constData());
    }
    void num(unsigned char tag, int v) {
        fb::Status st;
        m_b->insertInt(&st, tag, v);
    }
    unsigned length() {
        fb::Status st;
        return m_b->getBufferLength(&st);
    }
    const unsigned char* buffer() {
        fb::Status st;
        return m_b->getBuffer(&st);
    }

private:
    fb::Handle<IXpbBuilder> m_b;
};

// The parameters shared by attach, create and setForcedWrites. An empty user becomes SYSDBA, while
// an empty password or role is left out of the block instead of being sent as an empty string.
void fillConnectDpb(Xpb& dpb, const ConnectParams& p) {
    dpb.str(isc_dpb_user_name, (p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user).toUtf8());
    if (!p.password.isEmpty()) dpb.str(isc_dpb_password, p.password.toUtf8());
    dpb.str(isc_dpb_lc_ctype, p.charset.toLatin1());
    if (!p.role.isEmpty()) dpb.str(isc_dpb_sql_role_name, p.role.toUtf8());
}

// Firebird's character sets and the codec each is converted with: "" for Latin-1
// (also what NONE and OCTETS bytes are taken as), else a codec name Qt knows.
struct CharsetInfo {
    const char* firebird;
    const char* codec;
    // The most bytes one character can take in the set, such as 4 for UTF8 and 1 for WIN1252.
    int bytesPerChar;
};

// Names are in upper case because findCharset compares in upper case. A codec listed here may
// still be missing from the Qt in use; setCodec tests for that.
constexpr CharsetInfo kCharsets[] = {
    {"NONE", "", 1},
    {"OCTETS", "", 1},
    {"ASCII", "US-ASCII", 1},
    {"UNICODE_FSS", "UTF-8", 3},
    {"UTF8", "UTF-8", 4},
    {"ISO8859_1", "", 1},
    {"ISO8859_2", "ISO-8859-2", 1},
    {"ISO8859_3", "ISO-8859-3", 1},
    {"ISO8859_4", "ISO-8859-4", 1},
    {"ISO8859_5", "ISO-8859-5", 1},
    {"ISO8859_6", "ISO-8859-6", 1},
    {"ISO8859_7", "ISO-8859-7", 1},
    {"ISO8859_8", "ISO-8859-8", 1},
    {"ISO8859_9", "ISO-8859-9", 1},
    {"ISO8859_13", "ISO-8859-13", 1},
    {"WIN1250", "windows-1250", 1},
    {"WIN1251", "windows-1251", 1},
    {"WIN1252", "windows-1252", 1},
    {"WIN1253", "windows-1253", 1},
    {"WIN1254", "windows-1254", 1},
    {"WIN1255", "windows-1255", 1},
    {"WIN1256", "windows-1256", 1},
    {"WIN1257", "windows-1257", 1},
    {"WIN1258", "windows-1258", 1},
    {"DOS437", "IBM437", 1},
    {"DOS850", "IBM850", 1},
    {"DOS852", "IBM852", 1},
    {"DOS857", "IBM857", 1},
    {"DOS860", "IBM860", 1},
    {"DOS861", "IBM861", 1},
    {"DOS862", "IBM862", 1},
    {"DOS863", "IBM863", 1},
    {"DOS864", "IBM864", 1},
    {"DOS865", "IBM865", 1},
    {"DOS866", "IBM866", 1},
    {"DOS869", "IBM869", 1},
    {"DOS737", "ibm-737", 1},
    {"DOS775", "ibm-775", 1},
    {"DOS858", "IBM00858", 1},
    {"CP943C", "ibm-943_P15A-2003", 2},
    {"KOI8R", "KOI8-R", 1},
    {"KOI8U", "KOI8-U", 1},
    {"TIS620", "TIS-620", 1},
    {"SJIS_0208", "Shift_JIS", 2},
    {"EUCJ_0208", "EUC-JP", 2},
    {"BIG_5", "Big5", 2},
    {"GB_2312", "GB2312", 2},
    {"GBK", "GBK", 2},
    {"KSC_5601", "EUC-KR", 2},
    {"GB18030", "GB18030", 4},
};

// Spaces around the name and its case do not matter: " win1252 " finds WIN1252. Null means an
// unknown set; otherwise the pointer is into the constant table and stays valid.
const CharsetInfo* findCharset(const QString& name) {
    const QString n = name.trimmed().toUpper();
    for (const CharsetInfo& c : kCharsets)
        if (n == QLatin1String(c.firebird)) return &c;
    return nullptr;
}

QByteArray fileNameBytes(const QString& name) {
    // The client takes file names in the system's character set (UTF-8 here).
    return name.toUtf8();
}

} // namespace

Database::Database() : m_statements(std::make_unique<StatementCache>()) {}

// No exception may leave a destructor, so a failed detach is swallowed. Transactions still
// registered outlive this object and are told that it is gone.
Database::~Database() {
    try {
        detach();
    } catch (...) {
        // The handle lets the attachment go.
    }
    for (Transaction* t : m_transactions) t->databaseGone();
}

void Database::clearStatementCache() {
    m_statements->clear();
    // DDL may give a column a default, which a left-out column would then take.
    m_leftOutCache.clear();
}

int Database::keptStatementCount() const {
    return m_statements->size();
}

// Leaves one of three states for encode and decode: m_utf8 set, a codec name, or neither, which
// means Latin-1. It throws before changing a member, so an unsupported set leaves the previous
// codec in place.
void Database::setCodec(const QString& charset) {
    const CharsetInfo* c = findCharset(charset);
    if (!c || (*c->codec && !QStringEncoder(c->codec).isValid()))
        throw DbError(ErrorKind::Other,
                      QStringLiteral("O conjunto de caracteres \"%1\" não é suportado.").arg(charset));
    m_utf8 = qstrcmp(c->codec, "UTF-8") == 0;
    m_codec = m_utf8 ? QByteArray() : QByteArray(c->codec);
    m_bytesPerChar = c->bytesPerChar;
}

// Tells beforehand whether a text would fit a set, without an attachment. In Latin-1 "é" (U+00E9)
// fits and "€" (U+20AC) does not; an unknown set or a codec Qt lacks answers false.
bool Database::canEncode(const QString& charset, const QString& text) {
    const CharsetInfo* c = findCharset(charset);
    if (!c) return false;
    if (qstrcmp(c->codec, "UTF-8") == 0) return true;
    if (!*c->codec)
        return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x100; });
    QStringEncoder enc(c->codec);
    if (!enc.isValid()) return false;
    (void)enc.encode(text);
    // The error flag is only known once the text has gone through the encoder; the bytes
    // themselves are not wanted.
    return !enc.hasError();
}

// Converts text to the connection's bytes or throws; nothing is replaced silently. `what` names
// the value in the message, and when empty the message speaks of the statement itself.
QByteArray Database::encode(const QString& text, const QString& what) const {
    if (m_utf8) return text.toUtf8();
    // The first character the character set has no place for, refused by name: the
    // server would otherwise store a "?" in its place.
    auto refuse = [&](qsizetype at) {
        // Read as a full code point, so a character made of two UTF-16 units is reported whole.
        // The number is padded to four digits: "ã" in ISO8859_2 shows as U+00E3.
        const char32_t cp = QStringView(text).mid(at).toUcs4().value(0);
        const QString ch = QString::fromUcs4(&cp, 1);
        const QString where =
            what.isEmpty() ? QStringLiteral("A instrução") : QStringLiteral("O valor de %1").arg(what);
        return DbError(
            ErrorKind::Other,
            QStringLiteral("%1 tem o carácter \"%2\" (U+%3), que o conjunto de caracteres %4 não guarda.")
                .arg(where, ch, QString::number(cp, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                     m_params.charset.toUpper()));
    };
    if (m_codec.isEmpty()) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i].unicode() > 0xFF) throw refuse(i);
        return text.toLatin1();
    }
    // The whole text is tried first, as the usual case. Only after an error is it encoded again
    // character by character, each with a fresh encoder, to find the one to name.
    QStringEncoder enc(m_codec.constData());
    const QByteArray bytes = enc.encode(text);
    if (!enc.hasError()) return bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as one piece, since half of it would fail by itself and
        // blame the wrong character; the step below then skips its second half.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder one(m_codec.constData());
        const QByteArray part = one.encode(QStringView(text).mid(i, n));
        if (one.hasError()) throw refuse(i);
        i += n - 1;
    }
    // Reached when the text failed as a whole but no character failed alone; it still has to be
    // refused, so the first one is named.
    throw refuse(0);
}

// The length is in bytes, not characters. Each call starts a new decoder, so a broken sequence at
// the end of one value cannot affect the next.
QString Database::decode(const char* data, int length) const {
    if (m_utf8) return QString::fromUtf8(data, length);
    if (m_codec.isEmpty()) return QString::fromLatin1(data, length);
    QStringDecoder dec(m_codec.constData());
    return dec.decode(QByteArrayView(data, length));
}

// The character set is checked before connecting, so an unsupported one never reaches the server.
// The members are updated only once the attachment exists.
void Database::attach(const ConnectParams& params) {
    if (m_att) detach();
    setCodec(params.charset);
    Xpb dpb(IXpbBuilder::DPB);
    fillConnectDpb(dpb, params);
    const QByteArray name = fileNameBytes(params.database);
    fb::call([&] {
        fb::Status st;
        m_att.reset(fb::provider()->attachDatabase(&st, name.constData(), dpb.length(), dpb.buffer()));
    });
    m_params = params;
    // Cleared here too, because detach returns early without an attachment and what was cached
    // could describe another database.
    m_procCache.clear();
    m_leftOutCache.clear();
    m_lost = false;
    ++m_attachmentNumber;
    // Comes last because it runs queries on this object, which need the new attachment and
    // parameters in place. If it throws, attach throws with the attachment already open.
    applySessionContext();
}

void markConnectionLost(Database& db) {
    db.setConnectionLost();
}

// Attaches again with the parameters of the last successful attach or create. Transactions open at
// the time of the loss are abandoned, not resumed.
void Database::restoreConnection() {
    if (m_params.database.isEmpty())
        throw DbError(ErrorKind::Other, QStringLiteral("Base de dados não ligada."));
    // The old attachment and its transactions are gone on the server: let them go here.
    try {
        // The server may no longer answer, so an error is expected and ignored. detach resets the
        // handle even when it fails, so attach does not try to detach again.
        detach();
    } catch (...) {
    }
    try {
        attach(m_params);
    } catch (const DbError& e) {
        // attach may have failed after connecting, while setting the session variables, so the
        // handle is dropped as well. detach cleared the lost mark, and it is set again so that the
        // connection still counts as lost.
        m_att.reset();
        m_lost = true;
        // The engine's words ("connection shutdown") go to the log, not to the user.
        qWarning().noquote()
            << QStringLiteral("Ligação a %1 não restabelecida: %2").arg(m_params.database, e.message());
        throw DbError(ErrorKind::LostConnect,
                      QStringLiteral("A ligação à base de dados %1 perdeu-se e ainda não foi possível "
                                     "restabelecê-la. Verifique se a base de dados está disponível e "
                                     "tente de novo.")
                          .arg(m_params.database));
    }
    ReportWarning(
        QStringLiteral("A ligação à base de dados %1 foi restabelecida. O que estava a ser feito quando "
                       "a ligação caiu não foi gravado: repita-o se for preciso.")
            .arg(m_params.database));
}

// Follows the same order as attach, with the new database's page size, SQL dialect 3 and the
// connection's character set as its default. Forced writes are mentioned only to turn them off;
// otherwise the server's default stands.
void Database::create(const ConnectParams& params, int pageSize, bool forcedWrites) {
    if (m_att) detach();
    setCodec(params.charset);
    Xpb dpb(IXpbBuilder::DPB);
    fillConnectDpb(dpb, params);
    dpb.num(isc_dpb_page_size, pageSize);
    dpb.num(isc_dpb_sql_dialect, 3);
    dpb.str(isc_dpb_set_db_charset, params.charset.toLatin1());
    if (!forcedWrites) dpb.num(isc_dpb_force_write, 0);
    const QByteArray name = fileNameBytes(params.database);
    fb::call([&] {
        fb::Status st;
        m_att.reset(fb::provider()->createDatabase(&st, name.constData(), dpb.length(), dpb.buffer()));
    });
    m_params = params;
    m_procCache.clear();
    m_leftOutCache.clear();
    m_lost = false;
    ++m_attachmentNumber;
    applySessionContext();
}

// The value is remembered even without an attachment and is set again on every later one. A null
// value forgets the variable and, when attached, clears it on the server.
void Database::setSessionContext(const QString& name, const QVariant& value) {
    if (value.isNull())
        m_sessionContext.remove(name);
    else
        m_sessionContext.insert(name, value);
    if (m_att) applySessionContext(name, value);
}

void Database::applySessionContext(const QString& name, const QVariant& value) {
    // The USER_SESSION context belongs to the attachment: the transaction only carries the call.
    Transaction tr(*this, TransactionOptions::reading());
    // The casts give the parameters a type and bound them to 80 characters for the name and 255
    // for the value. Values travel as text, so the number 42 is stored as "42".
    Query q(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(:NAME AS VARCHAR(80)), "
                               "CAST(:VAL AS VARCHAR(255))) FROM RDB$DATABASE"));
    q.setParam(QStringLiteral("NAME"), name);
    q.setParam(QStringLiteral("VAL"), value.isNull() ? QVariant() : QVariant(value.toString()));
    q.execute();
    // The function runs when the row is fetched, so executing without this fetch could leave the
    // variable unset.
    q.next();
}

void Database::applySessionContext() {
    for (auto it = m_sessionContext.cbegin(); it != m_sessionContext.cend(); ++it)
        applySessionContext(it.key(), it.value());
}

void Database::registerTransaction(Transaction* t) {
    m_transactions.push_back(t);
}

void Database::unregisterTransaction(Transaction* t) {
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

// Works through a short attachment of its own, not through a Database object: the setting travels
// in the connection parameters and takes effect on attaching, so there is nothing left to do but
// detach.
void setForcedWrites(const ConnectParams& params, bool on) {
    Xpb dpb(IXpbBuilder::DPB);
    fillConnectDpb(dpb, params);
    dpb.num(isc_dpb_force_write, on ? 1 : 0);
    const QByteArray name = fileNameBytes(params.database);
    fb::call([&] {
        fb::Status st;
        fb::Handle<IAttachment> att(
            fb::provider()->attachDatabase(&st, name.constData(), dpb.length(), dpb.buffer()));
        att.finish([](IAttachment* a) {
            fb::Status detaching;
            a->detach(&detaching);
        });
    });
}

// Firebird refuses to detach while transactions are open, so they are abandoned first and the kept
// statements dropped next, while the attachment still exists. Without an attachment only the lost
// mark is cleared.
void Database::detach() {
    m_lost = false; // a database let go on purpose is not attached again by its next use
    if (!m_att) return;
    // Goes over a copy, because unregisterTransaction erases from m_transactions and would
    // invalidate the iteration.
    for (Transaction* t : std::vector<Transaction*>(m_transactions)) t->abandon();
    m_procCache.clear();
    m_leftOutCache.clear();
    m_statements->clear();
    try {
        fb::call([&] {
            m_att.finish([](IAttachment* a) {
                fb::Status st;
                a->detach(&st); // releases the interface on success
            });
        });
    } catch (...) {
        // After a failure the object still counts as detached, so it can attach again, and the
        // caller gets the error.
        m_att.reset();
        throw;
    }
}

// Deletes the database itself, after the same clearing up as detach. Unlike detach, it throws when
// there is no attachment.
void Database::drop() {
    if (!m_att) throw DbError(ErrorKind::Other, QStringLiteral("Base de dados não ligada."));
    for (Transaction* t : std::vector<Transaction*>(m_transactions)) t->abandon();
    m_procCache.clear();
    m_leftOutCache.clear();
    m_statements->clear();
    fb::call([&] {
        m_att.finish([](IAttachment* a) {
            fb::Status st;
            a->dropDatabase(&st); // releases the interface on success
        });
    });
}

ServerVersion Database::serverVersion() {
    Transaction tr(*this, TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    q.execute();
    ServerVersion v;
    if (q.next()) {
        // "4.0.2" gives major 4, minor 0 and release 2; a part that is absent keeps its default.
        const QStringList parts = q.value(0).toString().split(QLatin1Char('.'));
        if (parts.size() > 0) v.major = parts[0].toInt();
        if (parts.size() > 1) v.minor = parts[1].toInt();
        if (parts.size() > 2) v.release = parts[2].toInt();
    }
    return v;
}

// Looks a procedure up once per attachment. The name is trimmed and put in upper case, for the
// cache as for the catalogue. An unknown name throws and is not cached. The returned reference
// points into the cache, which attach, create, detach and drop empty, so it must not be kept
// across them.
const ProcedureInfo& Database::procedureInfo(Transaction& tr, const QString& name) {
    const QString key = name.trimmed().toUpper();
    auto it = m_procCache.find(key);
    if (it != m_procCache.end()) return it.value();

    ProcedureInfo info;
    {
        Query q(tr, QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES "
                                   "WHERE RDB$PROCEDURE_NAME = :NAME"));
        q.setParam(QStringLiteral("NAME"), key);
        q.execute();
        if (!q.next())
            throw DbError(ErrorKind::Other, QStringLiteral("Procedimento desconhecido: %1").arg(name));
        info.name = q.value(0).toString().trimmed();
        // In the catalogue, type 1 is a procedure that returns rows through SELECT; other values
        // are run with EXECUTE PROCEDURE.
        info.selectable = q.value(1).toInt() == 1;
    }
    // The order puts inputs (type 0) before outputs and each group in its declared position, so
    // the lists can be matched to arguments by index.
    Query p(tr, QStringLiteral(
                    "SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                    "WHERE RDB$PROCEDURE_NAME = :NAME ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
    p.setParam(QStringLiteral("NAME"), key);
    p.execute();
    while (p.next()) {
        const QString pname = p.value(0).toString().trimmed();
        (p.value(1).toInt() == 0 ? info.inputs : info.outputs).append(pname);
    }
    // Stored only after both queries succeed, so a failure leaves no half-filled entry behind.
    return m_procCache.insert(key, info).value();
}

// Finds the columns of a table with neither a default of their own nor one from their domain, and
// which are not computed or identity columns. A view or an unknown table gives an empty set, which
// is cached too. The table name is used exactly as given, without changing its case. The set is
// shared, so a caller's copy survives clearStatementCache.
std::shared_ptr<const QSet<QString>> Database::columnsStoredNullWhenLeftOut(Transaction& tr,
                                                                       const QString& table) {
    auto it = m_leftOutCache.find(table);
    if (it != m_leftOutCache.end()) return it.value();
    auto names = std::make_shared<QSet<QString>>();
    Query q(tr, QStringLiteral(
                    "SELECT RF.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS RF "
                    "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                    "WHERE RF.RDB$RELATION_NAME = :T AND R.RDB$VIEW_BLR IS NULL "
                    "AND RF.RDB$DEFAULT_VALUE IS NULL AND RF.RDB$DEFAULT_SOURCE IS NULL "
                    "AND F.RDB$DEFAULT_VALUE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL "
                    "AND F.RDB$COMPUTED_BLR IS NULL AND RF.RDB$IDENTITY_TYPE IS NULL"));
    q.setParam(QStringLiteral("T"), table);
    q.execute();
    while (q.next()) names->insert(q.value(0).toString().trimmed());
    return m_leftOutCache.insert(table, std::move(names)).value();
}

// "srv/3050:/data/a.fdb" gives host "srv/3050" and path "/data/a.fdb"; "/data/a.fdb" has no host,
// as a host cannot begin with a slash. A text that names an existing local file is taken whole as
// the path, even with a colon in it. Either output pointer may be null.
void Database::splitConnectionString(const QString& conn, QString* host, QString* path) {
    // "C:..." style drive letters do not exist here; a colon after the first
    // character that is not part of a path means a host.
    static const QRegularExpression re(QStringLiteral("^([^:/\\\\]+(?:/[0-9A-Za-z_]+)?):(.+)$"));
    const auto m = re.match(conn);
    if (m.hasMatch() && !QFile::exists(conn)) {
        if (host) *host = m.captured(1);
        if (path) *path = m.captured(2);
    } else {
        if (host) host->clear();
        if (path) *path = conn;
    }
}

// Shuts down the client library for the whole process, so it belongs after the last database use.
// Errors are dropped, as nothing could be done about them at that point.
void shutdownClient() {
    Firebird::IMaster* m = fb::master();
    try {
        fb::Status st;
        m->getDispatcher()->shutdown(&st, 0, fb_shutrsn_app_stopped);
    } catch (...) {
    }
}

} // namespace kv::db
