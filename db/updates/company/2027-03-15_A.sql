-- The order closing asked for the deliveries copied from the order with the series under
-- COALESCE, so the reference index of STOCK_MOVIMENTOS was used on its document type only
-- (with the nearly all-matching state index ANDed in): every closing read the movements
-- of every order of the type, and the recalculation did so for every control row. Both
-- now name the plain series (a NULL one standing for '-' as before).

SET TERM ^ ;

ALTER PROCEDURE SAVE_ENCOMENDA_EM_CONTROLO (ANO INTEGER, NUMERO INTEGER, TIPO_DOC VARCHAR(5), SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE MANUAL SMALLINT;
DECLARE VARIABLE DESTINO SMALLINT;
DECLARE VARIABLE ARMAZEM INTEGER;
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE IS_REF SMALLINT;
DECLARE VARIABLE HOR VARCHAR(20);
DECLARE VARIABLE VER VARCHAR(20);
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE PENDENTE DOUBLE PRECISION;
DECLARE VARIABLE R SMALLINT;
BEGIN
    SELECT COALESCE(SATISFEITO_MANUAL, 0), DESTINO, ARMAZEM_ID FROM ENCOMENDAS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      INTO :MANUAL, :DESTINO, :ARMAZEM;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    DELETE FROM ENCOMENDAS_CONTROLO
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;

    FOR SELECT LINHA, REF_ARTIGO, CODIGO, COALESCE(IS_REFERENCIA, 0), COALESCE(HOR, ''), COALESCE(VER, ''),
               QTD_TOTAL, IIF(COALESCE(ARMAZEM_ID, 0) > 0, ARMAZEM_ID, :ARMAZEM)
          FROM ENCOMENDAS_LINHAS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
           AND COALESCE(TRIM(REF_ARTIGO), '') <> '' AND COALESCE(QTD_TOTAL, 0) <> 0
         ORDER BY LINHA
          INTO :LINHA, :ART, :COD, :IS_REF, :HOR, :VER, :QTD, :W
    DO
    BEGIN
        IF (COALESCE(W, 0) > 0) THEN
        BEGIN
            PENDENTE = IIF(MANUAL = 1, 0, MAXVALUE(0, ARREDONDAR(COALESCE(QTD, 0), 6)));
            INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, VER, ARTIGO_ID,
                                             CODIGO, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA, QTD_SATISFEITA,
                                             QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE, SATISFEITO_MANUAL)
            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :LINHA, 0, '', '', :ART, :ART, :W, :DESTINO, :QTD, 0, :PENDENTE,
                    0, 100, :MANUAL);
            IF (IS_REF = 1) THEN
                UPDATE OR INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR,
                                                           VER, ARTIGO_ID, CODIGO, ARMAZEM_ID, DESTINO,
                                                           QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE,
                                                           PER_SATISFEITA, PER_PENDENTE, SATISFEITO_MANUAL)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :LINHA, 1, :HOR, :VER, :ART, :COD, :W, :DESTINO, :QTD, 0,
                        :PENDENTE, 0, 100, :MANUAL)
                MATCHING (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, VER);
        END
    END

    -- The cells of grid lines (a reference line's own cell row is the same cell).
    FOR SELECT G.LINHA, COALESCE(G.CODIGO, L.REF_ARTIGO), G.REFERENCIA, COALESCE(G.HOR, ''), COALESCE(G.VER, ''),
               G.QTD_TOTAL,
               IIF(COALESCE(G.ARMAZEM_ID, 0) > 0, G.ARMAZEM_ID, IIF(COALESCE(L.ARMAZEM_ID, 0) > 0, L.ARMAZEM_ID,
                                                                     :ARMAZEM))
          FROM ENCOMENDAS_GRELHAS G
          LEFT JOIN ENCOMENDAS_LINHAS L
            ON L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO AND L.NUMERO = G.NUMERO
           AND L.LINHA = G.LINHA
         WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO
           AND COALESCE(TRIM(G.REFERENCIA), '') <> '' AND COALESCE(G.QTD_TOTAL, 0) <> 0
         ORDER BY G.LINHA, G.ID
          INTO :LINHA, :ART, :COD, :HOR, :VER, :QTD, :W
    DO
        IF (COALESCE(W, 0) > 0) THEN
        BEGIN
            PENDENTE = IIF(MANUAL = 1, 0, MAXVALUE(0, ARREDONDAR(COALESCE(QTD, 0), 6)));
            UPDATE OR INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, VER,
                                                       ARTIGO_ID, CODIGO, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA,
                                                       QTD_SATISFEITA, QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE,
                                                       SATISFEITO_MANUAL)
            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :LINHA, 1, :HOR, :VER, :ART, :COD, :W, :DESTINO, :QTD, 0,
                    :PENDENTE, 0, 100, :MANUAL)
            MATCHING (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, HOR, VER);
        END

    -- Rows start as nothing satisfied; only deliveries copied from the order change that.
    -- A movement's NULL series stands for '-'. The series is tested on the plain column
    -- (the NULL one apart) so that the reference index is used on all four columns, and
    -- the state columns are kept out of the index choice (+ 0): (ANULADO, STK_OK) matches
    -- nearly every live movement.
    IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                 WHERE S.REF_DOC_TIPO_DOC = :TIPO_DOC AND S.REF_DOC_SERIE = :SERIE
                   AND S.REF_DOC_ANO = :ANO AND S.REF_DOC_NUMERO = :NUMERO AND S.REF_DOCUMENTO = 4
                   AND S.ANULADO + 0 = 0 AND S.STK_OK + 0 = 1)
        OR (SERIE = '-' AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                                     WHERE S.REF_DOC_TIPO_DOC = :TIPO_DOC AND S.REF_DOC_SERIE IS NULL
                                       AND S.REF_DOC_ANO = :ANO AND S.REF_DOC_NUMERO = :NUMERO
                                       AND S.REF_DOCUMENTO = 4 AND S.ANULADO + 0 = 0 AND S.STK_OK + 0 = 1))) THEN
    BEGIN
        UPDATE ENCOMENDAS_CONTROLO C
           SET QTD_SATISFEITA = (SELECT ARREDONDAR(COALESCE(SUM(ABS(S.QTD_TOTAL)), 0), 6) FROM STOCK_MOVIMENTOS S
                                  WHERE S.REF_DOC_TIPO_DOC = C.TIPO_DOC
                                    AND (S.REF_DOC_SERIE = C.SERIE OR (S.REF_DOC_SERIE IS NULL AND C.SERIE = '-'))
                                    AND S.REF_DOC_ANO = C.ANO AND S.REF_DOC_NUMERO = C.NUMERO
                                    AND S.REF_DOCUMENTO = 4 AND S.REF_DOC_LINHA = C.LINHA AND S.ANULADO + 0 = 0
                                    AND S.STK_OK + 0 = 1 AND COALESCE(S.IS_NUMSERIE, 0) = 0 AND COALESCE(S.IS_LOTE, 0) = 0
                                    AND COALESCE(S.IS_REFERENCIA, 0) = C.IS_REFERENCIA
                                    AND (C.IS_REFERENCIA = 0
                                         OR (COALESCE(S.HOR, '') = C.HOR AND COALESCE(S.VER, '') = C.VER)))
         WHERE C.TIPO_DOC = :TIPO_DOC AND C.SERIE = :SERIE AND C.ANO = :ANO AND C.NUMERO = :NUMERO;
        UPDATE ENCOMENDAS_CONTROLO
           SET QTD_PENDENTE = IIF(SATISFEITO_MANUAL = 1, 0,
                                  MAXVALUE(0, ARREDONDAR(COALESCE(QTD_ENCOMENDADA, 0) - QTD_SATISFEITA, 6))),
               PER_SATISFEITA = IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                                    MINVALUE(100, MAXVALUE(0, QTD_SATISFEITA / QTD_ENCOMENDADA * 100)), 0),
               PER_PENDENTE = 100 - IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                                        MINVALUE(100, MAXVALUE(0, QTD_SATISFEITA / QTD_ENCOMENDADA * 100)), 0)
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;
    END
    EXECUTE PROCEDURE UPDATE_ENCOMENDA_SITUACAO :TIPO_DOC, :NUMERO, :ANO, :SERIE RETURNING_VALUES :R;
    RESULTADO = 1;
