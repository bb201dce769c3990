-- The control of what remains to measure of an awarded budget version, and the
-- application of measurement reports to it.
--
-- What a budget line has had measured is the sum of the measured deltas of the applied
-- reports (MEDICOES.ORC_OK 1, in ORC_SEQ order). ORCAMENTOS_CONTROLO and the budget's
-- totals are rebuilt from them; a report's balances before and after are refreshed when
-- it is applied, against what the reports applied before it left; reports are taken back
-- last first. A report is applied only when every line fits what is left of its budget
-- line (MEDICAO_FORA_DO_SALDO, the rule the editor applies while typing), so nothing
-- pending goes below 0. The control keeps its figures to 6 decimals (the most a type
-- has): what is left of a line of 12.5 measured by a type without decimals is 0.5, not 1.

-- Raised inside PROCESSAR_MEDICAO to take a refused application back; never reaches a caller.
CREATE EXCEPTION E_MEDICAO_EXCEDE_SALDO 'A medição excede o saldo do orçamento.';

SET TERM ^ ;

-- 1 when the budget line heads other lines of its version (a chapter: other lines name it
-- their PARENT_LINHA, or stand under its chapter code, 001 over 001.01), else 0. A
-- composite line, whose components are cost rows, heads none: it is measured, counted
-- and posted as any other line.
CREATE OR ALTER FUNCTION ORCAMENTO_LINHA_CAPITULO (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER,
                                                   NUMERO INTEGER, VERSAO CHAR(1), LINHA INTEGER)
RETURNS SMALLINT
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ORCAMENTOS_LINHAS F
                 WHERE F.TIPO_DOC = :TIPO_DOC AND F.SERIE = :SERIE AND F.ANO = :ANO AND F.NUMERO = :NUMERO
                   AND F.VERSAO = :VERSAO AND F.PARENT_LINHA = :LINHA)) THEN
        RETURN 1;
    IF (EXISTS (SELECT 1 FROM ORCAMENTOS_LINHAS L JOIN ORCAMENTOS_LINHAS F
                    ON (F.TIPO_DOC = L.TIPO_DOC AND F.SERIE = L.SERIE AND F.ANO = L.ANO AND F.NUMERO = L.NUMERO
                        AND F.VERSAO = L.VERSAO AND F.LINHA <> L.LINHA
                        AND F.CAPITULO STARTING WITH TRIM(L.CAPITULO) || '.')
                 WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
                   AND L.VERSAO = :VERSAO AND L.LINHA = :LINHA AND TRIM(COALESCE(L.CAPITULO, '')) <> '')) THEN
        RETURN 1;
    RETURN 0;
END^

-- Why one measured line cannot be applied, by the rule the editor applies while typing:
-- 0 it fits; 1 a quantity beyond what is left of the budget line; 2 a value beyond what is
-- left; 3 a quantity the report type's decimals (Q) cannot hold exactly; 4 a quantity or
-- 5 a value that takes back more than was measured before. What is left is the line's
-- total less what the reports applied before measured (SQ, SV), unrounded. The percentage
-- follows the quantity and is not checked.
CREATE OR ALTER FUNCTION MEDICAO_FORA_DO_SALDO (MQ DOUBLE PRECISION, MV DOUBLE PRECISION, QT DOUBLE PRECISION,
                                                VT DOUBLE PRECISION, SQ DOUBLE PRECISION, SV DOUBLE PRECISION,
                                                Q SMALLINT)
RETURNS SMALLINT
AS
BEGIN
    IF (ABS(MQ - ARREDONDAR(MQ, Q)) > 1E-7) THEN RETURN 3;
    IF (MQ - (QT - SQ) > 1E-7) THEN RETURN 1;
    IF (MV - (VT - SV) > 1E-7) THEN RETURN 2;
    IF (SQ + MQ < -1E-7) THEN RETURN 4;
    IF (SV + MV < -1E-7) THEN RETURN 5;
    RETURN 0;
END^

-- The version's totals from its control rows, over the lines that head no other lines (a
-- chapter would count its children twice; a composite line counts): quantities and values
-- to the decimals of the budget's type, PER_SATISFEITA the value measured over the total
-- (0 for a total of 0). SITUACAO 0 nothing measured, 2 every such line's pending quantity
-- at 0 or below, else 1.
CREATE OR ALTER PROCEDURE ORCAMENTO_CONTROLO_TOTAIS (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER,
                                                     NUMERO INTEGER, VERSAO CHAR(1))
