-- The fast lists of orders, stock documents, productions and inventories: every document
-- of the kind, newest first (the views' descending index on date and number).

-- name: ListasStock.EncomendasClientes
SELECT * FROM V_FASTLISTENCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.EncomendasFornecedores
SELECT * FROM V_FASTLISTENCS_FOR V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.DocStocks
SELECT * FROM V_FASTLISTDOC_STOCKS V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.Producoes
SELECT * FROM V_FASTLISTPRODUCOES V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.Inventarios
SELECT * FROM V_FASTLISTINVENTARIOS V ORDER BY V.DATA DESC, V.NUMERO DESC

-- The stored lines of an order with what its control holds: an article line meets its
-- article-level row, a reference line its cell (the document kit's four key parameters).
-- name: Encomenda.Linhas
SELECT DL.*, EC.QTD_SATISFEITA, EC.QTD_PENDENTE, EC.PER_SATISFEITA, EC.PER_PENDENTE
  FROM ENCOMENDAS_LINHAS DL
  LEFT JOIN ENCOMENDAS_CONTROLO EC ON (EC.NUMERO=DL.NUMERO AND EC.ANO=DL.ANO AND EC.TIPO_DOC=DL.TIPO_DOC
        AND EC.SERIE=DL.SERIE AND EC.LINHA=DL.LINHA AND EC.IS_REFERENCIA=DL.IS_REFERENCIA
        AND EC.HOR=IIF(DL.IS_REFERENCIA=1, COALESCE(DL.HOR, ''), '')
        AND EC.VER=IIF(DL.IS_REFERENCIA=1, COALESCE(DL.VER, ''), ''))
 WHERE DL.TIPO_DOC=:TIPO_DOC AND DL.NUMERO=:NUMERO AND DL.ANO=:ANO AND DL.SERIE=:SERIE
 ORDER BY DL.LINHA

-- name: Encomendas.Bloquear
-- The open order an editor holds: its row locked against other editors.
SELECT ID FROM ENCOMENDAS WHERE ID = :ID WITH LOCK

-- name: MovStocks.Bloquear
-- The open stock document an editor holds: its row locked against other editors.
SELECT ID FROM DOC_STOCKS WHERE ID = :ID WITH LOCK

-- name: MovStocks.TiposDoc
-- The stock editors offer the category's types of both sides: the header's side only
-- chooses the entity's table.
SELECT T.* FROM TAB_TIPODOC T WHERE T.TIPO_DOC=:CATEGORIA ORDER BY T.CODIGO

-- name: MovStocks.Armazens
-- The warehouses a transfer leaves from, walked in ID order.
SELECT ID, NOME FROM TAB_ARMAZENS WHERE ID > 0 ORDER BY ID
