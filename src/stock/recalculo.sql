-- The stock recalculation (TRecalculoStocks): the reset of the ordered quantities, the
-- documents and orders it applies, and the replay itself (db: STOCK_RECALCULO_PASSAGEM).

-- The ordered and reserved quantities back to nothing where they are not (the closed
-- orders are applied again at the end); the other figures the replay derives.
-- name: RecalculoStocks.ZerarEncomendadas
UPDATE STOCK_ARMAZENS SET QTD_RESERVADA = 0, QTD_ENC_CLI = 0, QTD_ENC_FOR = 0, QTD_ENC_OBRA = 0
 WHERE COALESCE(QTD_RESERVADA, 0) <> 0 OR COALESCE(QTD_ENC_CLI, 0) <> 0 OR COALESCE(QTD_ENC_FOR, 0) <> 0
    OR COALESCE(QTD_ENC_OBRA, 0) <> 0

-- The orders' live movements not counted as ordered any more (the orders are applied
-- again at the end).
-- name: RecalculoStocks.ZerarEncomendas
UPDATE ENCOMENDAS_MOVIMENTOS SET STK_OK = 0, QTD_APLICADA = 0
 WHERE ANULADO = 0 AND (STK_OK = 1 OR QTD_APLICADA <> 0)

-- Documents with live rows never applied (a posting that did not complete), in replay
-- order.
-- name: RecalculoStocks.PorAplicar
SELECT TIPO_DOC, SERIE, ANO, NUMERO FROM STOCK_MOVIMENTOS WHERE ANULADO = 0 AND STK_OK = 0
 GROUP BY TIPO_DOC, SERIE, ANO, NUMERO
 ORDER BY MIN(DATA), MIN(ID)

-- How many articles have stock, for the batches of the progress (the pass counts its
-- own).
-- name: RecalculoStocks.Artigos
SELECT COUNT(DISTINCT ARTIGO_ID) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID = 0

-- One pass over every article, a row per batch of POR_LOTE articles.
-- name: RecalculoStocks.Replay
SELECT ARTIGO_DE, ARTIGO_ATE, RESULTADO FROM STOCK_RECALCULO_PASSAGEM(:POR_LOTE, :OPERADOR, NULL, NULL, 0)

-- name: RecalculoStocks.ControloEncomendas
EXECUTE PROCEDURE STOCK_RECALCULAR_ENCOMENDAS

-- The closed orders, applied again on the ordered quantities.
-- name: RecalculoStocks.EncomendasFechadas
SELECT ANO, NUMERO, TIPO_DOC, SERIE FROM ENCOMENDAS WHERE ESTADO = 1 ORDER BY ANO, NUMERO, TIPO_DOC, SERIE, DATA
