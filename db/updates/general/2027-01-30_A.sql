-- The stock-movement template the program ships, registered where it is not yet.

INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO)
SELECT 15, 'MovimentoStock.xml', 'Movimento de stock' FROM RDB$DATABASE
 WHERE NOT EXISTS (SELECT 1 FROM REPORTS WHERE TIPO = 15 AND UPPER(FICHEIRO) = 'MOVIMENTOSTOCK.XML' AND USER_ID IS NULL);

COMMIT;
