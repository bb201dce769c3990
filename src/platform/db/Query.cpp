/*
 * Runs one SQL text with named or positional parameters inside a transaction and hands back its
 * rows as QVariant values. The text is split into statement and parameters first. The server sees
 * it when something needs the prepared form, and ensurePrepared then takes it from the database's
 * statement cache or prepares it anew. Values go through writeParam into an input message buffer,
 * execute opens a cursor or runs the statement, next fetches a row into the output buffer, and
 * readValue converts from there. What belongs to the prepared statement (buffers, slots, column
 * data, attachment number) lives in m_p and moves as a whole to and from the cache.
 */
#include "platform/db/Query.h"

#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/PlainDateTime.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Firebird;

namespace kv::db {

namespace {

// The longest VARCHAR in bytes, which with its two length bytes makes 32767.
constexpr unsigned kMaxVarChar = 32765;
// Text in this character set is raw bytes: it is read as QByteArray, neither decoded nor trimmed.
constexpr unsigned kCharsetOctets = 1;

// Indexed by the number of decimals, 0 to 18; 10^18 is the largest power of ten that a qint64
// holds.
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

// Line breaks and runs of blanks become single blanks first, so the 200 characters kept hold as
// much of the statement as possible.
QString statementHead(const QString& sql) {
    QString s = sql.simplified();
    if (s.size() > 200) s = s.left(200) + QStringLiteral("...");
    return s;
}

// For values refused here, before they reach the server: it carries an SQL code as a server
// failure would, but 0 as the gds code.
DbError conversionError(const QString& what, const QString& sql) {
    return DbError(ErrorKind::Other, what, -413, 0, sql);
}

// Gives the integer that Firebird stores for a NUMERIC: with scale -2, 12.34 becomes 1234 and the
// integer 3 becomes 300. The scale must lie between 0 and -18, since its negative indexes kPow10.
// Integers stay in integer arithmetic; texts and other types go through double.
qint64 toScaledInt(const QVariant& v, int scale, const QString& sql) {
    const int decimals = -scale;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return (v.toBool() ? 1 : 0) * kPow10[decimals];
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        const qint64 n = v.toLongLong();
        if (decimals == 0) return n;
        // Tested before multiplying, because signed overflow is undefined and could not be
        // detected afterwards. With two decimals the largest integer accepted is
        // 92233720368547758.
        if (std::llabs(n) > std::numeric_limits<qint64>::max() / kPow10[decimals])
            throw conversionError(QStringLiteral("Valor fora dos limites: %1").arg(n), sql);
        return n * kPow10[decimals];
    }
    default:
        break;
    }
    bool ok = true;
    double d;
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed();
        d = t.toDouble(&ok);
        if (!ok) throw conversionError(QStringLiteral("Valor numérico inválido: \"%1\"").arg(t), sql);
    } else {
        d = v.toDouble(&ok);
        if (!ok) throw conversionError(QStringLiteral("Valor numérico inválido"), sql);
    }
    if (!std::isfinite(d)) throw conversionError(QStringLiteral("Valor numérico inválido"), sql);
    const double scaled = d * static_cast<double>(kPow10[decimals]);
    // Just below 2^63 (about 9.223e18), so llround below cannot leave the range of qint64.
    if (std::fabs(scaled) >= 9.2e18)
        throw conversionError(QStringLiteral("Valor fora dos limites: %1").arg(d), sql);
    // Rounded and not cut off: 1.15 times 100 is 114.99999999999999 in a double and must give 115.
    // Halves go away from zero, so 0.125 with two decimals gives 13.
    return std::llround(scaled);
}

// Brings a value to a plain timestamp without converting between zones. A date alone gets
// midnight. Text that can't be read gives an invalid QDateTime and no exception, so callers have
// to test the result.
QDateTime toDateTime(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return toPlainDateTime(v.toDateTime());
    case QMetaType::QDate:
        return plainDateTime(v.toDate());
    case QMetaType::QString: {
        // Date and time read apart: a time in the machine's daylight-saving gap is still a time.
        const QString s = v.toString().trimmed();
        // A "T" separates date and time if there is one past the first character, otherwise the
        // first blank does; -1 means a date alone.
        const qsizetype sep =
            s.indexOf(QLatin1Char('T')) > 0 ? s.indexOf(QLatin1Char('T')) : s.indexOf(QLatin1Char(' '));
        const QDate d = QDate::fromString(sep < 0 ? s : s.left(sep), Qt::ISODate);
        if (sep < 0) return d.isValid() ? plainDateTime(d) : QDateTime();
        QString time = s.mid(sep + 1).trimmed();
        // The "Z" is dropped, not applied: "2024-03-31T01:30:00Z" is kept as 01:30 on that day.
        if (time.endsWith(QLatin1Char('Z'))) time.chop(1);
        const QTime t = QTime::fromString(time, Qt::ISODateWithMs);
        return d.isValid() && t.isValid() ? plainDateTime(d, t) : QDateTime();
    }
    default:
        return toPlainDateTime(v.toDateTime());
    }
}

ISC_DATE encodeDate(const QDate& d) {
    return fb::util()->encodeDate(d.year(), d.month(), d.day());
}

// Firebird counts fractions in ten-thousandths of a second, hence the factor of 10: 250 ms is
// passed as 2500.
ISC_TIME encodeTime(const QTime& t) {
    return fb::util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
}

