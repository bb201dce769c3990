/*
 * Turns typed amounts into the stored amounts of a movement, or of one detail line. Both functions
 * take the same path: drop the signs, apply the pressed button, round, add up the total, put the
 * sign of the value type back, then divide by the exchange rate for the base amounts. They keep no
 * state, so a result depends on the arguments alone.
 */
#include "works/movimentos/engine/ValoresMovimento.h"

#include "core/common/engine/Numbers.h"

#include <cmath>

namespace kv {

TValoresMovimento CalcularValoresMovimento(const TValoresMovimento& digitados, std::optional<int> tipoValor,
                                           double cambio, TBotaoValor botao, double x, int casas) {
    const auto r = [casas](double v) { return RoundToDecimals(casas, v); };
    TValoresMovimento m;
    // An amount stored as -100 is worked as 100 and negated again below, so recalculating a credit
    // does not flip its sign.
    m.valor = std::fabs(digitados.valor);
    m.desconto = std::fabs(digitados.desconto);
    m.impostoValor = std::fabs(digitados.impostoValor);
    m.impostoTaxa = std::fabs(digitados.impostoTaxa);
    // With x as a magnitude the divisor 1 + x / 100 further down is at least 1.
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
        // Typed 123 with no discount at 23 %: 123 - 123 / 1.23 gives a tax of 23, the value drops
        // to 100 and the total is still 123.
        m.impostoValor = r(tributavel - tributavel / (1 + x / 100));
        // The tax was inside the value typed: it leaves the value, not the total.
        m.valor = r(m.valor - m.impostoValor);
        break;
    }
    }
    // The parts are rounded before they are added, so the total matches the figures shown: 10.004
    // plus a tax of 0.004 gives 10.00, not 10.01.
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
    // Converted from the total, not added up from the base parts, so it can differ by a cent: 10
    // plus 10 of tax at rate 3 gives 3.33 and 3.33, but a total of 6.67.
    m.totalBase = r(m.total / taxa);
    return m;
}

TValoresLinha CalcularValoresLinha(const TValoresLinha& digitados, std::optional<int> tipoValor, double cambio,
                                   TBotaoValor botao, double x, int casas) {
    const auto r = [casas](double v) { return RoundToDecimals(casas, v); };
    // Prices keep more places than amounts: a price out of a tax-inclusive total.
    const auto rp = [](double v) { return RoundToDecimals(6, v); };
    TValoresLinha l;
    l.qtd = std::fabs(digitados.qtd);
    l.preco = std::fabs(digitados.preco);
    l.desconto = std::fabs(digitados.desconto);
    l.impostoValor = std::fabs(digitados.impostoValor);
    l.impostoTaxa = std::fabs(digitados.impostoTaxa);
    x = std::fabs(x);
    switch (botao) {
    case TBotaoValor::Nenhum:
        break;
    case TBotaoValor::DescontoPercent:
        l.desconto = r(x / 100 * l.qtd * l.preco);
        break;
    case TBotaoValor::ImpostoSobreBase:
        l.impostoTaxa = x;
        l.impostoValor = r(x / 100 * (l.qtd * l.preco - l.desconto));
        break;
    case TBotaoValor::ImpostoIncluido: {
        const double tributavel = l.qtd * l.preco - l.desconto;
        l.impostoTaxa = x;
        // The discount is added back when the price is worked out. For 2 × 65 less 7 at 23 %, the
        // tax in 123 is 23, the price becomes (123 - 23 + 7) / 2 = 53.5 and the total stays 123. A
        // zero quantity leaves the price as typed.
        l.impostoValor = r(tributavel - tributavel / (1 + x / 100));
        // The tax was inside the price typed: it leaves the price, not the total.
        if (l.qtd != 0) l.preco = rp((tributavel - l.impostoValor + l.desconto) / l.qtd);
        break;
    }
    }
    l.desconto = r(l.desconto);
    l.impostoValor = r(l.impostoValor);
    l.total = r(l.qtd * l.preco - l.desconto + l.impostoValor);
    l.qtdTotal = l.qtd;
    if (tipoValor && (*tipoValor == 1 || *tipoValor == 3)) {
        // QTD and PRECO both turn negative, so their product is positive again; the total is
        // therefore negated by itself and not multiplied out anew.
        l.qtd = -l.qtd;
        l.preco = -l.preco;
        l.desconto = -l.desconto;
        l.impostoValor = -l.impostoValor;
        l.total = -l.total;
        l.qtdTotal = l.qtd;
    }
    const double taxa = cambio == 0 ? 1 : cambio;
    l.precoBase = rp(l.preco / taxa);
    l.descontoBase = r(l.desconto / taxa);
    l.impostoValorBase = r(l.impostoValor / taxa);
    l.totalBase = r(l.total / taxa);
    return l;
}

} // namespace kv
