#pragma once

// The price management's articles: two of the paint category ("Tintas": A1 cost 10,
// A2 cost 20, sale price 1 at 50) and two hinges ("Ferragens": A3 cost 30, A4 "O'Brien"
// with a quote in its name, cost 40, sale price 1 at 99); margins 1 and 2 at 100 and
// 50 with sale price 2 stale at 1, so that a recalculation shows; VAT rates 91 and 92.

namespace kvtest {

inline const char* const kPrecosArtigos =
    "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (1, 'Tintas');"
    "INSERT INTO TAB_CATEGORIAS_ARTIGOS (ID, DESIGNACAO) VALUES (2, 'Ferragens');"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO) VALUES (91, 'Normal', 23, 0);"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO) VALUES (92, 'Reduzida', 6, 0);"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CATEGORIA_ID) VALUES (1, 'A1', 'Tinta branca', 1);"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CATEGORIA_ID) VALUES (2, 'A2', 'Tinta azul', 1);"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CATEGORIA_ID) VALUES (3, 'A3', 'Dobradiça', 2);"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CATEGORIA_ID) VALUES (4, 'A4', 'O''Brien', 2);"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1, PRECO_VENDA2, MARGEM_LUCRO1, "
    " MARGEM_LUCRO2) VALUES ('A1', 10, 50, 1, 100, 50);"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1, PRECO_VENDA2, MARGEM_LUCRO1, "
    " MARGEM_LUCRO2) VALUES ('A2', 20, 50, 1, 100, 50);"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1, PRECO_VENDA2, MARGEM_LUCRO1, "
    " MARGEM_LUCRO2) VALUES ('A3', 30, 99, 1, 100, 50);"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_VENDA1, PRECO_VENDA2, MARGEM_LUCRO1, "
    " MARGEM_LUCRO2) VALUES ('A4', 40, 99, 1, 100, 50);";

} // namespace kvtest
