#pragma once

#include "platform/data/MemTable.h"

#include <QString>
#include <memory>

namespace kvtest {

// Documents (ID, NUMERO, CLIENTE) and their lines (DOC_ID, DESCRICAO, VALOR):
// `docs` documents of `lines` lines each; documents 1 and 2 belong to "Cliente A",
// the rest to "Cliente B". Line i of document d is worth d*100 + i.
struct DocumentFixture {
    DocumentFixture(int docs, int lines);
    std::unique_ptr<kv::MemTable> docs;
    std::unique_ptr<kv::MemTable> linhas;
    static QString description(int doc, int line);
};

QString reportData(const QString& name);

} // namespace kvtest