AS
DECLARE VARIABLE Q SMALLINT;
DECLARE VARIABLE P SMALLINT;
DECLARE VARIABLE HQT DOUBLE PRECISION;
DECLARE VARIABLE HQS DOUBLE PRECISION;
DECLARE VARIABLE HVT DOUBLE PRECISION;
DECLARE VARIABLE HVS DOUBLE PRECISION;
DECLARE VARIABLE FOLHAS INTEGER;
DECLARE VARIABLE FEITAS INTEGER;
DECLARE VARIABLE HPS DOUBLE PRECISION;
BEGIN
    SELECT COALESCE(T.DECIMAIS_QTD, 2), COALESCE(T.DECIMAIS_PRECO, 2) FROM TAB_TIPODOC T WHERE T.CODIGO = :TIPO_DOC
      INTO :Q, :P;
    Q = COALESCE(Q, 2);
    P = COALESCE(P, 2);
    SELECT COALESCE(SUM(C.QTD_TOTAL), 0), COALESCE(SUM(C.QTD_SATISFEITA), 0), COALESCE(SUM(C.VALOR_TOTAL), 0),
           COALESCE(SUM(C.VALOR_SATISFEITO), 0), COUNT(*), COALESCE(SUM(IIF(C.QTD_PENDENTE <= 0, 1, 0)), 0)
      FROM ORCAMENTOS_CONTROLO C
      JOIN ORCAMENTOS_LINHAS L ON (L.TIPO_DOC = C.TIPO_DOC AND L.SERIE = C.SERIE AND L.ANO = C.ANO
                                   AND L.NUMERO = C.NUMERO AND L.VERSAO = C.VERSAO AND L.LINHA = C.LINHA)
     WHERE C.TIPO_DOC = :TIPO_DOC AND C.SERIE = :SERIE AND C.ANO = :ANO AND C.NUMERO = :NUMERO
       AND C.VERSAO = :VERSAO
       AND ORCAMENTO_LINHA_CAPITULO(L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, L.VERSAO, L.LINHA) = 0
      INTO :HQT, :HQS, :HVT, :HVS, :FOLHAS, :FEITAS;
    HPS = IIF(HVT = 0, 0, ARREDONDAR(HVS / HVT * 100, 2));
    UPDATE ORCAMENTOS O
       SET O.QTD_TOTAL = ARREDONDAR(:HQT, :Q), O.QTD_SATISFEITA = ARREDONDAR(:HQS, :Q),
           O.QTD_PENDENTE = ARREDONDAR(:HQT - :HQS, :Q), O.VALOR_TOTAL = ARREDONDAR(:HVT, :P),
           O.VALOR_SATISFEITO = ARREDONDAR(:HVS, :P), O.VALOR_PENDENTE = ARREDONDAR(:HVT - :HVS, :P),
           O.PER_SATISFEITA = :HPS, O.PER_PENDENTE = ARREDONDAR(100 - :HPS, 2),
           O.SITUACAO = IIF(:HQS = 0 AND :HVS = 0, 0, IIF(:FEITAS = :FOLHAS, 2, 1))
     WHERE O.TIPO_DOC = :TIPO_DOC AND O.SERIE = :SERIE AND O.ANO = :ANO AND O.NUMERO = :NUMERO
       AND O.VERSAO = :VERSAO;
END^

-- Rebuilds the version's control rows from its lines and the applied reports (quantities
-- and values to 6 decimals, percentages to 2), then its totals. Pure recomputation: the
-- award's builder and a repair; it gives what the applications and take-backs left, since
-- each of them moves the rows by the report's deltas.
CREATE OR ALTER PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER,
                                                         NUMERO INTEGER, VERSAO CHAR(1))
AS
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE VT DOUBLE PRECISION;
DECLARE VARIABLE SQ DOUBLE PRECISION;
DECLARE VARIABLE SV DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
BEGIN
    -- Rows of lines the version no longer has.
    DELETE FROM ORCAMENTOS_CONTROLO C
     WHERE C.TIPO_DOC = :TIPO_DOC AND C.SERIE = :SERIE AND C.ANO = :ANO AND C.NUMERO = :NUMERO
       AND C.VERSAO = :VERSAO
       AND NOT EXISTS (SELECT 1 FROM ORCAMENTOS_LINHAS L
                        WHERE L.TIPO_DOC = C.TIPO_DOC AND L.SERIE = C.SERIE AND L.ANO = C.ANO
                          AND L.NUMERO = C.NUMERO AND L.VERSAO = C.VERSAO AND L.LINHA = C.LINHA);
    FOR SELECT L.LINHA, COALESCE(L.QTD_TOTAL, 0), COALESCE(L.TOTAL, 0),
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
          INTO :LINHA, :QT, :VT, :SQ, :SV, :SP
    DO
    BEGIN
        SQ = ARREDONDAR(SQ, 6);
        SV = ARREDONDAR(SV, 6);
        SP = ARREDONDAR(SP, 2);
        UPDATE OR INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, QTD_TOTAL,
                                                   VALOR_TOTAL, QTD_SATISFEITA, VALOR_SATISFEITO, PER_SATISFEITA,
                                                   QTD_PENDENTE, VALOR_PENDENTE, PER_PENDENTE)
        VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :VERSAO, :LINHA, :QT, :VT, :SQ, :SV, :SP,
                ARREDONDAR(:QT - :SQ, 6), ARREDONDAR(:VT - :SV, 6), ARREDONDAR(100 - :SP, 2))
        MATCHING (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA);
    END
    EXECUTE PROCEDURE ORCAMENTO_CONTROLO_TOTAIS :TIPO_DOC, :SERIE, :ANO, :NUMERO, :VERSAO;
END^

