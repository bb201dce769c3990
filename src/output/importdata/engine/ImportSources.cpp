/*
 * Provides the Firebird and text-file sources and chooses a source by its kind. Both sources work
 * alike: Tables() fills a cached list, Fields() and Open() accept just the names found in it, and
 * Next() gives one row per call until it returns false. The Firebird source attaches on first need
 * and holds a database, a transaction and a query, which depend on one another in that order. The
 * text source takes files matching a pattern as its tables and leaves the parsing to TTokenReader.
 */
#include "output/importdata/engine/ImportSources.h"

#include "output/OutputSql.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kv::importdata {

namespace import_int {

// The captured key and equals sign are put back as written and the value up to the next semicolon
// is replaced: "DSN=a;pwd=x" becomes "DSN=a;pwd=***".
QString MaskedConnection(const QString& connection) {
    static const QRegularExpression pwd(QStringLiteral("((?:PWD|PASSWORD)\\s*=)[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    return QString(connection).replace(pwd, QStringLiteral("\\1***"));
}

// A second attachment of the data layer on another Firebird database, read-only.
class TFirebirdSource : public TImportSource {
public:
    TFirebirdSource(const TSourceSettings& s, const TImportLimits& limits) : m_s(s), m_limits(limits) {}
    ~TFirebirdSource() override { Close(); }

    QStringList Tables() override {
        m_tables.clear();
        if (!attach()) return {};
        try {
            db::Query q(*m_tr, OutputSql("ImportData.TabelasFonte"));
            q.execute();
            while (q.next()) m_tables << q.value(0).toString();
        } catch (const std::exception&) {
            // A listing that broke off halfway is dropped, so offered() does not work from part of
            // the tables.
            m_tables.clear();
        }
        return m_tables;
    }

    QList<TImportField> Fields(const QString& table) override {
        if (!offered(table) || !attach()) return {};
        try {
            // The table name goes in as text through the TN macro, because an SQL parameter cannot
            // stand for a table.
            db::Query q(*m_tr, expandMacros(OutputSql("ImportData.PrimeiraLinha"),
                                            {{QStringLiteral("TN"), QuoteSourceTable(table, m_s.format)}}));
            // Preparing is enough to learn the columns; the statement is not executed and no row
            // is fetched.
            q.prepare();
            return ColumnsOf(q);
        } catch (const std::exception&) {
            // The caller sees the same empty list for a failed prepare as for an unknown table;
            // Open() is the method that reports a reason.
            return {};
        }
    }

    void Open(const QString& table) override {
        if (!offered(table))
            throw TImportError(QStringLiteral("A tabela \"%1\" não existe na origem de dados.").arg(table));
        if (!attach()) throw TImportError(QStringLiteral("Não foi possível abrir a base de dados de origem."));
        const QString name = QuoteSourceTable(table, m_s.format);
        // This text is what SelectText() shows. The statement that runs is built separately from
        // ImportData.LerFonte.
        m_select = QStringLiteral("SELECT * FROM ") + name;
        try {
            m_query = std::make_unique<db::Query>(
                *m_tr, expandMacros(OutputSql("ImportData.LerFonte"), {{QStringLiteral("TN"), name}}));
            m_query->execute();
        } catch (const db::DbError& e) {
            // Without a query, Next() returns false after a failed Open(). The attachment and its
            // transaction stay for another try.
            m_query.reset();
            throw TImportError(e.message());
        }
        m_rows = 0;
    }

    bool Next(QVector<QVariant>& row) override {
        if (!m_query) return false;
        try {
            if (!m_query->next()) return false;
        } catch (const db::DbError& e) {
            // Failures while fetching reach the caller as the same exception type as those from
            // Open().
            throw TImportError(e.message());
        }
        // Counted before the test, so a limit of 3 lets three rows through and throws on the
        // fourth.
        if (++m_rows > m_limits.sourceRows)
            throw TImportError(QStringLiteral("A origem tem mais de %1 registos.").arg(m_limits.sourceRows));
        const int n = m_query->columnCount();
        row.resize(n);
        for (int i = 0; i < n; ++i) row[i] = m_query->value(i);
        return true;
    }

    void Close() override {
        // Released in the reverse order of their making: query, transaction, database.
        m_query.reset();
        if (m_tr && m_tr->isActive()) {
            try {
                // The transaction just reads, so a commit that fails loses no data; the error is
                // dropped and the release goes on.
                m_tr->commit();
            } catch (const std::exception&) {
            }
        }
        m_tr.reset();
        if (m_db) {
            try {
                m_db->detach();
            } catch (const std::exception&) {
            }
        }
        m_db.reset();
    }

    QString Description() const override { return databaseName(); }
    QString SelectText() const override { return m_select; }

private:
    QString databaseName() const {
        // Server "srv" with connection "/data/a.fdb" gives "srv:/data/a.fdb"; a blank server
        // leaves the connection text as it is.
        return m_s.fibServer.trimmed().isEmpty() ? m_s.connection
                                                 : m_s.fibServer.trimmed() + QLatin1Char(':') + m_s.connection;
    }
    bool offered(const QString& table) {
        if (m_tables.isEmpty()) Tables();
        return m_tables.contains(table);
    }
    // Any failure leaves the database closed, without a message.
    bool attach() {
        // Repeated calls share one attachment and the transaction started with it.
        if (m_db && m_db->isConnected()) return true;
        if (m_s.connection.trimmed().isEmpty()) return false;
        try {
            m_db = std::make_unique<db::Database>();
            db::ConnectParams p;
            p.database = databaseName();
            p.user = m_s.fibUser;
            p.password = m_s.fibPassword;
            // In Firebird, NONE means that text is passed on without conversion between character
            // sets.
            p.charset = m_s.fibCharset.isEmpty() ? QStringLiteral("NONE") : m_s.fibCharset;
            p.role = m_s.fibRole;
            m_db->attach(p);
            // Built on the attached database, so it has to follow attach(); the queries of this
            // class run inside it.
            m_tr = std::make_unique<db::Transaction>(*m_db, db::TransactionOptions::reading());
            m_tr->start();
            return true;
        } catch (const std::exception&) {
            // The transaction goes before the database it was built on. With both null, the next
            // call starts over.
            m_tr.reset();
            m_db.reset();
            return false;
        }
    }

    TSourceSettings m_s;
    TImportLimits m_limits;
    // Members are destroyed in reverse order, so the query and then the transaction go before the
    // database; keep these three in this order.
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_query;
    QStringList m_tables;
    QString m_select;
    qint64 m_rows = 0;
};

// Delimited text files: the connection text is a path pattern, each file a table.
class TTextSource : public TImportSource {
public:
    TTextSource(const TSourceSettings& s, const TImportLimits& limits) : m_s(s), m_limits(limits) {}

    QStringList Tables() override { return m_tables = TextFilesMatching(m_s.connection); }

    QList<TImportField> Fields(const QString& table) override {
        // An unlisted name gives an empty list, but a listed file that cannot be read throws
        // TImportError out of AnalyseTextFile().
        if (!offered(table)) return {};
        QList<TImportField> fields;
        for (const TFieldRec& r : AnalyseTextFile(path(table), m_s.txtDelimiter, m_s.txtQuoted, m_s.txtHeader, m_limits)) {
            TImportField f;
            f.name = r.FstrFieldName;
            f.typeName = r.FstrFieldType;
            f.size = r.FiFieldLength;
            fields << f;
        }
        return fields;
    }

    void Open(const QString& table) override {
        if (!offered(table)) throw TImportError(QStringLiteral("O ficheiro \"%1\" não existe.").arg(table));
        // A new reader per Open() starts again from the top of the file.
        m_reader = std::make_unique<TTokenReader>(path(table), m_s.txtDelimiter, m_s.txtQuoted, m_limits);
        // Skips the header through its EndOfLine. An empty file returns EndOfLine at once, so the
        // loop ends there too.
        if (m_s.txtHeader)
            while (m_reader->GetNextToken() != TTokenReader::EndOfLine) {
            }
    }

    bool Next(QVector<QVariant>& row) override {
        if (!m_reader) return false;
        for (;;) {
            // Has to come before reading: past the end GetNextToken() keeps returning EndOfLine,
            // and the empty rows this makes would keep the loop going forever.
            if (m_reader->AtEnd()) return false;
            row.clear();
            // The raw token is compared and the quotes are removed afterwards, so a quoted field
            // holding just a line break is not taken for EndOfLine.
            for (QString t = m_reader->GetNextToken(); t != TTokenReader::EndOfLine; t = m_reader->GetNextToken())
                row.append(m_s.txtQuoted ? UnquoteField(t) : t);
            // A blank line holds no row.
            if (row.size() == 1 && row.first().toString().isEmpty()) continue;
            if (row.isEmpty()) continue;
            return true;
        }
    }

    void Close() override { m_reader.reset(); }
    QString Description() const override { return {}; }

private:
    QString path(const QString& table) const { return QFileInfo(m_s.connection).dir().filePath(table); }
    bool offered(const QString& table) {
        if (m_tables.isEmpty()) Tables();
        return m_tables.contains(table);
    }

    TSourceSettings m_s;
    TImportLimits m_limits;
    QStringList m_tables;
    std::unique_ptr<TTokenReader> m_reader;
};

} // namespace import_int

std::unique_ptr<TImportSource> MakeFirebirdSource(const TSourceSettings& settings, const TImportLimits& limits) {
    return std::make_unique<import_int::TFirebirdSource>(settings, limits);
}

std::unique_ptr<TImportSource> MakeTextSource(const TSourceSettings& settings, const TImportLimits& limits) {
    return std::make_unique<import_int::TTextSource>(settings, limits);
}

std::unique_ptr<TImportSource> MakeSource(const TSourceSettings& settings, const TImportLimits& limits) {
    // sdtADO leaves the switch and gets the ODBC source, as does a value without a case.
    switch (settings.kind) {
    case TSrcDBType::sdtFIB:
        return MakeFirebirdSource(settings, limits);
    case TSrcDBType::sdtTXT:
        return MakeTextSource(settings, limits);
    case TSrcDBType::sdtADO:
        break;
    }
    return MakeOdbcSource(settings, limits);
}

} // namespace kv::importdata
