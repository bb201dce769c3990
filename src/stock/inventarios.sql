-- Inventories: the stock their open counts are read against, and the differences of
-- their reference lines' grid rows.

-- The stock of every article and reference of a warehouse (an open count's lines
-- read it at once).
-- name: Inventario.StocksArmazem
SELECT SA.ARTIGO_ID, SA.CODIGO, SA.IS_REFERENCIA, SA.STOCK FROM STOCK_ARMAZENS SA
 WHERE SA.ARMAZEM_ID = :W AND SA.IS_NUMSERIE = 0 AND SA.IS_LOTE = 0

-- name: Inventario.StocksLotesArmazem
-- The batches of a warehouse with their stock (a batch line counts against its own).
SELECT SA.ARTIGO_ID, SA.CODIGO, SA.STOCK FROM STOCK_ARMAZENS SA
 WHERE SA.ARMAZEM_ID = :W AND SA.IS_NUMSERIE = 0 AND SA.IS_LOTE = 1

-- A reference line is stored as a grid row too (ORDEM -1): with its line's stock and
-- difference.
-- name: Inventario.DiferencasDasReferencias
UPDATE DOC_INVENTARIO_GRELHAS G
   SET G.QTD_STOCK = (SELECT L.QTD_STOCK FROM DOC_INVENTARIO_LINHAS L
                       WHERE L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO
                         AND L.NUMERO = G.NUMERO AND L.LINHA = G.LINHA),
       G.QTD_APURADA = (SELECT L.QTD_APURADA FROM DOC_INVENTARIO_LINHAS L
                         WHERE L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO
                           AND L.NUMERO = G.NUMERO AND L.LINHA = G.LINHA)
 WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO AND G.ORDEM = -1

-- The open count an editor holds: its row locked against other editors.
-- name: Inventarios.Bloquear
SELECT ID FROM DOC_INVENTARIO WHERE ID = :ID WITH LOCK

-- The count-sheet loads: the active articles without grids of a key, then the live
-- references of the key's active grid articles (the key bound, never written in).
-- name: Inventario.CarregarFamilia
SELECT CODIGO FROM ARTIGOS WHERE COALESCE(INACTIVO, 0) = 0 AND COALESCE(TEM_GRELHAS, 0) = 0 AND FAMILIA_ID = :CHAVE

-- name: Inventario.CarregarFamiliaReferencias
SELECT AG.REFERENCIA FROM ARTIGOS_GRELHAS AG INNER JOIN ARTIGOS A ON (A.CODIGO = AG.CODIGO)
 WHERE COALESCE(AG.ANULADO, 0) = 0 AND COALESCE(A.INACTIVO, 0) = 0 AND A.TEM_GRELHAS = 1 AND A.FAMILIA_ID = :CHAVE

-- name: Inventario.CarregarSubFamilia
SELECT CODIGO FROM ARTIGOS WHERE COALESCE(INACTIVO, 0) = 0 AND COALESCE(TEM_GRELHAS, 0) = 0 AND SUB_FAMILIA_ID = :CHAVE

-- name: Inventario.CarregarSubFamiliaReferencias
SELECT AG.REFERENCIA FROM ARTIGOS_GRELHAS AG INNER JOIN ARTIGOS A ON (A.CODIGO = AG.CODIGO)
 WHERE COALESCE(AG.ANULADO, 0) = 0 AND COALESCE(A.INACTIVO, 0) = 0 AND A.TEM_GRELHAS = 1 AND A.SUB_FAMILIA_ID = :CHAVE

-- name: Inventario.CarregarMarca
SELECT CODIGO FROM ARTIGOS WHERE COALESCE(INACTIVO, 0) = 0 AND COALESCE(TEM_GRELHAS, 0) = 0 AND MARCA_PK = :CHAVE

