#pragma once

// The line rules read and write a document's fields by their names, each only where the
// bound table has it (the document fields' helpers, with the names as the rules write them).

#include "documents/engine/DocFields.h"

namespace kv::camposlinha {

inline bool Tem(const DataSet* d, const char* c) {
    return docfields::Has(const_cast<DataSet*>(d), c);
}
inline QVariant Val(const DataSet* d, const char* c) {
    return docfields::ValueOf(const_cast<DataSet*>(d), c);
}
inline QString Txt(const DataSet* d, const char* c) {
    return Val(d, c).toString().trimmed();
}
inline double Num(const DataSet* d, const char* c) {
    return Val(d, c).toDouble();
}
inline bool Flag(const DataSet* d, const char* c) {
    return Val(d, c).toInt() != 0;
}
inline void Set(DataSet* d, const char* c, const QVariant& v) {
    docfields::SetIf(d, c, v);
}

// A field found once per field list (null where the table lacks it), read and written as
// Txt, Flag and Set do by name: a load resolves and fills thousands of codes.
inline QString TxtDe(const Field* f) {
    return f ? f->value().toString().trimmed() : QString();
}
inline bool FlagDe(const Field* f) {
    if (!f) return false;
    // A flag field's own kind is read without the general conversion.
    const QVariant v = f->value();
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
}
inline void SetDe(Field* f, const QVariant& v) {
    if (f) f->setValue(v);
}

} // namespace kv::camposlinha
