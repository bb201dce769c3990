/*
 * Turns rows read from an outside source into inserts on a master table, and keeps the import's
 * settings in an ini profile. A caller gets the destination's fields from DestinationFields, links
 * them to source fields by position and hands both to RunImport, which builds one insert from the
 * links, then reads, converts and inserts row by row. The positions in the field list tie the
 * steps together: they name the statement's parameters and pick the type each value is converted
 * to, so the same list must serve from linking to the run. The run leaves the transaction open,
 * and the caller decides whether the rows stay. Profiles hold the links by name instead, with the
 * character set as an index into the fixed list here.
 */
#include "output/importdata/engine/ImportData.h"

#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/Numbers.h"
#include "core/common/engine/SchemaNames.h"
#include "output/OutputSql.h"
#include "output/importdata/engine/ImportSources.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kv::importdata {

namespace import_int {

// Groups the column types by how a value read as text has to be parsed. What the switch does not
// list falls to Text, which TextValue passes on unchanged.
TValueKind KindOfColumn(db::ColumnType t) {
    switch (t) {
    case db::ColumnType::SmallInt:
    case db::ColumnType::Integer:
    case db::ColumnType::BigInt:
        return TValueKind::Integer;
    case db::ColumnType::Numeric:
    case db::ColumnType::Float:
    case db::ColumnType::Double:
        return TValueKind::Float;
    case db::ColumnType::Date:
        return TValueKind::Date;
    case db::ColumnType::Time:
        return TValueKind::Time;
    case db::ColumnType::Timestamp:
        return TValueKind::Timestamp;
    case db::ColumnType::Boolean:
        return TValueKind::Boolean;
    default:
        return TValueKind::Text;
    }
}

// Describes the columns of a prepared query; no row is needed. Only a real BOOLEAN column is
// marked boolean here: DestinationFields adds the ones kept as small integers, which nothing in
// the column type tells apart.
QList<TImportField> ColumnsOf(db::Query& q) {
    QList<TImportField> fields;
    for (int i = 0; i < q.columnCount(); ++i) {
        const db::ColumnInfo& c = q.column(i);
        TImportField f;
        f.name = c.name;
        f.typeName = FieldTypeName(kv::FieldTypeOfColumn(c.type));
        f.size = c.size;
        f.kind = KindOfColumn(c.type);
        f.boolean = c.type == db::ColumnType::Boolean;
        fields << f;
    }
    return fields;
}

// Text read from a file into the destination's type: pt_PT dates and times, a decimal
// comma; what does not read as the type goes as it is, for the database to refuse.
QVariant TextValue(const QString& text, const TImportField& dest) {
    // Tested before the empty check, so a boolean destination gets 1 or 0 even from empty text,
    // and never null.
    if (dest.boolean) return TextIsTrue(text) ? 1 : 0;
    const QString v = text.trimmed();
    // Empty text becomes null for numbers and dates, where it has no reading of its own; a text
    // column keeps its empty string.
    if (dest.kind != TValueKind::Text && v.isEmpty()) return {};
    bool ok = false;
    switch (dest.kind) {
    case TValueKind::Integer: {
        // "12" gives 12, while "12,5" is no integer, leaves the switch and goes on as the text
        // "12,5".
        const qlonglong n = v.toLongLong(&ok);
        if (ok) return n;
        break;
    }
    case TValueKind::Float: {
        const double d = CommaToDot(v).toDouble(&ok);
        if (ok) return d;
        break;
    }
    case TValueKind::Date:
        // The first format that reads the text wins, and with slashes the day comes first:
        // "03/04/2024" is 3 April.
        for (const char* fmt : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd-MM-yyyy", "dd.MM.yyyy"}) {
            const QDate d = QDate::fromString(v, QLatin1String(fmt));
            if (d.isValid()) return d;
        }
        break;
    case TValueKind::Time:
        for (const char* fmt : {"HH:mm:ss", "HH:mm", "H:mm", "H:mm:ss"}) {
            const QTime t = QTime::fromString(v, QLatin1String(fmt));
            if (t.isValid()) return t;
        }
        break;
    case TValueKind::Timestamp:
        // The last format takes a date alone, so "03/04/2024" becomes midnight of that day.
        for (const char* fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy H:mm", "yyyy-MM-dd HH:mm:ss",
                                "yyyy-MM-ddTHH:mm:ss", "dd/MM/yyyy"}) {
            const QDateTime t = QDateTime::fromString(v, QLatin1String(fmt));
            if (t.isValid()) return t;
        }
        break;
    default:
        break;
    }
    // Hands back the text as it came, not the trimmed copy, so a text column keeps its leading and
    // trailing spaces.
    return text;
}

