-- The series counter's locking update can pass over the row while another user's version
-- of it is being taken back: it then took no lock and read no counter, and the numbering
-- went on from nothing (the counter set to NULL, refused as "Já existem documentos com
-- números superiores"). Such an update now raises E_CONTADOR_OCUPADO, which the caller
-- runs again as an update conflict; the series lock does the same.

CREATE EXCEPTION E_CONTADOR_OCUPADO 'O contador da numeração está a ser alterado por outro utilizador.';

COMMIT;

SET TERM ^ ;

ALTER PROCEDURE NUMERAR_DOCUMENTO (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER)
RETURNS (NUMERO INTEGER, RESULTADO SMALLINT)
AS
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE ID BIGINT;
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC)) THEN EXCEPTION E_TIPODOC_NAO_EXISTE;
    -- A missing row is made first; the update then locks it. Two first documents of a
    -- year both inserting: the second fails on the key and its unit of work runs again.
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES
                     WHERE CODIGO = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO)) THEN
        INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES (:TIPO_DOC, :SERIE, :ANO, 1);
    UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = COALESCE(NUMERADOR, 1)
     WHERE CODIGO = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO
    RETURNING NUMERADOR INTO :N;
    -- Under contention (another user's version of the row being taken back) the update
    -- can pass over the row: there is then no lock and no counter, so the unit runs again.
    IF (ROW_COUNT = 0) THEN EXCEPTION E_CONTADOR_OCUPADO;
    IF (N < 1) THEN N = 1;
    EXECUTE PROCEDURE LOCATE_DOC :TIPO_DOC, :N, :ANO, :SERIE RETURNING_VALUES :ID;
    WHILE (ID IS NOT NULL) DO
    BEGIN
        N = N + 1;
        EXECUTE PROCEDURE LOCATE_DOC :TIPO_DOC, :N, :ANO, :SERIE RETURNING_VALUES :ID;
    END
    UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = :N + 1
     WHERE CODIGO = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO;
    NUMERO = N;
    RESULTADO = 1;
END^

ALTER PROCEDURE BLOQUEAR_SERIE (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER)
RETURNS (NUMERADOR INTEGER, RESULTADO SMALLINT)
AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC)) THEN EXCEPTION E_TIPODOC_NAO_EXISTE;
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES
                     WHERE CODIGO = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO)) THEN
        INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES (:TIPO_DOC, :SERIE, :ANO, 1);
    UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = COALESCE(NUMERADOR, 1)
     WHERE CODIGO = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO
    RETURNING NUMERADOR INTO :NUMERADOR;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_CONTADOR_OCUPADO;
    RESULTADO = 1;
END^

SET TERM ; ^

COMMIT;
