-- Inventories: the stock their open counts are read against, and the differences of
-- their reference lines' grid rows.

-- The stock of every article and reference of a warehouse (an open count's lines
-- read it at once).
-- name: Inventario.StocksArmazem
SELECT SA.ARTIGO_ID, SA.CODIGO, SA.IS_REFERENCIA, SA.STOCK FROM STOCK_ARMAZENS SA
 WHERE SA.ARMAZEM_ID = :W AND SA.IS_NUMSERIE = 0 AND SA.IS_LOTE = 0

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