// Strings take the whole conversion of TextValue; values the source already typed pass through,
// save those for a boolean destination, which become 1 or 0. A null that is not a string stays
// null even there, so it is not taken for false.
QVariant SourceValue(const QVariant& value, const TImportField& dest, bool sourceBoolean) {
    if (value.typeId() == QMetaType::QString) return TextValue(value.toString(), dest);
    if (dest.boolean && !value.isNull()) {
        // A source field known to be boolean may deliver a number, where anything but zero is
        // true: -1 gives 1. Without that knowledge the value is judged by its text.
        if (sourceBoolean || value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
        return TextIsTrue(value.toString()) ? 1 : 0;
    }
    return value;
}

} // namespace import_int

using namespace import_int;

// The closing character is doubled inside the name so that it cannot end the quoting early: A"B
// becomes "A""B", and A]B becomes [A]]B]. Plain leaves the name as it is.
QString QuoteSourceTable(const QString& table, TQueryFormat format) {
    switch (format) {
    case TQueryFormat::DoubleQuoted:
        return QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    case TQueryFormat::Brackets:
        return QLatin1Char('[') + QString(table).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
    case TQueryFormat::Plain:
        break;
    }
    return table;
}

const QStringList& ImportTables() {
    static const QStringList tables = {
        QStringLiteral("CLIENTES"),  QStringLiteral("FORNECEDORES"), QStringLiteral("ARTIGOS"),
        QStringLiteral("CONTACTOS"), QStringLiteral("VENDEDORES"),   QStringLiteral("PESSOAL"),
        QStringLiteral("EQUIPAMENTOS"), QStringLiteral("OBRAS")};
    return tables;
}

// The fixed list is looked at first, so the database is asked only about names in it. The
// comparison is case-sensitive: "clientes" does not match.
bool IsImportTable(db::Transaction& tr, const QString& table) {
    return ImportTables().contains(table) && IsUserTable(tr, table);
}

// Combines three lookups: the column types from a prepared statement, the domain of each column,
// and the primary key. The list keeps the statement's column order, which is what TImportLink's
// destPos counts in.
QList<TImportField> DestinationFields(db::Transaction& tr, const QString& table) {
    if (!IsImportTable(tr, table)) return {};
    db::Query q(tr, expandMacros(OutputSql("ImportData.PrimeiraLinha"),
                                 {{QStringLiteral("TN"), db::quoteIdentifier(table)}}));
    // Preparing is enough to learn the columns; the statement is not executed.
    q.prepare();
    QList<TImportField> fields = ColumnsOf(q);
    // The program's booleans are small integers of one domain.
    db::Query d(tr, OutputSql("ImportData.Dominios"));
    d.setParam(QStringLiteral("R"), table);
    d.execute();
    QHash<QString, QString> domains;
    while (d.next()) domains.insert(d.value(0).toString(), d.value(1).toString());
    const QStringList key = TablePrimaryKeyFields(tr, table).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (TImportField& f : fields) {
        // Only the flag changes: kind stays as the column type gave it, and the conversions test
        // the flag before the kind.
        if (domains.value(f.name) == QLatin1String("D_BOOL")) f.boolean = true;
        f.key = key.contains(f.name);
    }
    return fields;
}

