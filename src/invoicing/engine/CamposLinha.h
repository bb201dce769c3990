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

} // namespace kv::camposlinha
