/*
 * Maps a document category to the statement listing its documents for reprinting, from a built-in
 * choice or from a registry filled at run time, and builds the captions of the copies.
 */
#include "invoicing/engine/RePrintDocs.h"

#include "core/reports/engine/DocPrintService.h"
#include "documents/engine/DocKind.h"
#include "invoicing/InvoicingSql.h"

#include <QHash>

namespace kv {

namespace reimpressao_int {

// Created on first use, so a list can be registered during static initialisation whatever the
// order of the units.
QHash<int, std::function<QString(int)>>& listasRegistadas() {
    static QHash<int, std::function<QString(int)>> listas;
    return listas;
}

} // namespace reimpressao_int

using reimpressao_int::listasRegistadas;

// Registering a category again replaces its list. Categories 0, 2, 3 and 5 are answered before the
// registry is consulted.
void RegistarListaReimpressao(int categoria, std::function<QString(int destino)> lista) {
    listasRegistadas().insert(categoria, std::move(lista));
}

int ReimpressaoTipoRelatorio(int categoria) {
    const TDocKind* kind = TDocKind::Of(static_cast<TTipoDocumento>(categoria));
    // Only the list for side 0 is tested, so a registered function must return text for that side
    // to be offered.
    if (!kind || ReimpressaoLista(categoria, 0).isEmpty()) return 0;
    return DocPrintService::Supports(kind->TipoRelatorio) ? kind->TipoRelatorio : 0;
}

QString ReimpressaoLista(int categoria, int destino) {
    switch (categoria) {
    case 0:
    case 3:
    case 5:
        return InvoicingSql(destino == 0 ? "RePrintDocs.DocumentosCli" : "RePrintDocs.DocumentosFor");
    case 2:
        return InvoicingSql(destino == 0 ? "RePrintDocs.LiquidacoesCli" : "RePrintDocs.LiquidacoesFor");
    default: {
        // Budgets, orders, stock, productions and inventories register theirs;
        // measurement reports have none.
        const auto it = listasRegistadas().constFind(categoria);
        return it == listasRegistadas().cend() ? QString() : it.value()(destino);
    }
    }
}

QStringList CopiasReimpressao(const QStringList& nomes, const QVector<bool>& marcadas, bool segundaVia,
                              const QString& nomeSegundaVia) {
    QStringList out;
    // Stops at the shorter list, so a name without a matching tick is left out.
    for (qsizetype i = 0; i < nomes.size() && i < marcadas.size(); ++i)
        if (marcadas[i]) out << (segundaVia ? nomes[i] + QStringLiteral(" - ") + nomeSegundaVia : nomes[i]);
    return out;
}

} // namespace kv
