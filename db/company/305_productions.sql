-- Productions: the hours of a labour row, reopening and voiding a production, and the
-- production type a company gets when it has none.

-- A labour row's hours as a number: a task of a whole day is 24 hours, which the
-- time-of-day duration cannot hold.
ALTER TABLE PRODUCOES_TEMPOS ADD HORAS D_VALOR;

COMMIT;

SET TERM ^ ;

-- Reopens (ANULAR 0) or voids (1) a production. Reopening takes a closed production
-- only; voiding an open or closed one; a voided one is left as it is. A closed one
-- gives its stock back first (its movement rows voided, applied or not), so a second
-- call changes nothing. RESULTADO 1 done, 0 refused (nothing changed), -1 no such
-- production.
CREATE OR ALTER PROCEDURE ANULAR_PRODUCAO (TIPO VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                           ANULAR SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE R SMALLINT;
BEGIN
    SELECT ESTADO FROM PRODUCOES
     WHERE TIPO_DOC = :TIPO AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :ESTADO;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    ANULAR = COALESCE(ANULAR, 0);
    IF ((ANULAR = 0 AND ESTADO <> 1) OR (ANULAR = 1 AND ESTADO NOT IN (0, 1))) THEN
    BEGIN
        RESULTADO = 0;
        EXIT;
    END
    IF (ESTADO = 1) THEN
        EXECUTE PROCEDURE PROCESSAR_STOCKS :TIPO, :NUMERO, :ANO, :SERIE, -1,
                                           COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'APP_USER'), CURRENT_USER)
            RETURNING_VALUES :R;
    IF (ANULAR = 0) THEN
        UPDATE PRODUCOES SET ESTADO = 0, DATA_FECHO = NULL
         WHERE TIPO_DOC = :TIPO AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;
    ELSE
        UPDATE PRODUCOES SET ESTADO = 2
         WHERE TIPO_DOC = :TIPO AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;
    RESULTADO = 1;
END^

SET TERM ; ^

COMMIT;

-- A company with document types but none of productions gets one: the product enters
-- stock, its components leave; numbered by the program in series A of this year.
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL,
                         DOC_LANCA_OBRAS, DOC_ADV, DOC_ACG, STK_MOV_NEG, INACTIVO, DOC_EMISSAO, DOC_SERIES,
                         DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS, NUMERADOR_MANUAL, PRINT_NAO_FECHA,
                         ARMAZEM_ID, FORMULARIO1, FORMULARIO1_COPIAS, FORMULARIO1_PDF, FORMULARIO1_PDF_COPIAS)
SELECT 'OP', 'ORDEM DE PRODUÇÃO', 9, 0, 1, -1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 0, 0,
       (SELECT MIN(ID) FROM TAB_ARMAZENS WHERE ID > 0), 'Producao.xml', 1, 1, 1
  FROM RDB$DATABASE
 WHERE EXISTS (SELECT 1 FROM TAB_TIPODOC)
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE TIPO_DOC = 9)
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'OP');

INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR)
SELECT 'OP', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 1
  FROM RDB$DATABASE
 WHERE EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'OP' AND TIPO_DOC = 9)
   AND EXISTS (SELECT 1 FROM TAB_SERIES WHERE SERIE_ID = 'A')
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'OP');

COMMIT;
