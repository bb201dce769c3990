-- The stock recalculation (TRecalculoStocks): the reset, the documents and orders it
-- replays, and the replay itself (db: STOCK_RECALCULO_PASSAGEM).

-- Every stock figure back to nothing; the replay writes the rows that have movements.
-- name: RecalculoStocks.ZerarStocks
UPDATE STOCK_ARMAZENS SET STOCK = 0, QTD_PREVISTA = 0, QTD_RESERVADA = 0, QTD_DISPONIVEL = 0, QTD_ENC_CLI = 0,
       QTD_ENC_FOR = 0, QTD_ENC_OBRA = 0, TE_QTD = 0, TE_VALOR = 0, TS_QTD = 0, TS_VALOR = 0,
       PRECO_CUSTO = NULL, DATA_PRECO_CUSTO = NULL,
       UE_NUMERO = NULL, UE_TIPO = NULL, UE_SERIE = NULL, UE_DATA = NULL, UE_QTD = NULL, UE_VALOR = NULL,
       UE_ARMZ = NULL, UE_VEND = NULL, UE_ENT = NULL,
       PE_NUMERO = NULL, PE_TIPO = NULL, PE_SERIE = NULL, PE_DATA = NULL, PE_QTD = NULL, PE_VALOR = NULL,
       PE_ARMZ = NULL, PE_VEND = NULL, PE_ENT = NULL,
       US_NUMERO = NULL, US_TIPO = NULL, US_SERIE = NULL, US_DATA = NULL, US_QTD = NULL, US_VALOR = NULL,
       US_ARMZ = NULL, US_VEND = NULL, US_ENT = NULL,
       PS_NUMERO = NULL, PS_TIPO = NULL, PS_SERIE = NULL, PS_DATA = NULL, PS_QTD = NULL, PS_VALOR = NULL,
       PS_ARMZ = NULL, PS_VEND = NULL, PS_ENT = NULL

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

-- The documents replayed, their place (first date, then first movement) and their
-- type's price updates.
-- name: RecalculoStocks.Documentos
INSERT INTO STOCK_RECALCULO_DOCS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, PRIMEIRO, PCUSTO, PCOMPRA, PVENDA)
SELECT M.TIPO_DOC, M.SERIE, M.ANO, M.NUMERO, M.DATA, M.PRIMEIRO, COALESCE(T.STK_ACT_PCUSTO, 0),
       COALESCE(T.STK_ACT_PCOMPRA, 0), COALESCE(T.STK_ACT_PVENDA, 0)
  FROM (SELECT TIPO_DOC, SERIE, ANO, NUMERO, MIN(DATA) AS DATA, MIN(ID) AS PRIMEIRO FROM STOCK_MOVIMENTOS
         WHERE ANULADO = 0 AND STK_OK = 1
         GROUP BY TIPO_DOC, SERIE, ANO, NUMERO) M
  LEFT JOIN TAB_TIPODOC T ON T.CODIGO = M.TIPO_DOC

-- The articles of the live rows, in the order the batches take them.
-- name: RecalculoStocks.Artigos
SELECT DISTINCT ARTIGO_ID FROM STOCK_MOVIMENTOS WHERE ANULADO = 0 ORDER BY ARTIGO_ID

-- One pass over every article, a row per batch of POR_LOTE articles.
-- name: RecalculoStocks.Replay
SELECT ARTIGO_DE, ARTIGO_ATE, RESULTADO FROM STOCK_RECALCULO_PASSAGEM(:POR_LOTE, :OPERADOR)

-- name: RecalculoStocks.ControloEncomendas
EXECUTE PROCEDURE STOCK_RECALCULAR_ENCOMENDAS

-- The closed orders, applied again on the ordered quantities.
-- name: RecalculoStocks.EncomendasFechadas
SELECT ANO, NUMERO, TIPO_DOC, SERIE FROM ENCOMENDAS WHERE ESTADO = 1 ORDER BY ANO, NUMERO, TIPO_DOC, SERIE, DATA