-- name: Inventario.CarregarMarcaReferencias
SELECT AG.REFERENCIA FROM ARTIGOS_GRELHAS AG INNER JOIN ARTIGOS A ON (A.CODIGO = AG.CODIGO)
 WHERE COALESCE(AG.ANULADO, 0) = 0 AND COALESCE(A.INACTIVO, 0) = 0 AND A.TEM_GRELHAS = 1 AND A.MARCA_PK = :CHAVE

-- name: Inventario.CarregarCategoria
SELECT CODIGO FROM ARTIGOS WHERE COALESCE(INACTIVO, 0) = 0 AND COALESCE(TEM_GRELHAS, 0) = 0 AND CATEGORIA_ID = :CHAVE

-- name: Inventario.CarregarCategoriaReferencias
SELECT AG.REFERENCIA FROM ARTIGOS_GRELHAS AG INNER JOIN ARTIGOS A ON (A.CODIGO = AG.CODIGO)
 WHERE COALESCE(AG.ANULADO, 0) = 0 AND COALESCE(A.INACTIVO, 0) = 0 AND A.TEM_GRELHAS = 1 AND A.CATEGORIA_ID = :CHAVE

-- The articles a load's lines are filled from: the columns a line takes (every one more
-- costs the read of thousands of rows; its codes are found by CODIGO, never by bar code;
-- a client-side line, so not the purchase discounts),
-- with their stock in the lines' warehouse (:ARMAZEM). The active articles of the load's
-- key (its condition over A joined to the WHERE): those without grids are its codes, in
-- this order; the grid ones fill their references' lines.
-- name: Inventario.ArtigosDaCarga
SELECT A.CODIGO, A.NOME, A.INACTIVO, A.ARTIGO_ASSOCIADO,
       A.ARTIGO_SUBSTITUTO, A.UNIDADE_ID, A.UNIDADE_COMPRA_ID, A.UNIDADE_VENDA_ID, A.UNIDADE1,
       A.UNIDADE1_FACTOR, A.UNIDADE2, A.UNIDADE2_FACTOR, A.UNIDADE3, A.UNIDADE3_FACTOR, A.FORMULA_ID,
       A.QTD_A, A.QTD_B, A.QTD_C, A.CLASSE_SAFT, A.TIPO_QTD, A.TIPO_ARTIGO,
       A.IVA_COMPRA_ID, A.IVA_VENDA_ID, A.MOVIMENTA_STOCK, A.TEM_NUMSERIES, A.AUTO_NUMSERIES,
       A.CUSTO_NUMSERIES, A.TEM_LOTES, A.TEM_GRELHAS, A.PESO, A.VOLUME, A.FACTURAR_QTD_MINIMA,
       A.ECO_VALOR, A.ECO_REEE, A.DIREITOS_AUTOR, A.DESCRICAO, A.POS_MOVIMENTA_PONTOS,
       A.POS_TIPO_VALOR_PONTOS, A.POS_VALOR_PONTOS,
       AP.PRECO_CUSTO, AP.PRECO_COMPRA, AP.PRECO_VENDA1, AP.PRECO_VENDA2, AP.PRECO_VENDA3,
       AP.PRECO_VENDA4, AP.PRECO_VENDA5, AP.DESCONTO1_VENDA,
       AP.DESCONTO2_VENDA, AP.DESCONTO3_VENDA, AP.DESCONTO_MAXIMO,
       SA.STOCK AS STOCK_DA_CARGA
  FROM ARTIGOS A LEFT JOIN ARTIGOS_PRECOS AP ON (AP.CODIGO=A.CODIGO)
  LEFT JOIN STOCK_ARMAZENS SA ON (SA.ARTIGO_ID = A.CODIGO AND SA.CODIGO = A.CODIGO AND SA.ARMAZEM_ID = :ARMAZEM
                                  AND SA.IS_NUMSERIE = 0 AND SA.IS_REFERENCIA = 0 AND SA.IS_LOTE = 0)
 WHERE COALESCE(A.INACTIVO, 0) = 0 AND (COALESCE(A.TEM_GRELHAS, 0) = 0 OR A.TEM_GRELHAS = 1)