QDate decodeDate(ISC_DATE v) {
    unsigned y, m, d;
    fb::util()->decodeDate(v, &y, &m, &d);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

// The reverse of encodeTime; digits finer than a millisecond are cut off, so a fraction of 2507
// reads as 250 ms.
QTime decodeTime(ISC_TIME v) {
    unsigned h, m, s, f;
    fb::util()->decodeTime(v, &h, &m, &s, &f);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f / 10));
}

// Used for result columns and for parameters. Firebird keeps NUMERIC in integer types, so a
// negative scale is what tells them apart: SQL_LONG with scale 0 is an Integer, with scale -2 a
// Numeric.
ColumnType columnType(unsigned type, int subType, int scale, unsigned charset) {
    switch (type) {
    case SQL_SHORT:
        return scale < 0 ? ColumnType::Numeric : ColumnType::SmallInt;
    case SQL_LONG:
        return scale < 0 ? ColumnType::Numeric : ColumnType::Integer;
    case SQL_INT64:
        return scale < 0 ? ColumnType::Numeric : ColumnType::BigInt;
    case SQL_FLOAT:
        return ColumnType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnType::Double;
    case SQL_TEXT:
        return charset == kCharsetOctets ? ColumnType::Binary : ColumnType::Char;
    case SQL_VARYING:
        return charset == kCharsetOctets ? ColumnType::Binary : ColumnType::VarChar;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIME:
        return ColumnType::Time;
    case SQL_TIMESTAMP:
        return ColumnType::Timestamp;
    case SQL_BOOLEAN:
        return ColumnType::Boolean;
    case SQL_BLOB:
        // Blob sub type 1 is text; any other sub type is handled as bytes.
        return subType == 1 ? ColumnType::TextBlob : ColumnType::BinaryBlob;
    default:
        return ColumnType::Unknown;
    }
}

} // namespace

// Nothing is sent to the server here: the statement is prepared on first need. The SQL may also be
// empty and come later through setSql.
Query::Query(Transaction& tr, const QString& sql) : m_tr(&tr) {
    m_tr->registerQuery(this);
    if (!sql.isEmpty()) setSql(sql);
}

// The order matters: the cursor goes before its statement, and releaseStatement still needs m_tr
// to reach the cache. m_tr is null here if transactionGone came first.
Query::~Query() {
    close();
    releaseStatement();
    if (m_tr) m_tr->unregisterQuery(this);
}

// Starts over with a new text: the cursor, the prepared statement and the parameter values of the
// old one are gone afterwards. The statement is released while m_p still belongs to the old text.
void Query::setSql(const QString& sql) {
    close();
    releaseStatement();
    m_sql = sql;
    m_context = statementHead(sql);
    m_parsed = parseSqlParams(sql);
    // A name may stand in several places, so it maps to a list of positions: with :A, :B, :A in
    // the text, A gives 0 and 2. Unnamed parameters are left out and can be set by index only.
    // Look-ups use the upper-case form of a name, so the keys must be in upper case too.
    m_paramIndex.clear();
    for (int i = 0; i < m_parsed.params.size(); ++i)
        if (!m_parsed.params[i].isEmpty()) m_paramIndex[m_parsed.params[i]].append(i);
    // One value for each position, null until set.
    m_paramValues = QVector<QVariant>(m_parsed.params.size());
}

// Moves the query to another transaction, keeping its SQL, values and prepared statement. An open
// cursor belongs to the old transaction, so it is closed before the switch. Passing the current
// transaction changes nothing and leaves the cursor open. Whether the statement still fits the
// attachment is tested by the next ensurePrepared.
void Query::setTransaction(Transaction& tr) {
    if (m_tr == &tr) return;
    close();
    if (m_tr) m_tr->unregisterQuery(this);
    m_tr = &tr;
    m_tr->registerQuery(this);
}

// The shortened SQL made once in setSql; the calls to the client pass it on as the statement of a
// DbError.
QString Query::errorContext() const {
    return m_context;
}

// How messages name a parameter: its own name, or its position counted from 1, so index 0 without
// a name is "parâmetro 1".
QString Query::paramLabel(int index) const {
    const QString name = m_parsed.params.value(index);
    return name.isEmpty() ? QStringLiteral("parâmetro %1").arg(index + 1) : name;
}

// Gives the prepared statement up, to the cache if it can be used again and otherwise for good.
// The current row goes too, since its buffer is part of m_p. The destructor and setSql close the
// cursor before they come here.
void Query::releaseStatement() {
    m_hasRow = false;
    if (!m_p.stmt) {
        m_p = detail::PreparedStatement();
        return;
    }
    // Kept for the next query of the same text while its attachment lasts.
    Database* db = m_tr && m_tr->hasDatabase() ? &m_tr->database() : nullptr;
    // A statement is bound to the attachment it was prepared on. Comparing the numbers keeps one
    // from an earlier attachment out of the cache, even when the database is connected again.
    if (db && db->isConnected() && !db->connectionLost() && m_p.attachment == db->attachmentNumber() &&
        StatementCache::isKept(m_p.type)) {
        db->statementCache().put(std::move(m_p));
        // A fresh object after the move, so that no old slot, buffer or columnsRead flag is taken
        // for the next statement's.
        m_p = detail::PreparedStatement();
        return;
    }
    // Reached when there is no usable connection, the attachment has changed, or the cache does
    // not keep this type of statement.
    freePrepared(m_p);
}

void Query::prepare() {
    ensurePrepared();
}