-- Applies (DELTA 1) or takes back (-1) a measurement report on its budget version.
-- Locks the report row, then the budget version's row (every application to one version
-- is serialised). Applying checks each line against what the reports applied before it
-- left (the control row: the line's total less the sum of their deltas, kept by every
-- application and take-back) with MEDICAO_FORA_DO_SALDO, refreshes the line's balances and
-- moves the control row by the line's delta; taking back moves it back. RESULTADO: 1 done;
-- 2 already applied; 1 taking back a report not applied; 0 refused, nothing changed (a
-- report not closed, a version missing or not awarded, a line that does not fit what is
-- left, a later report of the version still applied: MEDICAO_MOTIVO_RECUSA says which);
-- -1 no such report.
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
DECLARE VARIABLE REF_LINHA INTEGER;
DECLARE VARIABLE MQ DOUBLE PRECISION;
DECLARE VARIABLE MV DOUBLE PRECISION;
DECLARE VARIABLE MP DOUBLE PRECISION;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE VT DOUBLE PRECISION;
DECLARE VARIABLE SQ DOUBLE PRECISION;
DECLARE VARIABLE SV DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
DECLARE VARIABLE AQ DOUBLE PRECISION;
DECLARE VARIABLE AV DOUBLE PRECISION;
DECLARE VARIABLE AP DOUBLE PRECISION;
DECLARE VARIABLE D SMALLINT;
DECLARE VARIABLE ID_CONTROLO BIGINT;
DECLARE VARIABLE BQ DOUBLE PRECISION;
DECLARE VARIABLE BV DOUBLE PRECISION;
DECLARE VARIABLE BP DOUBLE PRECISION;
DECLARE VARIABLE DQ DOUBLE PRECISION;
DECLARE VARIABLE DV DOUBLE PRECISION;
DECLARE VARIABLE DP DOUBLE PRECISION;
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
        ADJUDICADO = NULL;
        FOR SELECT O.ADJUDICADO FROM ORCAMENTOS O
             WHERE O.TIPO_DOC = :OT AND O.SERIE = :OS AND O.ANO = :OA AND O.NUMERO = :ONUM AND O.VERSAO = :OV
              WITH LOCK
              INTO :ADJUDICADO
        DO
            ADJUDICADO = COALESCE(ADJUDICADO, 0);
        -- The figures are the report type's, rounded as the document rounds them.
        SELECT COALESCE(T.DECIMAIS_QTD, 2), COALESCE(T.DECIMAIS_PRECO, 2) FROM TAB_TIPODOC T
         WHERE T.CODIGO = :TIPO_DOC
          INTO :Q, :P;
        Q = COALESCE(Q, 2);
        P = COALESCE(P, 2);

        IF (DELTA = -1 AND EXISTS (SELECT 1 FROM MEDICOES M
                                    WHERE M.REF_ORC_TIPO_DOC = :OT AND M.REF_ORC_SERIE = :OS AND M.REF_ORC_ANO = :OA
                                      AND M.REF_ORC_NUMERO = :ONUM AND M.REF_ORC_VERSAO = :OV AND M.ORC_OK = 1
                                      AND M.ORC_SEQ > :ORC_SEQ)) THEN
            -- Last first: a later report's balances stand on this one.
            RESULTADO = 0;
        ELSE IF (DELTA = 1 AND (ADJUDICADO IS NULL OR ADJUDICADO <> 1)) THEN
            RESULTADO = 0;
        ELSE IF (DELTA = -1 AND ADJUDICADO IS NULL) THEN
        BEGIN
            -- The version is gone with its control: the report is simply no longer applied.
            UPDATE MEDICOES M SET M.ORC_OK = 0, M.ORC_SEQ = NULL, M.ORC_DATA = NULL
             WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO;
            RESULTADO = 1;
        END
        ELSE
        BEGIN
            -- A version awarded before its control existed gets it now.
            IF (NOT EXISTS (SELECT 1 FROM ORCAMENTOS_CONTROLO C
                             WHERE C.TIPO_DOC = :OT AND C.SERIE = :OS AND C.ANO = :OA AND C.NUMERO = :ONUM
                               AND C.VERSAO = :OV)) THEN
                EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR :OT, :OS, :OA, :ONUM, :OV;
            -- Line by line; one line beyond what is left takes the whole call back.
            BEGIN
                FOR SELECT ML.ID, L.LINHA, COALESCE(ML.MEDICAO_QTD, 0), COALESCE(ML.MEDICAO_VALOR, 0),
                           COALESCE(ML.MEDICAO_PERCENT, 0), COALESCE(L.QTD_TOTAL, 0), COALESCE(L.TOTAL, 0),
                           COALESCE(C.QTD_SATISFEITA, 0), COALESCE(C.VALOR_SATISFEITO, 0),
                           COALESCE(C.PER_SATISFEITA, 0), C.ID
                      FROM MEDICOES_LINHAS ML
                      LEFT JOIN ORCAMENTOS_LINHAS L ON (L.TIPO_DOC = :OT AND L.SERIE = :OS AND L.ANO = :OA
                                                        AND L.NUMERO = :ONUM AND L.VERSAO = :OV
                                                        AND L.LINHA = ML.REF_ORC_LINHA)
                      LEFT JOIN ORCAMENTOS_CONTROLO C ON (C.TIPO_DOC = :OT AND C.SERIE = :OS AND C.ANO = :OA
                                                          AND C.NUMERO = :ONUM AND C.VERSAO = :OV
                                                          AND C.LINHA = ML.REF_ORC_LINHA)
                     WHERE ML.TIPO_DOC = :TIPO_DOC AND ML.SERIE = :SERIE AND ML.ANO = :ANO AND ML.NUMERO = :NUMERO
                     ORDER BY ML.REF_ORC_LINHA
                      INTO :ID_LINHA, :REF_LINHA, :MQ, :MV, :MP, :QT, :VT, :SQ, :SV, :SP, :ID_CONTROLO
                DO
                BEGIN
                    D = DELTA;
                    -- Measured so far (before this report, when applying) and after the call,
                    -- and what is then left of the line.
                    AQ = ARREDONDAR(SQ + D * MQ, 6);
                    AV = ARREDONDAR(SV + D * MV, 6);
                    AP = ARREDONDAR(SP + D * MP, 2);
                    DQ = ARREDONDAR(QT - AQ, 6);
                    DV = ARREDONDAR(VT - AV, 6);
                    DP = ARREDONDAR(100 - AP, 2);
                    IF (D = 1) THEN
                    BEGIN
                        IF (MEDICAO_FORA_DO_SALDO(MQ, MV, QT, VT, SQ, SV, Q) <> 0) THEN
                            EXCEPTION E_MEDICAO_EXCEDE_SALDO;
                        -- The balances as the editor makes them: before as it is left, after
                        -- to the report's decimals.
                        BQ = ARREDONDAR(QT - SQ, 6);
                        BV = ARREDONDAR(VT - SV, 6);
                        BP = ARREDONDAR(100 - SP, 2);
                        UPDATE MEDICOES_LINHAS
                           SET SALDO_ANT_QTD = :BQ, SALDO_ANT_VALOR = :BV, SALDO_ANT_PERCENT = :BP,
                               SALDO_DEP_QTD = ARREDONDAR(:BQ - :MQ, :Q), SALDO_DEP_VALOR = ARREDONDAR(:BV - :MV, :P),
                               SALDO_DEP_PERCENT = ARREDONDAR(:BP - :MP, 2)
                         WHERE ID = :ID_LINHA;
                    END
                    -- A line the budget does not have moves no control row.
                    IF (ID_CONTROLO IS NOT NULL) THEN
                        UPDATE ORCAMENTOS_CONTROLO
                           SET QTD_SATISFEITA = :AQ, VALOR_SATISFEITO = :AV, PER_SATISFEITA = :AP,
                               QTD_PENDENTE = :DQ, VALOR_PENDENTE = :DV, PER_PENDENTE = :DP
                         WHERE ID = :ID_CONTROLO;
                    ELSE IF (REF_LINHA IS NOT NULL) THEN
                        UPDATE OR INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA,
                                                                   QTD_TOTAL, VALOR_TOTAL, QTD_SATISFEITA,
                                                                   VALOR_SATISFEITO, PER_SATISFEITA, QTD_PENDENTE,
                                                                   VALOR_PENDENTE, PER_PENDENTE)
                        VALUES (:OT, :OS, :OA, :ONUM, :OV, :REF_LINHA, :QT, :VT, :AQ, :AV, :AP, :DQ, :DV, :DP)
                        MATCHING (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA);
                END
                IF (DELTA = 1) THEN
                    UPDATE MEDICOES M SET M.ORC_OK = 1, M.ORC_SEQ = NEXT VALUE FOR GEN_MEDICOES_ORC_SEQ,
                           M.ORC_DATA = CURRENT_TIMESTAMP
                     WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO;
                ELSE
                    UPDATE MEDICOES M SET M.ORC_OK = 0, M.ORC_SEQ = NULL, M.ORC_DATA = NULL
                     WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO;
                EXECUTE PROCEDURE ORCAMENTO_CONTROLO_TOTAIS :OT, :OS, :OA, :ONUM, :OV;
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

