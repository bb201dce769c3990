-- The measurement-report template the program ships, registered where it is not yet.

INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO)
SELECT 16, 'AutoMedicao.xml', 'Auto de medição' FROM RDB$DATABASE
 WHERE NOT EXISTS (SELECT 1 FROM REPORTS WHERE TIPO = 16 AND UPPER(FICHEIRO) = 'AUTOMEDICAO.XML' AND USER_ID IS NULL);

COMMIT;
