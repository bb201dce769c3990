-- Series counters: lowering one to a number already issued is refused. The credit
-- block of a customer's current account (CHECK_CC_OK).

CREATE EXCEPTION E_NUMERADOR_INFERIOR 'Já existem documentos com números superiores.';

SET TERM ^ ;

-- A counter lowered to a number already issued in its type, series and year would
-- issue it again: refused. Raising it, and numbering itself, always pass.
CREATE TRIGGER TAB_TIPODOC_SERIES_BU FOR TAB_TIPODOC_SERIES ACTIVE BEFORE UPDATE POSITION 1 AS
DECLARE VARIABLE CATEGORIA SMALLINT;
DECLARE VARIABLE MAIOR INTEGER;
BEGIN
    IF (COALESCE(NEW.NUMERADOR, 1) >= COALESCE(OLD.NUMERADOR, 1)) THEN EXIT;
    SELECT TIPO_DOC FROM TAB_TIPODOC WHERE CODIGO = NEW.CODIGO INTO :CATEGORIA;
    IF (COALESCE(CATEGORIA, 0) IN (0, 3, 5)) THEN
        SELECT MAX(NUMERO) FROM DOCUMENTOS
         WHERE TIPO_DOC = NEW.CODIGO AND SERIE = NEW.SERIE AND ANO = NEW.ANO
          INTO :MAIOR;
    IF (COALESCE(NEW.NUMERADOR, 1) <= COALESCE(MAIOR, 0)) THEN EXCEPTION E_NUMERADOR_INFERIOR;
END^

-- Credit block of a customer (CONTAS_CORRENTES_CLI only; writes nothing).
-- TIPO_BLOQUEIO: 1 above the credit limit, 2 after DIAS_BLOQUEIO days overdue, 3 both.
-- 1: the balance (sum of TOTAL) plus VALOR above LIMITE; a LIMITE of 0 or none is no
-- limit set. 2: a debit item not covered by any settlement, provisional ones included
-- (SALDO_PROVISORIO above half a cent), due (DATA_VENCIMENTO, else DATA) more than
-- DIAS_BLOQUEIO days ago. Else 0. VALOR comes signed by the document's side of the
-- account: a VALOR below 0 (a credit note) never raises the debt and gives 0.
-- BLOQUEAR is accepted and has no effect: a permanent block is a user's decision.
CREATE PROCEDURE CHECK_CC_OK (ENTIDADE BIGINT, TIPO_BLOQUEIO SMALLINT, VALOR DOUBLE PRECISION,
                              LIMITE DOUBLE PRECISION, DIAS_BLOQUEIO INTEGER, BLOQUEAR SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE SALDO DOUBLE PRECISION;
BEGIN
    RESULTADO = 0;
    VALOR = COALESCE(VALOR, 0);
    TIPO_BLOQUEIO = COALESCE(TIPO_BLOQUEIO, 0);
    IF (ENTIDADE IS NULL OR VALOR < 0) THEN EXIT;
    IF (TIPO_BLOQUEIO IN (1, 3) AND COALESCE(LIMITE, 0) > 0) THEN
    BEGIN
        SELECT COALESCE(SUM(TOTAL), 0) FROM CONTAS_CORRENTES_CLI WHERE ENTIDADE_ID = :ENTIDADE INTO :SALDO;
        IF (SALDO + VALOR > LIMITE) THEN
        BEGIN
            RESULTADO = 1;
            EXIT;
        END
    END
    IF (TIPO_BLOQUEIO IN (2, 3) AND EXISTS (
            SELECT 1 FROM CONTAS_CORRENTES_CLI
             WHERE ENTIDADE_ID = :ENTIDADE AND TOTAL > 0 AND SALDO_PROVISORIO > 0.005
               AND COALESCE(DATA_VENCIMENTO, DATA) + COALESCE(:DIAS_BLOQUEIO, 0) < CURRENT_DATE)) THEN
        RESULTADO = 2;
END^

SET TERM ; ^

COMMIT;