END^

ALTER PROCEDURE STOCK_RECALCULAR_ENCOMENDAS
RETURNS (RESULTADO INTEGER)
AS
DECLARE VARIABLE TIPO_DOC VARCHAR(5);
DECLARE VARIABLE SERIE VARCHAR(3);
DECLARE VARIABLE ANO INTEGER;
DECLARE VARIABLE NUMERO INTEGER;
DECLARE VARIABLE R SMALLINT;
BEGIN
    UPDATE ENCOMENDAS_CONTROLO C
       SET QTD_SATISFEITA = (SELECT ARREDONDAR(COALESCE(SUM(ABS(S.QTD_TOTAL)), 0), 6) FROM STOCK_MOVIMENTOS S
                              WHERE S.REF_DOC_TIPO_DOC = C.TIPO_DOC
                                AND (S.REF_DOC_SERIE = C.SERIE OR (S.REF_DOC_SERIE IS NULL AND C.SERIE = '-'))
                                AND S.REF_DOC_ANO = C.ANO AND S.REF_DOC_NUMERO = C.NUMERO
                                AND S.REF_DOCUMENTO = 4 AND S.REF_DOC_LINHA = C.LINHA AND S.ANULADO + 0 = 0
                                AND S.STK_OK + 0 = 1 AND COALESCE(S.IS_NUMSERIE, 0) = 0 AND COALESCE(S.IS_LOTE, 0) = 0
                                AND COALESCE(S.IS_REFERENCIA, 0) = C.IS_REFERENCIA
                                AND (C.IS_REFERENCIA = 0
                                     OR (COALESCE(S.HOR, '') = C.HOR AND COALESCE(S.VER, '') = C.VER)));
    UPDATE ENCOMENDAS_CONTROLO
       SET QTD_PENDENTE = IIF(SATISFEITO_MANUAL = 1, 0,
                              MAXVALUE(0, ARREDONDAR(COALESCE(QTD_ENCOMENDADA, 0) - QTD_SATISFEITA, 6))),
           PER_SATISFEITA = IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                                MINVALUE(100, MAXVALUE(0, QTD_SATISFEITA / QTD_ENCOMENDADA * 100)), 0),
           PER_PENDENTE = 100 - IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                                    MINVALUE(100, MAXVALUE(0, QTD_SATISFEITA / QTD_ENCOMENDADA * 100)), 0);
    RESULTADO = 0;
    FOR SELECT TIPO_DOC, SERIE, ANO, NUMERO FROM ENCOMENDAS ORDER BY TIPO_DOC, SERIE, ANO, NUMERO
          INTO :TIPO_DOC, :SERIE, :ANO, :NUMERO
    DO
    BEGIN
        EXECUTE PROCEDURE UPDATE_ENCOMENDA_SITUACAO :TIPO_DOC, :NUMERO, :ANO, :SERIE RETURNING_VALUES :R;
        RESULTADO = RESULTADO + 1;
    END
END^

SET TERM ; ^

COMMIT;
