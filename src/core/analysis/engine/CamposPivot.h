#pragma once

// Building a member's pivot fields and grid columns from plain texts: dimensions go to
// rows, columns or the filter; measures only to the data. Field names are Latin-1,
// captions UTF-8, as the members' tables are written.

#include "core/analysis/engine/AnaliseMembros.h"

namespace kv::pivot {

inline constexpr unsigned kAreasDimensao = (1u << unsigned(TArea::Linha)) | (1u << unsigned(TArea::Coluna)) |
                                           (1u << unsigned(TArea::Filtro)) | (1u << unsigned(TArea::Nenhuma));
inline constexpr unsigned kAreasMedida = (1u << unsigned(TArea::Dados)) | (1u << unsigned(TArea::Nenhuma));

struct TCamposPivot {
    QVector<TCampo> campos;
    int ordem[5] = {};

    // A dimension; `tamanho` is the band of an age or numeric grouping.
    TCampo& dim(const char* nome, const char* legenda, TArea area,
                TAgrupamento agrupamento = TAgrupamento::Valor, const char* origem = "", int tamanho = 1) {
        TCampo c;
        c.nome = QString::fromLatin1(nome);
        c.legenda = QString::fromUtf8(legenda);
        c.area = area;
        c.ordem = ordem[int(area)]++;
        c.areasPermitidas = kAreasDimensao;
        c.agrupamento = agrupamento;
        c.origem = QString::fromLatin1(origem);
        c.tamanho = tamanho;
        campos << c;
        return campos.last();
    }
    // A measure in the data area, or only in the field list (naLista).
    TCampo& val(const char* nome, const char* legenda, bool naLista = false, TResumo resumo = TResumo::Soma) {
        TCampo c;
        c.nome = QString::fromLatin1(nome);
        c.legenda = QString::fromUtf8(legenda);
        c.area = TArea::Dados;
        c.ordem = ordem[int(TArea::Dados)]++;
        c.areasPermitidas = kAreasMedida;
        c.medida = true;
        c.resumo = resumo;
        c.visivel = !naLista;
        c.formato = QStringLiteral("0.00");
        campos << c;
        return campos.last();
    }
};

} // namespace kv::pivot

inline TAnaliseColuna ColunaAnalise(const char* campo, const char* legenda, const QString& banda,
                                    TRodape rodape, int largura, bool visivel = true, const char* lookup = "",
                                    const QString& formato = {}) {
    return TAnaliseColuna{QString::fromLatin1(campo),
                          QString::fromUtf8(legenda),
                          banda,
                          rodape,
                          largura,
                          visivel,
                          QString::fromLatin1(lookup),
                          formato};
}