// Leaves m_p prepared on the present attachment, or throws. The methods that need the statement's
// type, slots or columns call it, so it has to be cheap when there is nothing to do: with a valid
// statement it returns after comparing attachment numbers. Otherwise it starts the transaction if
// need be, asks the cache, and prepares on the server as the last resort.
void Query::ensurePrepared() {
    // After transactionGone a statement may still be prepared; returning here lets its type and
    // column count still be asked for.
    if (m_p.stmt && !m_tr) return;
    if (!m_tr) throw DbError(ErrorKind::Other, QStringLiteral("Consulta sem transacção."));
    Database& db = m_tr->database();
    // Comes before the comparison below, because attaching again may change the attachment number
    // and so make the present statement outdated.
    db.restoreConnectionIfLost();
    if (m_p.stmt && m_p.attachment == db.attachmentNumber()) return;
    // Prepared on an attachment that is gone.
    if (m_p.stmt) releaseStatement();
    if (m_sql.trimmed().isEmpty()) throw DbError(ErrorKind::Other, QStringLiteral("Instrução SQL vazia."));
    // The prepare call below is given the transaction's handle, so the transaction has to be
    // running by then.
    m_tr->ensureStarted();
    // The encoded bytes serve both as the cache key and as the text sent to the server.
    const QByteArray text = db.encode(m_parsed.sql);
    if (auto kept = db.statementCache().take(text, db.attachmentNumber())) {
        m_p = std::move(*kept);
        // The input buffer came with the cached statement and may hold its former user's values,
        // so every position is written again, nulls included.
        for (int i = 0; i < m_paramValues.size(); ++i) writeParam(i, m_paramValues[i]);
        return;
    }
    // Built in local handles and kept only when all of it worked: a failure half-way
    // leaves the query unprepared, with nothing held.
    fb::Handle<IStatement> stmt;
    // The metadata objects are kept beside the slots because the client wants them again with each
    // execution, to know how the buffers are laid out.
    fb::Handle<IMessageMetadata> inMeta, outMeta;
    std::vector<Slot> in, out;
    QByteArray inBuf, outBuf;
    StatementType type = StatementType::Other;
    fb::call(
        db,
        [&] {
            fb::Status st;
            // The 3 is the SQL dialect. Prefetching brings the metadata along with the answer to
            // the prepare, so the questions below need no further trips to the server.
            stmt.reset(db.handle()->prepare(&st, m_tr->handle(), text.size(), text.constData(), 3,
                                            IStatement::PREPARE_PREFETCH_METADATA));
            // The type decides later whether execute opens a cursor, whether the statement cache
            // is emptied, and whether the statement may be kept.
            const unsigned t = stmt->getType(&st);
            switch (t) {
            case isc_info_sql_stmt_select:
                type = StatementType::Select;
                break;
            case isc_info_sql_stmt_select_for_upd:
                type = StatementType::SelectForUpdate;
                break;
            case isc_info_sql_stmt_insert:
                type = StatementType::Insert;
                break;
            case isc_info_sql_stmt_update:
                type = StatementType::Update;
                break;
            case isc_info_sql_stmt_delete:
                type = StatementType::Delete;
                break;
            case isc_info_sql_stmt_ddl:
                type = StatementType::Ddl;
                break;
            case isc_info_sql_stmt_exec_procedure:
                type = StatementType::ExecProcedure;
                break;
            default:
                type = StatementType::Other;
                break;
            }

            // Inputs: CHAR parameters are passed as VARCHAR of the same size, and
            // untyped ones ("? IS NULL") as VARCHAR, so every text goes in one way.
            const fb::Handle<IMessageMetadata> declared(stmt->getInputMetadata(&st));
            const unsigned nIn = declared->getCount(&st);
            // writeParam uses the same index for the parsed parameters and for the server's slots,
            // so the two counts must agree. The DbError thrown here passes through fb::call
            // unchanged, as that converts only FbException.
            if (nIn != static_cast<unsigned>(m_parsed.params.size())) {
                throw DbError(ErrorKind::Other,
                              QStringLiteral("Parâmetros inesperados na instrução (%1 em vez de %2).")
                                  .arg(nIn)
                                  .arg(m_parsed.params.size()),
                              0, 0, m_sql);
            }
            const fb::Handle<IMetadataBuilder> b(declared->getBuilder(&st));
            for (unsigned i = 0; i < nIn; ++i) {
                const unsigned type = declared->getType(&st, i);
                if (type == SQL_TEXT) {
                    // The length stays as declared; the two length bytes of a VARCHAR come on top
                    // of it.
                    b->setType(&st, i, SQL_VARYING);
                } else if (type == SQL_NULL) {
                    b->setType(&st, i, SQL_VARYING);
                    // The server gives no length for an untyped parameter, so it gets the largest
                    // one, and character set 0 (NONE).
                    b->setLength(&st, i, kMaxVarChar);
                    b->setCharSet(&st, i, 0);
                }
            }
            // Changing types moves the fields within the message, so offsets and lengths are read
            // from this new object and not from the declared one.
            inMeta.reset(b->getMetadata(&st));
            in.resize(nIn);
            for (unsigned i = 0; i < nIn; ++i) {
                // Copied once into plain slots, so that writing a value needs no calls to the
                // client. offset and nullOffset are byte positions in inBuf.
                Slot& s = in[i];
                s.type = inMeta->getType(&st, i);
                s.subType = inMeta->getSubType(&st, i);
                s.length = inMeta->getLength(&st, i);
                s.scale = inMeta->getScale(&st, i);
                s.charset = inMeta->getCharSet(&st, i);
                s.offset = inMeta->getOffset(&st, i);
                s.nullOffset = inMeta->getNullOffset(&st, i);
            }
            inBuf = QByteArray(static_cast<int>(inMeta->getMessageLength(&st)), '\0');

            // Output columns are taken as the server declares them; readValue therefore has to
            // handle CHAR with its padding, which the input side does not meet.
            outMeta.reset(stmt->getOutputMetadata(&st));
            // Zero for a statement that returns nothing; execute tests the resulting empty list to
            // decide whether to pass an output buffer.
            const unsigned nOut = outMeta->getCount(&st);
            out.resize(nOut);
            for (unsigned i = 0; i < nOut; ++i) {
                Slot& s = out[i];
                s.type = outMeta->getType(&st, i);
                s.subType = outMeta->getSubType(&st, i);
                s.length = outMeta->getLength(&st, i);
                s.scale = outMeta->getScale(&st, i);
                s.charset = outMeta->getCharSet(&st, i);
                s.offset = outMeta->getOffset(&st, i);
                s.nullOffset = outMeta->getNullOffset(&st, i);
            }
            outBuf = QByteArray(static_cast<int>(outMeta->getMessageLength(&st)), '\0');
        },
        errorContext());
    // From here on the new statement replaces whatever m_p held; an exception further up has left
    // it untouched.
    m_p = detail::PreparedStatement();
    m_p.text = text;
    m_p.type = type;
    m_p.stmt = std::move(stmt);
    // Remembered so that a later attachment is noticed by ensurePrepared and releaseStatement.
    m_p.attachment = db.attachmentNumber();
    m_p.inMeta = std::move(inMeta);
    m_p.outMeta = std::move(outMeta);
    m_p.in = std::move(in);
    m_p.out = std::move(out);
    m_p.inBuf = std::move(inBuf);
    m_p.outBuf = std::move(outBuf);
    // Values set before preparing are written now.
    for (int i = 0; i < m_paramValues.size(); ++i) writeParam(i, m_paramValues[i]);
}

