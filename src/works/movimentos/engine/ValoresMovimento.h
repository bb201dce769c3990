#pragma once

// The amounts of one works movement from what the user typed: one pure function that the
// register and the batch entry both call.
//
// Contract. The typed figures are read as magnitudes (their signs are dropped). A button
// first works on them with its argument x: "=%" makes the discount x % of the value; "%+"
// sets the rate to x and the tax to x % of the value less the discount; "%-" sets the
// rate to x and takes the tax contained in the value less the discount out of the value,
// so the total stays the tax-inclusive amount typed. Then TOTAL = VALOR - DESCONTO +
// IMPOSTO_VALOR; a cost credit (1) and a revenue received (3) store the four amounts
// negative, every other value type positive; the rate stays positive. The base amounts
// are the amounts over the rate (0 counts 1). Every amount is rounded to `casas`.

#include <optional>

namespace kv {

enum class TBotaoValor { Nenhum, DescontoPercent, ImpostoSobreBase, ImpostoIncluido };

struct TValoresMovimento {
    double valor = 0, desconto = 0, impostoValor = 0, impostoTaxa = 0, total = 0;
    double valorBase = 0, descontoBase = 0, impostoValorBase = 0, totalBase = 0;
};

TValoresMovimento CalcularValoresMovimento(const TValoresMovimento& digitados, std::optional<int> tipoValor,
                                           double cambio, TBotaoValor botao = TBotaoValor::Nenhum,
                                           double x = 0, int casas = 2);

// The amounts of a detail line, by the same rules over QTD × PRECO: the discount and the
// tax buttons work on QTD × PRECO (less the discount for the tax); "%-" takes the tax
// contained in the line out of its price, so the total stays what was typed. QTD_TOTAL
// is QTD; a credit or a receipt stores QTD, PRECO, DESCONTO, IMPOSTO_VALOR, TOTAL and
// QTD_TOTAL negative. The base amounts are over the rate (0 counts 1).
struct TValoresLinha {
    double qtd = 0, preco = 0, desconto = 0, impostoValor = 0, impostoTaxa = 0, total = 0, qtdTotal = 0;
    double precoBase = 0, descontoBase = 0, impostoValorBase = 0, totalBase = 0;
};

TValoresLinha CalcularValoresLinha(const TValoresLinha& digitados, std::optional<int> tipoValor, double cambio,
                                   TBotaoValor botao = TBotaoValor::Nenhum, double x = 0, int casas = 2);

} // namespace kv
