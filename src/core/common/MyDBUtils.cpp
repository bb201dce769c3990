#include "core/common/MyDBUtils.h"

#include "core/common/MyUtils.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include <optional>

namespace kv {

namespace {

const QString kSetFilter = QStringLiteral("SetFilter");

QString sqlLiteral(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    auto quoted = [](QString s) {
        return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    switch (v.typeId()) {
    case QMetaType::QString:
        return quoted(v.toString());
    case QMetaType::QDate:
        return quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return quoted(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QDateTime:
        return quoted(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStrDot(v.toDouble());
    default:
        return v.toString();
    }
}

} // namespace

FilterSql TFilterCriteriaParser::GetFilterText(const FilterCriteria& criteria, const DataSet& dataSet,
                                               const QDate& today) {
    return filterCriteriaToSql(criteria, dataSet, QStringLiteral("CXFILTER_"), today);
}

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
    if (wasOpen) ds->open();
}

bool SetDataSetOrder(DataSet* dataSet, const QString& order) {
    if (!dataSet) return false;
    const bool wasOpen = dataSet->active();
    auto* ds = qobject_cast<FibDataSet*>(dataSet);
    if (!ds) return true;
    const QString previous = ds->orderClause();
    QString text = order;
    if (!text.contains(QLatin1Char(','))) {
        const Field* f = ds->findField(text.trimmed());
        if (f && !f->origin().isEmpty()) text = f->origin();
    }
    ds->close();
    ds->setOrderClause(text);
    try {
        if (wasOpen) ds->open();
        return true;
    } catch (const std::exception&) {
        ds->setOrderClause(previous);
        try {
            if (wasOpen) ds->open();
        } catch (const std::exception&) {
            // Closed it stays; the answer already says the order failed.
        }
        return false;
    }
}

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

QString BuildDMLSQL(const QString& table, const DataSet& dataSet, bool insert, bool visibleOnly,
                    bool allFields, bool byPosition, const QStringList& exclude) {
    QStringList columns, params;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const Field& f = dataSet.field(i);
        if (exclude.contains(f.name()) || (visibleOnly && !f.visible()) || (!allFields && f.tag() == 0) ||
            f.isAutoIncrement() || !f.isData())
            continue;
        // A name Firebird would not read bare (a blank in it) goes in double quotes.
        columns << db::quoteIdentifier(f.name());
        params << (byPosition ? QStringLiteral("P%1").arg(i) : f.name());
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

QString KeyFieldsWhere(const QString& keyFields) {
    QStringList parts;
    for (const QString& p : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString k = p.trimmed();
        if (!k.isEmpty()) parts << k + QStringLiteral("=:") + k;
    }
    if (parts.isEmpty()) return {};
    return QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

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
                const int index = name.mid(1, 5).toInt(&ok);
                if (!ok || index < 0 || index >= dataSet->fieldCount()) return false;
                f = &dataSet->field(index);
            } else {
                f = dataSet->findField(name);
                if (!f) return false;
            }
            params->setParam(name, f->value());
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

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

void CreateFieldsWithOrigin(FibDataSet& dataSet) {
    if (dataSet.active()) return;
    dataSet.clearFields();
    dataSet.prepareFields();
}

QString ExpandedWhereClause(const FibDataSet* dataSet) {
    if (!dataSet) return {};
    QHash<QString, QString> values;
    for (const QString& name : dataSet->paramNames()) values.insert(name, sqlLiteral(dataSet->param(name)));
    return replaceParamTokens(dataSet->mainWhereClause(), values);
}

QString DecimalsFormatMask(int decimals) {
    QString mask = QStringLiteral("#0");
    if (decimals > 0) mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

void SetFieldDecimals(Field* field, int decimals) {
    if (!field) return;
    const QString mask = DecimalsFormatMask(decimals);
    field->setDisplayFormat(QStringLiteral("#,#") + mask);
    field->setEditFormat(mask);
}

QString FieldTypeName(FieldType type) {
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
