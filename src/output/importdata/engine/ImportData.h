#pragma once

// Copying rows of an outside source (an ODBC connection, a Firebird database, delimited
// text files) into one of the program's master tables: the sources, the destination's
// fields, the insert statement, the run and the saved profiles.

#include "output/importdata/engine/TokenReader.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace kv::db {
class Transaction;
}

namespace kv::importdata {

// The kinds of source, by their index in the selector and the profile's "Origem".
enum class TSrcDBType { sdtADO = 0, sdtFIB = 1, sdtTXT = 2 };

// How a source table's name is written in its queries ("Formato da consulta").
enum class TQueryFormat { Plain = 0, DoubleQuoted = 1, Brackets = 2 };
QString QuoteSourceTable(const QString& table, TQueryFormat format);

// What a value read as text becomes before it reaches the column.
enum class TValueKind { Text, Integer, Float, Date, Time, Timestamp, Boolean };

// A field of the destination or of the source, as the trees show it.
struct TImportField {
    QString name;
    QString typeName; // the Portuguese name of its type, or the guessed text type
    int size = 0;
    TValueKind kind = TValueKind::Text;
    bool boolean = false; // BOOLEAN, or a small integer of the program's boolean domain
    bool key = false;     // of the destination's primary key
};

// A destination field linked to a source field: both by position in their lists.
struct TImportLink {
    int destPos = -1;
    QString sourceName;
    int sourcePos = -1;
};

// The tables the record windows import into.
const QStringList& ImportTables();
// True for one of those tables that the database has.
bool IsImportTable(db::Transaction& tr, const QString& table);
// The destination's fields in their order; empty for a table that is not an import table.
QList<TImportField> DestinationFields(db::Transaction& tr, const QString& table);

// "INSERT INTO T (A,B) VALUES (:P3,:P6);": the linked columns in destination order, each
// with ":P" + its destination position; names that need it quoted.
QString BuildInsertSql(const QString& table, const QList<TImportField>& dest, QList<TImportLink> links);

// What page 1 sets about the source.
struct TSourceSettings {
    TSrcDBType kind = TSrcDBType::sdtADO;
    QString connection;
    TQueryFormat format = TQueryFormat::Plain;
    // Firebird
    QString fibServer;
    QString fibUser = QStringLiteral("SYSDBA");
    QString fibPassword; // never saved
    QString fibCharset = QStringLiteral("ISO8859_1");
    QString fibRole;
    // text
    bool txtHeader = false;
    bool txtQuoted = false;
    QChar txtDelimiter = QLatin1Char(',');
};

// The character sets the Firebird group offers, in order.
const QStringList& FirebirdCharsets();

// A source: its tables, a table's fields and its rows one at a time. Failures to open
// give empty lists; reading rows throws TImportError.
class TImportSource {
public:
    virtual ~TImportSource() = default;
    virtual QStringList Tables() = 0;
    virtual QList<TImportField> Fields(const QString& table) = 0;
    // Starts reading the table's rows; the statement it runs, if any, is SelectText().
    virtual void Open(const QString& table) = 0;
    // The next row's values by source position; false at the end.
    virtual bool Next(QVector<QVariant>& row) = 0;
    virtual void Close() = 0;
    // What the results box shows first: the connection.
    virtual QString Description() const = 0;
    virtual QString SelectText() const { return {}; }
};

// The source the settings describe.
std::unique_ptr<TImportSource> MakeSource(const TSourceSettings& settings, const TImportLimits& limits = {});

// True when Qt Sql's ODBC driver is installed.
bool OdbcDriverAvailable();

// Every file the pattern matches (wildcards in its file name), by name.
QStringList TextFilesMatching(const QString& pattern);

struct TImportResult {
    int created = 0;
    int errors = 0;
    bool stopped = false;
    QStringList lines; // the results box
};

// Called after each row with the rows read so far; false stops the run there.
using TImportProgress = std::function<bool(int rows)>;

// Inserts every row of the source's table into the destination in the caller's
// transaction (started when idle, left open): one prepared statement for all rows, a
// row whose insert fails (or a text row without a linked field, or a linked key with no
// value, as a source gives for a key it cannot convert) counted as an error.
// Throws TImportError when the destination is not an import table or the source cannot
// be read.
TImportResult RunImport(db::Transaction& tr, const QString& table, const QList<TImportField>& dest,
                        const QList<TImportLink>& links, TImportSource& source, const QString& sourceTable,
                        const TImportProgress& progress = {});

// A saved profile (".def"): the source settings, the chosen table's position and the
// links by name. The Firebird password is never written.
struct TImportProfile {
    TSourceSettings source;
    int table = -1;
    QList<QPair<QString, QString>> relations; // destination field, source field
};
// False, with the reason in *error, when the file cannot be written.
bool SaveImportProfile(const QString& file, const TImportProfile& profile, QString* error = nullptr);
// Throws TImportError when the file cannot be read or is too large for a profile.
TImportProfile LoadImportProfile(const QString& file);

} // namespace kv::importdata
