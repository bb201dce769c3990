/*
 * Cuts a script into statements in one pass over the characters, then sends them in order through
 * the transaction given to the runner. Parsing touches no database, so the whole text is split
 * before the first statement runs. The terminator and line counter are state of that pass, and
 * each finished piece may change the terminator for the rest. While running, transaction control
 * goes to the transaction object and some client settings are skipped; other text goes to the
 * server unprepared. A database error leaves the loop at once with the statement's number and line
 * attached.
 */
#include "platform/db/Script.h"

#include "platform/db/Database.h"
#include "platform/db/FbClient.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace kv::db {

// The trim also drops the carriage return that a CRLF script leaves before the newline.
QString ScriptStatement::firstLine() const {
    const int nl = text.indexOf(QLatin1Char('\n'));
    return (nl < 0 ? text : text.left(nl)).trimmed();
}

namespace {

// Removes leading blanks and comments, counting the lines they took.
QString stripLeading(const QString& s, int* linesSkipped) {
    int i = 0;
    int lines = 0;
    const int n = s.size();
    for (;;) {
        while (i < n && s[i].isSpace()) {
            if (s[i] == QLatin1Char('\n')) ++lines;
            ++i;
        }
        // Stops on the newline without passing it, so the blank loop above counts it on the next
        // round.
        if (i + 1 < n && s[i] == QLatin1Char('-') && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (i + 1 < n && s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment swallows the rest, which leaves an empty text that finish() then
            // drops.
            const int stop = end < 0 ? n : end + 2;
            lines += s.mid(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
            continue;
        }
        break;
    }
    if (linesSkipped) *linesSkipped = lines;
    return s.mid(i);
}

} // namespace

QVector<ScriptStatement> parseScript(const QString& script, QString* error) {
    if (error) error->clear();
    // Matched against a statement already cut at the current terminator: "SET TERM ^ ;" arrives as
    // "SET TERM ^" and makes "^" current, and "SET TERM ; ^" later restores ";".
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QVector<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const int n = script.size();
    int i = 0;
    int line = 1;
    int stmtStart = 0;
    int stmtLine = 1;
    int number = 0;

    auto finish = [&](int end) {
        const QString raw = script.mid(stmtStart, end - stmtStart);
        int skipped = 0;
        QString text = stripLeading(raw, &skipped).trimmed();
        if (!text.isEmpty()) {
            const auto m = setTerm.match(text);
            if (m.hasMatch()) {
                term = m.captured(1);
            } else {
                ScriptStatement st;
                st.text = text;
                st.line = stmtLine + skipped;
                st.number = ++number;
                out.append(st);
            }
        }
    };

    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The text may span lines and move the counter, so the opening line is kept for the
            // message.
            const int openLine = line;
            bool closed = false;
            ++i;
            while (i < n) {
                if (script[i] == QLatin1Char('\n')) ++line;
                if (script[i] == c) {
                    // A doubled quote stands for one quote inside the text and does not close it.
                    if (i + 1 < n && script[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            // Only the first problem is kept; scanning goes on and the statements are still
            // returned.
            if (!closed && error && error->isEmpty())
                *error =
                    (c == QLatin1Char('"') ? QStringLiteral("Identificador sem aspas finais na linha %1.")
                                           : QStringLiteral("Texto sem plica final na linha %1."))
                        .arg(openLine);
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            if (end < 0 && error && error->isEmpty())
                *error = QStringLiteral("Comentário sem fim na linha %1.").arg(line);
            line += script.mid(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
            continue;
        }
        // Tested after quotes and comments have been passed over, so a terminator inside them does
        // not split the statement.
        if (QStringView(script).mid(i, term.size()) == term) {
            const int termLength = term.size(); // finish() may change the terminator
            finish(i);
            i += termLength;
            stmtStart = i;
            stmtLine = line;
            continue;
        }
        if (c == QLatin1Char('\n')) ++line;
        ++i;
    }
    // The tail after the last terminator; if it holds only blanks or comments, nothing is added.
    finish(n);
    return out;
}

void ScriptRunner::executeStatement(const QString& sql) {
    m_tr.ensureStarted();
    Database& db = m_tr.database();
    const QByteArray text = db.encode(sql);
    // Scripts change the schema: statements kept prepared could stand in their way.
    db.clearStatementCache();
    fb::call(
        db,
        [&] {
            fb::Status st;
            // The null arguments mean no input or output buffers, so the text can neither take
            // parameters nor hand back a row.
            Firebird::ITransaction* t = db.handle()->execute(
                &st, m_tr.handle(), text.size(), text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
            (void)t;
        },
        sql.left(200));
}

void ScriptRunner::run(const QString& script) {
    run(parseScript(script));
}

void ScriptRunner::run(const QVector<ScriptStatement>& statements) {
    const int total = statements.size();
    int done = 0;
    for (const ScriptStatement& s : statements) {
        // Three words are requested so that the test below can tell "ROLLBACK WORK" from longer
        // forms: "ROLLBACK TO SAVEPOINT" gives three and goes to the server as it stands.
        const QStringList kw = leadingKeywords(s.text, 3);
        const QString k0 = kw.value(0);
        try {
            if ((k0 == QLatin1String("COMMIT") || k0 == QLatin1String("ROLLBACK")) && kw.size() <= 2 &&
                (kw.size() == 1 || kw.value(1) == QLatin1String("WORK"))) {
                // An idle transaction is started first, so that there is one to end.
                m_tr.ensureStarted();
                if (k0 == QLatin1String("COMMIT"))
                    m_tr.commit();
                else
                    m_tr.rollback();
                // Later statements need a running transaction again.
                m_tr.start();
            } else if (k0 == QLatin1String("SET") &&
                       (kw.value(1) == QLatin1String("SQL") || kw.value(1) == QLatin1String("NAMES") ||
                        kw.value(1) == QLatin1String("AUTODDL"))) {
                // Client settings of other tools; the connection already has its own.
            } else {
                executeStatement(s.text);
            }
        } catch (const DbError& e) {
            throw ScriptError(e, s.number, s.line, s.firstLine());
        }
        // Skipped settings and transaction control count too, so done reaches total when nothing
        // fails.
        ++done;
        if (progress) progress(done, total);
    }
}

} // namespace kv::db
