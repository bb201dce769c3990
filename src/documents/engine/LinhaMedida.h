#pragma once

// A measured line copied into a document (an invoice of a measurement report): the
// document's line must total what was measured, whatever its own decimals make of the
// quantity and price.

// The quantity, price and amount discount ("Desc. € 3") of the line: the quantity to the
// document's decimals q (one unit when a value was measured without one), the price the
// value over it to p decimals, raised by its last decimal while the rounded line total
// (t decimals) falls short of the value, and the discount what the total then passes the
// value by (0 unless the quantity had to be rounded when the value was measured).
struct TLinhaMedida {
    double Qtd = 0, Preco = 0, Desconto3 = 0;
};
TLinhaMedida LinhaDoValorMedido(double qtd, double valor, int q, int p, int t);
