#pragma once

// What a budget must be before it is stored: each fault one "- " line, for the editor
// to show together.

#include <QStringList>

namespace kv {
class DataSet;
}

// The master being typed (its state and values) and the type's row. A budget is stored
// only from edit or insert; closing it asks for a value (unless the type's DOC_ATZ) and
// an entity (a registered one, or the typed name of a generic customer).
QStringList ValidarOrcamento(const kv::DataSet& master, const kv::DataSet* tipo, bool AFechar);
