#pragma once

#include "platform/data/DataSet.h"

#include <QString>
#include <QVariant>

// Optional fields of the data sets a document is bound to: each document kind binds
// tables of its own, so the engine reads and writes a column only where it exists.
namespace kv::docfields {

inline Field* FieldOf(DataSet* ds, const QString& name) {
    return ds ? ds->findField(name) : nullptr;
}

inline bool Has(DataSet* ds, const QString& name) {
    return FieldOf(ds, name) != nullptr;
}

inline QVariant ValueOf(DataSet* ds, const QString& name) {
    Field* f = FieldOf(ds, name);
    return f ? f->value() : QVariant();
}

// Sets the field when the data set has it.
inline void SetIf(DataSet* ds, const QString& name, const QVariant& v) {
    if (Field* f = FieldOf(ds, name)) f->setValue(v);
}

inline bool IsOpen(DataSet* ds) {
    return ds && ds->active();
}

} // namespace kv::docfields