-- Why PROCESSAR_MEDICAO would refuse the report now (read only; nothing when it would not):
-- MOTIVO 1 no such report; 2 the report is not closed; 3 its budget version does not
-- exist; 4 the version is not awarded; 11 to 15 a line that does not fit what is left
-- (MEDICAO_FORA_DO_SALDO's answer + 10), one row per such line with its chapter and text,
-- what it measures and what was left of it; 20 taking it back: a later report of the
-- version is still applied, one row per such report (AUTO_*), oldest first. The budget's
-- key comes in every row of 3 and 4.
CREATE OR ALTER PROCEDURE MEDICAO_MOTIVO_RECUSA (NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                                 TIPO_DOC VARCHAR(5), DELTA SMALLINT)
RETURNS (MOTIVO SMALLINT, CAPITULO VARCHAR(30), DESCRICAO VARCHAR(1024), MEDIDO_QTD DOUBLE PRECISION,
         MEDIDO_VALOR DOUBLE PRECISION, SALDO_QTD DOUBLE PRECISION, SALDO_VALOR DOUBLE PRECISION,
         CASAS_QTD SMALLINT, AUTO_TIPO VARCHAR(5), AUTO_SERIE VARCHAR(3), AUTO_NUMERO INTEGER,
         AUTO_ANO INTEGER, ORC_TIPO VARCHAR(5), ORC_SERIE VARCHAR(3), ORC_NUMERO INTEGER, ORC_ANO INTEGER,
         ORC_VERSAO CHAR(1))
AS
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE ORC_OK SMALLINT;
DECLARE VARIABLE ORC_SEQ INTEGER;
DECLARE VARIABLE ADJUDICADO SMALLINT;
DECLARE VARIABLE ACHADO SMALLINT;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE VT DOUBLE PRECISION;
DECLARE VARIABLE SQ DOUBLE PRECISION;
DECLARE VARIABLE SV DOUBLE PRECISION;
DECLARE VARIABLE R SMALLINT;
BEGIN
    ACHADO = 0;
    SELECT 1, M.ESTADO, M.ORC_OK, M.ORC_SEQ, M.REF_ORC_TIPO_DOC, M.REF_ORC_SERIE, M.REF_ORC_NUMERO,
           M.REF_ORC_ANO, M.REF_ORC_VERSAO
      FROM MEDICOES M
     WHERE M.TIPO_DOC = :TIPO_DOC AND M.SERIE = :SERIE AND M.ANO = :ANO AND M.NUMERO = :NUMERO
      INTO :ACHADO, :ESTADO, :ORC_OK, :ORC_SEQ, :ORC_TIPO, :ORC_SERIE, :ORC_NUMERO, :ORC_ANO, :ORC_VERSAO;
    IF (COALESCE(ACHADO, 0) = 0) THEN
    BEGIN
        MOTIVO = 1;
        SUSPEND;
        EXIT;
    END
    IF (DELTA = -1) THEN
    BEGIN
        IF (COALESCE(ORC_OK, 0) = 0) THEN EXIT;
        MOTIVO = 20;
        FOR SELECT M.TIPO_DOC, M.SERIE, M.NUMERO, M.ANO FROM MEDICOES M
             WHERE M.REF_ORC_TIPO_DOC = :ORC_TIPO AND M.REF_ORC_SERIE = :ORC_SERIE AND M.REF_ORC_ANO = :ORC_ANO
               AND M.REF_ORC_NUMERO = :ORC_NUMERO AND M.REF_ORC_VERSAO = :ORC_VERSAO AND M.ORC_OK = 1
               AND M.ORC_SEQ > :ORC_SEQ
             ORDER BY M.ORC_SEQ
              INTO :AUTO_TIPO, :AUTO_SERIE, :AUTO_NUMERO, :AUTO_ANO
        DO
            SUSPEND;
        EXIT;
    END
    IF (ESTADO <> 1) THEN
    BEGIN
        MOTIVO = 2;
        SUSPEND;
        EXIT;
    END
    IF (ORC_OK = 1) THEN EXIT;
    ADJUDICADO = NULL;
    SELECT COALESCE(O.ADJUDICADO, 0) FROM ORCAMENTOS O
     WHERE O.TIPO_DOC = :ORC_TIPO AND O.SERIE = :ORC_SERIE AND O.ANO = :ORC_ANO AND O.NUMERO = :ORC_NUMERO
       AND O.VERSAO = :ORC_VERSAO
      INTO :ADJUDICADO;
    IF (ADJUDICADO IS NULL OR ADJUDICADO <> 1) THEN
    BEGIN
        MOTIVO = IIF(ADJUDICADO IS NULL, 3, 4);
        SUSPEND;
        EXIT;
    END
    SELECT COALESCE(T.DECIMAIS_QTD, 2) FROM TAB_TIPODOC T WHERE T.CODIGO = :TIPO_DOC INTO :CASAS_QTD;
    CASAS_QTD = COALESCE(CASAS_QTD, 2);
    FOR SELECT ML.CAPITULO, ML.DESCRICAO, COALESCE(ML.MEDICAO_QTD, 0), COALESCE(ML.MEDICAO_VALOR, 0),
               COALESCE(L.QTD_TOTAL, 0), COALESCE(L.TOTAL, 0), COALESCE(C.QTD_SATISFEITA, 0),
               COALESCE(C.VALOR_SATISFEITO, 0)
          FROM MEDICOES_LINHAS ML
          LEFT JOIN ORCAMENTOS_LINHAS L ON (L.TIPO_DOC = :ORC_TIPO AND L.SERIE = :ORC_SERIE AND L.ANO = :ORC_ANO
                                            AND L.NUMERO = :ORC_NUMERO AND L.VERSAO = :ORC_VERSAO
                                            AND L.LINHA = ML.REF_ORC_LINHA)
          LEFT JOIN ORCAMENTOS_CONTROLO C ON (C.TIPO_DOC = :ORC_TIPO AND C.SERIE = :ORC_SERIE AND C.ANO = :ORC_ANO
                                              AND C.NUMERO = :ORC_NUMERO AND C.VERSAO = :ORC_VERSAO
                                              AND C.LINHA = ML.REF_ORC_LINHA)
         WHERE ML.TIPO_DOC = :TIPO_DOC AND ML.SERIE = :SERIE AND ML.ANO = :ANO AND ML.NUMERO = :NUMERO
         ORDER BY ML.CAPITULO, ML.LINHA
          INTO :CAPITULO, :DESCRICAO, :MEDIDO_QTD, :MEDIDO_VALOR, :QT, :VT, :SQ, :SV
    DO
    BEGIN
        R = MEDICAO_FORA_DO_SALDO(MEDIDO_QTD, MEDIDO_VALOR, QT, VT, SQ, SV, CASAS_QTD);
        IF (R <> 0) THEN
        BEGIN
            MOTIVO = 10 + R;
            SALDO_QTD = ARREDONDAR(QT - SQ, 6);
            SALDO_VALOR = ARREDONDAR(VT - SV, 6);
            SUSPEND;
        END
    END
END^

-- Posts a closed measurement report into its works: replaces the report's movement
-- (REF2TIPO 18, REF2ID) with one OBRAS_MOVIMENTOS row of the report's TOTAL (no VAT) and a
-- detail row per measured line that is no chapter of its budget (composite lines are). Kind: the type's TIPOVALOR,
-- else 7 for a client report and 6 for a supplier report. RESULTADO 1 posted, 2 no works
-- (earlier rows removed), 0 not closed, -1 no such report.
CREATE OR ALTER PROCEDURE SAVE_MEDICAO_EM_OBRA (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE DOC_ID BIGINT;
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE OBRA BIGINT;
DECLARE VARIABLE TIPOVALOR SMALLINT;
DECLARE VARIABLE LADO SMALLINT;
DECLARE VARIABLE S SMALLINT;
DECLARE VARIABLE NOME_TIPO VARCHAR(60);
DECLARE VARIABLE ORC_ID BIGINT;
DECLARE VARIABLE MOV_ID BIGINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    DOC_ID = NULL;
    SELECT ID, ESTADO, OBRA_ID, COALESCE(DESTINO, 0) FROM MEDICOES
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :DOC_ID, :ESTADO, :OBRA, :LADO;
    IF (DOC_ID IS NULL) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    IF (ESTADO <> 1) THEN
    BEGIN
        RESULTADO = 0;
        EXIT;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    DELETE FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 18 AND REF2ID = :DOC_ID;
    IF (OBRA IS NULL) THEN
    BEGIN
        RESULTADO = 2;
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXIT;
    END
    SELECT TIPOVALOR, COALESCE(DESIGNACAO, CODIGO) FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC
      INTO :TIPOVALOR, :NOME_TIPO;
    TIPOVALOR = COALESCE(TIPOVALOR, IIF(LADO = 1, 6, 7));
    S = IIF(TIPOVALOR IN (1, 3), -1, 1);
    SELECT O.ID FROM MEDICOES M
      JOIN ORCAMENTOS O ON (O.TIPO_DOC = M.REF_ORC_TIPO_DOC AND O.SERIE = M.REF_ORC_SERIE AND O.ANO = M.REF_ORC_ANO
                            AND O.NUMERO = M.REF_ORC_NUMERO AND O.VERSAO = M.REF_ORC_VERSAO)
     WHERE M.ID = :DOC_ID
      INTO :ORC_ID;

    INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, SERIE, ENTIDADE_ID, RUBRICA_ID,
                                  VALOR, DESCONTO, IMPOSTO_VALOR, IMPOSTO_TAXA, TOTAL, VALOR_BASE,
                                  DESCONTO_BASE, IMPOSTO_VALOR_BASE, TOTAL_BASE, MOEDA_ID, CAMBIO, TIPOVALOR,
                                  REF2ORCAMENTO, REF2ORCAMENTO_ID, REF2TIPO, REF2ID)
    SELECT OBRA_ID, DATA, CAST(NUMERO AS VARCHAR(20)), SUBSTRING(:NOME_TIPO || ' ' || SERIE || '/' || NUMERO FROM 1 FOR 100),
           TIPO_DOC, SERIE, ENTIDADE_ID, RUBRICA_ID,
           :S * COALESCE(TOTAL, 0), 0, 0, 0, :S * COALESCE(TOTAL, 0),
           :S * COALESCE(TOTAL_BASE, TOTAL, 0), 0, 0, :S * COALESCE(TOTAL_BASE, TOTAL, 0), MOEDA_ID, CAMBIO,
           :TIPOVALOR, IIF(REF_ORC_NUMERO IS NULL, NULL, REF_ORC_NUMERO || '/' || REF_ORC_ANO), :ORC_ID, 18, ID
      FROM MEDICOES WHERE ID = :DOC_ID
    RETURNING ID INTO :MOV_ID;

    INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, DOCUMENTO, DATA, ANO, MES, SEMANA, OBRA_ID, ENTIDADE_ID,
                                          TIPO_DOC, SERIE, CODIGO, REF_ARTIGO, REFERENCIA, DESIGNACAO, QTD,
                                          UNIDADE, QTD_TOTAL, PRECO, DESCONTO, TOTAL, IMPOSTO_VALOR,
                                          IMPOSTO_TAXA, PRECO_BASE, DESCONTO_BASE, TOTAL_BASE,
                                          IMPOSTO_VALOR_BASE, RUBRICA_ID, MOEDA_ID, CAMBIO, TIPOVALOR, TIPOMOV,
                                          TIPO_ARTIGO, REF2TIPO)
    SELECT :MOV_ID, CAST(M.NUMERO AS VARCHAR(20)), M.DATA, EXTRACT(YEAR FROM M.DATA), EXTRACT(MONTH FROM M.DATA),
           EXTRACT(WEEK FROM M.DATA), M.OBRA_ID, M.ENTIDADE_ID, M.TIPO_DOC, M.SERIE, L.CODIGO, L.REF_ARTIGO,
           SUBSTRING(L.CAPITULO FROM 1 FOR 30), SUBSTRING(L.DESCRICAO FROM 1 FOR 255), :S * COALESCE(L.MEDICAO_QTD, 0),
           L.UNIDADE, :S * COALESCE(L.MEDICAO_QTD, 0),
           IIF(COALESCE(L.QTD_TOTAL, 0) = 0, 0, COALESCE(L.TOTAL, 0) / L.QTD_TOTAL), 0,
           :S * COALESCE(L.MEDICAO_VALOR, 0), 0, 0,
           IIF(COALESCE(L.QTD_TOTAL, 0) = 0, 0, COALESCE(L.TOTAL_BASE, L.TOTAL, 0) / L.QTD_TOTAL), 0,
           :S * COALESCE(L.MEDICAO_VALOR, 0) / IIF(COALESCE(M.CAMBIO, 0) = 0, 1, M.CAMBIO), 0, M.RUBRICA_ID,
           M.MOEDA_ID, M.CAMBIO, :TIPOVALOR, TRUNC(:TIPOVALOR / 2), COALESCE(L.TIPO_CODIGO, 4), 18
      FROM MEDICOES M
      JOIN MEDICOES_LINHAS L ON L.TIPO_DOC = M.TIPO_DOC AND L.SERIE = M.SERIE AND L.ANO = M.ANO
                            AND L.NUMERO = M.NUMERO
     WHERE M.ID = :DOC_ID AND COALESCE(L.MEDICAO_VALOR, 0) <> 0
       AND ORCAMENTO_LINHA_CAPITULO(M.REF_ORC_TIPO_DOC, M.REF_ORC_SERIE, M.REF_ORC_ANO, M.REF_ORC_NUMERO,
                                    M.REF_ORC_VERSAO, L.REF_ORC_LINHA) = 0
     ORDER BY L.CAPITULO, L.LINHA;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    RESULTADO = 1;
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

