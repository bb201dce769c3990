/*
 * Reads flags from the document type's row and the user's row, combines them into the changes
 * allowed, and turns these into read-only marks for the line columns.
 */
#include "invoicing/engine/DireitosDoc.h"

#include "documents/engine/DocFields.h"

namespace {

bool DireitoLigado(kv::DataSet* ds, const char* coluna) {
    return ds && ds->active() && !ds->isEmpty() &&
           kv::docfields::ValueOf(ds, QString::fromLatin1(coluna)).toInt() != 0;
}

} // namespace

QList<QPair<QString, bool>> TDireitosDoc::ColunasLinhas() const {
    return {{QStringLiteral("Preco"), !Precos},         {QStringLiteral("Iva"), !Iva},
            {QStringLiteral("Desconto_1"), !Descontos}, {QStringLiteral("Desconto_2"), !Descontos},
            {QStringLiteral("Desconto_3"), !Descontos}, {QStringLiteral("Armazem"), !ArmazemLinhas}};
}

TDireitosDoc DireitosDoc(kv::DataSet* tipo, kv::DataSet* utilizador) {
    auto t = [&](const char* c) { return DireitoLigado(tipo, c); };
    auto u = [&](const char* c) { return DireitoLigado(utilizador, c); };
    TDireitosDoc d;
    d.Precos = u("DOC_PAP") && !t("DOC_NPAP");
    d.Iva = u("DOC_PAI");
    d.Descontos = u("DOC_PFD") && !t("DOC_NPFD");
    d.ArmazemDoc = t("DOC_PSA") && u("DOC_PAA");
    // Builds on ArmazemDoc, so a line's warehouse needs three flags: without the user's DOC_PAA it
    // stays locked even when the type sets DOC_PSMA.
    d.ArmazemLinhas = d.ArmazemDoc && t("DOC_PSMA");
    return d;
}
