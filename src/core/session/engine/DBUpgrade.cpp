#include "core/session/engine/DBUpgrade.h"

#include "core/CoreSql.h"

#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QLocale>
#include <algorithm>

namespace kv {

using namespace kv::db;

namespace {

// A script with COMMIT or ROLLBACK of its own cannot share the transaction that
// holds the version lock.
bool controlsItsTransaction(const QVector<ScriptStatement>& statements) {
    for (const ScriptStatement& s : statements) {
        const QString k = leadingKeywords(s.text, 1).value(0);
        if (k == QLatin1String("COMMIT") || k == QLatin1String("ROLLBACK")) return true;
    }
    return false;
}

QString applyingText(const DBVersion& v) {
    return QStringLiteral("A aplicar a actualização nº: %1.%2")
        .arg(v.date.toString(QStringLiteral("yyyy-MM-dd")), v.letter);
}

// How long a script with its own COMMIT waits for a row lock, so that touching the
// SISTEMA row we hold ends in an error instead of waiting on ourselves.
constexpr int kOwnTransactionLockWait = 30;

} // namespace

bool DBVersion::operator<(const DBVersion& other) const {
    if (date != other.date) {
        if (!date.isValid()) return true;
        if (!other.date.isValid()) return false;
        return date < other.date;
    }
    return QString::compare(letter, other.letter, Qt::CaseSensitive) < 0;
}

QString DBVersion::text() const {
    return date.toString(QStringLiteral("yyyy-MM-dd")) + letter;
}

DBSchemaError::DBSchemaError(Kind kind, const QString& message, std::optional<DBVersion> version, int line,
                             const QString& statement, const QString& serverText)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message),
      m_version(std::move(version)), m_line(line), m_statement(statement), m_serverText(serverText) {}

QString sqlErrorText(int line, const QString& serverText, const QString& statement) {
    return QStringLiteral("Ocorreu um erro ao executar SQL: \nLinha: %1\nTexto: %2\nSQL: %3")
        .arg(line)
        .arg(serverText, statement);
}

void ReportUpgradeFailure(const DBSchemaError& e) {
    if (e.kind() == DBSchemaError::Kind::InvalidScript)
        ReportWarning(e.message());
    else
        ReportError(e.message());
}

QString DBUpgradeProgress::caption() const {
    return QStringLiteral("A aplicar a actualização nº: %1.%2")
        .arg(QLocale().toString(version.date, QLocale::ShortFormat), version.letter);
}

TDBUpgrade::TargetState TDBUpgrade::ReadVersion(Transaction& tr) {
    TargetState st;
    {
        Query q(tr, CoreSql("DBUpgrade.SelectRdbrelations"));
        q.execute();
        st.hasSistema = q.next();
    }
    if (!st.hasSistema) return st;
    {
        Query q(tr, CoreSql("DBUpgrade.SelectRdbrelationFields"));
        q.execute();
        st.hasLetter = q.next();
    }
    st.version.letter = QStringLiteral("A");
    Query q(tr, st.hasLetter ? CoreSql("DBUpgrade.SelectSistema") : CoreSql("DBUpgrade.SelectSistema2"));
    q.execute();
    if (q.next()) {
        st.version.date = q.isNull(0) ? QDate() : q.value(0).toDate();
        if (st.hasLetter) st.version.letter = q.isNull(1) ? QString() : q.value(1).toString().trimmed();
        q.close();
    }
    return st;
}

QVector<DBUpdateScript> TDBUpgrade::LoadScripts(Database& system, UpdatesTable table, const QDate& from) {
    const QString name =
        table == UpdatesTable::Geral ? QStringLiteral("UPDATES_GERAL") : QStringLiteral("UPDATES_EMPRESAS");
    QString sql = QStringLiteral("SELECT ID, VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT, ESPECIAL FROM ") + name;
    if (from.isValid()) sql += QStringLiteral(" WHERE VERSAO_DATA >= :D");
    sql += QStringLiteral(" ORDER BY 2, 3");

    Transaction tr(system, TransactionOptions::reading());
    Query q(tr, sql);
    if (from.isValid()) q.setParam(QStringLiteral("D"), from);
    q.execute();
    QVector<DBUpdateScript> out;
    while (q.next()) {
        DBUpdateScript s;
        s.id = q.value(0).toLongLong();
        s.version.date = q.value(1).toDate();
        s.version.letter = q.value(2).toString().trimmed();
        s.sql = q.value(3).toString();
        s.especial = !q.isNull(4) && q.value(4).toInt() == 1;
        out.append(s);
    }
    tr.commit();
    return out;
}

bool TDBUpgrade::ExecuteGeral(Database& system, Database& general) {
    return run(system, general, UpdatesTable::Geral);
}

bool TDBUpgrade::ExecuteWork(Database& system, Database& company) {
    return run(system, company, UpdatesTable::Empresas);
}

bool TDBUpgrade::run(Database& system, Database& target, UpdatesTable table) {
    QVector<DBUpdateScript> scripts;
    try {
        TargetState st;
        {
            Transaction tr(target, TransactionOptions::reading());
            st = ReadVersion(tr);
            tr.commit();
        }
        scripts = LoadScripts(system, table, st.version.date);
    } catch (const DbError& e) {
        m_applied = 0;
        fail(DBSchemaError(DBSchemaError::Kind::Other, e.message(), {}, -1, e.statement(), e.message()));
        return false;
    }
    return Execute(target, std::move(scripts));
}

