/*
 * Builds parameterised SQL from the fields of a data set and fills the parameters from its current
 * record. BuildDMLSQL and KeyFieldsWhere name their parameters through fieldParamName, and
 * FillParamsFromRecord turns those names back into fields, so both sides must follow the same
 * naming and be given the same byPosition. RecordKeyExists joins the two halves into a lookup by
 * key. CopyRecordFields works apart from the SQL, moving values between two data sets by field
 * name.
 */
#include "core/common/engine/RecordSql.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

namespace kv {

namespace {

// A field's parameter in generated statements: its name when the parser keeps it as
// it is, else its position ("P" and the field's index).
QString fieldParamName(const DataSet& dataSet, int index, bool byPosition) {
    const QString& name = dataSet.field(index).name();
    if (!byPosition && db::isRegularIdentifier(name)) return name;
    const QString positional = QStringLiteral("P%1").arg(index);
    // An irregular name at index 3 becomes P3; if another field is really called P3, both would
    // share one parameter and one value, so this throws. By position every field has its own index
    // and no clash can arise.
    if (!byPosition && dataSet.findField(positional))
        throw DataSetError(
            QStringLiteral("O parâmetro do campo %1 (%2) coincide com outro campo.").arg(name, positional));
    return positional;
}

} // namespace

// A target not yet editing gets a new row, and the record is left unposted for the caller. A field
// that refuses its value is counted and the copy goes on with the next.
bool CopyRecordFields(DataSet& source, DataSet& target, const QStringList& exclude) {
    if (!target.isEditing()) target.append();
    int failures = 0;
    for (int i = 0; i < source.fieldCount(); ++i) {
        const Field& f = source.field(i);
        if (exclude.contains(f.name())) continue;
        Field* t = target.findField(f.name());
        if (!t) continue;
        try {
            t->setValue(f.value());
        } catch (const std::exception&) {
            ++failures;
        }
    }
    return failures < target.fieldCount();
}

// Columns and params grow together, so the same index pairs them. The position counts skipped
// fields too: if field 0 is auto-increment, field 1 is still :P1, as FillParamsFromRecord expects.
// The table name goes in as given, and an UPDATE ends after its SET list, so the caller must add
// the WHERE.
QString BuildDMLSQL(const QString& table, const DataSet& dataSet, bool insert, bool visibleOnly,
                    bool allFields, bool byPosition, const QStringList& exclude) {
    QStringList columns, params;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field& f = dataSet.field(i);
        if (exclude.contains(f.name()) || (visibleOnly && !f.visible()) || (!allFields && f.tag() == 0) ||
            f.isAutoIncrement() || !f.isData())
            continue;
        columns << db::quoteIdentifier(f.name());
        params << fieldParamName(dataSet, i, byPosition);
    }
    QString text;
    if (insert) {
        QStringList marks;
        for (const QString& p : params) marks << QLatin1Char(':') + p;
        text = QStringLiteral("(%1) VALUES (%2)")
                   .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i) sets << columns[i] + QStringLiteral("=:") + params[i];
        text = QStringLiteral("SET ") + sets.join(QLatin1Char(','));
    }
    if (!table.isEmpty())
        text = (insert ? QStringLiteral("INSERT INTO ") : QStringLiteral("UPDATE ")) + table +
               QLatin1Char(' ') + text;
    return text;
}

// For "ID; ANO" the result compares both columns, joined by AND in parentheses; no keys give an
// empty text. Parameters here are named by field, so they are filled with byPosition false. The
// data set is needed only for names that are not regular identifiers.
QString KeyFieldsWhere(const QString& keyFields, const DataSet* dataSet) {
    QStringList parts;
    for (const QString& p : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString k = p.trimmed();
        if (k.isEmpty()) continue;
        QString param = k;
        if (!db::isRegularIdentifier(k)) {
            const Field* f = dataSet ? dataSet->findField(k) : nullptr;
            if (!f)
                throw DataSetError(QStringLiteral("O campo chave %1 não está no conjunto de dados.").arg(k));
            param = fieldParamName(*dataSet, f->index(), false);
        }
        parts << db::quoteIdentifier(k) + QStringLiteral("=:") + param;
    }
    if (parts.isEmpty()) return {};
    return QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

namespace {

// The field a parameter of a generated statement stands for (see fieldParamName).
const Field* fieldForParam(const DataSet& dataSet, const QString& param) {
    // Exact names come first, so a field really called P3 wins over position 3; the position
    // counts only when the field there has an irregular name, the one case in which fieldParamName
    // makes such a parameter.
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (dataSet.field(i).name() == param) return &dataSet.field(i);
    if (param.startsWith(QLatin1Char('P'))) {
        bool ok = false;
        const int index = param.mid(1).toInt(&ok);
        if (ok && index >= 0 && index < dataSet.fieldCount() &&
            !db::isRegularIdentifier(dataSet.field(index).name()))
            return &dataSet.field(index);
    }
    return dataSet.findField(param);
}

} // namespace

bool FillParamsFromRecord(db::Query* params, const DataSet* dataSet, bool byPosition,
                          const QStringList& exclude) {
    if (!params || !dataSet) return false;
    try {
        params->clearParams();
        for (const QString& name : params->paramNames()) {
            if (exclude.contains(name)) continue;
            const Field* f = nullptr;
            if (byPosition) {
                bool ok = false;
                // Skips the leading letter, so "P12" gives field 12.
                const int index = name.mid(1, 5).toInt(&ok);
                if (!ok || index < 0 || index >= dataSet->fieldCount()) return false;
                f = &dataSet->field(index);
            } else {
                f = fieldForParam(*dataSet, name);
                if (!f) return false;
            }
            params->setParam(name, f->value());
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// False means either that no row has the key or that a parameter could not be filled; errors from
// running the query pass to the caller. The query runs in the caller's transaction, so it also
// sees rows written there and not yet committed.
bool RecordKeyExists(db::Transaction& tr, const QString& table, const QString& keyFields,
                     const DataSet* dataSet) {
    db::Query q(tr, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2")
                        .arg(db::quoteIdentifier(table), KeyFieldsWhere(keyFields, dataSet)));
    if (!FillParamsFromRecord(&q, dataSet, false)) return false;
    q.execute();
    const bool exists = q.next();
    q.close();
    return exists;
}

} // namespace kv
