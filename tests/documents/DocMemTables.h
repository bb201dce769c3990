#pragma once

#include "platform/data/MemTable.h"

namespace kvtest {

// The document editors' memory VAT summary, as the engine fills it.
inline void defineDocIvas(kv::MemTable& t) {
    using kv::FieldType;
    t.addField(QStringLiteral("ID"), FieldType::Integer);
    t.addField(QStringLiteral("Taxa"), FieldType::Float);
    t.addField(QStringLiteral("Designacao"), FieldType::String, 30);
    t.addField(QStringLiteral("Incluido"), FieldType::Boolean);
    for (const char* f : {"Incidencia", "Valor", "Total"})
        t.addField(QString::fromLatin1(f), FieldType::Float);
    t.addField(QStringLiteral("Obs"), FieldType::String, 1024);
}

} // namespace kvtest