// Prepares the statement if that has not happened yet, so it may contact the server and throw.
StatementType Query::statementType() {
    ensurePrepared();
    return m_p.type;
}

// Counts positions, not names, and comes from the parsed text, so nothing is prepared. A name used
// twice counts twice.
int Query::paramCount() {
    return m_parsed.params.size();
}

// Each name once, in the order of first appearance: :A, :B, :A gives A and B. Unnamed parameters
// don't appear.
QStringList Query::paramNames() {
    QStringList names;
    for (const QString& n : m_parsed.params)
        if (!n.isEmpty() && !names.contains(n)) names << n;
    return names;
}

bool Query::hasParam(const QString& name) {
    return m_paramIndex.contains(name.toUpper());
}

// Sets every position where the name occurs, in any letter case. An unknown name throws, unlike in
// param, which returns an invalid value for it.
void Query::setParam(const QString& name, const QVariant& value) {
    const auto it = m_paramIndex.constFind(name.toUpper());
    if (it == m_paramIndex.constEnd())
        throw DbError(ErrorKind::Other, QStringLiteral("Parâmetro desconhecido: %1").arg(name), 0, 0, m_sql);
    for (int i : it.value()) setParam(i, value);
}

// The value is kept in m_paramValues whether or not a statement exists, since a later prepare or a
// statement from the cache needs it again. With a statement prepared it is also converted at once,
// so an unsuitable value throws here; otherwise it throws when the statement is prepared.
void Query::setParam(int index, const QVariant& value) {
    if (index < 0 || index >= m_paramValues.size())
        throw DbError(ErrorKind::Other, QStringLiteral("Parâmetro fora dos limites: %1").arg(index), 0, 0,
                      m_sql);
    m_paramValues[index] = value;
    if (m_p.stmt) writeParam(index, value);
}

// The positions of a name are read through the first one. If another was set alone by index, its
// value does not show here.
QVariant Query::param(const QString& name) const {
    const auto it = m_paramIndex.constFind(name.toUpper());
    if (it == m_paramIndex.constEnd() || it.value().isEmpty()) return {};
    return m_paramValues[it.value().front()];
}

// Prepares the statement and tells the type as it is passed, not as declared: a CHAR parameter is
// reported as VarChar, and so is the untyped one of "? IS NULL".
ColumnType Query::paramType(const QString& name) {
    ensurePrepared();
    const auto it = m_paramIndex.constFind(name.toUpper());
    if (it == m_paramIndex.constEnd() || it.value().isEmpty())
        throw DbError(ErrorKind::Other, QStringLiteral("Parâmetro desconhecido: %1").arg(name), 0, 0, m_sql);
    const Slot& s = m_p.in[it.value().front()];
    return columnType(s.type, s.subType, s.scale, s.charset);
}

// Sets nulls through setParam, so the input buffer of a prepared statement is cleared along with
// the stored values.
void Query::clearParams() {
    for (int i = 0; i < m_paramValues.size(); ++i) setParam(i, QVariant());
}

