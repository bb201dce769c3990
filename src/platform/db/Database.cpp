#include "platform/db/Database.h"

#include "platform/db/FbClient.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

using namespace Firebird;

namespace kv::db {

namespace {

class Xpb {
public:
    explicit Xpb(unsigned kind) {
        fb::Status st;
        m_b = fb::util()->getXpbBuilder(&st, kind, nullptr, 0);
    }
    ~Xpb() { m_b->dispose(); }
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
    IXpbBuilder* m_b;
};

void fillConnectDpb(Xpb& dpb, const ConnectParams& p) {
    dpb.str(isc_dpb_user_name, (p.user.isEmpty() ? QStringLiteral("SYSDBA") : p.user).toUtf8());
    if (!p.password.isEmpty()) dpb.str(isc_dpb_password, p.password.toUtf8());
    dpb.str(isc_dpb_lc_ctype, p.charset.toLatin1());
    if (!p.role.isEmpty()) dpb.str(isc_dpb_sql_role_name, p.role.toUtf8());
}

QByteArray fileNameBytes(const QString& name) {
    // The client takes file names in the system's character set (UTF-8 here).
    return name.toUtf8();
}

} // namespace

Database::Database() = default;

Database::~Database() {
    try {
        detach();
    } catch (...) {
        releaseAttachment();
    }
    for (Transaction* t : m_transactions) t->databaseGone();
}

void Database::setCodec(const QString& charset) {
    const QString cs = charset.toUpper();
    m_utf8 = cs == QLatin1String("UTF8") || cs == QLatin1String("UNICODE_FSS");
    m_latin1 = !m_utf8;
}

QByteArray Database::encode(const QString& text) const {
    return m_utf8 ? text.toUtf8() : text.toLatin1();
}

QString Database::decode(const char* data, int length) const {
    return m_utf8 ? QString::fromUtf8(data, length) : QString::fromLatin1(data, length);
}

void Database::attach(const ConnectParams& params) {
    if (m_att) detach();
    Xpb dpb(IXpbBuilder::DPB);
    fillConnectDpb(dpb, params);
    const QByteArray name = fileNameBytes(params.database);
    fb::call([&] {
        fb::Status st;
        m_att = fb::provider()->attachDatabase(&st, name.constData(), dpb.length(), dpb.buffer());
    });
    m_params = params;
    setCodec(params.charset);
    m_procCache.clear();
    applySessionContext();
}

void Database::create(const ConnectParams& params, int pageSize) {
    if (m_att) detach();
    Xpb dpb(IXpbBuilder::DPB);
    fillConnectDpb(dpb, params);
    dpb.num(isc_dpb_page_size, pageSize);
    dpb.num(isc_dpb_sql_dialect, 3);
    dpb.str(isc_dpb_set_db_charset, params.charset.toLatin1());
    const QByteArray name = fileNameBytes(params.database);
    fb::call([&] {
        fb::Status st;
        m_att = fb::provider()->createDatabase(&st, name.constData(), dpb.length(), dpb.buffer());
    });
    m_params = params;
    setCodec(params.charset);
    m_procCache.clear();
    applySessionContext();
}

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
    Query q(tr, QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(:NAME AS VARCHAR(80)), "
                               "CAST(:VAL AS VARCHAR(255))) FROM RDB$DATABASE"));
    q.setParam(QStringLiteral("NAME"), name);
    q.setParam(QStringLiteral("VAL"), value.isNull() ? QVariant() : QVariant(value.toString()));
    q.execute();
    q.next();
}

void Database::applySessionContext() {
    for (auto it = m_sessionContext.cbegin(); it != m_sessionContext.cend(); ++it)
        applySessionContext(it.key(), it.value());
}

void Database::registerTransaction(Transaction* t) { m_transactions.push_back(t); }

void Database::unregisterTransaction(Transaction* t) {
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

void Database::releaseAttachment() {
    if (m_att) {
        m_att->release();
        m_att = nullptr;
    }
}

void Database::detach() {
    if (!m_att) return;
    for (Transaction* t : std::vector<Transaction*>(m_transactions)) t->abandon();
    m_procCache.clear();
    try {
        fb::call([&] {
            fb::Status st;
            m_att->detach(&st); // releases the interface on success
        });
        m_att = nullptr;
    } catch (...) {
        releaseAttachment();
        throw;
    }
}

void Database::drop() {
    if (!m_att) throw DbError(ErrorKind::Other, QStringLiteral("Base de dados não ligada."));
    for (Transaction* t : std::vector<Transaction*>(m_transactions)) t->abandon();
    m_procCache.clear();
    fb::call([&] {
        fb::Status st;
        m_att->dropDatabase(&st); // releases the interface on success
    });
    m_att = nullptr;
}

ServerVersion Database::serverVersion() {
    Transaction tr(*this, TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    q.execute();
    ServerVersion v;
    if (q.next()) {
        const QStringList parts = q.value(0).toString().split(QLatin1Char('.'));
        if (parts.size() > 0) v.major = parts[0].toInt();
        if (parts.size() > 1) v.minor = parts[1].toInt();
        if (parts.size() > 2) v.release = parts[2].toInt();
    }
    return v;
}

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
        info.selectable = q.value(1).toInt() == 1;
    }
    Query p(tr, QStringLiteral("SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                               "WHERE RDB$PROCEDURE_NAME = :NAME ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
    p.setParam(QStringLiteral("NAME"), key);
    p.execute();
    while (p.next()) {
        const QString pname = p.value(0).toString().trimmed();
        (p.value(1).toInt() == 0 ? info.inputs : info.outputs).append(pname);
    }
    return m_procCache.insert(key, info).value();
}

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

void shutdownClient() {
    Firebird::IMaster* m = fb::master();
    try {
        fb::Status st;
        m->getDispatcher()->shutdown(&st, 0, fb_shutrsn_app_stopped);
    } catch (...) {
    }
}

} // namespace kv::db
