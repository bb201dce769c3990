/*
 * Puts filter and order text into a data set's SQL and turns its selection back into text. The
 * functions that change a data set take the general DataSet and alter it only when it is a
 * FibDataSet. ApplySetFilter and SetDataSetOrder close it, change its clauses and open it again
 * only if it was open before. SelectionCondition and ExpandedWhereClause leave its clauses alone:
 * the first keeps the parameters and returns their values beside the text, the second writes the
 * values into the text through sqlLiteral.
 */
#include "core/common/engine/DataSetConditions.h"

#include "platform/data/SelectSql.h"
#include "platform/db/PlainDateTime.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QLocale>

namespace kv {

namespace {

// The one condition name ApplySetFilter works under, so its filter stays apart from the grid's,
// which uses kGridFilterCondition.
const QString kSetFilter = QStringLiteral("SetFilter");

// Quotes inside the text are doubled so they cannot end the literal: D'Ouro becomes 'D''Ouro'.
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
    // Null is settled before the type is looked at, so it gives NULL even for a type that the
    // default branch below refuses.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    // Converts to the field type that matches the parameter. A failed conversion and one that ends
    // in null both throw, so the callers below can use the result unchecked.
    auto typed = [&](FieldType ft) {
        bool ok = false;
        const QVariant x = toFieldValue(v, ft, &ok);
        if (!ok || x.isNull())
            throw DataSetError(
                QStringLiteral("O valor %1 não serve para o parâmetro %2.").arg(v.toString(), param));
        return x;
    };
    auto number = [](const QString& text) {
        return text.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    };
    switch (type) {
    case db::ColumnType::Char:
    case db::ColumnType::VarChar:
    case db::ColumnType::TextBlob:
        // A text parameter takes any value, so the value's own type picks the spelling: dates go
        // in year-first form whatever the locale, and true becomes '1', where QVariant's own text
        // would be "true".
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

} // namespace

FilterSql TFilterCriteriaParser::GetFilterText(const FilterCriteria& criteria, const DataSet& dataSet,
                                               const QDate& today) {
    return filterCriteriaToSql(criteria, dataSet, QStringLiteral("CXFILTER_"), today);
}

// gridFilterText is only tested for being empty; the SQL comes from the criteria. An empty text or
// inactive criteria removes the grid's condition, while null criteria leave it as it was.
void ApplyFilterCriteria(const FilterCriteria* criteria, DataSet* dataSet, const QString& gridFilterText) {
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!criteria || !ds) return;
    if (!gridFilterText.isEmpty() && criteria->active)
        applyFilterCriteria(*ds, *criteria, kGridFilterCondition);
    else
        clearFilterCriteria(*ds, kGridFilterCondition);
}

void ApplySetFilter(DataSet* dataSet, const QString& condition, const QVariantMap& params) {
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return;
    const bool wasOpen = ds->active();
    ControlsDisabled quiet(*ds);
    // The condition is first added empty and disabled, so the calls below find it by name and it
    // has no effect until it gets a text.
    if (!ds->hasCondition(kSetFilter)) ds->setCondition(kSetFilter, QString(), false);
    if (!condition.isEmpty()) {
        ds->setConditionText(kSetFilter, condition, params);
        ds->setConditionEnabled(kSetFilter, true);
        ds->close();
        ds->applyConditions();
    } else if (ds->conditionsApplied()) {
        // Clearing needs a rebuild only when conditions are already in the SQL. Otherwise the data
        // set is not even closed.
        ds->setConditionEnabled(kSetFilter, false);
        ds->close();
        ds->applyConditions();
    }
    if (wasOpen) ds->open();
}

// False means there is no data set or the order could not be opened. Another kind of data set
// gives true with nothing changed.
bool SetDataSetOrder(DataSet* dataSet, const QString& order) {
    if (!dataSet) return false;
    const bool wasOpen = dataSet->active();
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return true;
    const QString previous = ds->orderClause();
    QString text = order;
    // A single field name is replaced by its column reference when the field has an origin. A text
    // with commas goes in as written.
    if (!text.contains(QLatin1Char(','))) {
        const Field* f = ds->findField(text.trimmed());
        if (f && !f->origin().isEmpty()) text = columnReference(f->def());
    }
    ds->close();
    ds->setOrderClause(text);
    // Opening is the only test of the order. For a closed data set nothing is tried, so true then
    // says only that the clause was stored.
    try {
        if (wasOpen) ds->open();
        return true;
    } catch (const std::exception&) {
        // The earlier order goes back before the second open, so a refused order does not stay
        // behind to break later opens.
        ds->setOrderClause(previous);
        try {
            if (wasOpen) ds->open();
        } catch (const std::exception&) {
            // Closed it stays; the answer already says the order failed.
        }
        return false;
    }
}

FilterSql SelectionCondition(const FibDataSet& dataSet) {
    QStringList parts;
    const QString where = dataSet.mainWhereClause().trimmed();
    if (!where.isEmpty()) parts << where;
    parts << dataSet.appliedConditionTexts();
    FilterSql out;
    if (parts.isEmpty()) return out;
    // The brackets keep an OR inside its own part: "A = 1 OR B = 2" with "C = 3" gives "(A = 1 OR
    // B = 2) AND (C = 3)".
    for (QString& p : parts) p = QLatin1Char('(') + p + QLatin1Char(')');
    out.text = parts.join(QStringLiteral(" AND "));
    // As the select binds them: its own parameters first, then the conditions'.
    for (const QString& name : db::parseSqlParams(out.text).params) {
        if (name.isEmpty() || out.params.contains(name)) continue;
        // A valid value in the data set wins. Otherwise the enabled conditions are searched
        // without regard to case, and the last match counts. A name found nowhere is still listed,
        // with an invalid value.
        QVariant v = dataSet.param(name);
        if (!v.isValid())
            for (const FibDataSet::Condition& c : dataSet.conditions())
                if (c.enabled)
                    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
                        if (it.key().compare(name, Qt::CaseInsensitive) == 0) v = it.value();
        out.params.insert(name, v);
    }
    return out;
}

// Covers the main where clause only, not the added conditions. A value that does not fit its
// parameter's type makes sqlLiteral throw, and that reaches the caller.
QString ExpandedWhereClause(const FibDataSet* dataSet) {
    if (!dataSet) return {};
    const QString where = dataSet->mainWhereClause();
    const QStringList names = db::parseSqlParams(where).params;
    // Without parameters the text is already complete, so no transaction is started.
    if (names.isEmpty()) return where;
    // The parameters' types come from the server: a value is written as its parameter
    // takes it, not as the program happens to hold it.
    db::Transaction tr(dataSet->database(), db::TransactionOptions::reading());
    // The query takes the whole select because a where clause alone is no statement whose
    // parameters could be typed.
    db::Query q(tr, dataSet->effectiveSelectSql());
    QHash<QString, QString> values;
    for (const QString& name : names)
        if (!name.isEmpty() && !values.contains(name))
            values.insert(name, sqlLiteral(q.paramType(name), dataSet->param(name), name));
    return replaceParamTokens(where, values);
}

} // namespace kv