bool TDBUpgrade::Execute(Database& target, QVector<DBUpdateScript> scripts) {
    m_abort = false;
    m_applied = 0;
    m_error.reset();
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const DBUpdateScript& a, const DBUpdateScript& b) { return a.version < b.version; });
    try {
        {
            Transaction tr(target, TransactionOptions::reading());
            m_version = ReadVersion(tr).version;
            tr.commit();
        }
        QVector<DBUpdateScript> due;
        for (const DBUpdateScript& s : scripts)
            if (IsDue(s.version, m_version)) due.append(s);
        for (int i = 0; i < due.size(); ++i) {
            if (m_abort) {
                fail(DBSchemaError(DBSchemaError::Kind::Other,
                                   QStringLiteral("A actualização foi interrompida."), due[i].version));
                return false;
            }
            if (apply(target, due[i], i + 1, due.size())) ++m_applied;
        }
    } catch (const DBSchemaError& e) {
        fail(e);
        return false;
    } catch (const DbError& e) {
        fail(DBSchemaError(DBSchemaError::Kind::Other, e.message(), {}, -1, e.statement(), e.message()));
        return false;
    }
    return true;
}

void TDBUpgrade::fail(const DBSchemaError& e) {
    m_error = e;
}

void TDBUpgrade::lockVersion(Transaction& tr) {
    // A row lock on SISTEMA: a second program waits here, then reads the version
    // the first one wrote.
    for (int attempt = 0;; ++attempt) {
        try {
            Query q(tr, CoreSql("DBUpgrade.UpdateSistema"));
            q.execute();
            if (q.rowsAffected() == 0) {
                Query ins(tr, CoreSql("DBUpgrade.InsertSistema"));
                ins.execute();
            }
            return;
        } catch (const DbError& e) {
            if (e.kind() != ErrorKind::UpdateConflict && e.kind() != ErrorKind::UniqueViolation) throw;
            // Waiting as long as the default allows: the other program has finished, or
            // may finish while we wait again.
            if (lockTimeout < 0 && attempt < 5) {
                tr.rollback();
                tr.start();
                continue;
            }
            throw DBSchemaError(DBSchemaError::Kind::Locked,
                                QStringLiteral("A base de dados está a ser actualizada noutro posto. "
                                               "Tente mais tarde."),
                                {}, -1, {}, e.message());
        }
    }
}

bool TDBUpgrade::apply(Database& target, const DBUpdateScript& script, int index, int count) {
    const DBVersion& v = script.version;
    QVector<ScriptStatement> statements;
    if (!script.especial) {
        QString parseError;
        statements = parseScript(script.sql, &parseError);
        if (!parseError.isEmpty())
            throw DBSchemaError(
                DBSchemaError::Kind::InvalidScript,
                QStringLiteral("O script para actualizar a versão %1 não é válido!").arg(v.text()), v, -1, {},
                parseError);
    }

    DBUpgradeProgress p{v, index, count, 0};
    if (progress) progress(p);

    Transaction lockTr(target, TransactionOptions::writing(lockTimeout));
    lockTr.start();
    TargetState st = ReadVersion(lockTr);
    if (st.hasSistema) {
        lockVersion(lockTr);
        st = ReadVersion(lockTr);
    }
    if (!IsDue(v, st.version)) {
        // Another program applied it meanwhile.
        lockTr.rollback();
        m_version = st.version;
        return false;
    }

    std::optional<Transaction> own;
    Transaction* work = &lockTr;
    if (controlsItsTransaction(statements)) {
        own.emplace(target,
                    TransactionOptions::writing(lockTimeout < 0 ? kOwnTransactionLockWait : lockTimeout));
        own->start();
        work = &*own;
    }
    ScriptRunner runner(*work);
    if (script.especial) {
        try {
            runner.executeStatement(script.sql.trimmed());
        } catch (const DbError& e) {
            throw DBSchemaError(DBSchemaError::Kind::StatementFailed,
                                applyingText(v) + QLatin1Char('\n') +
                                    sqlErrorText(-1, e.message(), script.sql),
                                v, -1, script.sql, e.message());
        }
    } else {
        runner.progress = [&](int done, int total) {
            p.percent = total > 0 ? done * 100 / total : done;
            if (progress) progress(p);
        };
        try {
            runner.run(statements);
        } catch (const ScriptError& e) {
            const QString statement = statements.value(e.statementNumber() - 1).text;
            throw DBSchemaError(DBSchemaError::Kind::StatementFailed,
                                applyingText(v) + QLatin1Char('\n') +
                                    sqlErrorText(e.line(), e.causeMessage(), statement),
                                v, e.line(), statement, e.causeMessage());
        }
    }
    if (own) own->commit();

    if (st.hasSistema) {
        Query stamp(lockTr,
                    st.hasLetter ? CoreSql("DBUpgrade.UpdateSistema2") : CoreSql("DBUpgrade.UpdateSistema3"));
        stamp.setParam(QStringLiteral("VD"), v.date);
        if (st.hasLetter) stamp.setParam(QStringLiteral("VC"), v.letter);
        stamp.execute();
    }
    lockTr.commit();

    Transaction tr(target, TransactionOptions::reading());
    m_version = ReadVersion(tr).version;
    tr.commit();
    return true;
}

} // namespace kv
