#pragma once

// What the user may change in a document of the current type: the user's rights as the
// type narrows them. The editor locks its controls by them and the line import takes
// only what they allow, so both read the same answer.

#include <QList>
#include <QPair>
#include <QString>

namespace kv {
class DataSet;
}

struct TDireitosDoc {
    bool Precos = false;        // the lines' prices (user DOC_PAP, unless the type's DOC_NPAP)
    bool Iva = false;           // the lines' VAT (user DOC_PAI)
    bool Descontos = false;     // the lines' discounts (user DOC_PFD, unless the type's DOC_NPFD)
    bool ArmazemDoc = false;    // the document's warehouse (type DOC_PSA and user DOC_PAA)
    bool ArmazemLinhas = false; // each line's warehouse (the above and the type's DOC_PSMA)

    // The line columns these rights govern, each with whether it is read-only.
    QList<QPair<QString, bool>> ColunasLinhas() const;
};

// The rights of the user row over the type row (either may be closed or missing: then
// nothing is allowed).
TDireitosDoc DireitosDoc(kv::DataSet* tipo, kv::DataSet* utilizador);
