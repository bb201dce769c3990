#pragma once

// Look-up lists the works windows share.

#include <QString>

class TMyDM;

namespace kv {

// The cost rubrics as a tree list "OBRAS_RUBRICAS" ("001.02 - Text", the parent of a code
// being the code up to its last dot) and their full names "OBRAS_RUBRICAS_NOMES", read
// again; answers the tree list's name.
QString ListaRubricasObras(TMyDM& dm);
// The equipment cost rubrics as a tree list "EQUIPAMENTOS_RUBRICAS" ("01.02 - Text", the
// parent of a code as for the works rubrics), read again; answers the list's name.
QString ListaRubricasEquipamentos(TMyDM& dm);
// The parent of a rubric code: "001.00.03" → "001.00", "002" → "".
QString RubricaPaiObras(const QString& codigo);

} // namespace kv