-- Reopens (ANULAR 0) or voids (ANULAR 1) a measurement report. Reopen: closed reports
-- only; void: open or closed; a void report is left as it is. An applied report is taken
-- back out of its budget first, which is refused while a later report of the version is
-- applied; then its works rows go and ESTADO becomes 0 (DATA_FECHO cleared) or 2.
-- RESULTADO 1 done, 0 refused (nothing changed), -1 no such report.
CREATE OR ALTER PROCEDURE ANULAR_MEDICAO (TIPO VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                          ANULAR SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE DOC_ID BIGINT;
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE ORC_OK SMALLINT;
DECLARE VARIABLE R SMALLINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    DOC_ID = NULL;
    SELECT ID, ESTADO, ORC_OK FROM MEDICOES
     WHERE TIPO_DOC = :TIPO AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :DOC_ID, :ESTADO, :ORC_OK;
    IF (DOC_ID IS NULL) THEN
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
    IF (ORC_OK = 1) THEN
    BEGIN
        EXECUTE PROCEDURE PROCESSAR_MEDICAO :NUMERO, :ANO, :SERIE, :TIPO, -1 RETURNING_VALUES :R;
        IF (R <= 0) THEN
        BEGIN
            RESULTADO = 0;
            EXIT;
        END
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    DELETE FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 18 AND REF2ID = :DOC_ID;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    IF (ANULAR = 0) THEN
        UPDATE MEDICOES SET ESTADO = 0, DATA_FECHO = NULL WHERE ID = :DOC_ID;
    ELSE
        UPDATE MEDICOES SET ESTADO = 2 WHERE ID = :DOC_ID;
    RESULTADO = 1;
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

SET TERM ; ^

COMMIT;

-- Every closed document whose postings are still missing: the kinds before, and the
-- measurement reports not applied to their budget or not posted into their works.
CREATE OR ALTER VIEW V_DOCUMENTOS_POR_LANCAR (TIPO_DOC, SERIE, ANO, NUMERO, LANCAMENTO) AS
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('STOCK' AS VARCHAR(10))
  FROM DOCUMENTOS D
 WHERE D.ESTADO = 1
   AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                WHERE S.TIPO_DOC = D.TIPO_DOC AND S.SERIE = D.SERIE AND S.ANO = D.ANO
                  AND S.NUMERO = D.NUMERO AND S.ANULADO = 0 AND S.STK_OK = 0)
