-- The control of what remains to measure of an awarded budget version, and the
-- application of measurement reports to it.
--
-- What a budget line has had measured is the sum of the measured deltas of the applied
-- reports (MEDICOES.ORC_OK 1, in ORC_SEQ order). ORCAMENTOS_CONTROLO and the budget's
-- totals are rebuilt from them; a report's balances before and after are refreshed when
-- it is applied, against what the reports applied before it left; reports are taken back
-- last first. Over-measurement is refused, so nothing pending goes below 0 beyond the
-- rounding of the decimals.

-- Raised inside PROCESSAR_MEDICAO to take a refused application back; never reaches a caller.
CREATE EXCEPTION E_MEDICAO_EXCEDE_SALDO 'A medição excede o saldo do orçamento.';

SET TERM ^ ;

-- Rebuilds the version's control rows from its lines and the applied reports (quantities
-- and values to the decimals of the budget's type, percentages to 2), then the version's
-- totals over the lines that head no other lines (a chapter would count its children
-- twice). SITUACAO 0 nothing measured, 2 every such line's pending quantity at 0 or
-- below, else 1. Pure recomputation: also a repair.
CREATE OR ALTER PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER,
                                                         NUMERO INTEGER, VERSAO CHAR(1))
AS
DECLARE VARIABLE Q SMALLINT;
DECLARE VARIABLE P SMALLINT;
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE TEM_LINHAS SMALLINT;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE VT DOUBLE PRECISION;
DECLARE VARIABLE SQ DOUBLE PRECISION;
DECLARE VARIABLE SV DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
DECLARE VARIABLE HQT DOUBLE PRECISION = 0;
DECLARE VARIABLE HQS DOUBLE PRECISION = 0;
DECLARE VARIABLE HQP DOUBLE PRECISION = 0;
DECLARE VARIABLE HVT DOUBLE PRECISION = 0;
DECLARE VARIABLE HVS DOUBLE PRECISION = 0;
DECLARE VARIABLE HVP DOUBLE PRECISION = 0;
DECLARE VARIABLE FOLHAS INTEGER = 0;
DECLARE VARIABLE FEITAS INTEGER = 0;
DECLARE VARIABLE HPS DOUBLE PRECISION;
BEGIN
    SELECT COALESCE(T.DECIMAIS_QTD, 2), COALESCE(T.DECIMAIS_PRECO, 2) FROM TAB_TIPODOC T WHERE T.CODIGO = :TIPO_DOC
      INTO :Q, :P;
    Q = COALESCE(Q, 2);
    P = COALESCE(P, 2);
    -- Rows of lines the version no longer has.
    DELETE FROM ORCAMENTOS_CONTROLO C
     WHERE C.TIPO_DOC = :TIPO_DOC AND C.SERIE = :SERIE AND C.ANO = :ANO AND C.NUMERO = :NUMERO
       AND C.VERSAO = :VERSAO
       AND NOT EXISTS (SELECT 1 FROM ORCAMENTOS_LINHAS L
                        WHERE L.TIPO_DOC = C.TIPO_DOC AND L.SERIE = C.SERIE AND L.ANO = C.ANO
                          AND L.NUMERO = C.NUMERO AND L.VERSAO = C.VERSAO AND L.LINHA = C.LINHA);
    FOR SELECT L.LINHA, COALESCE(L.TEM_LINHAS, 0), COALESCE(L.QTD_TOTAL, 0), COALESCE(L.TOTAL, 0),
               COALESCE(S.SQ, 0), COALESCE(S.SV, 0), COALESCE(S.SP, 0)
          FROM ORCAMENTOS_LINHAS L
          LEFT JOIN (SELECT ML.REF_ORC_LINHA AS LINHA, SUM(ML.MEDICAO_QTD) AS SQ, SUM(ML.MEDICAO_VALOR) AS SV,
                            SUM(ML.MEDICAO_PERCENT) AS SP
                       FROM MEDICOES_LINHAS ML
                       JOIN MEDICOES M ON (M.TIPO_DOC = ML.TIPO_DOC AND M.SERIE = ML.SERIE AND M.ANO = ML.ANO
                                           AND M.NUMERO = ML.NUMERO)
                      WHERE ML.REF_ORC_TIPO_DOC = :TIPO_DOC AND ML.REF_ORC_SERIE = :SERIE
                        AND ML.REF_ORC_ANO = :ANO AND ML.REF_ORC_NUMERO = :NUMERO AND ML.REF_ORC_VERSAO = :VERSAO
                        AND M.ORC_OK = 1
                      GROUP BY ML.REF_ORC_LINHA) S ON (S.LINHA = L.LINHA)
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND L.VERSAO = :VERSAO
         ORDER BY L.LINHA
          INTO :LINHA, :TEM_LINHAS, :QT, :VT, :SQ, :SV, :SP
    DO
    BEGIN
        SQ = ARREDONDAR(SQ, Q);
        SV = ARREDONDAR(SV, P);
        SP = ARREDONDAR(SP, 2);
        UPDATE OR INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, QTD_TOTAL,
                                                   VALOR_TOTAL, QTD_SATISFEITA, VALOR_SATISFEITO, PER_SATISFEITA,
                                                   QTD_PENDENTE, VALOR_PENDENTE, PER_PENDENTE)
        VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :VERSAO, :LINHA, :QT, :VT, :SQ, :SV, :SP,
                ARREDONDAR(:QT - :SQ, :Q), ARREDONDAR(:VT - :SV, :P), ARREDONDAR(100 - :SP, 2))
        MATCHING (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA);
        IF (TEM_LINHAS = 0) THEN
        BEGIN
            FOLHAS = FOLHAS + 1;
            HQT = HQT + QT;
            HQS = HQS + SQ;
            HVT = HVT + VT;
            HVS = HVS + SV;
            IF (ARREDONDAR(QT - SQ, Q) <= 0) THEN FEITAS = FEITAS + 1;
        END
    END
    HQP = ARREDONDAR(HQT - HQS, Q);
    HVP = ARREDONDAR(HVT - HVS, P);
    HPS = IIF(HVT = 0, 0, ARREDONDAR(HVS / HVT * 100, 2));
    UPDATE ORCAMENTOS O
       SET O.QTD_TOTAL = ARREDONDAR(:HQT, :Q), O.QTD_SATISFEITA = ARREDONDAR(:HQS, :Q), O.QTD_PENDENTE = :HQP,
           O.VALOR_TOTAL = ARREDONDAR(:HVT, :P), O.VALOR_SATISFEITO = ARREDONDAR(:HVS, :P),
           O.VALOR_PENDENTE = :HVP, O.PER_SATISFEITA = :HPS, O.PER_PENDENTE = ARREDONDAR(100 - :HPS, 2),
           O.SITUACAO = IIF(:HQS = 0 AND :HVS = 0, 0, IIF(:FEITAS = :FOLHAS, 2, 1))
     WHERE O.TIPO_DOC = :TIPO_DOC AND O.SERIE = :SERIE AND O.ANO = :ANO AND O.NUMERO = :NUMERO
       AND O.VERSAO = :VERSAO;
