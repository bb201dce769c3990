-- The article window lists an article's movements by date and number: the index
-- gives that order without sorting them all.
DROP INDEX IX_STOCK_MOVIMENTOS_ARTIGO;
CREATE INDEX IX_STOCK_MOVIMENTOS_ARTIGO ON STOCK_MOVIMENTOS (ARTIGO_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, ANULADO, DATA,
                                                          ID);

COMMIT;
