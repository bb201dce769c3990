#pragma once

// What the analysis members build their columns and pivot fields with.

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/analysis/engine/CamposPivot.h"

#include <algorithm>

namespace colunas {

using R = TRodape;

inline const QString kDinheiro = QStringLiteral("#,##0.00");
inline const QString kCambio = QStringLiteral("#,##0.00000");
inline const QString kQuantidade3 = QStringLiteral("#,##0.000");
inline const char* const kMeses = "EditRepository_Meses";
inline const char* const kEstado = "EditRepository_EstadoDocumento";
inline const char* const kClasse = "EditRepository_ClasseDoc";
inline const char* const kDestino = "EditRepository_Destino";
inline const char* const kVisto = "EditRepository_FilterCheckBoxItem";
inline const char* const kTipoStock = "EditRepository_TipoStock";
inline const char* const kTipoLinha = "EditRepository_TipoArtigoLinha";

inline TAnaliseColuna col(const char* campo, const char* legenda, const QString& banda, R rodape, int largura,
                          bool visivel = true, const char* lookup = "", const QString& formato = {}) {
    return ColunaAnalise(campo, legenda, banda, rodape, largura, visivel, lookup, formato);
}

// An amount: read to the cent, summed in the footers.
inline TAnaliseColuna valor(const char* campo, const char* legenda, const QString& banda,
                            bool visivel = true) {
    return col(campo, legenda, banda, R::Soma, 95, visivel, "", kDinheiro);
}

// A rate: a sum of rates is no figure, so the footers give their average.
inline TAnaliseColuna taxa(const char* campo, const char* legenda, const QString& banda,
                           bool visivel = true) {
    return col(campo, legenda, banda, R::Media, 80, visivel, "", kDinheiro);
}

// Widens a column whose caption would not fit (about 7 px a capital at the grid's font).
inline void AjustarLarguras(QVector<TAnaliseColuna>& colunas) {
    for (TAnaliseColuna& c : colunas) c.largura = std::max(c.largura, int(c.legenda.size()) * 7 + 16);
}

inline constexpr unsigned kDimensao = kv::pivot::kAreasDimensao;
inline constexpr unsigned kMedida = kv::pivot::kAreasMedida;

// The analyses' pivot fields, with a dimension's display format and a measure's areas.
struct TCampos : kv::pivot::TCamposPivot {
    kv::pivot::TCampo& dim(const char* nome, const char* legenda, kv::pivot::TArea area,
                           kv::pivot::TAgrupamento agrupamento = kv::pivot::TAgrupamento::Valor,
                           const char* origem = "", const char* formato = "") {
        kv::pivot::TCampo& c = TCamposPivot::dim(nome, legenda, area, agrupamento, origem);
        c.formato = QString::fromLatin1(formato);
        return c;
    }
    kv::pivot::TCampo& val(const char* nome, const char* legenda, bool naLista = false,
                           kv::pivot::TResumo resumo = kv::pivot::TResumo::Soma, unsigned areas = kMedida) {
        kv::pivot::TCampo& c = TCamposPivot::val(nome, legenda, naLista, resumo);
        c.areasPermitidas = areas;
        return c;
    }
};

// A chart's data group (a month reads by name) and series, offered or left out at first.
inline TGrupoGrafico grupo(const char* campo, const char* legenda, bool oculto = false) {
    TGrupoGrafico g{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    if (qstrcmp(campo, "MES") == 0) g.nomes = TGrupoGrafico::Nomes::Mes;
    g.oculto = oculto;
    return g;
}

inline TSerieGrafico serie(const char* campo, const char* legenda, bool oculta = false) {
    TSerieGrafico s{QString::fromLatin1(campo), QString::fromUtf8(legenda)};
    s.oculta = oculta;
    return s;
}

} // namespace colunas
