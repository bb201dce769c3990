-- Applying an order's movements: each movement's warehouse-0 row and warehouse row are
-- moved by the order procedure itself instead of one helper call per movement (same
-- rows, same order, same values).

SET TERM ^ ;

-- Applies (DELTA 1) or reverses (-1) the live movements of an order on the ordered
-- quantities, all of them or none: any failure raises and undoes the whole call. Rows
-- come in the order every poster locks stock items (article, kind, item, warehouse, ID).
-- Rows not applied whose quantity is 0 or whose article is unknown (by CODIGO, then
-- CODIGO_ALTERNATIVO, upper-cased) or does not move stock are deleted; a row already in
-- the requested state is left. Applying counts what its control row still has pending
-- (nothing when marked satisfied by hand, the whole quantity when it has no control
-- row) and keeps it in QTD_APLICADA; reversing takes back exactly that. Reversing voids
-- every live row, applied or not, with ANULADO = 1 + the order's highest. Only a closed
-- order is applied (E_DOC_NAO_EXISTE, E_DOC_NAO_FECHADO); a DESTINO other than 0, 1, 2
-- raises E_DESTINO_INVALIDO. RESULTADO 1 done (every live row is in the requested
-- state), -1 unknown type (nothing changed).
ALTER PROCEDURE PROCESSAR_ENCOMENDA (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                      DELTA SMALLINT, OPERADOR VARCHAR(30))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE G INTEGER = 0;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE IS_REF SMALLINT;
DECLARE VARIABLE HOR VARCHAR(20);
DECLARE VARIABLE VER VARCHAR(20);
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE DESTINO SMALLINT;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE APLICADA DOUBLE PRECISION;
DECLARE VARIABLE OK SMALLINT;
DECLARE VARIABLE ARTIGO_VISTO VARCHAR(40);
DECLARE VARIABLE ARTIGO VARCHAR(40);
DECLARE VARIABLE MOVIMENTA SMALLINT;
DECLARE VARIABLE SATISFEITA DOUBLE PRECISION;
DECLARE VARIABLE MANUAL SMALLINT;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE D DOUBLE PRECISION;
DECLARE VARIABLE WA INTEGER;
DECLARE VARIABLE N SMALLINT;
DECLARE VARIABLE X BIGINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    IF (DELTA IS NULL OR DELTA NOT IN (1, -1)) THEN EXCEPTION E_DELTA_INVALIDO;
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC)) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    IF (DELTA = 1) THEN
    BEGIN
        SELECT ESTADO FROM ENCOMENDAS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
          INTO :ESTADO;
        IF (ROW_COUNT = 0) THEN EXCEPTION E_DOC_NAO_EXISTE;
        IF (ESTADO <> 1) THEN EXCEPTION E_DOC_NAO_FECHADO;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    IF (DELTA = -1) THEN
        SELECT COALESCE(MAX(ANULADO), 0) + 1 FROM ENCOMENDAS_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
          INTO :G;

    FOR SELECT ID, UPPER(ARTIGO_ID), UPPER(CODIGO), ARMAZEM_ID, COALESCE(IS_REFERENCIA, 0), COALESCE(HOR, ''),
               COALESCE(VER, ''), LINHA, DESTINO, COALESCE(QTD_TOTAL, 0), COALESCE(QTD_APLICADA, 0),
               COALESCE(STK_OK, 0)
          FROM ENCOMENDAS_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0
         ORDER BY UPPER(ARTIGO_ID), COALESCE(IS_REFERENCIA, 0), UPPER(CODIGO), ARMAZEM_ID, ID
          INTO :M_ID, :ART, :COD, :W, :IS_REF, :HOR, :VER, :LINHA, :DESTINO, :QTD, :APLICADA, :OK
    DO
    BEGIN
        -- The rows come sorted by article: one lookup per article.
        IF (ART IS DISTINCT FROM ARTIGO_VISTO) THEN
        BEGIN
            ARTIGO_VISTO = ART;
            ARTIGO = NULL;
            MOVIMENTA = 0;
            SELECT A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1) FROM ARTIGOS A WHERE A.CODIGO = :ART
              INTO :ARTIGO, :MOVIMENTA;
            IF (ARTIGO IS NULL AND ART <> '') THEN
                SELECT FIRST 1 A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1) FROM ARTIGOS A
                 WHERE A.CODIGO_ALTERNATIVO = :ART
                 ORDER BY A.ID
                  INTO :ARTIGO, :MOVIMENTA;
        END

        -- An applied row is reversed even when its article has gone or stopped moving
        -- stock since: deleting it would leave its quantity ordered for good.
        IF ((OK = 0 AND (QTD = 0 OR ARTIGO IS NULL OR MOVIMENTA = 0)) OR (QTD = 0 AND APLICADA = 0)) THEN
            DELETE FROM ENCOMENDAS_MOVIMENTOS WHERE ID = :M_ID;
        ELSE IF ((DELTA = 1 AND OK = 0) OR (DELTA = -1 AND OK = 1)) THEN
        BEGIN
            IF (DELTA = 1) THEN
            BEGIN
                IF (IS_REF = 0) THEN
                BEGIN
                    HOR = '';
                    VER = '';
                END
                SATISFEITA = NULL;
                MANUAL = 0;
                SELECT COALESCE(QTD_SATISFEITA, 0), SATISFEITO_MANUAL FROM ENCOMENDAS_CONTROLO
                 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                   AND LINHA = :LINHA AND IS_REFERENCIA = :IS_REF AND HOR = :HOR AND VER = :VER
                  INTO :SATISFEITA, :MANUAL;
                IF (SATISFEITA IS NULL) THEN
                    Q = QTD;
                ELSE IF (MANUAL = 1) THEN
                    Q = 0;
                ELSE
                    Q = MAXVALUE(0, ARREDONDAR(QTD - SATISFEITA, 6));
                D = Q;
            END
            ELSE
            BEGIN
                Q = 0;
                D = -APLICADA;
            END
            IF (DELTA = 1 OR APLICADA <> 0) THEN
            BEGIN
                -- The item's warehouse-0 row first, then its warehouse row (the order every
                -- poster locks them in), each created empty when missing; only the side's
                -- column is rounded and written. Written out here rather than called once
                -- per movement.
                IF (DESTINO IS NULL OR DESTINO NOT IN (0, 1, 2)) THEN EXCEPTION E_DESTINO_INVALIDO;
                IF (COALESCE(W, 0) <= 0) THEN EXCEPTION E_SEM_ARMAZEM;
                N = 0;
                WA = 0;
                WHILE (N < 2) DO
                BEGIN
                    IF (DESTINO = 0) THEN
                        UPDATE STOCK_ARMAZENS
                           SET QTD_ENC_CLI = ARREDONDAR(COALESCE(QTD_ENC_CLI, 0) + :D, 6),
                               OPERADOR = COALESCE(:OPERADOR, OPERADOR)
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WA AND IS_NUMSERIE = 0
                           AND IS_REFERENCIA = :IS_REF AND IS_LOTE = 0;
                    ELSE IF (DESTINO = 1) THEN
                        UPDATE STOCK_ARMAZENS
                           SET QTD_ENC_FOR = ARREDONDAR(COALESCE(QTD_ENC_FOR, 0) + :D, 6),
                               OPERADOR = COALESCE(:OPERADOR, OPERADOR)
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WA AND IS_NUMSERIE = 0
                           AND IS_REFERENCIA = :IS_REF AND IS_LOTE = 0;
                    ELSE
                        UPDATE STOCK_ARMAZENS
                           SET QTD_ENC_OBRA = ARREDONDAR(COALESCE(QTD_ENC_OBRA, 0) + :D, 6),
                               OPERADOR = COALESCE(:OPERADOR, OPERADOR)
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WA AND IS_NUMSERIE = 0
                           AND IS_REFERENCIA = :IS_REF AND IS_LOTE = 0;
                    IF (ROW_COUNT = 0) THEN
                        EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :ART, :COD, :WA, 0, :IS_REF, 0
                            RETURNING_VALUES :X;
                    ELSE
                    BEGIN
                        N = N + 1;
                        WA = W;
                    END
                END
            END
            UPDATE ENCOMENDAS_MOVIMENTOS
               SET STK_OK = IIF(:DELTA = 1, 1, 0), QTD_APLICADA = :Q, ANULADO = IIF(:DELTA = 1, 0, :G),
                   OPERADOR = :OPERADOR
             WHERE ID = :M_ID;
        END
        ELSE IF (DELTA = -1) THEN
            UPDATE ENCOMENDAS_MOVIMENTOS SET ANULADO = :G, OPERADOR = :OPERADOR WHERE ID = :M_ID;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    RESULTADO = 1;
    -- The call is undone; the caller's transaction may go on, so it leaves the posting context.
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

SET TERM ; ^

COMMIT;
