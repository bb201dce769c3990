#pragma once

#include "core/common/engine/DataSetConditions.h"

#include <QStringList>

namespace kv::db {
class Database;
}

// The condition (alias T) of the document types a user may issue: active types of the
// category (TAB_TIPODOC.TIPO_DOC) and side (0 customers, 1 suppliers, -1 both) that the
// program issues (DOC_EMISSAO = 1) and that either list the user in TAB_TIPODOC_USERS or
// list nobody there. The values are bound.
kv::SqlCondition CondicaoTiposEmissao(int userId, int destino, int tipoDoc);
// Those types, one line per type, "CODIGO=DESIGNACAO", by code. The list is cleared
// first; true when it is not empty.
bool CarregarTiposDocumento(kv::db::Database& company, int userId, int destino, int tipoDoc,
                            QStringList& list);
// The same on the open company (the current data module's company database).
bool CarregarTiposDocumento(int userId, int destino, int tipoDoc, QStringList& list);
