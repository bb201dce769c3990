// A measured line as a document's line: quantity and price to the document's decimals,
// and the total always the value measured.
#include "documents/engine/LinhaMedida.h"

#include <gtest/gtest.h>

namespace {

TEST(LinhaMedida, OTotalEOValorMedido) {
    struct Caso {
        const char* nome;
        double qtd, valor;
        int q, p;
        double esperadaQtd, preco, desconto;
    } casos[] = {
        {"3 a 40.00", 3, 120, 2, 2, 3, 40, 0},
        // 60.00 / 10.42 = 5.758…: 5.76 a unit passes the value by 0.02.
        {"um valor digitado", 10.42, 60, 2, 2, 10.42, 5.76, 0.02},
        // 60.00 / 10.43 = 5.752…: 5.75 falls short, 5.76 passes by 0.08.
        {"um preço que ficava abaixo", 10.43, 60, 2, 2, 10.43, 5.76, 0.08},
        {"com quatro decimais no preço", 10.42, 60, 2, 4, 10.42, 5.7582, 0},
        {"uma quantidade que o documento arredonda", 2.5, 10, 0, 2, 3, 3.34, 0.02},
        {"um valor sem quantidade", 0, 50, 2, 2, 1, 50, 0},
        {"nada medido", 0, 0, 2, 2, 0, 0, 0},
        {"menos 2 a 25.00", -2, -50, 2, 2, -2, 25, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TLinhaMedida r = LinhaDoValorMedido(c.qtd, c.valor, c.q, c.p, 2);
        EXPECT_DOUBLE_EQ(r.Qtd, c.esperadaQtd);
        EXPECT_DOUBLE_EQ(r.Preco, c.preco);
        EXPECT_DOUBLE_EQ(r.Desconto3, c.desconto);
    }
}

} // namespace