UNION ALL
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('STOCK' AS VARCHAR(10))
  FROM DOC_STOCKS D
 WHERE D.ESTADO = 1
   AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                WHERE S.TIPO_DOC = D.TIPO_DOC AND S.SERIE = D.SERIE AND S.ANO = D.ANO
                  AND S.NUMERO = D.NUMERO AND S.ANULADO = 0 AND S.STK_OK = 0)
UNION ALL
SELECT P.TIPO_DOC, P.SERIE, P.ANO, P.NUMERO, CAST('STOCK' AS VARCHAR(10))
  FROM PRODUCOES P
 WHERE P.ESTADO = 1
   AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                WHERE S.TIPO_DOC = P.TIPO_DOC AND S.SERIE = P.SERIE AND S.ANO = P.ANO
                  AND S.NUMERO = P.NUMERO AND S.ANULADO = 0 AND S.STK_OK = 0)
UNION ALL
SELECT I.TIPO_DOC, I.SERIE, I.ANO, I.NUMERO, CAST('STOCK' AS VARCHAR(10))
  FROM DOC_INVENTARIO I
 WHERE I.ESTADO = 1
   AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                WHERE S.TIPO_DOC = I.TIPO_DOC AND S.SERIE = I.SERIE AND S.ANO = I.ANO
                  AND S.NUMERO = I.NUMERO AND S.ANULADO = 0 AND S.STK_OK = 0)
