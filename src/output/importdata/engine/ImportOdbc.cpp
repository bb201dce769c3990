/*
 * Reads import tables through Qt Sql's QODBC driver, with a connection name of its own for each
 * source object. Listing, describing and opening a table share that one connection, which is
 * opened on first need and looked up by name rather than kept in a member. A table name is checked
 * against the cached list before it goes into SQL text. Open() then runs the select, and Next()
 * hands out its rows one at a time while counting them against the row limit.
 */
#include "output/importdata/engine/ImportSources.h"

#include "core/common/engine/FieldFormats.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>

namespace kv::importdata {

namespace import_int {

// Types without a case keep the String type name and the default kind of TImportField.
TImportField OdbcField(const QSqlField& f) {
    TImportField r;
    r.name = f.name();
    // Qt gives a negative length when it is not known: -1 becomes 0, while 50 stays 50.
    r.size = f.length() > 0 ? f.length() : 0;
    FieldType type = FieldType::String;
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        type = FieldType::Boolean;
        r.kind = TValueKind::Boolean;
        r.boolean = true;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        type = FieldType::Integer;
        r.kind = TValueKind::Integer;
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        type = FieldType::LargeInt;
        r.kind = TValueKind::Integer;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        type = FieldType::Float;
        r.kind = TValueKind::Float;
        break;
    case QMetaType::QDate:
        type = FieldType::Date;
        r.kind = TValueKind::Date;
        break;
    case QMetaType::QTime:
        type = FieldType::Time;
        r.kind = TValueKind::Time;
        break;
    case QMetaType::QDateTime:
        type = FieldType::DateTime;
        r.kind = TValueKind::Timestamp;
        break;
    case QMetaType::QByteArray:
        // Just the type name changes for binary data; the kind keeps its default.
        type = FieldType::Blob;
        break;
    default:
        break;
    }
    r.typeName = FieldTypeName(type);
    return r;
}

// A data source of the system's ODBC manager through Qt Sql: a DSN, or a connection
// string ("DRIVER=...;DATABASE=...").
class TOdbcSource : public TImportSource {
public:
    TOdbcSource(const TSourceSettings& s, const TImportLimits& limits) : m_s(s), m_limits(limits) {
        // Shared by the sources of the whole process and atomic, so two threads cannot draw the
        // same number: the first source gets kv_importacao_0, the next kv_importacao_1. A repeated
        // name would make addDatabase replace a connection still in use.
        static QAtomicInt serial;
        m_name = QStringLiteral("kv_importacao_%1").arg(serial.fetchAndAddRelaxed(1));
    }
    ~TOdbcSource() override {
        // The query has to be gone before removeDatabase, since Qt leaves queries on a removed
        // connection unusable.
        Close();
        if (QSqlDatabase::contains(m_name)) QSqlDatabase::removeDatabase(m_name);
    }

    QStringList Tables() override {
        m_tables.clear();
        // If the connection does not open, the list stays empty and offered() asks again on its
        // next call.
        if (open()) m_tables = QSqlDatabase::database(m_name, false).tables(QSql::Tables);
        return m_tables;
    }

    QList<TImportField> Fields(const QString& table) override {
        if (!offered(table) || !open()) return {};
        QList<TImportField> fields;
        const QSqlRecord rec = QSqlDatabase::database(m_name, false).record(table);
        for (int i = 0; i < rec.count(); ++i) fields << OdbcField(rec.field(i));
        return fields;
    }

    void Open(const QString& table) override {
        if (!offered(table))
            throw TImportError(QStringLiteral("A tabela \"%1\" não existe na origem de dados.").arg(table));
        if (!open()) throw TImportError(QStringLiteral("Não foi possível abrir a origem de dados ODBC."));
        // By now the name is known to be in the source's own list; it is quoted as well because it
        // becomes part of the statement.
        m_select = QStringLiteral("SELECT * FROM ") + QuoteSourceTable(table, m_s.format);
        m_query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_name, false));
        // Has to be set before exec to take effect; it spares Qt from caching rows for backward
        // moves.
        m_query->setForwardOnly(true);
        if (!m_query->exec(m_select)) {
            // The text is copied out first because the reset destroys the query that holds the
            // error.
            const QString why = m_query->lastError().text();
            m_query.reset();
            throw TImportError(why);
        }
        m_rows = 0;
    }

    bool Next(QVector<QVariant>& row) override {
        if (!m_query || !m_query->next()) return false;
        // Exactly sourceRows rows pass: with a limit of 3, the fourth row throws.
        if (++m_rows > m_limits.sourceRows)
            throw TImportError(QStringLiteral("A origem tem mais de %1 registos.").arg(m_limits.sourceRows));
        const QSqlRecord rec = m_query->record();
        row.resize(rec.count());
        for (int i = 0; i < rec.count(); ++i) row[i] = m_query->value(i);
        return true;
    }

    void Close() override {
        // The query goes first, as it works on the connection closed next. The connection stays
        // registered, so open() can reuse it.
        m_query.reset();
        if (QSqlDatabase::contains(m_name)) QSqlDatabase::database(m_name, false).close();
    }

    QString Description() const override { return MaskedConnection(m_s.connection); }
    QString SelectText() const override { return m_select; }

private:
    bool offered(const QString& table) {
        if (m_tables.isEmpty()) Tables();
        return m_tables.contains(table);
    }
    bool open() {
        if (m_s.connection.trimmed().isEmpty() || !QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            return false;
        // The registered name is reused after a Close(); the second argument of database() keeps
        // Qt from opening it before the settings below are in place.
        QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                         : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        if (db.isOpen()) return true;
        db.setDatabaseName(m_s.connection);
        // Connection options count only if set before open().
        db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
        return db.open();
    }

    TSourceSettings m_s;
    TImportLimits m_limits;
    QString m_name;
    // Result of the last Tables() call; an empty list makes offered() fetch it again.
    QStringList m_tables;
    QString m_select;
    // Null unless a select is open, in which case Next() has rows to look for.
    std::unique_ptr<QSqlQuery> m_query;
    qint64 m_rows = 0;
};

} // namespace import_int

std::unique_ptr<TImportSource> MakeOdbcSource(const TSourceSettings& settings, const TImportLimits& limits) {
    return std::make_unique<import_int::TOdbcSource>(settings, limits);
}

bool OdbcDriverAvailable() {
    return QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"));
}

} // namespace kv::importdata
