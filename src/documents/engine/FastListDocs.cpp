/*
 * Builds the condition of a document list from whichever values are given, and maps a document
 * category to its report kind. Each value given adds its text and its bound parameter in the same
 * step, so the two stay matched.
 */
#include "documents/engine/FastListDocs.h"

#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"

#include <QStringList>

kv::SqlCondition FiltroListaDocs(const QVariant& entidade, const QVariant& obra, const QString& serie,
                                 const QString& filtroProprio, const QString& campoEntidade) {
    kv::SqlCondition c;
    QStringList partes;
    if (!entidade.isNull()) {
        // The column is the caller's own constant, never typed input.
        partes << QStringLiteral("(V.%1 = :LISTA_ENTIDADE)").arg(campoEntidade);
        c.params.insert(QStringLiteral("LISTA_ENTIDADE"), entidade);
    }
    if (!obra.isNull()) {
        partes << QStringLiteral("(V.OBRA_ID = :LISTA_OBRA)");
        c.params.insert(QStringLiteral("LISTA_OBRA"), obra);
    }
    if (!serie.isEmpty()) {
        partes << QStringLiteral("(V.SERIE = :LISTA_SERIE)");
        c.params.insert(QStringLiteral("LISTA_SERIE"), serie);
    }
    if (!filtroProprio.trimmed().isEmpty()) partes << filtroProprio.trimmed();
    // With an entity and a series the text is (V.ENTIDADE_ID = :LISTA_ENTIDADE) AND (V.SERIE =
    // :LISTA_SERIE); with no parts the join gives an empty string.
    c.sql = partes.join(QStringLiteral(" AND "));
    return c;
}

std::optional<int> TipoRelatorioListaDocs(int categoria) {
    // Measurement reports and vouchers have no editor to go with a print-out here.
    const int tipo = TDocKind::TipoRelatorioDaCategoria(categoria);
    if (!TDocEditorRegistry::HasEditor(categoria) || tipo <= 0) return std::nullopt;
    return tipo;
}