// The links come by value, so sorting them leaves the caller's order alone. Parameters are named
// by destination position and not by their place in the statement: links to positions 6 and 3 give
// :P3,:P6. RunImport looks them up by these names, so both must change together.
QString BuildInsertSql(const QString& table, const QList<TImportField>& dest, QList<TImportLink> links) {
    std::sort(links.begin(), links.end(),
              [](const TImportLink& a, const TImportLink& b) { return a.destPos < b.destPos; });
    QStringList columns, params;
    for (const TImportLink& l : links) {
        // A link outside the field list is dropped; RunImport applies the same test, which keeps
        // its bindings in step with the parameters written here.
        if (l.destPos < 0 || l.destPos >= dest.size()) continue;
        columns << db::quoteIdentifier(dest.at(l.destPos).name);
        params << QStringLiteral(":P") + QString::number(l.destPos);
    }
    return QStringLiteral("INSERT INTO ") + db::quoteIdentifier(table) + QStringLiteral(" (") +
           columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + params.join(QLatin1Char(',')) +
           QStringLiteral(");");
}

// The order is part of the profile format, since profiles store a set by its index: ISO8859_1 is
// 9, after the nine names before it. A name inserted or moved would make saved profiles load
// another set, so new ones belong at the end.
const QStringList& FirebirdCharsets() {
    static const QStringList sets = [] {
        QStringList s = {QStringLiteral("NONE"),      QStringLiteral("OCTETS"),    QStringLiteral("ASCII"),
                         QStringLiteral("UNICODE_FSS"), QStringLiteral("SJIS_0208"), QStringLiteral("EUCJ_0208"),
                         QStringLiteral("DOS437"),    QStringLiteral("DOS850"),    QStringLiteral("DOS865")};
        for (int i = 1; i <= 9; ++i) s << QStringLiteral("ISO8859_%1").arg(i);
        s << QStringLiteral("ISO8859_13");
        for (const char* c : {"DOS852", "DOS857", "DOS860", "DOS861", "DOS863", "CYRL", "DOS737", "DOS775", "DOS858",
                              "DOS862", "DOS864", "DOS866", "DOS869"})
            s << QLatin1String(c);
        // The WIN sets are added in two runs because NEXT sits between WIN1254 and WIN1255, at
        // index 37.
        for (int i = 1250; i <= 1254; ++i) s << QStringLiteral("WIN%1").arg(i);
        s << QStringLiteral("NEXT");
        for (int i = 1255; i <= 1257; ++i) s << QStringLiteral("WIN%1").arg(i);
        s << QStringLiteral("KSC_5601") << QStringLiteral("BIG_5") << QStringLiteral("GB_2312");
        return s;
    }();
    return sets;
}