UNION ALL
SELECT E.TIPO_DOC, E.SERIE, E.ANO, E.NUMERO, CAST('ENCOMENDA' AS VARCHAR(10))
  FROM ENCOMENDAS E
 WHERE E.ESTADO = 1
   AND EXISTS (SELECT 1 FROM ENCOMENDAS_MOVIMENTOS M
                WHERE M.TIPO_DOC = E.TIPO_DOC AND M.SERIE = E.SERIE AND M.ANO = E.ANO
                  AND M.NUMERO = E.NUMERO AND M.ANULADO = 0 AND M.STK_OK = 0)
UNION ALL
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('CC' AS VARCHAR(10))
  FROM DOCUMENTOS D JOIN TAB_TIPODOC T ON T.CODIGO = D.TIPO_DOC
 WHERE D.ESTADO = 1 AND T.AUTO_CC = 1 AND COALESCE(T.TIPO_CC, 0) IN (0, 1)
   AND D.ENTIDADE_ID IS NOT NULL AND D.CC_OK = 0
UNION ALL
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('OBRA' AS VARCHAR(10))
  FROM DOCUMENTOS D JOIN TAB_TIPODOC T ON T.CODIGO = D.TIPO_DOC
 WHERE D.ESTADO = 1 AND T.DOC_LANCA_OBRAS = 1 AND D.OBRA_ID IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 10 AND M.REF2ID = D.ID)