-- The live references of the load's active grid articles, in the order of its codes, with
-- their stock in the lines' warehouse (the look-up's own condition on ANULADO: a reference
-- it cannot find makes no line), with the columns a line takes and those it is found by.
-- name: Inventario.ReferenciasDaCarga
SELECT AG.CODIGO, AG.HOR, AG.VER, AG.REFERENCIA, AG.CODIGO_BARRAS1, AG.CODIGO_BARRAS2, AG.CODIGO_BARRAS3,
       SA.STOCK AS STOCK_DA_CARGA
  FROM ARTIGOS_GRELHAS AG INNER JOIN ARTIGOS A ON (A.CODIGO = AG.CODIGO)
  LEFT JOIN STOCK_ARMAZENS SA ON (SA.ARTIGO_ID = AG.CODIGO AND SA.CODIGO = AG.REFERENCIA
                                  AND SA.ARMAZEM_ID = :ARMAZEM AND SA.IS_NUMSERIE = 0 AND SA.IS_REFERENCIA = 1
                                  AND SA.IS_LOTE = 0)
 WHERE AG.ANULADO = 0 AND COALESCE(A.INACTIVO, 0) = 0 AND A.TEM_GRELHAS = 1

-- Each key's condition over the load's articles (A), the key bound: the WHERE of its select.
-- name: Inventario.ChaveFamilia
SELECT A.CODIGO FROM ARTIGOS A WHERE A.FAMILIA_ID = :CHAVE

-- name: Inventario.ChaveSubFamilia
SELECT A.CODIGO FROM ARTIGOS A WHERE A.SUB_FAMILIA_ID = :CHAVE

-- name: Inventario.ChaveMarca
SELECT A.CODIGO FROM ARTIGOS A WHERE A.MARCA_PK = :CHAVE

-- name: Inventario.ChaveCategoria
SELECT A.CODIGO FROM ARTIGOS A WHERE A.CATEGORIA_ID = :CHAVE

-- The filter's: the builder's condition over the listing view's columns in place of "(1 = 1)".
-- name: Inventario.ChaveFiltro
SELECT A.CODIGO FROM ARTIGOS A WHERE A.CODIGO IN (SELECT A.CODIGO FROM V_LISTAGEM_ARTIGOS A WHERE (1 = 1))

-- Whether any promotion is active: without one no article is reached and the articles
-- are not asked one by one.
-- name: Inventario.HaPromocaoActiva
SELECT FIRST 1 1 FROM ARTIGOS_PROMOCOES WHERE INACTIVO = 0

-- The articles a load's lines may find a promotion for: one that an active promotion names,
-- or whose sub-family, family or brand it names (the load appends which articles).
-- name: Inventario.ArtigosComPromocao
SELECT A.CODIGO FROM ARTIGOS A
 WHERE EXISTS (SELECT 1 FROM ARTIGOS_PROMOCOES P
                WHERE P.INACTIVO = 0
                  AND (P.ARTIGO_ID = A.CODIGO OR P.SUB_FAMILIA_ID = A.SUB_FAMILIA_ID
                       OR P.FAMILIA_ID = A.FAMILIA_ID OR P.MARCA_PK = A.MARCA_PK))

-- The filter's loads: the builder's condition (over the listing view's columns, values
-- bound) takes the place of "(1 = 1)" when there is one.
-- name: Inventario.CarregarFiltro
SELECT A.CODIGO FROM V_LISTAGEM_ARTIGOS A WHERE A.INACTIVO = 0 AND A.TEM_GRELHAS = 0 AND (1 = 1)

-- name: Inventario.CarregarFiltroReferencias
SELECT AG.REFERENCIA FROM ARTIGOS_GRELHAS AG
 WHERE COALESCE(AG.ANULADO, 0) = 0 AND AG.CODIGO IN (SELECT A.CODIGO FROM V_LISTAGEM_ARTIGOS A
                                                      WHERE A.INACTIVO = 0 AND A.TEM_GRELHAS = 1 AND (1 = 1))
