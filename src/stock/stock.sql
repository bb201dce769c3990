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

-- The state of a listed document in its own table: only closed or void ones are printed
-- from a list.
-- name: ListasStock.EstadoEncomenda
SELECT ESTADO FROM ENCOMENDAS WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE

-- name: ListasStock.EstadoDocStock
SELECT ESTADO FROM DOC_STOCKS WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE

-- name: ListasStock.EstadoProducao
SELECT ESTADO FROM PRODUCOES WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE

-- name: ListasStock.EstadoInventario
SELECT ESTADO FROM DOC_INVENTARIO WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE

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

-- name: EstadosDocStocks.Ler
-- The delivery states of a stock document.
SELECT E.* FROM DOC_STOCKS_ESTADOS E
 WHERE E.TIPO_DOC = :TIPO_DOC AND E.SERIE = :SERIE AND E.ANO = :ANO AND E.NUMERO = :NUMERO

-- name: EstadosDocStocks.Gravar
-- A document's states row, made when missing (its key is the row's).
UPDATE OR INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO,
       EXPEDIDO, EXPEDIDO_EM, EXPEDIDO_POR, EXPEDIDO_OBS, RECEBIDO, RECEBIDO_EM, RECEBIDO_POR, RECEBIDO_OBS,
       VERIFICADO, VERIFICADO_EM, VERIFICADO_POR, VERIFICADO_OBS,
       CONFIRMADO, CONFIRMADO_EM, CONFIRMADO_POR, CONFIRMADO_OBS)
VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :EXPEDIDO, :EXPEDIDO_EM, :EXPEDIDO_POR, :EXPEDIDO_OBS,
        :RECEBIDO, :RECEBIDO_EM, :RECEBIDO_POR, :RECEBIDO_OBS, :VERIFICADO, :VERIFICADO_EM, :VERIFICADO_POR,
        :VERIFICADO_OBS, :CONFIRMADO, :CONFIRMADO_EM, :CONFIRMADO_POR, :CONFIRMADO_OBS)
MATCHING (TIPO_DOC, SERIE, ANO, NUMERO)

-- name: EstadosDocStocks.Documento
-- A stock document with what its states depend on: its type's category, direction and
-- warehouse rights, and whether the company tracks transfers by states.
SELECT D.NUMERO, D.DATA, D.TIPO_DOC, D.SERIE, D.FILIAL, D.ANO, D.ARMAZEM_ID, D.ESTADO, D.TOTAL,
       T.TIPO_DOC AS CATEGORIA, COALESCE(T.TIPO_STK, 0) AS DIRECCAO, COALESCE(T.DOC_PSA, 0) AS DOC_PSA,
       COALESCE(T.DOC_PSMA, 0) AS DOC_PSMA, A.NOME AS NOME_ARMAZEM,
       COALESCE((SELECT FIRST 1 G.STOCK_TA_USA_ESTADOS FROM TAB_GERAL G WHERE G.FILIAL = ''), 0) AS USA_ESTADOS
  FROM DOC_STOCKS D
  JOIN TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC)
  LEFT JOIN TAB_ARMAZENS A ON (A.ID = D.ARMAZEM_ID AND A.ID > 0)
 WHERE (CAST(:BARCODE AS VARCHAR(30)) IS NOT NULL AND D.BARCODE = :BARCODE)
    OR (CAST(:BARCODE AS VARCHAR(30)) IS NULL AND D.TIPO_DOC = :TIPO_DOC AND D.SERIE = :SERIE AND D.ANO = :ANO
        AND D.NUMERO = :NUMERO)

-- name: EstadosDocStocks.LinhasNoutroArmazem
-- The lines of a document whose goods go to (a transfer's) or move in (a works
-- document's) another warehouse than the given one.
SELECT COUNT(*) FROM DOC_STOCKS_LINHAS D
 WHERE COALESCE(D.ARMAZEM_DESTINO_ID, D.ARMAZEM_ID) <> :ARMAZEM
   AND D.TIPO_DOC = :TIPO_DOC AND D.NUMERO = :NUMERO AND D.ANO = :ANO AND D.SERIE = :SERIE

-- name: EstadosDocStocks.BloquearDocumento
-- The document whose states change, held for the unit: two sessions confirming one
-- transfer take turns.
SELECT D.ID FROM DOC_STOCKS D
 WHERE D.TIPO_DOC = :TIPO_DOC AND D.SERIE = :SERIE AND D.ANO = :ANO AND D.NUMERO = :NUMERO WITH LOCK
