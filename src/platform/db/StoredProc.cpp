/*
 * Calls stored procedures by name and reads or moves generators. A StoredProc looks up the
 * procedure's description, builds one statement from it and then passes values by position to the
 * query that runs it. The generator functions each run a query of their own, with the checked name
 * written into the text.
 */
#include "platform/db/StoredProc.h"

#include "platform/db/Transaction.h"

namespace kv::db {

namespace {

// Inputs QTD and "MY COL" give "(:QTD, ?)": one marker per input, in the order of info.inputs,
// which setParam() relies on. No inputs give no parentheses.
QString callText(const ProcedureInfo& info) {
    QStringList args;
    for (const QString& in : info.inputs)
        args << (isPlainIdentifier(in) ? QLatin1Char(':') + in : QStringLiteral("?"));
    const QString name = quoteIdentifier(info.name);
    const QString list = args.isEmpty() ? QString() : QLatin1Char('(') + args.join(QLatin1String(", ")) + QLatin1Char(')');
    return info.selectable ? QStringLiteral("SELECT * FROM %1%2").arg(name, list)
                           : QStringLiteral("EXECUTE PROCEDURE %1%2").arg(name, list);
}

QString checkedGenerator(const QString& name) {
    const QString n = name.trimmed().toUpper();
    if (!isPlainIdentifier(n)) throw DbError(ErrorKind::Other, QStringLiteral("Nome de gerador inválido: %1").arg(name));
    return n;
}

} // namespace

// m_info must stay declared before m_query, whose text is built from it.
StoredProc::StoredProc(Transaction& tr, const QString& name)
    : m_info(tr.database().procedureInfo(tr, name)), m_query(tr, callText(m_info)) {}

bool StoredProc::hasInput(const QString& name) const {
    return m_info.inputs.contains(name.trimmed().toUpper(), Qt::CaseInsensitive);
}

void StoredProc::setParam(const QString& name, const QVariant& value) {
    const int pos = m_info.inputs.indexOf(name.trimmed().toUpper());
    if (pos < 0)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("O procedimento %1 não tem o parâmetro %2.").arg(m_info.name, name));
    m_query.setParam(pos, value);
}

void StoredProc::execute() {
    m_query.execute();
    // The first row is fetched here, so output() works at once; a loop reads a row before it calls
    // next().
    if (m_info.selectable) m_query.next();
}

// GEN_ID adds step and returns the result: from 41, a step of 10 gives 51. A rollback does not
// take it back.
qint64 generatorNext(Transaction& tr, const QString& name, qint64 step) {
    Query q(tr, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(checkedGenerator(name)).arg(step));
    q.execute();
    q.next();
    return q.value(0).toLongLong();
}

// A step of 0 reads the value without moving it.
qint64 generatorCurrent(Transaction& tr, const QString& name) { return generatorNext(tr, name, 0); }

void generatorSet(Transaction& tr, const QString& name, qint64 value) {
    Query q(tr, QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2").arg(checkedGenerator(name)).arg(value));
    q.execute();
}

} // namespace kv::db
