#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"

#include <QString>
#include <QVariant>

// Optional fields of the data sets a document is bound to: each document kind binds
// tables of its own, so the engine reads and writes a column only where it exists.
namespace kv::docfields {

inline Field* FieldOf(DataSet* ds, const QString& name) {
    return ds ? ds->findField(name) : nullptr;
}

// A name written as a literal.
inline Field* FieldOf(DataSet* ds, const char* name) {
    return ds ? ds->findField(name) : nullptr;
}

inline bool Has(DataSet* ds, const QString& name) {
    return FieldOf(ds, name) != nullptr;
}
inline bool Has(DataSet* ds, const char* name) {
    return FieldOf(ds, name) != nullptr;
}

inline QVariant ValueOf(DataSet* ds, const QString& name) {
    Field* f = FieldOf(ds, name);
    return f ? f->value() : QVariant();
}
inline QVariant ValueOf(DataSet* ds, const char* name) {
    Field* f = FieldOf(ds, name);
    return f ? f->value() : QVariant();
}

// Sets the field when the data set has it.
inline void SetIf(DataSet* ds, const QString& name, const QVariant& v) {
    if (Field* f = FieldOf(ds, name)) f->setValue(v);
}
inline void SetIf(DataSet* ds, const char* name, const QVariant& v) {
    if (Field* f = FieldOf(ds, name)) f->setValue(v);
}

inline bool IsOpen(DataSet* ds) {
    return ds && ds->active();
}

// Positions the lookup on the row whose `column` (ID or PK) is `value`, through a
// condition of that name with the other key's switched off; a lookup already on that
// row is only read again. An error is noted, not thrown.
inline bool LocateByKey(FibDataSet* ds, const QString& column, const QVariant& value, bool& sqlError,
                        QString& sqlErrorText) {
    if (!ds) return false;
    try {
        if (ds->active() && !ds->isEmpty() && ValueOf(ds, column) == value) {
            ds->refresh();
            return true;
        }
        ds->close();
        for (const QString& key : {QStringLiteral("ID"), QStringLiteral("PK")})
            if (key.compare(column, Qt::CaseInsensitive) && ds->hasCondition(key))
                ds->setConditionEnabled(key, false);
        if (!ds->hasCondition(column)) ds->setCondition(column, column + QStringLiteral("=:") + column);
        ds->setConditionEnabled(column, true);
        ds->applyConditions();
        ds->setParam(column, value);
        ds->open();
        return !ds->isEmpty();
    } catch (const std::exception& e) {
        sqlError = true;
        sqlErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace kv::docfields