UNION ALL
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('OBRA' AS VARCHAR(10))
  FROM DOC_STOCKS D JOIN TAB_TIPODOC T ON T.CODIGO = D.TIPO_DOC
 WHERE D.ESTADO = 1 AND T.DOC_LANCA_OBRAS = 1 AND D.OBRA_ID IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 16 AND M.REF2ID = D.ID)
UNION ALL
SELECT L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, CAST('LIQ_CC' AS VARCHAR(10))
  FROM LIQUIDACOES_CLI L JOIN TAB_TIPODOC T ON T.CODIGO = L.TIPO_DOC
 WHERE L.ESTADO = 1 AND T.AUTO_CC = 1 AND COALESCE(T.TIPO_CC, 0) IN (0, 1) AND L.CC_OK = 0
UNION ALL
SELECT L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, CAST('LIQ_CC' AS VARCHAR(10))
  FROM LIQUIDACOES_FOR L JOIN TAB_TIPODOC T ON T.CODIGO = L.TIPO_DOC
 WHERE L.ESTADO = 1 AND T.AUTO_CC = 1 AND COALESCE(T.TIPO_CC, 0) IN (0, 1) AND L.CC_OK = 0
UNION ALL
SELECT L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, CAST('LIQ_BANCO' AS VARCHAR(10))
  FROM LIQUIDACOES_CLI L
 WHERE L.ESTADO = 1 AND COALESCE(TRIM(L.CB_PK), '') <> '' AND L.CB_OK = 0
UNION ALL
SELECT L.TIPO_DOC, L.SERIE, L.ANO, L.NUMERO, CAST('LIQ_BANCO' AS VARCHAR(10))
  FROM LIQUIDACOES_FOR L
 WHERE L.ESTADO = 1 AND COALESCE(TRIM(L.CB_PK), '') <> '' AND L.CB_OK = 0
UNION ALL
SELECT M.TIPO_DOC, M.SERIE, M.ANO, M.NUMERO, CAST('MEDICAO' AS VARCHAR(10))
  FROM MEDICOES M
 WHERE M.ESTADO = 1 AND M.ORC_OK = 0
UNION ALL
SELECT M.TIPO_DOC, M.SERIE, M.ANO, M.NUMERO, CAST('MED_OBRA' AS VARCHAR(10))
  FROM MEDICOES M JOIN TAB_TIPODOC T ON T.CODIGO = M.TIPO_DOC
 WHERE M.ESTADO = 1 AND T.DOC_LANCA_OBRAS = 1 AND M.OBRA_ID IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM OBRAS_MOVIMENTOS O WHERE O.REF2TIPO = 18 AND O.REF2ID = M.ID);

COMMIT;