// Converts one value to the type of its slot and puts it in the input buffer. The statement must
// be prepared and the index valid; callers see to both. Numbers are copied with memcpy, which asks
// nothing of the alignment of the target.
void Query::writeParam(int index, const QVariant& v) {
    const Slot& s = m_p.in[index];
    char* base = m_p.inBuf.data();
    auto* nullFlag = reinterpret_cast<short*>(base + s.nullOffset);
    // The null flag alone tells the server that there is no value; the data bytes may keep what
    // they had.
    if (v.isNull() || !v.isValid()) {
        *nullFlag = -1;
        return;
    }
    *nullFlag = 0;
    char* p = base + s.offset;
    switch (s.type) {
    case SQL_SHORT: {
        const qint64 n = toScaledInt(v, s.scale, m_sql);
        // The limits apply to the scaled number: for a NUMERIC with two decimals in a SMALLINT,
        // 327.67 becomes 32767 and fits, 327.68 becomes 32768 and is refused.
        if (n < std::numeric_limits<short>::min() || n > std::numeric_limits<short>::max())
            throw conversionError(QStringLiteral("Valor fora dos limites: %1").arg(v.toString()), m_sql);
        const short x = static_cast<short>(n);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_LONG: {
        const qint64 n = toScaledInt(v, s.scale, m_sql);
        if (n < std::numeric_limits<ISC_LONG>::min() || n > std::numeric_limits<ISC_LONG>::max())
            throw conversionError(QStringLiteral("Valor fora dos limites: %1").arg(v.toString()), m_sql);
        const ISC_LONG x = static_cast<ISC_LONG>(n);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_INT64: {
        const ISC_INT64 x = toScaledInt(v, s.scale, m_sql);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_FLOAT: {
        const float x = static_cast<float>(v.toDouble());
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        bool ok = true;
        const double x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1.0 : 0.0) : v.toDouble(&ok);
        if (!ok)
            throw conversionError(QStringLiteral("Valor numérico inválido: \"%1\"").arg(v.toString()), m_sql);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_BOOLEAN: {
        FB_BOOLEAN x;
        // Four texts count as true, in any letter case; any other text is stored as false without
        // an error.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toLower();
            x = (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("s") ||
                 t == QLatin1String("sim"))
                    ? FB_TRUE
                    : FB_FALSE;
        } else {
            x = v.toBool() ? FB_TRUE : FB_FALSE;
        }
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TYPE_DATE: {
        // Timestamps and texts go through toDateTime, and their time of day is dropped.
        QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : toDateTime(v).date();
        if (!d.isValid()) throw conversionError(QStringLiteral("Data inválida: %1").arg(v.toString()), m_sql);
        const ISC_DATE x = encodeDate(d);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TYPE_TIME: {
        // A text with date and time gives its time here. A time alone, such as "10:30", has no
        // date for toDateTime to read and comes out invalid, so it is tried again below as a time.
        QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : toDateTime(v).time();
        if (!t.isValid() && v.typeId() == QMetaType::QString)
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
        if (!t.isValid()) throw conversionError(QStringLiteral("Hora inválida: %1").arg(v.toString()), m_sql);
        const ISC_TIME x = encodeTime(t);
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_TIMESTAMP: {
        // A date without a time is stored as midnight of that day.
        const QDateTime dt = toDateTime(v);
        if (!dt.isValid())
            throw conversionError(QStringLiteral("Data inválida: %1").arg(v.toString()), m_sql);
        ISC_TIMESTAMP x;
        x.timestamp_date = encodeDate(dt.date());
        x.timestamp_time = encodeTime(dt.time());
        std::memcpy(p, &x, sizeof x);
        break;
    }
    case SQL_VARYING:
    case SQL_TEXT: {
        // The field starts with a two-byte length, followed by the bytes without padding or
        // terminator. Here the value is first turned into those bytes, in a way that depends on
        // its own type; byte arrays go in as they are.
        QByteArray bytes;
        if (v.typeId() == QMetaType::QByteArray) {
            bytes = v.toByteArray();
        } else if (v.typeId() == QMetaType::Bool) {
            bytes = v.toBool() ? "1" : "0";
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            bytes = QByteArray::number(v.toDouble(), 'g', 17);
            // Shortest form that reads back to the same double.
            for (int prec = 1; prec <= 17; ++prec) {
                const QByteArray t = QByteArray::number(v.toDouble(), 'g', prec);
                if (t.toDouble() == v.toDouble()) {
                    bytes = t;
                    break;
                }
            }
        } else if (v.typeId() == QMetaType::QDate) {
            bytes = v.toDate().toString(Qt::ISODate).toLatin1();
        } else if (v.typeId() == QMetaType::QDateTime) {
            bytes = toPlainDateTime(v.toDateTime())
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                        .toLatin1();
        } else {
            bytes = m_tr->database().encode(v.toString(), paramLabel(index));
        }
        // Must come before the copy below, which would otherwise write past the field into its
        // neighbours. s.length counts bytes and leaves out the two length bytes.
        if (static_cast<unsigned>(bytes.size()) > s.length) {
            // Told in characters, as the column's length is.
            const int perChar = std::max(1, m_tr->database().bytesPerChar());
            const qsizetype characters =
                v.typeId() == QMetaType::QString ? v.toString().size() : qsizetype(bytes.size());
            // With a field of 40 bytes and 4 bytes for a character, the limit told is 10.
            throw TextTooLongError(paramLabel(index), characters, int(s.length) / perChar, m_sql);
        }
        const unsigned short len = static_cast<unsigned short>(bytes.size());
        std::memcpy(p, &len, sizeof len);
        std::memcpy(p + sizeof len, bytes.constData(), len);
        break;
    }
    case SQL_BLOB: {
        // The content is sent to the server now; the message holds only the blob's id. An empty
        // value creates an empty blob, which is not the same as null.
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray
                                     ? v.toByteArray()
                                     : m_tr->database().encode(v.toString(), paramLabel(index));
        ISC_QUAD id;
        fb::call(
            m_tr->database(),
            [&] {
                fb::Status st;
                fb::Handle<IBlob> blob(
                    m_tr->database().handle()->createBlob(&st, m_tr->handle(), &id, 0, nullptr));
                // A segment's length has 16 bits, so longer content is split: 70000 bytes go as
                // 32768, 32768 and 4464.
                constexpr int chunk = 32768;
                for (int off = 0; off < bytes.size(); off += chunk) {
                    const int n = std::min(chunk, static_cast<int>(bytes.size()) - off);
                    blob->putSegment(&st, static_cast<unsigned>(n), bytes.constData() + off);
                }
                // Closing completes the blob. If it throws, or a segment failed before, the handle
                // still owns the interface and releases it.
                blob.finish([&](IBlob* b) { b->close(&st); });
            },
            errorContext());
        std::memcpy(p, &id, sizeof id);
        break;
    }
    default:
        throw DbError(ErrorKind::Other, QStringLiteral("Tipo de parâmetro não suportado (%1).").arg(s.type),
                      0, 0, m_sql);
    }
}

// Runs the statement with the values set so far. An earlier cursor is closed first, so a query can
// be executed repeatedly with new values. Rows of a SELECT are then fetched with next; the row of
// another statement that returns values can be read at once.
void Query::execute() {
    close();
    ensurePrepared();
    // Needed although ensurePrepared does the same: that returns early for a statement already
    // prepared, and the transaction may have ended since.
    m_tr->ensureStarted();
    // A statement kept prepared could hold on to what the DDL changes or drops.
    if (m_p.type == StatementType::Ddl) m_tr->database().clearStatementCache();
    // A blob's id is good in the transaction that created it, and the buffer may hold one from an
    // earlier transaction or run. So each execution creates its blobs afresh; the other values are
    // still valid in the buffer.
    for (int i = 0; i < m_paramValues.size(); ++i)
        if (m_p.in[i].type == SQL_BLOB && !m_paramValues[i].isNull()) writeParam(i, m_paramValues[i]);
    fb::call(
        m_tr->database(),
        [&] {
            fb::Status st;
            if (m_p.type == StatementType::Select || m_p.type == StatementType::SelectForUpdate) {
                // Opening the cursor fetches nothing: no row is current until next succeeds.
                // Output goes to outBuf later, in the layout of outMeta.
                m_rs.reset(m_p.stmt->openCursor(&st, m_tr->handle(), m_p.inMeta.get(), m_p.inBuf.data(),
                                                m_p.outMeta.get(), 0));
            } else {
                // INSERT ... RETURNING and EXECUTE PROCEDURE, for example, deliver their row with
                // the call itself, straight into outBuf. There is no cursor in that case.
                const bool hasOutput = !m_p.out.empty();
                m_p.stmt->execute(&st, m_tr->handle(), m_p.inMeta.get(), m_p.inBuf.data(),
                                  hasOutput ? m_p.outMeta.get() : nullptr,
                                  hasOutput ? m_p.outBuf.data() : nullptr);
                m_hasRow = hasOutput;
            }
        },
        errorContext());
}

// Fetches the following row over the previous one in outBuf, so values must be read before the
// next call. Without a cursor it returns false and also drops a row delivered by execute, which is
// to be read without calling next.
bool Query::next() {
    if (!m_rs) {
        m_hasRow = false;
        return false;
    }
    int r = 0;
    fb::call(
        m_tr->database(),
        [&] {
            fb::Status st;
            r = m_rs->fetchNext(&st, m_p.outBuf.data());
        },
        errorContext());
    m_hasRow = r == IStatus::RESULT_OK;
    if (!m_hasRow) {
        // The cursor is freed as soon as the rows run out, not when the query goes; further calls
        // then find no cursor and return false.
        close();
        // The last row stays unreadable: nothing is current after the end.
        m_hasRow = false;
    }
    return m_hasRow;
}

// Lets no exception out, because the destructor calls it. It may be called at any time: without a
// cursor, finish does nothing. The statement stays prepared for another execute.
void Query::close() {
    try {
        fb::call([&] {
            m_rs.finish([](IResultSet* rs) {
                fb::Status st;
                rs->close(&st); // releases on success
            });
        });
    } catch (...) {
        // When closing fails the handle still owns the cursor, so it is released here.
        m_rs.reset();
    }
    m_hasRow = false;
}

// A cursor does not outlive its transaction, but the statement and the values stay, ready for a
// new start.
void Query::transactionEnded() {
    close();
}

// The pointer is cleared after the cursor is closed. From then on an unprepared query throws in
// ensurePrepared until setTransaction gives it a new transaction.
void Query::transactionGone() {
    close();
    m_tr = nullptr;
}

// Asks the server about the prepared statement's last run; a query with no statement prepared
// answers 0.
int Query::rowsAffected() {
    if (!m_p.stmt) return 0;
    return fb::call(
        m_tr->database(),
        [&] {
            fb::Status st;
            return static_cast<int>(m_p.stmt->getAffectedRecords(&st));
        },
        errorContext());
}

// Prepares the statement but does not run it. A statement without a plan gives an empty text.
QString Query::plan(bool detailed) {
    ensurePrepared();
    return fb::call(
        m_tr->database(),
        [&] {
            fb::Status st;
            const char* text = m_p.stmt->getPlan(&st, detailed);
            return text ? QString::fromUtf8(text).trimmed() : QString();
        },
        errorContext());
}

// Fills in the names, types and sizes of the columns when they are first asked for, so queries
// read by index are spared the work. The result and its columnsRead flag are part of m_p, so a
// statement that comes back from the cache need not be described again.
void Query::readColumns() {
    if (m_p.columnsRead) return;
    ensurePrepared();
    // An earlier attempt may have failed half-way and left some columns behind.
    m_p.columns.clear();
    m_p.columnIndex.clear();
    fb::call(
        m_tr->database(),
        [&] {
            fb::Status st;
            const unsigned n = m_p.outMeta->getCount(&st);
            for (unsigned i = 0; i < n; ++i) {
                ColumnInfo c;
                const Slot& s = m_p.out[i];
                Database& db = m_tr->database();
                auto dec = [&](const char* t) { return db.decode(t, static_cast<int>(std::strlen(t))); };
                // The alias is the name that value and columnIndex search by; the underlying field
                // and table are kept beside it.
                c.name = dec(m_p.outMeta->getAlias(&st, i));
                c.field = dec(m_p.outMeta->getField(&st, i));
                c.relation = dec(m_p.outMeta->getRelation(&st, i));
                c.type = columnType(s.type, s.subType, s.scale, s.charset);
                // Turned positive: it is the number of decimals, 2 for a server scale of -2.
                c.scale = s.scale < 0 ? -s.scale : 0;
                c.nullable = m_p.outMeta->isNullable(&st, i);
                if (c.type == ColumnType::Char || c.type == ColumnType::VarChar) {
                    // Lengths come in bytes; a character may take several.
                    c.size = static_cast<int>(s.length / static_cast<unsigned>(db.bytesPerChar()));
                } else {
                    c.size = static_cast<int>(s.length);
                }
                m_p.columns.append(c);
            }
            // The aliases of the tables in the FROM clause are not in the metadata
            // object; the statement's describe information has them.
            if (n > 0) {
                // Asks for two things about each output column: its position and the alias of its
                // table. The answer is a run of items, each one a code byte, a two-byte length
                // with the low byte first, and the value.
                const unsigned char items[] = {isc_info_sql_select, isc_info_sql_describe_vars,
                                               isc_info_sql_sqlda_seq, isc_info_sql_relation_alias,
                                               isc_info_sql_describe_end};
                std::vector<unsigned char> buf(65535);
                m_p.stmt->getInfo(&st, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
                const unsigned char* p = buf.data();
                const unsigned char* end = p + buf.size();
                int seq = -1;
                // A truncated answer ends the loop like a complete one; the columns not reached
                // keep an empty relationAlias.
                while (p < end && *p != isc_info_end && *p != isc_info_truncated) {
                    const unsigned char item = *p++;
                    // These two are bare markers without length or value; reading a length after
                    // them would put the rest of the walk out of step.
                    if (item == isc_info_sql_select || item == isc_info_sql_describe_end) continue;
                    if (p + 2 > end) break;
                    // The bytes 3 and 1, for instance, make 3 + 256 = 259.
                    const int len = p[0] | (p[1] << 8);
                    p += 2;
                    if (item == isc_info_sql_sqlda_seq) {
                        // The server counts columns from 1, the list from 0. The position comes
                        // before the column's other items, so it is remembered for the alias that
                        // follows.
                        seq = static_cast<int>(isc_portable_integer(p, static_cast<short>(len))) - 1;
                    } else if (item == isc_info_sql_relation_alias && seq >= 0 && seq < m_p.columns.size()) {
                        m_p.columns[seq].relationAlias =
                            m_tr->database().decode(reinterpret_cast<const char*>(p), len);
                    }
                    // Also steps over values that aren't used, such as the column count that comes
                    // with describe_vars.
                    p += len;
                }
            }
        },
        errorContext());
    for (int i = 0; i < m_p.columns.size(); ++i) {
        const QString key = m_p.columns[i].name.toUpper();
        // With repeated names the first column wins: for "select A.ID, B.ID", ID finds column 0,
        // and the second is reached by its index.
        if (!m_p.columnIndex.contains(key)) m_p.columnIndex.insert(key, i);
    }
    // Set last, so that a failure above leads to another attempt on the next call.
    m_p.columnsRead = true;
}

// Taken from the slots, without reading the names as column and columnIndex do.
int Query::columnCount() {
    ensurePrepared();
    return static_cast<int>(m_p.out.size());
}

// The reference points into m_p, so it must not be kept past setSql or anything else that releases
// the statement.
const ColumnInfo& Query::column(int index) {
    readColumns();
    if (index < 0 || index >= m_p.columns.size())
        throw DbError(ErrorKind::Other, QStringLiteral("Coluna fora dos limites: %1").arg(index), 0, 0,
                      m_sql);
    return m_p.columns[index];
}

// Ignores letter case and returns -1 for an unknown name, where value by name throws.
int Query::columnIndex(const QString& name) {
    readColumns();
    return m_p.columnIndex.value(name.toUpper(), -1);
}

// Guards the reads from outBuf: without a current row the buffer holds nothing meaningful, and the
// index is used on the slots unchecked afterwards.
void Query::checkRow(int index) {
    if (!m_hasRow) throw DbError(ErrorKind::Other, QStringLiteral("Não há registo corrente."), 0, 0, m_sql);
    if (index < 0 || index >= static_cast<int>(m_p.out.size()))
        throw DbError(ErrorKind::Other, QStringLiteral("Coluna fora dos limites: %1").arg(index), 0, 0,
                      m_sql);
}

bool Query::isNull(int index) {
    checkRow(index);
    return *reinterpret_cast<const short*>(m_p.outBuf.constData() + m_p.out[index].nullOffset) != 0;
}

// Looks the name up for each call; in a loop over many rows, finding the index once with
// columnIndex saves that.
QVariant Query::value(const QString& name) {
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(ErrorKind::Other, QStringLiteral("Coluna desconhecida: %1").arg(name), 0, 0, m_sql);
    return value(i);
}

QVariant Query::value(int index) {
    checkRow(index);
    return readValue(index);
}

// Adds the current row's values behind those already in the list, which is not cleared, so that
// several rows can be gathered in one flat list.
void Query::appendRow(QList<QVariant>& values) {
    // Called just for its exception: with no current row it throws for any index. A row without
    // columns is not an error here.
    if (!m_hasRow) checkRow(0);
    const int n = static_cast<int>(m_p.out.size());
    const qsizetype at = values.size();
    // Made null at once, a column of a value then read into its place: most of a wide
    // row's columns are often null.
    values.resize(at + n);
    // Taken after the resize, which may have moved the elements.
    QVariant* into = values.data() + at;
    const char* base = m_p.outBuf.constData();
    for (int i = 0; i < n; ++i)
        if (*reinterpret_cast<const short*>(base + m_p.out[i].nullOffset) == 0) into[i] = readValue(i);
}

// Converts one column of the row in outBuf; null gives an invalid QVariant. It checks neither row
// nor index, which is the task of its callers, value and appendRow. The result's type follows from
// the column alone, so it is the same for every row that isn't null.
QVariant Query::readValue(int index) {
    const Slot& s = m_p.out[index];
    const char* base = m_p.outBuf.constData();
    if (*reinterpret_cast<const short*>(base + s.nullOffset) != 0) return {};
    const char* p = base + s.offset;
    const int decimals = s.scale < 0 ? -s.scale : 0;
    switch (s.type) {
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        // Undoes the scaling: 1234 with two decimals is returned as the double 12.34.
        if (decimals) return static_cast<double>(x) / static_cast<double>(kPow10[decimals]);
        return static_cast<int>(x);
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, p, sizeof x);
        if (decimals) return static_cast<double>(x) / static_cast<double>(kPow10[decimals]);
        return static_cast<int>(x);
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, p, sizeof x);
        if (decimals) return static_cast<double>(x) / static_cast<double>(kPow10[decimals]);
        // Without decimals a BIGINT stays a 64-bit integer, while the two smaller types become
        // int.
        return static_cast<qlonglong>(x);
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        // Widened, so that FLOAT and DOUBLE columns both arrive as double.
        return static_cast<double>(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN*>(p) != FB_FALSE;
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, p, sizeof x);
        return decodeDate(x);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, p, sizeof x);
        return decodeTime(x);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, p, sizeof x);
        return plainDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time));
    }
    case SQL_TEXT: {
        // Binary data keeps its full declared length; a trailing byte that looks like a blank may
        // be part of the content.
        if (s.charset == kCharsetOctets) return QByteArray(p, static_cast<int>(s.length));
        int len = static_cast<int>(s.length);
        // CHAR columns come padded with blanks.
        while (len > 0 && p[len - 1] == ' ') --len;
        return m_tr->database().decode(p, len);
    }
    case SQL_VARYING: {
        // The length comes first, in two bytes, as writeParam puts it; the rest of the field is
        // not part of the value.
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        if (s.charset == kCharsetOctets) return QByteArray(p + sizeof len, len);
        return m_tr->database().decode(p + sizeof len, len);
    }
    case SQL_BLOB: {
        // The row holds just the blob's id. The content is fetched here, in the query's
        // transaction, each time the column is read.
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        QByteArray data;
        fb::call(
            m_tr->database(),
            [&] {
                fb::Status st;
                fb::Handle<IBlob> blob(
                    m_tr->database().handle()->openBlob(&st, m_tr->handle(), &id, 0, nullptr));
                // Sized once from the blob's length and read in place: a large picture is
                // neither copied on each growth nor spread over fresh pages each time.
                const unsigned char item = isc_info_blob_total_length;
                unsigned char info[16] = {};
                blob->getInfo(&st, 1, &item, sizeof info, info);
                qsizetype total = 0;
                // If the server doesn't give the length, total stays 0 and the whole content goes
                // through the chunk buffer below.
                if (info[0] == isc_info_blob_total_length) {
                    // After the item code come two length bytes, low byte first, then the number
                    // itself from info + 3.
                    const int len = info[1] | (info[2] << 8);
                    if (len > 0 && len <= 8) total = isc_portable_integer(info + 3, static_cast<short>(len));
                }
                data.resize(total > 0 ? total : 0);
                qsizetype at = 0;
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const bool inPlace = at < data.size();
                    // Reads straight into data while announced space is left. After that the chunk
                    // buffer takes over, where a read normally just finds the end; anything more
                    // is appended.
                    char* into = inPlace ? data.data() + at : chunk;
                    const unsigned room =
                        inPlace ? static_cast<unsigned>(std::min<qsizetype>(data.size() - at, 65535))
                                : sizeof chunk;
                    const int r = blob->getSegment(&st, room, into, &got);
                    // RESULT_SEGMENT means that the segment was longer than the room given and its
                    // rest comes with the next read. Both results bring data; any other ends the
                    // loop.
                    if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
                    if (!inPlace) data.append(chunk, static_cast<int>(got));
                    at += got;
                }
                // Cuts off the unused space if fewer bytes came than announced.
                data.truncate(at);
                blob.finish([&](IBlob* b) { b->close(&st); });
            },
            errorContext());
        // Text blobs are decoded once complete, since a character of several bytes may be split
        // between two reads.
        if (s.subType == 1) return m_tr->database().decode(data.constData(), static_cast<int>(data.size()));
        return data;
    }
    default:
        throw DbError(ErrorKind::Other, QStringLiteral("Tipo de coluna não suportado (%1).").arg(s.type), 0,
                      0, m_sql);
    }
}

} // namespace kv::db
