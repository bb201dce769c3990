#pragma once

// An editor the user may issue no type in does not open, and says why: the documents it
// issues ("orçamentos a clientes") and the kind of type to create ("orçamentos").

#include "platform/data/Messages.h"

#include <QString>

inline void AvisarSemTiposDoc(const QString& documentos, const QString& tipos) {
    kv::ReportWarning(
        QString::fromUtf8("Não existe nenhum tipo de documento de %1 que possa emitir. Crie um tipo de "
                          "documento de %2 (ou peça autorização para um) antes de abrir esta janela.")
            .arg(documentos, tipos));
}
