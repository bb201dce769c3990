-- The article window lists an article's movements by date and number: the index
-- gives that order without sorting them all.
DROP INDEX IX_STOCK_MOVIMENTOS_ARTIGO;
CREATE INDEX IX_STOCK_MOVIMENTOS_ARTIGO ON STOCK_MOVIMENTOS (ARTIGO_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, ANULADO, DATA,
                                                          ID);

COMMIT;

-- What each works budgeted and moved of each article (the article window's "Controlo",
-- the works window's resources): quantities and base values of the detail lines by kind,
-- 5 customer budgets, 4 supplier budgets, 0 and 1 what was moved.
CREATE INDEX IX_OBRAS_MOVIMENTOS_DET_REF ON OBRAS_MOVIMENTOS_DETALHE (REF_ARTIGO, OBRA_ID);
CREATE VIEW ARTIGOS_CONTROLO (ID, ARTIGO_ID, OBRA_ID, QTD_ORCAMENTO_CLI, QTD_ORCAMENTO_FOR, QTD_MOVIMENTADA,
                              QTD_DESVIO_CLI, QTD_DESVIO_FOR, VALOR_ORCAMENTO_CLI, VALOR_ORCAMENTO_FOR,
                              VALOR_MOVIMENTADO, VALOR_DESVIO_CLI, VALOR_DESVIO_FOR) AS
SELECT ROW_NUMBER() OVER (ORDER BY T.ARTIGO_ID, T.OBRA_ID), T.ARTIGO_ID, T.OBRA_ID, T.QOC, T.QOF, T.QM,
       T.QM - T.QOC, T.QM - T.QOF, T.VOC, T.VOF, T.VM, T.VM - T.VOC, T.VM - T.VOF
  FROM (SELECT D.REF_ARTIGO AS ARTIGO_ID, D.OBRA_ID,
               SUM(IIF(D.TIPOVALOR = 5, COALESCE(D.QTD_TOTAL, 0), 0)) AS QOC,
               SUM(IIF(D.TIPOVALOR = 4, COALESCE(D.QTD_TOTAL, 0), 0)) AS QOF,
               SUM(IIF(D.TIPOVALOR IN (0, 1), COALESCE(D.QTD_TOTAL, 0), 0)) AS QM,
               SUM(IIF(D.TIPOVALOR = 5, COALESCE(D.TOTAL_BASE, 0), 0)) AS VOC,
               SUM(IIF(D.TIPOVALOR = 4, COALESCE(D.TOTAL_BASE, 0), 0)) AS VOF,
               SUM(IIF(D.TIPOVALOR IN (0, 1), COALESCE(D.TOTAL_BASE, 0), 0)) AS VM
          FROM OBRAS_MOVIMENTOS_DETALHE D
         WHERE D.REF_ARTIGO IS NOT NULL AND D.TIPOVALOR IN (0, 1, 4, 5)
         GROUP BY D.REF_ARTIGO, D.OBRA_ID) T;

COMMIT;
