/*
 * Helpers over data sets: they put filters and orders on a FibDataSet, generate INSERT, UPDATE and
 * key conditions from its fields, fill a query's parameters from the current record and give
 * display texts for fields. The generated statements and the filling code share one naming rule:
 * fieldParamName chooses a parameter's name, and fieldForParam finds the field from it again, so
 * the two must change together. Conditions and orders are changed with the data set closed, and it
 * is reopened only if it was open before.
 */
#include "core/common/MyDBUtils.h"

#include "core/common/MyUtils.h"
#include "platform/data/SelectSql.h"
#include "platform/db/PlainDateTime.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QLocale>

#include <optional>

namespace kv {

namespace {

// The one condition name ApplySetFilter works under, so each new filter replaces the one before it
// instead of adding to it.
const QString kSetFilter = QStringLiteral("SetFilter");

// Inner quotes are doubled so that they do not end the literal: O'Neil becomes 'O''Neil'.
QString quotedText(QString s) {
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The shortest text that reads back to the same double.
QString shortestDouble(double d) {
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A parameter's value as SQL text of the parameter's own type: texts, dates and times
// quoted, numbers plain (negative ones in brackets, so "- :X" never makes a comment).
// A value the type cannot take throws instead of going in as something else.
QString sqlLiteral(db::ColumnType type, const QVariant& v, const QString& param) {
    // Null comes before any conversion, so it is written as NULL whatever the parameter's type.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    // Converts to the field type that matches the parameter. A conversion that succeeds but yields
    // null is refused as well, because v itself was not null and the value would be lost silently.
    auto typed = [&](FieldType ft) {
        bool ok = false;
        const QVariant x = toFieldValue(v, ft, &ok);
        if (!ok || x.isNull())
            throw DataSetError(
                QStringLiteral("O valor %1 não serve para o parâmetro %2.").arg(v.toString(), param));
        return x;
    };
    // A parameter of -5 in "A-:X" gives "A-(-5)"; without the brackets it would read "A--5", and
    // "--" starts a comment in SQL.
    auto number = [](const QString& text) {
        return text.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    switch (type) {
    case db::ColumnType::Char:
    case db::ColumnType::VarChar:
    case db::ColumnType::TextBlob:
        // For a text parameter the value's own type decides the format. Numbers, dates and times
        // are written in a fixed form here instead of through QVariant's default text.
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return quotedText(shortestDouble(v.toDouble()));
        case QMetaType::QDate:
            return quotedText(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        case QMetaType::QTime:
            return quotedText(v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
        case QMetaType::QDateTime:
            return quotedText(
                db::toPlainDateTime(v.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        case QMetaType::Bool:
            return quotedText(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        default:
            return quotedText(v.toString());
        }
    case db::ColumnType::Date:
        return quotedText(typed(FieldType::Date).toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case db::ColumnType::Time:
        return quotedText(typed(FieldType::Time).toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case db::ColumnType::Timestamp:
        return quotedText(
            typed(FieldType::DateTime).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    case db::ColumnType::SmallInt:
    case db::ColumnType::Integer:
    case db::ColumnType::BigInt:
        // The three integer widths share the 64-bit path. Whether the number fits a narrower
        // column is not checked here.
        return number(QString::number(typed(FieldType::LargeInt).toLongLong()));
    case db::ColumnType::Numeric:
    case db::ColumnType::Float:
    case db::ColumnType::Double:
        return number(shortestDouble(typed(FieldType::Float).toDouble()));
    case db::ColumnType::Boolean:
        return typed(FieldType::Boolean).toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        throw DataSetError(QStringLiteral("O parâmetro %1 não se escreve como texto.").arg(param));
    }
}

// A field's parameter in generated statements: its name when the parser keeps it as
// it is, else its position ("P" and the field's index).
QString fieldParamName(const DataSet& dataSet, int index, bool byPosition) {
    const QString& name = dataSet.field(index).name();
    if (!byPosition && db::isRegularIdentifier(name)) return name;
    const QString positional = QStringLiteral("P%1").arg(index);
    // When names and positions are mixed, a real field called P3 would share its parameter with
    // the irregular field at index 3, so the clash throws. With byPosition no field names are
    // used, and the two cannot meet.
    if (!byPosition && dataSet.findField(positional))
        throw DataSetError(
            QStringLiteral("O parâmetro do campo %1 (%2) coincide com outro campo.").arg(name, positional));
    return positional;
}

} // namespace

FilterSql TFilterCriteriaParser::GetFilterText(const FilterCriteria& criteria, const DataSet& dataSet,
                                               const QDate& today) {
    return filterCriteriaToSql(criteria, dataSet, QStringLiteral("CXFILTER_"), today);
}

// The grid's condition is applied only if the grid has a filter text and the criteria are active;
// if either is missing, the condition is cleared. A data set that is not a FibDataSet is left
// untouched.
void ApplyFilterCriteria(const FilterCriteria* criteria, DataSet* dataSet, const QString& gridFilterText) {
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!criteria || !ds) return;
    if (!gridFilterText.isEmpty() && criteria->active)
        applyFilterCriteria(*ds, *criteria, kGridFilterCondition);
    else
        clearFilterCriteria(*ds, kGridFilterCondition);
}

// An empty condition turns the filter off, but the data set is closed for that only if conditions
// had been applied. The condition's text and parameters stay stored when it is disabled.
void ApplySetFilter(DataSet* dataSet, const QString& condition, const QVariantMap& params) {
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return;
    const bool wasOpen = ds->active();
    ControlsDisabled quiet(*ds);
    // Created disabled and empty on first use, so the calls below have a condition to work on.
    if (!ds->hasCondition(kSetFilter)) ds->setCondition(kSetFilter, QString(), false);
    if (!condition.isEmpty()) {
        ds->setConditionText(kSetFilter, condition, params);
        ds->setConditionEnabled(kSetFilter, true);
        ds->close();
        ds->applyConditions();
    } else if (ds->conditionsApplied()) {
        ds->setConditionEnabled(kSetFilter, false);
        ds->close();
        ds->applyConditions();
    }
    // A data set that was closed stays closed, with the conditions ready for its next opening.
    if (wasOpen) ds->open();
}

// The order is tried out by reopening, so a bad one shows up only if the data set was open. On a
// closed one the clause is stored untested and the answer is true. Data sets that are not
// FibDataSet also answer true, with nothing changed.
bool SetDataSetOrder(DataSet* dataSet, const QString& order) {
    if (!dataSet) return false;
    const bool wasOpen = dataSet->active();
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return true;
    const QString previous = ds->orderClause();
    QString text = order;
    // A text without commas may be a field name and is then replaced by its column reference.
    // Lists, and texts that match no field with an origin, go in as given.
    if (!text.contains(QLatin1Char(','))) {
        const Field* f = ds->findField(text.trimmed());
        if (f && !f->origin().isEmpty()) text = columnReference(f->def());
    }
    ds->close();
    ds->setOrderClause(text);
    try {
        if (wasOpen) ds->open();
        return true;
    } catch (const std::exception&) {
        // The server refused the new order, so the previous clause is put back and the data set
        // reopened with it; the answer is still false.
        ds->setOrderClause(previous);
        try {
            if (wasOpen) ds->open();
        } catch (const std::exception&) {
            // Closed it stays; the answer already says the order failed.
        }
        return false;
    }
}

// Fields are matched by name, and those the target lacks are skipped. The target is left in
// editing, as nothing is posted here. A field that refuses its value is counted and the copy goes
// on; the answer turns false only when the refusals reach the target's field count, so true does
// not mean that every value went across.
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

// With an empty table only the tail is returned, "(...) VALUES (...)" or "SET ...", for the caller
// to complete. The update text has no WHERE; KeyFieldsWhere builds one whose parameter names match
// those used here without byPosition.
QString BuildDMLSQL(const QString& table, const DataSet& dataSet, bool insert, bool visibleOnly,
                    bool allFields, bool byPosition, const QStringList& exclude) {
    QStringList columns, params;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field& f = dataSet.field(i);
        // Without allFields a field takes part only if its tag is not zero. Auto-increment fields
        // and fields that are not data stay out whatever the flags say.
        if (exclude.contains(f.name()) || (visibleOnly && !f.visible()) || (!allFields && f.tag() == 0) ||
            f.isAutoIncrement() || !f.isData())
            continue;
        columns << db::quoteIdentifier(f.name());
        // The index is the field's place in the data set, not in the column list, so skipped
        // fields leave gaps such as P0, P2. FillParamsFromRecord relies on this to find the field
        // again.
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

// Keys are separated by semicolons. "ID;Nº Doc", with the second field at index 4, compares the
// first with :ID and the second with :P4, joined by AND inside brackets. The data set may be null
// as long as every key is a regular identifier.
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
    // No keys give an empty text, not "()". A caller that appends the result must handle that
    // case, or its statement would touch every row.
    if (parts.isEmpty()) return {};
    return QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

namespace {

// The field a parameter of a generated statement stands for (see fieldParamName).
const Field* fieldForParam(const DataSet& dataSet, const QString& param) {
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

// Every parameter not excluded must find its field, otherwise the answer is false. Parameters set
// before the failure keep their values, so after false the query should not be run. Exceptions
// also end as false.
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
                // Skips the leading letter and reads at most five characters as the index: P12
                // gives field 12.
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

// The data set becomes a child of owner, which deletes it; with a null owner that falls to the
// caller.
FibDataSet* NewFIBDataSet(QObject* owner, db::Database& db, db::Transaction* readTransaction,
                          db::Transaction* updateTransaction) {
    auto* ds = new FibDataSet(db, owner);
    ds->setReadTransaction(readTransaction);
    ds->setUpdateTransaction(updateTransaction);
    ds->setAutoCommit(true);
    ds->dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    ds->dateFormat = QStringLiteral("yyyy-MM-dd");
    ds->timeFormat = QStringLiteral("HH:mm:ss");
    return ds;
}

// The clone shares the source's parent, database and transactions, but has no SQL yet:
// CopyDataSetSQL brings the statements over.
FibDataSet* CloneFIBDataSet(const FibDataSet& dataSet) {
    return NewFIBDataSet(dataSet.parent(), dataSet.database(), dataSet.assignedReadTransaction(),
                         dataSet.assignedUpdateTransaction());
}

void CopyDataSetSQL(const FibDataSet* source, FibDataSet* target) {
    if (!source || !target || source == target) return;
    target->setSelectSql(source->selectSql());
    target->setRefreshSql(source->refreshSql());
    target->setInsertSql(source->insertSql());
    target->setUpdateSql(source->updateSql());
}

// An open data set is left alone, since clearing its fields would pull them from under the loaded
// records.
void CreateFieldsWithOrigin(FibDataSet& dataSet) {
    if (dataSet.active()) return;
    dataSet.clearFields();
    dataSet.prepareFields();
}

// Gives the main WHERE as standalone text with values in place of parameters. Without parameters
// it returns early and starts no transaction.
QString ExpandedWhereClause(const FibDataSet* dataSet) {
    if (!dataSet) return {};
    const QString where = dataSet->mainWhereClause();
    const QStringList names = db::parseSqlParams(where).params;
    if (names.isEmpty()) return where;
    // The parameters' types come from the server: a value is written as its parameter
    // takes it, not as the program happens to hold it.
    db::Transaction tr(dataSet->database(), db::TransactionOptions::reading());
    // The whole select is prepared, because the clause alone is not a statement whose parameters
    // the server could describe.
    db::Query q(tr, dataSet->effectiveSelectSql());
    QHash<QString, QString> values;
    // A parameter used several times is worked out once. A value its type cannot take makes
    // sqlLiteral throw, and the exception goes on to the caller.
    for (const QString& name : names)
        if (!name.isEmpty() && !values.contains(name))
            values.insert(name, sqlLiteral(q.paramType(name), dataSet->param(name), name));
    return replaceParamTokens(where, values);
}

// Two decimals give "#0.00"; zero or a negative count gives "#0", without a point.
QString DecimalsFormatMask(int decimals) {
    QString mask = QStringLiteral("#0");
    if (decimals > 0) mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

void SetFieldDecimals(Field* field, int decimals) {
    if (!field) return;
    const QString mask = DecimalsFormatMask(decimals);
    // Only the display mask groups thousands: for two decimals it is "#,##0.00", while editing
    // uses "#0.00" so that no separators get in the way of typing.
    field->setDisplayFormat(QStringLiteral("#,#") + mask);
    field->setEditFormat(mask);
}

QString FieldTypeName(FieldType type) {
    // There is no default, so compilers that check enum switches can point out a new type that
    // lacks a name. A value outside the cases gets the empty text at the end.
    switch (type) {
    case FieldType::Unknown:
        return QStringLiteral("Desconhecido");
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return QStringLiteral("Texto");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
        return QStringLiteral("Inteiro");
    case FieldType::Boolean:
        return QStringLiteral("Lógico");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return QStringLiteral("Numérico");
    case FieldType::Date:
        return QStringLiteral("Data");
    case FieldType::Time:
        return QStringLiteral("Hora");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return QStringLiteral("Data/Hora");
    case FieldType::Bytes:
        return QStringLiteral("Bytes");
    case FieldType::VarBytes:
        return QStringLiteral("VarBytes");
    case FieldType::AutoInc:
        return QStringLiteral("Inteiro Automático");
    case FieldType::Blob:
        return QStringLiteral("Binário");
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::FixedWideChar:
    case FieldType::WideMemo:
        return QStringLiteral("Memorando");
    case FieldType::Graphic:
        return QStringLiteral("Gráfico");
    case FieldType::Guid:
        return QStringLiteral("GUID");
    }
    return {};
}

} // namespace kv
