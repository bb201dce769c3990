-- Manual entries of the current accounts: the duplicate check of a new entry and the
-- deletion of one (posted or settled rows stay). Both sides are the same text.

SET TERM ^ ;

-- A manual entry's document already in the customer's account: same year, kind, number
-- (without case), type and works (a null works matches a null one). RESULTADO 1 when
-- there is one, else 0. Reads only.
CREATE PROCEDURE EXISTE_DOC_EM_CC_CLI (ANO INTEGER, TIPOVALOR SMALLINT, DOCUMENTO VARCHAR(30), ENTIDADE_ID BIGINT,
                                       TIPO_DOC VARCHAR(5), OBRA_ID BIGINT)
RETURNS (RESULTADO SMALLINT)
AS
BEGIN
    RESULTADO = IIF(EXISTS (SELECT 1 FROM CONTAS_CORRENTES_CLI
                             WHERE ENTIDADE_ID = :ENTIDADE_ID AND ANO = :ANO
                               AND TIPOVALOR IS NOT DISTINCT FROM :TIPOVALOR
                               AND UPPER(DOCUMENTO) = UPPER(:DOCUMENTO) AND TIPO_DOC = :TIPO_DOC
                               AND OBRA_ID IS NOT DISTINCT FROM :OBRA_ID), 1, 0);
END^

-- Deletes a manual entry of the customer's account by its GUID. A row posted by a document
-- or a settlement is changed only through its source (E_CC_LANCADO); a row some
-- settlement settled, even provisionally, stays (E_CC_LIQUIDADO). RESULTADO 1 deleted,
-- -1 no such row.
CREATE PROCEDURE DELETE_CC_CLI (GUID CHAR(38))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CC_ID BIGINT;
DECLARE VARIABLE REF_TIPO SMALLINT;
DECLARE VARIABLE PENDENTE DOUBLE PRECISION;
BEGIN
    CC_ID = NULL;
    SELECT ID, REF_TIPO, COALESCE(LIQUIDADO_PENDENTE, 0) FROM CONTAS_CORRENTES_CLI WHERE GUID = :GUID
      WITH LOCK
      INTO :CC_ID, :REF_TIPO, :PENDENTE;
    IF (CC_ID IS NULL) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    IF (REF_TIPO IS NOT NULL) THEN EXCEPTION E_CC_LANCADO;
    IF (ABS(PENDENTE) >= 0.005 OR EXISTS (SELECT 1 FROM CONTAS_CORRENTES_CLI_LIQ WHERE CC_ID = :CC_ID)) THEN
        EXCEPTION E_CC_LIQUIDADO;
    DELETE FROM CONTAS_CORRENTES_CLI WHERE ID = :CC_ID;
    RESULTADO = 1;
END^

SET TERM ; ^

COMMIT;

SET TERM ^ ;

-- A manual entry's document already in the supplier's account: same year, kind, number
-- (without case), type and works (a null works matches a null one). RESULTADO 1 when
-- there is one, else 0. Reads only.
CREATE PROCEDURE EXISTE_DOC_EM_CC_FOR (ANO INTEGER, TIPOVALOR SMALLINT, DOCUMENTO VARCHAR(30), ENTIDADE_ID BIGINT,
                                       TIPO_DOC VARCHAR(5), OBRA_ID BIGINT)
RETURNS (RESULTADO SMALLINT)
AS
BEGIN
    RESULTADO = IIF(EXISTS (SELECT 1 FROM CONTAS_CORRENTES_FOR
                             WHERE ENTIDADE_ID = :ENTIDADE_ID AND ANO = :ANO
                               AND TIPOVALOR IS NOT DISTINCT FROM :TIPOVALOR
                               AND UPPER(DOCUMENTO) = UPPER(:DOCUMENTO) AND TIPO_DOC = :TIPO_DOC
                               AND OBRA_ID IS NOT DISTINCT FROM :OBRA_ID), 1, 0);
END^

-- Deletes a manual entry of the supplier's account by its GUID. A row posted by a document
-- or a settlement is changed only through its source (E_CC_LANCADO); a row some
-- settlement settled, even provisionally, stays (E_CC_LIQUIDADO). RESULTADO 1 deleted,
-- -1 no such row.
CREATE PROCEDURE DELETE_CC_FOR (GUID CHAR(38))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CC_ID BIGINT;
DECLARE VARIABLE REF_TIPO SMALLINT;
DECLARE VARIABLE PENDENTE DOUBLE PRECISION;
BEGIN
    CC_ID = NULL;
    SELECT ID, REF_TIPO, COALESCE(LIQUIDADO_PENDENTE, 0) FROM CONTAS_CORRENTES_FOR WHERE GUID = :GUID
      WITH LOCK
      INTO :CC_ID, :REF_TIPO, :PENDENTE;
    IF (CC_ID IS NULL) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    IF (REF_TIPO IS NOT NULL) THEN EXCEPTION E_CC_LANCADO;
    IF (ABS(PENDENTE) >= 0.005 OR EXISTS (SELECT 1 FROM CONTAS_CORRENTES_FOR_LIQ WHERE CC_ID = :CC_ID)) THEN
        EXCEPTION E_CC_LIQUIDADO;
    DELETE FROM CONTAS_CORRENTES_FOR WHERE ID = :CC_ID;
    RESULTADO = 1;
END^

SET TERM ; ^

COMMIT;

