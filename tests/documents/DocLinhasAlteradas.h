#pragma once

#include "documents/engine/DocKind.h"
#include "platform/data/MemTable.h"

// The kit's memory line with one field of another type: a table the stored rows no
// longer fit.
inline void DefineMemDocLinhasComTipo(kv::MemTable& t, const QString& campo, kv::FieldType tipo) {
    kv::MemTable modelo;
    DefineMemDocLinhas(modelo);
    for (int i = 0; i < modelo.fieldCount(); ++i) {
        const kv::Field& f = modelo.field(i);
        if (f.name().compare(campo, Qt::CaseInsensitive) == 0)
            t.addField(f.name(), tipo);
        else
            t.addField(f.name(), f.type(), f.def().size);
    }
}