// Returns bare file names, without the folder of the pattern, sorted with no regard to case.
// Hidden and system files are included; a blank pattern gives an empty list.
QStringList TextFilesMatching(const QString& pattern) {
    if (pattern.trimmed().isEmpty()) return {};
    const QFileInfo info(pattern);
    QDir dir = info.dir();
    const QStringList names =
        dir.entryList({info.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    return names;
}

// Each row read counts once, as created or as an error: ten rows with two short and one refused
// give 7 and 3. Only database errors on a row are absorbed; a failure while reading the source
// leaves the function, as does a lost connection.
TImportResult RunImport(db::Transaction& tr, const QString& table, const QList<TImportField>& dest,
                        const QList<TImportLink>& links, TImportSource& source, const QString& sourceTable,
                        const TImportProgress& progress) {
    if (!IsImportTable(tr, table))
        throw TImportError(QStringLiteral("A tabela \"%1\" não pode receber dados importados.").arg(table));
    TImportResult r;
    r.lines << source.Description() << QString()
            << QStringLiteral("A importar dados para a tabela [") + table + QStringLiteral("].") << QString();
    tr.ensureStarted();
    source.Open(sourceTable);
    if (!source.SelectText().isEmpty()) r.lines << QStringLiteral("SQL: ") + source.SelectText();
    const QList<TImportField> sourceFields = source.Fields(sourceTable);

    // What a link needs for every row, worked out once before the loop. The dest pointer goes into
    // the caller's field list, which must not change during the run.
    struct Bound {
        QVector<int> positions;
        const TImportField* dest;
        int sourcePos;
        bool sourceBoolean;
    };
    QString sql = BuildInsertSql(table, dest, links);
    // The layer prepares one statement without its closing ";".
    if (sql.endsWith(QLatin1Char(';'))) sql.chop(1);
    db::Query insert(tr, sql);
    insert.prepare();
    QVector<Bound> bound;
    for (const TImportLink& l : links) {
        if (l.destPos < 0 || l.destPos >= dest.size()) continue;
        // The position is checked because the source may list fewer fields than the link expects;
        // it then counts as not boolean.
        const bool srcBool = l.sourcePos >= 0 && l.sourcePos < sourceFields.size() && sourceFields[l.sourcePos].boolean;
        bound.append({insert.paramPositions(QStringLiteral("P") + QString::number(l.destPos)), &dest[l.destPos],
                      l.sourcePos, srcBool});
    }
    QVector<QVariant> row;
    int rows = 0;
    while (source.Next(row)) {
        ++rows;
        // Checked before any value is set, so a row too short for one link is left out whole and
        // not inserted in part.
        bool complete = true;
        for (const Bound& b : bound)
            if (b.sourcePos < 0 || b.sourcePos >= row.size()) complete = false;
        if (!complete) {
            ++r.errors; // a short row: no value for a linked field
        } else {
            try {
                bool semChave = false;
                for (const Bound& b : bound) {
                    const QVariant v = SourceValue(row.at(b.sourcePos), *b.dest, b.sourceBoolean);
                    // A key the source could not give (an ODBC driver reads a value it cannot
                    // convert as null) would take a generated one: the row is not the source's.
                    if (b.dest->key && (v.isNull() || !v.isValid())) semChave = true;
                    // Each row that gets as far as the insert sets every parameter again, so
                    // nothing carries over from the row before.
                    for (int p : b.positions) insert.setParam(p, v);
                }
                if (semChave) {
                    ++r.errors;
                } else {
                    insert.execute();
                    ++r.created;
                }
            } catch (const db::DbError& e) {
                // Without a connection no later row could be inserted either, so the run ends here
                // and does not count them one by one.
                if (e.kind() == db::ErrorKind::LostConnect) throw;
                // A value the column refuses, or the server undoing the failed statement
                // only: the row counts as an error and the run goes on.
                ++r.errors;
            }
        }
        // Called for failed rows too, after the row has been counted: a stop keeps what was
        // inserted up to and including this row.
        if (progress && !progress(rows)) {
            r.stopped = true;
            break;
        }
    }
    source.Close();
    r.lines << QStringLiteral("Registos Criados: ") + QString::number(r.created)
            << QStringLiteral("Erros Detectados: ") + QString::number(r.errors) << QString()
            << QStringLiteral("Importação Concluída!") << QString()
            << QStringLiteral("Prima o botão TERMINAR para efectivar a importação.");
    return r;
}

bool SaveImportProfile(const QString& file, const TImportProfile& p, QString* error) {
    TMyIniFile ini(file);
    // Starts from an empty profile, so links from an earlier save do not mix with the new ones.
    ini.Clear();
    const QString ds = QStringLiteral("DataSource");
    const TSourceSettings& s = p.source;
    ini.WriteInteger(ds, QStringLiteral("Origem"), int(s.kind));
    ini.WriteString(ds, QStringLiteral("Conexao"), s.connection);
    ini.WriteInteger(ds, QStringLiteral("Tabela"), p.table);
    ini.WriteInteger(ds, QStringLiteral("Select"), int(s.format));
    for (const auto& [destName, srcName] : p.relations) ini.WriteString(QStringLiteral("Relations"), destName, srcName);
    ini.WriteString(ds, QStringLiteral("FIBServerName"), s.fibServer);
    ini.WriteString(ds, QStringLiteral("FIBUserName"), s.fibUser);
    // The password is asked for when needed, never kept in a file.
    ini.WriteInteger(ds, QStringLiteral("FIBCharSet"), std::max(0, int(FirebirdCharsets().indexOf(s.fibCharset))));
    ini.WriteString(ds, QStringLiteral("FIBSqlRole"), s.fibRole);
    ini.WriteBool(ds, QStringLiteral("TXTHeaderFields"), s.txtHeader);
    ini.WriteBool(ds, QStringLiteral("TXTQuotedFields"), s.txtQuoted);
    const QChar d = s.txtDelimiter;
    // Exactly one of the four delimiter flags is written as true. For "|" that is
    // TXTOtherDelimiter, with the character itself in TXTCharDelimiter, which stays empty for the
    // other three.
    const bool comma = d == QLatin1Char(','), semi = d == QLatin1Char(';'), tab = d == QLatin1Char('\t');
    ini.WriteBool(ds, QStringLiteral("TXTCommaDelimiter"), comma);
    ini.WriteBool(ds, QStringLiteral("TXTSemiColonDelimiter"), semi);
    ini.WriteBool(ds, QStringLiteral("TXTTabDelimiter"), tab);
    ini.WriteBool(ds, QStringLiteral("TXTOtherDelimiter"), !comma && !semi && !tab);
    ini.WriteString(ds, QStringLiteral("TXTCharDelimiter"), !comma && !semi && !tab ? QString(d) : QString());
    if (ini.UpdateFile()) return true;
    if (error) *error = ini.ErrorString();
    return false;
}

// Missing entries take defaults and numbers out of range are brought back into it, so only a file
// that is absent or too large throws. The password is left empty for the caller to ask for.
TImportProfile LoadImportProfile(const QString& file) {
    constexpr qint64 kMaxProfileBytes = 1024 * 1024;
    const QFileInfo info(file);
    if (!info.isFile())
        throw TImportError(QStringLiteral("Não foi possível abrir o ficheiro \"%1\".").arg(file));
    // The size is checked before the file is parsed; exactly 1,048,576 bytes still passes.
    if (info.size() > kMaxProfileBytes)
        throw TImportError(QStringLiteral("O ficheiro \"%1\" não é um perfil de importação (excede 1 MB).").arg(file));
    const TMyIniFile ini(file);
    const QString ds = QStringLiteral("DataSource");
    TImportProfile p;
    TSourceSettings& s = p.source;
    // The number is clamped before the cast so that it names one of the three kinds: 7 becomes 2,
    // and -1 becomes 0.
    s.kind = TSrcDBType(std::clamp(ini.ReadInteger(ds, QStringLiteral("Origem"), 0), 0, 2));
    s.connection = ini.ReadString(ds, QStringLiteral("Conexao"));
    p.table = ini.ReadInteger(ds, QStringLiteral("Tabela"), -1);
    s.format = TQueryFormat(std::clamp(ini.ReadInteger(ds, QStringLiteral("Select"), 0), 0, 2));
    for (const QString& key : ini.ReadSection(QStringLiteral("Relations")))
        p.relations.append({key, ini.ReadString(QStringLiteral("Relations"), key)});
    s.fibServer = ini.ReadString(ds, QStringLiteral("FIBServerName"));
    s.fibUser = ini.ReadString(ds, QStringLiteral("FIBUserName"), QStringLiteral("SYSDBA"));
    const int cs = ini.ReadInteger(ds, QStringLiteral("FIBCharSet"), 0);
    // An index outside the list gives the first set, NONE; saving does the matching thing, writing
    // 0 for a name the list does not have.
    s.fibCharset = FirebirdCharsets().value(cs, FirebirdCharsets().first());
    s.fibRole = ini.ReadString(ds, QStringLiteral("FIBSqlRole"));
    s.txtHeader = ini.ReadBool(ds, QStringLiteral("TXTHeaderFields"), false);
    s.txtQuoted = ini.ReadBool(ds, QStringLiteral("TXTQuotedFields"), false);
    // The flags are tried in a fixed order, which settles a file with several set: other, tab,
    // semicolon, then comma when none is. Only the first character of a custom delimiter counts,
    // and an empty one falls back to the comma.
    if (ini.ReadBool(ds, QStringLiteral("TXTOtherDelimiter"), false)) {
        const QString c = ini.ReadString(ds, QStringLiteral("TXTCharDelimiter"));
        s.txtDelimiter = c.isEmpty() ? QLatin1Char(',') : c.at(0);
    } else if (ini.ReadBool(ds, QStringLiteral("TXTTabDelimiter"), false)) {
        s.txtDelimiter = QLatin1Char('\t');
    } else if (ini.ReadBool(ds, QStringLiteral("TXTSemiColonDelimiter"), false)) {
        s.txtDelimiter = QLatin1Char(';');
    } else {
        s.txtDelimiter = QLatin1Char(',');
    }
    return p;
}

} // namespace kv::importdata
