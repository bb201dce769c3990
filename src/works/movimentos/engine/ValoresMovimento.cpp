#include "works/movimentos/engine/ValoresMovimento.h"

#include "core/common/engine/Numbers.h"

#include <cmath>

namespace kv {

TValoresMovimento CalcularValoresMovimento(const TValoresMovimento& digitados, std::optional<int> tipoValor,
                                           double cambio, TBotaoValor botao, double x, int casas) {
    const auto r = [casas](double v) { return RoundToDecimals(casas, v); };
    TValoresMovimento m;
    m.valor = std::fabs(digitados.valor);
    m.desconto = std::fabs(digitados.desconto);
    m.impostoValor = std::fabs(digitados.impostoValor);
    m.impostoTaxa = std::fabs(digitados.impostoTaxa);
    x = std::fabs(x);
    switch (botao) {
    case TBotaoValor::Nenhum:
        break;
    case TBotaoValor::DescontoPercent:
        m.desconto = r(x / 100 * m.valor);
        break;
    case TBotaoValor::ImpostoSobreBase:
        m.impostoTaxa = x;
        m.impostoValor = r(x / 100 * (m.valor - m.desconto));
        break;
    case TBotaoValor::ImpostoIncluido: {
        const double tributavel = m.valor - m.desconto;
        m.impostoTaxa = x;
        m.impostoValor = r(tributavel - tributavel / (1 + x / 100));
        // The tax was inside the value typed: it leaves the value, not the total.
        m.valor = r(m.valor - m.impostoValor);
        break;
    }
    }
    m.valor = r(m.valor);
    m.desconto = r(m.desconto);
    m.impostoValor = r(m.impostoValor);
    m.total = r(m.valor - m.desconto + m.impostoValor);
    if (tipoValor && (*tipoValor == 1 || *tipoValor == 3)) {
        m.valor = -m.valor;
        m.desconto = -m.desconto;
        m.impostoValor = -m.impostoValor;
        m.total = -m.total;
    }
    const double taxa = cambio == 0 ? 1 : cambio;
    m.valorBase = r(m.valor / taxa);
    m.descontoBase = r(m.desconto / taxa);
    m.impostoValorBase = r(m.impostoValor / taxa);
    m.totalBase = r(m.total / taxa);
    return m;
}

} // namespace kv
