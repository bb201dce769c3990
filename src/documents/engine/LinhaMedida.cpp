#include "documents/engine/LinhaMedida.h"

#include "platform/data/Rounding.h"

#include <cmath>

using kv::RoundToDecimals;

TLinhaMedida LinhaDoValorMedido(double qtd, double valor, int q, int p, int t) {
    TLinhaMedida r;
    r.Qtd = RoundToDecimals(q, qtd);
    if (r.Qtd == 0) r.Qtd = valor != 0 ? 1 : 0;
    if (r.Qtd == 0) return r;
    r.Preco = RoundToDecimals(p, valor / r.Qtd);
    const double passo = std::pow(10.0, -std::max(0, p)) * (r.Qtd > 0 ? 1 : -1);
    double total = RoundToDecimals(t, r.Qtd * r.Preco);
    // A price one step up is at most |quantity| × step too much: a few steps at most.
    for (int i = 0; i < 4 && total < RoundToDecimals(t, valor); ++i) {
        r.Preco = RoundToDecimals(p, r.Preco + passo);
        total = RoundToDecimals(t, r.Qtd * r.Preco);
    }
    r.Desconto3 = RoundToDecimals(t, total - valor);
    if (r.Desconto3 < 0) r.Desconto3 = 0;
    return r;
}
