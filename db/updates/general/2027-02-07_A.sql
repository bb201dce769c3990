-- The production template the program ships, registered where it is not yet.

INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO)
SELECT 17, 'Producao.xml', 'Ordem de Produção' FROM RDB$DATABASE
 WHERE NOT EXISTS (SELECT 1 FROM REPORTS WHERE TIPO = 17 AND UPPER(FICHEIRO) = 'PRODUCAO.XML' AND USER_ID IS NULL);

COMMIT;