END^

-- Applies (DELTA 1) or takes back (-1) a measurement report on its budget version.
-- Locks the report row, then the budget version's row (every application to one version
-- is serialised), then its control rows. RESULTADO: 1 done; 2 already applied; 1 taking
-- back a report not applied; 0 refused, nothing changed (a report not closed, a version
-- missing or not awarded, a delta beyond what is left or taking what was measured below
-- 0, a later report of the version still applied); -1 no such report.
CREATE OR ALTER PROCEDURE PROCESSAR_MEDICAO (NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3), TIPO_DOC VARCHAR(5),
                                             DELTA SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE ORC_OK SMALLINT;
DECLARE VARIABLE ORC_SEQ INTEGER;
DECLARE VARIABLE OT VARCHAR(5);
DECLARE VARIABLE OS VARCHAR(3);
DECLARE VARIABLE OA INTEGER;
DECLARE VARIABLE ONUM INTEGER;
DECLARE VARIABLE OV CHAR(1);
DECLARE VARIABLE ADJUDICADO SMALLINT;
DECLARE VARIABLE Q SMALLINT;
DECLARE VARIABLE P SMALLINT;
DECLARE VARIABLE ID_LINHA BIGINT;
DECLARE VARIABLE MQ DOUBLE PRECISION;
DECLARE VARIABLE MV DOUBLE PRECISION;
DECLARE VARIABLE MP DOUBLE PRECISION;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE VT DOUBLE PRECISION;
DECLARE VARIABLE SQ DOUBLE PRECISION;
DECLARE VARIABLE SV DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
DECLARE VARIABLE ID_CONTROLO BIGINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    IF (DELTA IS NULL OR DELTA NOT IN (1, -1)) THEN EXCEPTION E_DELTA_INVALIDO;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    RESULTADO = -1;
    FOR SELECT M.ESTADO, M.ORC_OK, M.ORC_SEQ, M.REF_ORC_TIPO_DOC, M.REF_ORC_SERIE, M.REF_ORC_ANO, M.REF_ORC_NUMERO,
               M.REF_ORC_VERSAO
          FROM MEDICOES M
         WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO
          WITH LOCK
          INTO :ESTADO, :ORC_OK, :ORC_SEQ, :OT, :OS, :OA, :ONUM, :OV
    DO
        RESULTADO = 0;
    IF (RESULTADO = -1) THEN
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXIT;
    END

    IF (DELTA = 1 AND ESTADO <> 1) THEN RESULTADO = 0;
    ELSE IF (DELTA = 1 AND ORC_OK = 1) THEN RESULTADO = 2;
    ELSE IF (DELTA = -1 AND ORC_OK = 0) THEN RESULTADO = 1;
    ELSE
    BEGIN
        -- The version's row, then its control rows, in key order.
        ADJUDICADO = NULL;
        FOR SELECT O.ADJUDICADO FROM ORCAMENTOS O
             WHERE O.TIPO_DOC = :OT AND O.SERIE = :OS AND O.ANO = :OA AND O.NUMERO = :ONUM AND O.VERSAO = :OV
              WITH LOCK
              INTO :ADJUDICADO
        DO
            ADJUDICADO = COALESCE(ADJUDICADO, 0);
        FOR SELECT C.ID FROM ORCAMENTOS_CONTROLO C
             WHERE C.TIPO_DOC = :OT AND C.SERIE = :OS AND C.ANO = :OA AND C.NUMERO = :ONUM AND C.VERSAO = :OV
             ORDER BY C.LINHA
              WITH LOCK
              INTO :ID_CONTROLO
        DO
            ID_CONTROLO = ID_CONTROLO;

        IF (DELTA = -1) THEN
        BEGIN
            -- Last first: a later report's balances stand on this one.
            IF (EXISTS (SELECT 1 FROM MEDICOES M
                         WHERE M.REF_ORC_TIPO_DOC = :OT AND M.REF_ORC_SERIE = :OS AND M.REF_ORC_ANO = :OA
                           AND M.REF_ORC_NUMERO = :ONUM AND M.REF_ORC_VERSAO = :OV AND M.ORC_OK = 1
                           AND M.ORC_SEQ > :ORC_SEQ)) THEN
                RESULTADO = 0;
            ELSE
            BEGIN
                UPDATE MEDICOES M SET M.ORC_OK = 0, M.ORC_SEQ = NULL, M.ORC_DATA = NULL
                 WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO;
                IF (ADJUDICADO IS NOT NULL) THEN
                    EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR :OT, :OS, :OA, :ONUM, :OV;
                RESULTADO = 1;
            END
        END
        ELSE IF (ADJUDICADO IS NULL OR ADJUDICADO <> 1) THEN
            RESULTADO = 0;
        ELSE
        BEGIN
            -- The report's type rounds its figures, as the document does.
            SELECT COALESCE(T.DECIMAIS_QTD, 2), COALESCE(T.DECIMAIS_PRECO, 2) FROM TAB_TIPODOC T
             WHERE T.CODIGO = :TIPO_DOC
              INTO :Q, :P;
            Q = COALESCE(Q, 2);
            P = COALESCE(P, 2);
            -- Each line against what the reports applied before it left: its balances are
            -- refreshed with it; one line beyond it takes the whole application back.
            BEGIN
                FOR SELECT ML.ID, COALESCE(ML.MEDICAO_QTD, 0), COALESCE(ML.MEDICAO_VALOR, 0),
                           COALESCE(ML.MEDICAO_PERCENT, 0), COALESCE(L.QTD_TOTAL, 0), COALESCE(L.TOTAL, 0),
                           (SELECT COALESCE(SUM(ML2.MEDICAO_QTD), 0) FROM MEDICOES_LINHAS ML2
                              JOIN MEDICOES M2 ON (M2.TIPO_DOC = ML2.TIPO_DOC AND M2.SERIE = ML2.SERIE
                                                   AND M2.ANO = ML2.ANO AND M2.NUMERO = ML2.NUMERO)
                             WHERE ML2.REF_ORC_TIPO_DOC = :OT AND ML2.REF_ORC_SERIE = :OS AND ML2.REF_ORC_ANO = :OA
                               AND ML2.REF_ORC_NUMERO = :ONUM AND ML2.REF_ORC_VERSAO = :OV
                               AND ML2.REF_ORC_LINHA = ML.REF_ORC_LINHA AND M2.ORC_OK = 1),
                           (SELECT COALESCE(SUM(ML2.MEDICAO_VALOR), 0) FROM MEDICOES_LINHAS ML2
                              JOIN MEDICOES M2 ON (M2.TIPO_DOC = ML2.TIPO_DOC AND M2.SERIE = ML2.SERIE
                                                   AND M2.ANO = ML2.ANO AND M2.NUMERO = ML2.NUMERO)
                             WHERE ML2.REF_ORC_TIPO_DOC = :OT AND ML2.REF_ORC_SERIE = :OS AND ML2.REF_ORC_ANO = :OA
                               AND ML2.REF_ORC_NUMERO = :ONUM AND ML2.REF_ORC_VERSAO = :OV
                               AND ML2.REF_ORC_LINHA = ML.REF_ORC_LINHA AND M2.ORC_OK = 1),
                           (SELECT COALESCE(SUM(ML2.MEDICAO_PERCENT), 0) FROM MEDICOES_LINHAS ML2
                              JOIN MEDICOES M2 ON (M2.TIPO_DOC = ML2.TIPO_DOC AND M2.SERIE = ML2.SERIE
                                                   AND M2.ANO = ML2.ANO AND M2.NUMERO = ML2.NUMERO)
                             WHERE ML2.REF_ORC_TIPO_DOC = :OT AND ML2.REF_ORC_SERIE = :OS AND ML2.REF_ORC_ANO = :OA
                               AND ML2.REF_ORC_NUMERO = :ONUM AND ML2.REF_ORC_VERSAO = :OV
                               AND ML2.REF_ORC_LINHA = ML.REF_ORC_LINHA AND M2.ORC_OK = 1)
                      FROM MEDICOES_LINHAS ML
                      LEFT JOIN ORCAMENTOS_LINHAS L ON (L.TIPO_DOC = :OT AND L.SERIE = :OS AND L.ANO = :OA
                                                        AND L.NUMERO = :ONUM AND L.VERSAO = :OV
                                                        AND L.LINHA = ML.REF_ORC_LINHA)
                     WHERE ML.TIPO_DOC = :TIPO_DOC AND ML.SERIE = :SERIE AND ML.ANO = :ANO AND ML.NUMERO = :NUMERO
                      INTO :ID_LINHA, :MQ, :MV, :MP, :QT, :VT, :SQ, :SV, :SP
                DO
                BEGIN
                    -- What is left before this report, to the decimals.
                    SQ = ARREDONDAR(QT - SQ, Q);
                    SV = ARREDONDAR(VT - SV, P);
                    SP = ARREDONDAR(100 - SP, 2);
                    IF (ARREDONDAR(MQ, Q) > SQ OR ARREDONDAR(MV, P) > SV OR ARREDONDAR(MP, 2) > SP
                        OR ARREDONDAR(QT - SQ + MQ, Q) < 0 OR ARREDONDAR(VT - SV + MV, P) < 0
                        OR ARREDONDAR(100 - SP + MP, 2) < 0) THEN
                        EXCEPTION E_MEDICAO_EXCEDE_SALDO;
                    UPDATE MEDICOES_LINHAS SET SALDO_ANT_QTD = :SQ, SALDO_ANT_VALOR = :SV, SALDO_ANT_PERCENT = :SP,
                           SALDO_DEP_QTD = ARREDONDAR(:SQ - :MQ, :Q), SALDO_DEP_VALOR = ARREDONDAR(:SV - :MV, :P),
                           SALDO_DEP_PERCENT = ARREDONDAR(:SP - :MP, 2)
                     WHERE ID = :ID_LINHA;
                END
                UPDATE MEDICOES M SET M.ORC_OK = 1, M.ORC_SEQ = NEXT VALUE FOR GEN_MEDICOES_ORC_SEQ,
                       M.ORC_DATA = CURRENT_TIMESTAMP
                 WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO;
                EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR :OT, :OS, :OA, :ONUM, :OV;
                RESULTADO = 1;
                WHEN EXCEPTION E_MEDICAO_EXCEDE_SALDO DO
                    RESULTADO = 0;
            END
        END
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

SET TERM ; ^

COMMIT;
