-- The stock posting: applying and reversing the movement rows of a document
-- (PROCESSAR_STOCKS) with what follows from them: stock by warehouse and its
-- statistics, costs and article prices, serial numbers and lots, the satisfied
-- quantities and situation of the orders the document was copied from, the invoiced
-- state of the documents it was made from, and its customer points.

CREATE EXCEPTION E_DELTA_INVALIDO 'Um lançamento só pode ser aplicado (1) ou anulado (-1).';
CREATE EXCEPTION E_DESTINO_INVALIDO 'A encomenda tem um destino desconhecido: não pode ser lançada.';

-- Order headers: the key and the columns the postings keep (the order documents
-- complete the table).
CREATE TABLE ENCOMENDAS (
    ID                    D_ID NOT NULL,
    TIPO_DOC              D_TIPO_DOC NOT NULL,
    SERIE                 D_SERIE,
    ANO                   INTEGER NOT NULL,
    NUMERO                INTEGER NOT NULL,
    FILIAL                VARCHAR(3),
    DATA                  DATE,
    ESTADO                SMALLINT DEFAULT 0 NOT NULL,
    DESTINO               SMALLINT,
    ENTIDADE_ID           D_ID,
    SITUACAO              SMALLINT DEFAULT 0 NOT NULL,
    QTD_TOTAL             D_QTD DEFAULT 0,
    QTD_SATISFEITA        D_QTD DEFAULT 0,
    QTD_PENDENTE          D_QTD DEFAULT 0,
    PER_SATISFEITA        NUMERIC(9,2) DEFAULT 0,
    PER_PENDENTE          NUMERIC(9,2) DEFAULT 100,
    SATISFEITO_MANUAL     D_BOOL NOT NULL,
    SATISFEITO_MANUAL_POR D_OPERADOR,
    REFERENCIA            VARCHAR(30),
    DESCONTO_FINAL        D_VALOR,
    DESCONTO_FINANCEIRO   D_VALOR,
    OPERADOR              D_OPERADOR,
    LASTCHANGE            TIMESTAMP,
    CONSTRAINT PK_ENCOMENDAS PRIMARY KEY (ID),
    CONSTRAINT UNQ_ENCOMENDAS UNIQUE (TIPO_DOC, SERIE, ANO, NUMERO)
);

CREATE SEQUENCE GEN_ENCOMENDAS_ID;

-- The articles a reversal derives again from their live movements (MODO 0: costs and
-- everything; 1: the article's prices), filled by PROCESSAR_STOCKS for its own call.
CREATE GLOBAL TEMPORARY TABLE STOCK_REVERSAO_ARTIGOS (
    ARTIGO  VARCHAR(40) NOT NULL,
    CRU     VARCHAR(40),
    MODO    SMALLINT NOT NULL,
    CONSTRAINT PK_STOCK_REVERSAO_ARTIGOS PRIMARY KEY (ARTIGO)
) ON COMMIT DELETE ROWS;

SET TERM ^ ;

CREATE TRIGGER ENCOMENDAS_BIU FOR ENCOMENDAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
    IF (INSERTING AND NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_ENCOMENDAS_ID;
    NEW.LASTCHANGE = CURRENT_TIMESTAMP;
END^

SET TERM ; ^

COMMIT;

SET TERM ^ ;

-- The article's prices after an article-level entry of a type that updates costs
-- (MODO = the type's STK_ACT_PCUSTO): 1 the cost becomes the weighted average on the
-- stock of all warehouses before the entry, 2 the entry's net price; with COMPRA the
-- purchase price follows (weighted on the gross price, or copied) with the entry's
-- discounts; then the average cost, the last, highest and lowest purchase prices, and
-- the sale prices when VENDA (STK_ACT_PVENDA) asks: 3 always, 1 when the cost went
-- down, 2 when it went up. Prices held with VAT (FACTOR_IVA > 1) are averaged without
-- it; prices copied from the entry are stored as they come. The first such entry keeps
-- the cost, purchase price and average cost it found (BASE_*): the recalculation and a
-- reversal derive the prices from there.
CREATE PROCEDURE ARTIGOS_PRECOS_ENTRADA (CODIGO VARCHAR(30), MODO SMALLINT, COMPRA SMALLINT, VENDA SMALLINT,
                                         STOCK_ANTES DOUBLE PRECISION, QTD DOUBLE PRECISION,
                                         PRECO DOUBLE PRECISION, PRECO_LIQUIDO DOUBLE PRECISION,
                                         DESCONTO_1 DOUBLE PRECISION, DESCONTO_2 DOUBLE PRECISION,
                                         DESCONTO_3 DOUBLE PRECISION, DATA DATE, FACTOR_IVA DOUBLE PRECISION,
                                         CASAS SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE S DOUBLE PRECISION;
DECLARE VARIABLE ANTES DOUBLE PRECISION;
DECLARE VARIABLE DEPOIS DOUBLE PRECISION;
DECLARE VARIABLE R SMALLINT;
BEGIN
    EXECUTE PROCEDURE ARTIGOS_PRECOS_CHECK_INSERT :CODIGO RETURNING_VALUES :R;
    S = IIF(STOCK_ANTES > 0, STOCK_ANTES, 0);
    UPDATE ARTIGOS_PRECOS SET
        BASE_PRECO_CUSTO = IIF(BASE_GUARDADA = 1, BASE_PRECO_CUSTO, PRECO_CUSTO),
        BASE_PRECO_COMPRA = IIF(BASE_GUARDADA = 1, BASE_PRECO_COMPRA, PRECO_COMPRA),
        BASE_PRECO_CUSTO_MEDIO = IIF(BASE_GUARDADA = 1, BASE_PRECO_CUSTO_MEDIO, PRECO_CUSTO_MEDIO),
        BASE_GUARDADA = 1,
        PRECO_CUSTO = IIF(:MODO = 1,
                          ARREDONDAR(IIF(:S > 0 AND PRECO_CUSTO > 0,
                                         (:PRECO_LIQUIDO * :QTD + PRECO_CUSTO / :FACTOR_IVA * :S) / (:S + :QTD),
                                         :PRECO_LIQUIDO) * :FACTOR_IVA, :CASAS),
                          :PRECO_LIQUIDO),
        DATA_PRECO_CUSTO = :DATA,
        PRECO_COMPRA = IIF(:COMPRA = 1,
                           IIF(:MODO = 1,
                               ARREDONDAR(IIF(:S > 0 AND PRECO_COMPRA > 0,
                                              (:PRECO * :QTD + PRECO_COMPRA / :FACTOR_IVA * :S) / (:S + :QTD),
                                              :PRECO) * :FACTOR_IVA, :CASAS),
                               :PRECO),
                           PRECO_COMPRA),
        DATA_PRECO_COMPRA = IIF(:COMPRA = 1, :DATA, DATA_PRECO_COMPRA),
        DESCONTO1 = IIF(:COMPRA = 1, :DESCONTO_1, DESCONTO1),
        DESCONTO2 = IIF(:COMPRA = 1, :DESCONTO_2, DESCONTO2),
        DESCONTO3 = IIF(:COMPRA = 1, :DESCONTO_3, DESCONTO3),
        PRECO_CUSTO_MEDIO = ARREDONDAR((COALESCE(PRECO_CUSTO_MEDIO, 0) / :FACTOR_IVA * :S + :PRECO_LIQUIDO * :QTD)
                                       / IIF(:S + :QTD > 0, :S + :QTD, 1) * :FACTOR_IVA, :CASAS),
        PC_ULTIMO = :PRECO,
        PC_ULTIMO_LIQUIDO = :PRECO_LIQUIDO,
        DATA_PC_ULTIMO = :DATA,
        PC_MAIS_ALTO = IIF(:PRECO > COALESCE(PC_MAIS_ALTO, 0) OR :PRECO_LIQUIDO > COALESCE(PC_MAIS_ALTO_LIQUIDO, 0),
                           :PRECO, PC_MAIS_ALTO),
        PC_MAIS_ALTO_LIQUIDO = IIF(:PRECO > COALESCE(PC_MAIS_ALTO, 0)
                                       OR :PRECO_LIQUIDO > COALESCE(PC_MAIS_ALTO_LIQUIDO, 0),
                                   :PRECO_LIQUIDO, PC_MAIS_ALTO_LIQUIDO),
        DATA_PC_MAIS_ALTO = IIF(:PRECO > COALESCE(PC_MAIS_ALTO, 0)
                                    OR :PRECO_LIQUIDO > COALESCE(PC_MAIS_ALTO_LIQUIDO, 0),
                                :DATA, DATA_PC_MAIS_ALTO),
        PC_MAIS_BAIXO = IIF(COALESCE(PC_MAIS_BAIXO, 0) = 0 OR :PRECO < PC_MAIS_BAIXO
                                OR :PRECO_LIQUIDO < PC_MAIS_BAIXO_LIQUIDO,
                            :PRECO, PC_MAIS_BAIXO),
        PC_MAIS_BAIXO_LIQUIDO = IIF(COALESCE(PC_MAIS_BAIXO, 0) = 0 OR :PRECO < PC_MAIS_BAIXO
                                        OR :PRECO_LIQUIDO < PC_MAIS_BAIXO_LIQUIDO,
                                    :PRECO_LIQUIDO, PC_MAIS_BAIXO_LIQUIDO),
        DATA_PC_MAIS_BAIXO = IIF(COALESCE(PC_MAIS_BAIXO, 0) = 0 OR :PRECO < PC_MAIS_BAIXO
                                     OR :PRECO_LIQUIDO < PC_MAIS_BAIXO_LIQUIDO,
                                 :DATA, DATA_PC_MAIS_BAIXO)
     WHERE CODIGO = :CODIGO
    RETURNING COALESCE(OLD.PRECO_CUSTO, 0), COALESCE(NEW.PRECO_CUSTO, 0) INTO :ANTES, :DEPOIS;
    IF (VENDA = 3 OR (VENDA = 1 AND DEPOIS < ANTES) OR (VENDA = 2 AND DEPOIS > ANTES)) THEN
        EXECUTE PROCEDURE RECALCULAR_PV_ARTIGO :CODIGO RETURNING_VALUES :R;
    RESULTADO = 1;
END^

-- Applies (DELTA 1) or withdraws (-1) the customer points of a document: its
-- DOCUMENTOS_PONTOS row changes APLICADO under the row's lock and the document's
-- PONTOS_OK follows. RESULTADO 1 changed, 2 no row or already in that state.
CREATE PROCEDURE PROCESSA_DOCUMENTOS_PONTOS (TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), ANO INTEGER, NUMERO INTEGER,
                                             DELTA SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    IF (DELTA IS NULL OR DELTA NOT IN (1, -1)) THEN EXCEPTION E_DELTA_INVALIDO;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    RESULTADO = 2;
    UPDATE DOCUMENTOS_PONTOS SET APLICADO = IIF(:DELTA = 1, 1, 0)
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
       AND APLICADO = IIF(:DELTA = 1, 0, 1);
    IF (ROW_COUNT > 0) THEN
    BEGIN
        UPDATE DOCUMENTOS SET PONTOS_OK = IIF(:DELTA = 1, 1, 0)
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;
        RESULTADO = 1;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

-- The invoiced state that a document gives to the documents it was made from (its
-- lines' origins of categories 0, 3 and 5, itself excluded). Applying a closed
-- document not yet counted adds one to each origin's FACTURADO_VEZES; withdrawing a
-- counted one takes one off (never below 0). FACTURADO is 1 while FACTURADO_VEZES is
-- above 0, so a delivery note invoiced by two invoices stays invoiced until both are
-- withdrawn; REF_ORIGENS_OK on the document itself makes a second call change nothing.
-- RESULTADO 1 changed, 2 nothing to do (not a document of DOCUMENTOS, not closed, or
-- already in that state).
CREATE PROCEDURE UPDATE_DOCUMENTO_FACTURADO2 (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                              DELTA SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE CONTADO SMALLINT;
DECLARE VARIABLE O_TIPO VARCHAR(5);
DECLARE VARIABLE O_SERIE VARCHAR(3);
DECLARE VARIABLE O_ANO INTEGER;
DECLARE VARIABLE O_NUMERO INTEGER;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    IF (DELTA IS NULL OR DELTA NOT IN (1, -1)) THEN EXCEPTION E_DELTA_INVALIDO;
    RESULTADO = 2;
    SELECT ESTADO, REF_ORIGENS_OK FROM DOCUMENTOS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      INTO :ESTADO, :CONTADO;
    IF (ROW_COUNT = 0) THEN EXIT;
    IF (DELTA = 1 AND (ESTADO <> 1 OR CONTADO = 1)) THEN EXIT;
    IF (DELTA = -1 AND CONTADO = 0) THEN EXIT;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    -- The document's own row first: a second poster of the same document waits here.
    UPDATE DOCUMENTOS SET REF_ORIGENS_OK = IIF(:DELTA = 1, 1, 0)
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
       AND REF_ORIGENS_OK = IIF(:DELTA = 1, 0, 1);
    IF (ROW_COUNT > 0) THEN
    BEGIN
        FOR SELECT DISTINCT REF_DOC_TIPO_DOC, COALESCE(REF_DOC_SERIE, '-'), REF_DOC_ANO, REF_DOC_NUMERO
              FROM DOCUMENTOS_LINHAS
             WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
               AND REF_DOCUMENTO IN (0, 3, 5) AND REF_DOC_TIPO_DOC IS NOT NULL
               AND REF_DOC_ANO IS NOT NULL AND REF_DOC_NUMERO IS NOT NULL
             ORDER BY 1, 2, 3, 4
              INTO :O_TIPO, :O_SERIE, :O_ANO, :O_NUMERO
        DO
        BEGIN
            IF (O_TIPO <> TIPO_DOC OR O_SERIE <> SERIE OR O_ANO <> ANO OR O_NUMERO <> NUMERO) THEN
                UPDATE DOCUMENTOS
                   SET FACTURADO_VEZES = MAXVALUE(0, FACTURADO_VEZES + :DELTA),
                       FACTURADO = IIF(FACTURADO_VEZES + :DELTA > 0, 1, 0)
                 WHERE TIPO_DOC = :O_TIPO AND SERIE = :O_SERIE AND ANO = :O_ANO AND NUMERO = :O_NUMERO;
        END
        RESULTADO = 1;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

-- A stock movement copied from an order line changed state: QTD_SATISFEITA (+ on
-- applying, - on reversing) moves the satisfied quantity of that line's control row
-- (IS_REFERENCIA 0: the line at article level, HOR and VER ignored; 1: its HOR/VER
-- cell), which may exceed the ordered quantity (pending stays 0, the percentage goes
-- over 100). The order's live
-- applied movements of that line and cell then count only what is still pending in
-- QTD_ENC_<side> of their warehouse row and of row 0. CODIGO_ARTIGO, ARMAZEM_ID and
-- DESTINO (the delivering document's) do not take part: the delivery may come from
-- another warehouse. RESULTADO 1 done, 2 no control row for the line.
CREATE PROCEDURE UPDATE_ENCOMENDAS_CONTROLO (DESTINO SMALLINT, NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                             TIPO_DOC VARCHAR(5), CODIGO_ARTIGO VARCHAR(40), ARMAZEM_ID INTEGER,
                                             IS_REFERENCIA SMALLINT, HOR VARCHAR(20), VER VARCHAR(20),
                                             LINHA INTEGER, QTD_SATISFEITA DOUBLE PRECISION)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE SATISFEITA DOUBLE PRECISION;
DECLARE VARIABLE MANUAL SMALLINT;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE M_DESTINO SMALLINT;
DECLARE VARIABLE M_ARTIGO VARCHAR(40);
DECLARE VARIABLE M_CODIGO VARCHAR(40);
DECLARE VARIABLE M_ARMAZEM INTEGER;
DECLARE VARIABLE M_TOTAL DOUBLE PRECISION;
DECLARE VARIABLE M_APLICADA DOUBLE PRECISION;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE D DOUBLE PRECISION;
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE N SMALLINT;
DECLARE VARIABLE X BIGINT;
BEGIN
    IS_REFERENCIA = COALESCE(IS_REFERENCIA, 0);
    IF (IS_REFERENCIA = 0) THEN
    BEGIN
        HOR = '';
        VER = '';
    END
    HOR = COALESCE(HOR, '');
    VER = COALESCE(VER, '');
    UPDATE ENCOMENDAS_CONTROLO SET
        QTD_SATISFEITA = ARREDONDAR(COALESCE(QTD_SATISFEITA, 0) + :QTD_SATISFEITA, 6),
        QTD_PENDENTE = IIF(SATISFEITO_MANUAL = 1, 0,
                           MAXVALUE(0, ARREDONDAR(COALESCE(QTD_ENCOMENDADA, 0) - COALESCE(QTD_SATISFEITA, 0)
                                                      - :QTD_SATISFEITA, 6))),
        PER_SATISFEITA = IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                             MINVALUE(999999, MAXVALUE(0, (COALESCE(QTD_SATISFEITA, 0) + :QTD_SATISFEITA)
                                                              / QTD_ENCOMENDADA * 100)), 0),
        PER_PENDENTE = MAXVALUE(0, 100 - IIF(COALESCE(QTD_ENCOMENDADA, 0) > 0,
                                             MAXVALUE(0, (COALESCE(QTD_SATISFEITA, 0) + :QTD_SATISFEITA)
                                                             / QTD_ENCOMENDADA * 100), 0))
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND LINHA = :LINHA
       AND IS_REFERENCIA = :IS_REFERENCIA AND HOR = :HOR AND VER = :VER
    RETURNING NEW.QTD_SATISFEITA, SATISFEITO_MANUAL INTO :SATISFEITA, :MANUAL;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        RESULTADO = 2;
        EXIT;
    END
    FOR SELECT ID, DESTINO, ARTIGO_ID, CODIGO, ARMAZEM_ID, COALESCE(QTD_TOTAL, 0), COALESCE(QTD_APLICADA, 0)
          FROM ENCOMENDAS_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0
           AND STK_OK = 1 AND LINHA = :LINHA AND IS_REFERENCIA = :IS_REFERENCIA
           AND (:IS_REFERENCIA = 0 OR (COALESCE(HOR, '') = :HOR AND COALESCE(VER, '') = :VER))
         ORDER BY ID
          INTO :M_ID, :M_DESTINO, :M_ARTIGO, :M_CODIGO, :M_ARMAZEM, :M_TOTAL, :M_APLICADA
    DO
    BEGIN
        IF (M_DESTINO IS NULL OR M_DESTINO NOT IN (0, 1, 2)) THEN EXCEPTION E_DESTINO_INVALIDO;
        Q = IIF(MANUAL = 1, 0, MAXVALUE(0, M_TOTAL - SATISFEITA));
        D = Q - M_APLICADA;
        IF (D <> 0) THEN
        BEGIN
            -- Row 0 first, as every poster locks an item's rows; N counts the rows moved.
            N = 0;
            W = 0;
            WHILE (N < 2) DO
            BEGIN
                UPDATE STOCK_ARMAZENS
                   SET QTD_ENC_CLI = ARREDONDAR(COALESCE(QTD_ENC_CLI, 0) + IIF(:M_DESTINO = 0, :D, 0), 6),
                       QTD_ENC_FOR = ARREDONDAR(COALESCE(QTD_ENC_FOR, 0) + IIF(:M_DESTINO = 1, :D, 0), 6),
                       QTD_ENC_OBRA = ARREDONDAR(COALESCE(QTD_ENC_OBRA, 0) + IIF(:M_DESTINO = 2, :D, 0), 6)
                 WHERE ARTIGO_ID = :M_ARTIGO AND CODIGO = :M_CODIGO AND ARMAZEM_ID = :W AND IS_NUMSERIE = 0
                   AND IS_REFERENCIA = :IS_REFERENCIA AND IS_LOTE = 0;
                IF (ROW_COUNT = 0) THEN
                    EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :M_ARTIGO, :M_CODIGO, :W, 0, :IS_REFERENCIA, 0
                        RETURNING_VALUES :X;
                ELSE
                BEGIN
                    N = N + 1;
                    W = M_ARMAZEM;
                END
            END
            UPDATE ENCOMENDAS_MOVIMENTOS SET QTD_APLICADA = :Q WHERE ID = :M_ID;
        END
    END
    RESULTADO = 1;
END^

-- The totals and situation of an order, recomputed from its article-level control
-- rows: ordered, satisfied (over the ordered quantity when more was delivered), pending
-- and percentages, the pending one the share still pending (a line marked satisfied by
-- hand expects nothing, so an order marked whole has 0 %); SITUACAO 2 when marked
-- satisfied by hand or nothing is pending, 0 when nothing is satisfied nor marked, else
-- 1. RESULTADO 1, -1 no such order.
CREATE PROCEDURE UPDATE_ENCOMENDA_SITUACAO (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE MANUAL SMALLINT;
DECLARE VARIABLE LINHAS INTEGER;
DECLARE VARIABLE TOTAL DOUBLE PRECISION;
DECLARE VARIABLE SATISFEITA DOUBLE PRECISION;
DECLARE VARIABLE PENDENTE DOUBLE PRECISION;
DECLARE VARIABLE PER DOUBLE PRECISION;
DECLARE VARIABLE PER_P DOUBLE PRECISION;
DECLARE VARIABLE MARCADAS INTEGER;
DECLARE VARIABLE SITUACAO SMALLINT;
BEGIN
    SELECT SATISFEITO_MANUAL FROM ENCOMENDAS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      INTO :MANUAL;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    SELECT COUNT(*), COALESCE(SUM(COALESCE(QTD_ENCOMENDADA, 0)), 0),
           COALESCE(SUM(MAXVALUE(0, COALESCE(QTD_SATISFEITA, 0))), 0),
           COALESCE(SUM(COALESCE(QTD_PENDENTE, 0)), 0), COALESCE(SUM(IIF(SATISFEITO_MANUAL = 1, 1, 0)), 0)
      FROM ENCOMENDAS_CONTROLO
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND IS_REFERENCIA = 0
      INTO :LINHAS, :TOTAL, :SATISFEITA, :PENDENTE, :MARCADAS;
    PER = IIF(TOTAL > 0, MINVALUE(999999, SATISFEITA / TOTAL * 100), 0);
    IF (MANUAL = 1) THEN
        PER_P = 0;
    ELSE IF (TOTAL > 0) THEN
        PER_P = MINVALUE(100, MAXVALUE(0, PENDENTE / TOTAL * 100));
    ELSE
        PER_P = MAXVALUE(0, 100 - PER);
    IF (MANUAL = 1 OR (LINHAS > 0 AND PENDENTE <= 0)) THEN
        SITUACAO = 2;
    ELSE IF (SATISFEITA <= 0 AND MARCADAS = 0) THEN
        SITUACAO = 0;
    ELSE
        SITUACAO = 1;
    UPDATE ENCOMENDAS SET QTD_TOTAL = :TOTAL, QTD_SATISFEITA = :SATISFEITA, QTD_PENDENTE = :PENDENTE,
                          PER_SATISFEITA = :PER, PER_PENDENTE = :PER_P, SITUACAO = :SITUACAO
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO;
    RESULTADO = 1;
END^

-- The stock recalculation's pass over the articles' live movements (its body is in
-- 312_stock_recalculation.sql); a reversal runs it for one article.
CREATE PROCEDURE STOCK_RECALCULO_PASSAGEM (POR_LOTE INTEGER, OPERADOR VARCHAR(30), ARTIGO VARCHAR(40),
                                           CRU VARCHAR(40), SO_PRECOS SMALLINT)
RETURNS (ARTIGO_DE VARCHAR(40), ARTIGO_ATE VARCHAR(40), RESULTADO INTEGER)
AS
BEGIN
    IF (1 = 0) THEN SUSPEND;
END^

-- After a reversal: the first and last entry and exit of a stock row (ARMAZEM_ID 0: the
-- item in all warehouses) that named the document reversed (TIPO_DOC, SERIE, NUMERO,
-- dated DATA) name the oldest and newest live applied movement of the row instead, in
-- posting order (date, then ID), or nothing when there is none; a serial number's row
-- takes the state of its newest live movement that gives one, and its summary follows
-- its row 0. CRU: the article code as the movements hold it.
CREATE PROCEDURE STOCK_ARMAZENS_SELOS (CRU VARCHAR(40), ARTIGO_ID VARCHAR(40), CODIGO VARCHAR(40),
                                       IS_NUMSERIE SMALLINT, IS_REFERENCIA SMALLINT, IS_LOTE SMALLINT,
                                       ARMAZEM_ID INTEGER, TIPO_DOC VARCHAR(5), SERIE VARCHAR(3), NUMERO INTEGER,
                                       DATA DATE)
AS
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE SELO SMALLINT;
DECLARE VARIABLE ENTRADA SMALLINT;
DECLARE VARIABLE ULTIMO SMALLINT;
DECLARE VARIABLE ALTERADO SMALLINT = 0;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE M_NUMERO INTEGER;
DECLARE VARIABLE M_TIPO VARCHAR(5);
DECLARE VARIABLE M_SERIE VARCHAR(3);
DECLARE VARIABLE M_DATA DATE;
DECLARE VARIABLE M_QTD DOUBLE PRECISION;
DECLARE VARIABLE M_VALOR DOUBLE PRECISION;
DECLARE VARIABLE M_ARMZ INTEGER;
DECLARE VARIABLE M_VEND INTEGER;
DECLARE VARIABLE M_ENT BIGINT;
DECLARE VARIABLE UE SMALLINT;
DECLARE VARIABLE PE SMALLINT;
DECLARE VARIABLE US SMALLINT;
DECLARE VARIABLE PS SMALLINT;
DECLARE VARIABLE ESTADO INTEGER;
DECLARE VARIABLE ESTADO_ROW INTEGER;
BEGIN
    SELECT ID, ESTADO_ID,
           IIF(UE_TIPO = :TIPO_DOC AND UE_SERIE = :SERIE AND UE_NUMERO = :NUMERO AND UE_DATA = :DATA, 1, 0),
           IIF(PE_TIPO = :TIPO_DOC AND PE_SERIE = :SERIE AND PE_NUMERO = :NUMERO AND PE_DATA = :DATA, 1, 0),
           IIF(US_TIPO = :TIPO_DOC AND US_SERIE = :SERIE AND US_NUMERO = :NUMERO AND US_DATA = :DATA, 1, 0),
           IIF(PS_TIPO = :TIPO_DOC AND PS_SERIE = :SERIE AND PS_NUMERO = :NUMERO AND PS_DATA = :DATA, 1, 0)
      FROM STOCK_ARMAZENS
     WHERE ARTIGO_ID = :ARTIGO_ID AND CODIGO = :CODIGO AND ARMAZEM_ID = :ARMAZEM_ID AND IS_NUMSERIE = :IS_NUMSERIE
       AND IS_REFERENCIA = :IS_REFERENCIA AND IS_LOTE = :IS_LOTE
      INTO :ID, :ESTADO_ROW, :UE, :PE, :US, :PS;
    IF (ID IS NULL) THEN EXIT;
    IF (IS_NUMSERIE = 1) THEN
    BEGIN
        ESTADO = NULL;
        SELECT FIRST 1 ESTADO_ID FROM STOCK_MOVIMENTOS
         WHERE ARTIGO_ID = :CRU AND IS_NUMSERIE = 1 AND IS_REFERENCIA = :IS_REFERENCIA AND IS_LOTE = :IS_LOTE
           AND ANULADO = 0 AND STK_OK = 1 AND ESTADO_ID IS NOT NULL AND UPPER(CODIGO) = :CODIGO
           AND (:ARMAZEM_ID = 0 OR ARMAZEM_ID = :ARMAZEM_ID)
         PLAN SORT (STOCK_MOVIMENTOS INDEX (IX_STOCK_MOVIMENTOS_ARTIGO))
         ORDER BY DATA DESC, ID DESC
          INTO :ESTADO;
        IF (ESTADO IS NOT NULL AND ESTADO IS DISTINCT FROM ESTADO_ROW) THEN
        BEGIN
            UPDATE STOCK_ARMAZENS SET ESTADO_ID = :ESTADO WHERE ID = :ID;
            IF (ARMAZEM_ID = 0) THEN
                UPDATE ARTIGOS_NUMSERIES SET ESTADO = :ESTADO WHERE CODIGO = :ARTIGO_ID AND NUMSERIE = :CODIGO;
        END
    END
    SELO = 0;
    WHILE (SELO < 4) DO
    BEGIN
        -- 0 last entry, 1 first entry, 2 last exit, 3 first exit.
        ENTRADA = IIF(SELO < 2, 1, -1);
        ULTIMO = IIF(MOD(SELO, 2) = 0, 1, 0);
        IF ((SELO = 0 AND UE = 1) OR (SELO = 1 AND PE = 1) OR (SELO = 2 AND US = 1) OR (SELO = 3 AND PS = 1)) THEN
        BEGIN
            M_ID = NULL;
            IF (ULTIMO = 1) THEN
                SELECT FIRST 1 ID FROM STOCK_MOVIMENTOS
                 WHERE ARTIGO_ID = :CRU AND IS_NUMSERIE = :IS_NUMSERIE AND IS_REFERENCIA = :IS_REFERENCIA
                   AND IS_LOTE = :IS_LOTE AND ANULADO = 0 AND STK_OK = 1 AND STK_DELTA = :ENTRADA
                   AND UPPER(CODIGO) = :CODIGO AND (:ARMAZEM_ID = 0 OR ARMAZEM_ID = :ARMAZEM_ID)
                 PLAN SORT (STOCK_MOVIMENTOS INDEX (IX_STOCK_MOVIMENTOS_ARTIGO))
                 ORDER BY DATA DESC, ID DESC
                  INTO :M_ID;
            ELSE
                SELECT FIRST 1 ID FROM STOCK_MOVIMENTOS
                 WHERE ARTIGO_ID = :CRU AND IS_NUMSERIE = :IS_NUMSERIE AND IS_REFERENCIA = :IS_REFERENCIA
                   AND IS_LOTE = :IS_LOTE AND ANULADO = 0 AND STK_OK = 1 AND STK_DELTA = :ENTRADA
                   AND UPPER(CODIGO) = :CODIGO AND (:ARMAZEM_ID = 0 OR ARMAZEM_ID = :ARMAZEM_ID)
                 PLAN SORT (STOCK_MOVIMENTOS INDEX (IX_STOCK_MOVIMENTOS_ARTIGO))
                 ORDER BY DATA, ID
                  INTO :M_ID;
            M_NUMERO = NULL; M_TIPO = NULL; M_SERIE = NULL; M_DATA = NULL; M_QTD = NULL; M_VALOR = NULL;
            M_ARMZ = NULL; M_VEND = NULL; M_ENT = NULL;
            IF (M_ID IS NOT NULL) THEN
                SELECT NUMERO, TIPO_DOC, SERIE, DATA, QTD_TOTAL, COALESCE(PRECO, 0), ARMAZEM_ID, VENDEDOR_ID,
                       ENTIDADE_ID
                  FROM STOCK_MOVIMENTOS WHERE ID = :M_ID
                  INTO :M_NUMERO, :M_TIPO, :M_SERIE, :M_DATA, :M_QTD, :M_VALOR, :M_ARMZ, :M_VEND, :M_ENT;
            IF (SELO = 0) THEN
                UPDATE STOCK_ARMAZENS SET UE_NUMERO = :M_NUMERO, UE_TIPO = :M_TIPO, UE_SERIE = :M_SERIE,
                                          UE_DATA = :M_DATA, UE_QTD = :M_QTD, UE_VALOR = :M_VALOR,
                                          UE_ARMZ = :M_ARMZ, UE_VEND = :M_VEND, UE_ENT = :M_ENT
                 WHERE ID = :ID;
            ELSE IF (SELO = 1) THEN
                UPDATE STOCK_ARMAZENS SET PE_NUMERO = :M_NUMERO, PE_TIPO = :M_TIPO, PE_SERIE = :M_SERIE,
                                          PE_DATA = :M_DATA, PE_QTD = :M_QTD, PE_VALOR = :M_VALOR,
                                          PE_ARMZ = :M_ARMZ, PE_VEND = :M_VEND, PE_ENT = :M_ENT
                 WHERE ID = :ID;
            ELSE IF (SELO = 2) THEN
                UPDATE STOCK_ARMAZENS SET US_NUMERO = :M_NUMERO, US_TIPO = :M_TIPO, US_SERIE = :M_SERIE,
                                          US_DATA = :M_DATA, US_QTD = :M_QTD, US_VALOR = :M_VALOR,
                                          US_ARMZ = :M_ARMZ, US_VEND = :M_VEND, US_ENT = :M_ENT
                 WHERE ID = :ID;
            ELSE
                UPDATE STOCK_ARMAZENS SET PS_NUMERO = :M_NUMERO, PS_TIPO = :M_TIPO, PS_SERIE = :M_SERIE,
                                          PS_DATA = :M_DATA, PS_QTD = :M_QTD, PS_VALOR = :M_VALOR,
                                          PS_ARMZ = :M_ARMZ, PS_VEND = :M_VEND, PS_ENT = :M_ENT
                 WHERE ID = :ID;
            ALTERADO = 1;
        END
        SELO = SELO + 1;
    END
    IF (ALTERADO = 1 AND IS_NUMSERIE = 1 AND ARMAZEM_ID = 0) THEN
        MERGE INTO ARTIGOS_NUMSERIES N
        USING (SELECT * FROM STOCK_ARMAZENS WHERE ID = :ID) S
           ON N.CODIGO = S.ARTIGO_ID AND N.NUMSERIE = S.CODIGO
        WHEN MATCHED THEN UPDATE SET
            UE_NUMERO = S.UE_NUMERO, UE_TIPO = S.UE_TIPO, UE_SERIE = S.UE_SERIE, UE_DATA = S.UE_DATA,
            UE_QTD = S.UE_QTD, UE_VALOR = S.UE_VALOR, UE_ARMZ = S.UE_ARMZ, UE_VEND = S.UE_VEND, UE_ENT = S.UE_ENT,
            US_NUMERO = S.US_NUMERO, US_TIPO = S.US_TIPO, US_SERIE = S.US_SERIE, US_DATA = S.US_DATA,
            US_QTD = S.US_QTD, US_VALOR = S.US_VALOR, US_ARMZ = S.US_ARMZ, US_VEND = S.US_VEND, US_ENT = S.US_ENT,
            PE_NUMERO = S.PE_NUMERO, PE_TIPO = S.PE_TIPO, PE_SERIE = S.PE_SERIE, PE_DATA = S.PE_DATA,
            PE_QTD = S.PE_QTD, PE_VALOR = S.PE_VALOR, PE_ARMZ = S.PE_ARMZ, PE_VEND = S.PE_VEND, PE_ENT = S.PE_ENT,
            PS_NUMERO = S.PS_NUMERO, PS_TIPO = S.PS_TIPO, PS_SERIE = S.PS_SERIE, PS_DATA = S.PS_DATA,
            PS_QTD = S.PS_QTD, PS_VALOR = S.PS_VALOR, PS_ARMZ = S.PS_ARMZ, PS_VEND = S.PS_VEND, PS_ENT = S.PS_ENT;
END^

-- Applies (DELTA 1) or reverses (-1) the live movement rows of a document, all of them
-- or none: any failure raises and undoes the whole call, so a document is never left
-- half applied. Rows are taken in the order every poster locks stock items (article,
-- kind, item code, then ID), each item's warehouse-0 row before its warehouse row. Rows
-- without stock effect (quantity or direction 0; not applied, of an unknown article or
-- one that does not move stock) are deleted. A row not yet in the requested state moves
-- its warehouse row and row 0 (each created empty when missing), registers its serial
-- number or lot, updates the article's prices on an applied article-level entry of a
-- type that asks for it, reports a line copied from an order to its control, and
-- records the warehouse row's stock before and after. Applying sets STK_OK; reversing
-- clears it and voids every live row (applied or not) with ANULADO = 1 + the document's
-- highest. Then, also when there was no row: the document's points, the situation of
-- the orders touched (once each, in key order) and the invoiced state of its origins.
-- RESULTADO 1 done (every live row is in the requested state), -1 unknown type (nothing
-- changed).
-- A stock row's STOCK moves by QTD x STK_DELTA x DELTA, rounded to six decimals.
-- Applying an entry re-averages the row's cost on the row's own stock (prices held with
-- VAT when the article's purchase VAT is included are averaged without it) and keeps on
-- the movement the costs it found and its type's price updates. An entry of the customer
-- side (DESTINO 0: a return) leaves the cost as it is. Applying stamps the last (and,
-- when still empty, the first) entry or exit; the totals TE_/TS_ move by the movement's
-- quantity and value (PRECO x QTD) in both directions; a serial number's row takes the
-- movement's state. The stock rows are written here, and rounded as ARREDONDAR rounds,
-- in line: a procedure or function call per row cost a noticeable share of posting a
-- long document.
-- Reversing gives back what the document's rows changed, as if they had never been
-- posted. Rows are taken back newest first. When no entry that averages the item follows
-- a row (date, then ID), its entries' rows get back the cost they found; otherwise the
-- item's article is derived again from its live movements (STOCK_RECALCULO_PASSAGEM), as
-- the stock recalculation derives it, and so are the article's prices when the document
-- updated them. The first and last entry and exit that named the document name the
-- newest and oldest live movements instead (STOCK_ARMAZENS_SELOS): a row the document
-- created is left empty, as it was.
CREATE PROCEDURE PROCESSAR_STOCKS (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
                                   DELTA SMALLINT, OPERADOR VARCHAR(30))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE PCUSTO SMALLINT;
DECLARE VARIABLE PCOMPRA SMALLINT;
DECLARE VARIABLE PVENDA SMALLINT;
DECLARE VARIABLE CASAS SMALLINT;
DECLARE VARIABLE G INTEGER = 0;
DECLARE VARIABLE ENCOMENDAS SMALLINT = 0;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE IS_NS SMALLINT;
DECLARE VARIABLE IS_REF SMALLINT;
DECLARE VARIABLE IS_LT SMALLINT;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE SDELTA SMALLINT;
DECLARE VARIABLE OK SMALLINT;
DECLARE VARIABLE PRECO DOUBLE PRECISION;
DECLARE VARIABLE PL DOUBLE PRECISION;
DECLARE VARIABLE D1 DOUBLE PRECISION;
DECLARE VARIABLE D2 DOUBLE PRECISION;
DECLARE VARIABLE D3 DOUBLE PRECISION;
DECLARE VARIABLE DATA DATE;
DECLARE VARIABLE VEND INTEGER;
DECLARE VARIABLE ENT BIGINT;
DECLARE VARIABLE DESTINO SMALLINT;
DECLARE VARIABLE ESTADO INTEGER;
DECLARE VARIABLE REF_DOC SMALLINT;
DECLARE VARIABLE REF_TIPO VARCHAR(5);
DECLARE VARIABLE REF_SERIE VARCHAR(3);
DECLARE VARIABLE REF_ANO INTEGER;
DECLARE VARIABLE REF_NUMERO INTEGER;
DECLARE VARIABLE REF_LINHA INTEGER;
DECLARE VARIABLE HOR VARCHAR(20);
DECLARE VARIABLE VER VARCHAR(20);
DECLARE VARIABLE EXTRA VARCHAR(40);
DECLARE VARIABLE DATA_1 DATE;
DECLARE VARIABLE DATA_2 DATE;
DECLARE VARIABLE ARTIGO_VISTO VARCHAR(40);
DECLARE VARIABLE ARTIGO VARCHAR(30);
DECLARE VARIABLE MOVIMENTA SMALLINT;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE S0 DOUBLE PRECISION;
DECLARE VARIABLE SW DOUBLE PRECISION;
DECLARE VARIABLE X BIGINT;
DECLARE VARIABLE R SMALLINT;
DECLARE VARIABLE E SMALLINT;
DECLARE VARIABLE S SMALLINT;
DECLARE VARIABLE CUSTO SMALLINT;
DECLARE VARIABLE K SMALLINT;
DECLARE VARIABLE T SMALLINT;
DECLARE VARIABLE WH INTEGER;
DECLARE VARIABLE ANTES DOUBLE PRECISION;
DECLARE VARIABLE CRU VARCHAR(40);
DECLARE VARIABLE CA DOUBLE PRECISION;
DECLARE VARIABLE CT DOUBLE PRECISION;
DECLARE VARIABLE ACT SMALLINT;
DECLARE VARIABLE CUSTO_ANTES DOUBLE PRECISION;
DECLARE VARIABLE C0_ANTES DOUBLE PRECISION;
DECLARE VARIABLE CW_ANTES DOUBLE PRECISION;
DECLARE VARIABLE REPOR SMALLINT;
DECLARE VARIABLE REPOR_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE REPOR_DATA DATE;
DECLARE VARIABLE DATA_0 DATE;
DECLARE VARIABLE DATA_W DATE;
DECLARE VARIABLE TARDE SMALLINT;
DECLARE VARIABLE MODO SMALLINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    IF (DELTA IS NULL OR DELTA NOT IN (1, -1)) THEN EXCEPTION E_DELTA_INVALIDO;
    SELECT COALESCE(STK_ACT_PCUSTO, 0), COALESCE(STK_ACT_PCOMPRA, 0), COALESCE(STK_ACT_PVENDA, 0)
      FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC
      INTO :PCUSTO, :PCOMPRA, :PVENDA;
    IF (ROW_COUNT = 0) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    CASAS = 2;
    SELECT COALESCE(A_DECIMAIS_PRECO, 2) FROM TAB_GERAL WHERE FILIAL = '' INTO :CASAS;
    DELETE FROM STOCK_REVERSAO_ARTIGOS;
    IF (DELTA = -1) THEN
        SELECT COALESCE(MAX(ANULADO), 0) + 1 FROM STOCK_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
          INTO :G;

    FOR SELECT ID, UPPER(ARTIGO_ID), UPPER(CODIGO), ARMAZEM_ID, COALESCE(IS_NUMSERIE, 0),
               COALESCE(IS_REFERENCIA, 0), COALESCE(IS_LOTE, 0), COALESCE(QTD_TOTAL, 0), COALESCE(STK_DELTA, 0),
               COALESCE(STK_OK, 0), COALESCE(PRECO, 0), COALESCE(PRECO_LIQUIDO, 0), DESCONTO_1, DESCONTO_2,
               DESCONTO_3, DATA, VENDEDOR_ID, ENTIDADE_ID, DESTINO, ESTADO_ID, REF_DOCUMENTO, REF_DOC_TIPO_DOC,
               COALESCE(REF_DOC_SERIE, '-'), REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA, HOR, VER,
               UPPER(CODIGO_EXTRA), DATA_1, DATA_2, ARTIGO_ID, CUSTO_ANTERIOR, CUSTO_ANTERIOR_TOTAL, ACT_PRECOS
          FROM STOCK_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0
         ORDER BY UPPER(ARTIGO_ID), COALESCE(IS_NUMSERIE, 0), COALESCE(IS_REFERENCIA, 0), COALESCE(IS_LOTE, 0),
                  UPPER(CODIGO), ID * :DELTA
          INTO :M_ID, :ART, :COD, :W, :IS_NS, :IS_REF, :IS_LT, :QTD, :SDELTA, :OK, :PRECO, :PL, :D1, :D2, :D3,
               :DATA, :VEND, :ENT, :DESTINO, :ESTADO, :REF_DOC, :REF_TIPO, :REF_SERIE, :REF_ANO, :REF_NUMERO,
               :REF_LINHA, :HOR, :VER, :EXTRA, :DATA_1, :DATA_2, :CRU, :CA, :CT, :ACT
    DO
    BEGIN
        -- The rows come sorted by article: one lookup per article.
        IF (ART IS DISTINCT FROM ARTIGO_VISTO) THEN
        BEGIN
            ARTIGO_VISTO = ART;
            ARTIGO = NULL;
            MOVIMENTA = 0;
            F = 1;
            SELECT A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1),
                   IIF(I.INCLUIDO = 1 AND COALESCE(I.TAXA, 0) > 0, 1 + I.TAXA / 100, 1)
              FROM ARTIGOS A LEFT JOIN TAB_IVAS I ON I.ID = A.IVA_COMPRA_ID
             WHERE A.CODIGO = :ART
              INTO :ARTIGO, :MOVIMENTA, :F;
            IF (ARTIGO IS NULL AND ART <> '') THEN
                SELECT FIRST 1 A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1),
                       IIF(I.INCLUIDO = 1 AND COALESCE(I.TAXA, 0) > 0, 1 + I.TAXA / 100, 1)
                  FROM ARTIGOS A LEFT JOIN TAB_IVAS I ON I.ID = A.IVA_COMPRA_ID
                 WHERE A.CODIGO_ALTERNATIVO = :ART
                 ORDER BY A.ID
                  INTO :ARTIGO, :MOVIMENTA, :F;
        END

        -- An applied row is reversed even when its article has gone or stopped moving
        -- stock since: deleting it would leave its effect in the stock for good.
        IF (QTD = 0 OR SDELTA = 0 OR ((ARTIGO IS NULL OR MOVIMENTA = 0) AND OK = 0)) THEN
            DELETE FROM STOCK_MOVIMENTOS WHERE ID = :M_ID;
        ELSE IF ((DELTA = 1 AND OK = 0) OR (DELTA = -1 AND OK = 1)) THEN
        BEGIN
            IF (W IS NULL OR W <= 0) THEN EXCEPTION E_SEM_ARMAZEM;
            IF (IS_NS = 1) THEN
                EXECUTE PROCEDURE NUMSERIE_CHECK_INSERT :ART, :COD, :EXTRA RETURNING_VALUES :X;
            ELSE IF (IS_LT = 1) THEN
                EXECUTE PROCEDURE LOTE_CHECK_INSERT :ART, :COD, :EXTRA, :DATA_1, :DATA_2 RETURNING_VALUES :X;
            IF (IS_NS = 0) THEN ESTADO = NULL;
            E = IIF(SDELTA = 1 AND DELTA = 1, 1, 0);
            S = IIF(SDELTA = -1 AND DELTA = 1, 1, 0);
            -- Goods a customer returns come back at the current cost (a sale price is no
            -- cost): only the other sides' entries move the average, in and, reversed, out.
            CUSTO = IIF(COALESCE(DESTINO, -1) <> 0 AND SDELTA = 1, 1, 0);
            REPOR = 0;
            -- Does an entry that averages the item follow, in posting order (date, then ID)?
            -- Then its average depends on this row: the article is derived again.
            TARDE = 0;
            IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS X
                         WHERE X.ARTIGO_ID = :CRU AND X.IS_NUMSERIE = :IS_NS AND X.IS_REFERENCIA = :IS_REF
                           AND X.IS_LOTE = :IS_LT AND X.ANULADO = 0 AND X.DATA >= :DATA AND X.STK_OK = 1
                           AND X.STK_DELTA = 1 AND COALESCE(X.DESTINO, -1) <> 0 AND UPPER(X.CODIGO) = :COD
                           AND (X.DATA > :DATA OR X.ID > :M_ID)
                         PLAN (X INDEX (IX_STOCK_MOVIMENTOS_ARTIGO)))) THEN
                TARDE = 1;
            IF (DELTA = 1 AND TARDE = 1) THEN
                UPDATE OR INSERT INTO STOCK_REVERSAO_ARTIGOS (ARTIGO, CRU, MODO) VALUES (:ART, :CRU, 0)
                MATCHING (ARTIGO);
            IF (DELTA = -1) THEN
            BEGIN
                MODO = NULL;
                IF (TARDE = 1 OR (CUSTO = 1 AND ACT IS NULL)) THEN
                    MODO = 0;
                ELSE IF (CUSTO = 1) THEN
                BEGIN
                    -- The last to average: its rows get back the costs it found, dated by
                    -- the newest entry that averaged them before it.
                    REPOR = 1;
                    SELECT MAX(X.DATA), MAX(IIF(X.ARMAZEM_ID = :W, X.DATA, NULL)) FROM STOCK_MOVIMENTOS X
                     WHERE X.ARTIGO_ID = :CRU AND X.IS_NUMSERIE = :IS_NS AND X.IS_REFERENCIA = :IS_REF
                       AND X.IS_LOTE = :IS_LT AND X.ANULADO = 0 AND X.STK_OK = 1 AND X.STK_DELTA = 1
                       AND COALESCE(X.DESTINO, -1) <> 0 AND UPPER(X.CODIGO) = :COD AND X.ID <> :M_ID
                     PLAN (X INDEX (IX_STOCK_MOVIMENTOS_ARTIGO))
                      INTO :DATA_0, :DATA_W;
                    IF (IS_NS = 0 AND IS_REF = 0 AND IS_LT = 0 AND MOD(ACT, 10) <> 0) THEN MODO = 1;
                END
                IF (MODO = 0) THEN
                    UPDATE OR INSERT INTO STOCK_REVERSAO_ARTIGOS (ARTIGO, CRU, MODO) VALUES (:ART, :CRU, 0)
                    MATCHING (ARTIGO);
                ELSE IF (MODO = 1 AND NOT EXISTS (SELECT 1 FROM STOCK_REVERSAO_ARTIGOS WHERE ARTIGO = :ART)) THEN
                    INSERT INTO STOCK_REVERSAO_ARTIGOS (ARTIGO, CRU, MODO) VALUES (:ART, :CRU, 1);
            END
            -- Row 0 (S0), then the warehouse row (SW), each with its stock before.
            K = 0;
            WHILE (K < 2) DO
            BEGIN
                WH = IIF(K = 0, 0, W);
                REPOR_CUSTO = IIF(K = 0, CT, CA);
                REPOR_DATA = IIF(K = 0, DATA_0, DATA_W);
                T = 0;
                WHILE (T < 2) DO
                BEGIN
                    -- Applying an entry, or an exit, writes only what it moves: the
                    -- columns of the other direction are left out rather than set to
                    -- themselves, a noticeable share of posting a long document.
                    IF (DELTA = 1 AND SDELTA = 1) THEN
                        UPDATE STOCK_ARMAZENS SET
                            PRECO_CUSTO = CASE
                                WHEN :CUSTO = 1 THEN
                                    ROUND(CAST(IIF(STOCK > 0 AND PRECO_CUSTO > 0,
                                                   (:PL * :QTD + PRECO_CUSTO / :F * STOCK) / (STOCK + :QTD), :PL)
                                               * :F AS NUMERIC(18, 8)), :CASAS)
                                ELSE PRECO_CUSTO END,
                            DATA_PRECO_CUSTO = IIF(:CUSTO = 1, :DATA, DATA_PRECO_CUSTO),
                            STOCK = ROUND(CAST(STOCK + :QTD * :SDELTA * :DELTA AS NUMERIC(18, 8)), 6),
                            UE_NUMERO = :NUMERO, UE_TIPO = :TIPO_DOC, UE_SERIE = :SERIE, UE_DATA = :DATA,
                            UE_QTD = :QTD, UE_VALOR = :PRECO, UE_ARMZ = :W, UE_VEND = :VEND, UE_ENT = :ENT,
                            PE_NUMERO = IIF(PE_DATA IS NULL, :NUMERO, PE_NUMERO),
                            PE_TIPO = IIF(PE_DATA IS NULL, :TIPO_DOC, PE_TIPO),
                            PE_SERIE = IIF(PE_DATA IS NULL, :SERIE, PE_SERIE),
                            PE_DATA = IIF(PE_DATA IS NULL, :DATA, PE_DATA),
                            PE_QTD = IIF(PE_DATA IS NULL, :QTD, PE_QTD),
                            PE_VALOR = IIF(PE_DATA IS NULL, :PRECO, PE_VALOR),
                            PE_ARMZ = IIF(PE_DATA IS NULL, :W, PE_ARMZ),
                            PE_VEND = IIF(PE_DATA IS NULL, :VEND, PE_VEND),
                            PE_ENT = IIF(PE_DATA IS NULL, :ENT, PE_ENT),
                            TE_QTD = ROUND(CAST(COALESCE(TE_QTD, 0) + IIF(:SDELTA = 1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TE_VALOR = COALESCE(TE_VALOR, 0) + IIF(:SDELTA = 1, :DELTA * :PRECO * :QTD, 0),
                            TS_QTD = ROUND(CAST(COALESCE(TS_QTD, 0) + IIF(:SDELTA = -1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TS_VALOR = COALESCE(TS_VALOR, 0) + IIF(:SDELTA = -1, :DELTA * :PRECO * :QTD, 0),
                            ESTADO_ID = COALESCE(:ESTADO, ESTADO_ID),
                            OPERADOR = :OPERADOR
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WH
                           AND IS_NUMSERIE = :IS_NS AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT
                        RETURNING OLD.STOCK, OLD.PRECO_CUSTO INTO :ANTES, :CUSTO_ANTES;
                    ELSE IF (DELTA = 1 AND SDELTA = -1) THEN
                        UPDATE STOCK_ARMAZENS SET
                            STOCK = ROUND(CAST(STOCK + :QTD * :SDELTA * :DELTA AS NUMERIC(18, 8)), 6),
                            US_NUMERO = :NUMERO, US_TIPO = :TIPO_DOC, US_SERIE = :SERIE, US_DATA = :DATA,
                            US_QTD = :QTD, US_VALOR = :PRECO, US_ARMZ = :W, US_VEND = :VEND, US_ENT = :ENT,
                            PS_NUMERO = IIF(PS_DATA IS NULL, :NUMERO, PS_NUMERO),
                            PS_TIPO = IIF(PS_DATA IS NULL, :TIPO_DOC, PS_TIPO),
                            PS_SERIE = IIF(PS_DATA IS NULL, :SERIE, PS_SERIE),
                            PS_DATA = IIF(PS_DATA IS NULL, :DATA, PS_DATA),
                            PS_QTD = IIF(PS_DATA IS NULL, :QTD, PS_QTD),
                            PS_VALOR = IIF(PS_DATA IS NULL, :PRECO, PS_VALOR),
                            PS_ARMZ = IIF(PS_DATA IS NULL, :W, PS_ARMZ),
                            PS_VEND = IIF(PS_DATA IS NULL, :VEND, PS_VEND),
                            PS_ENT = IIF(PS_DATA IS NULL, :ENT, PS_ENT),
                            TE_QTD = ROUND(CAST(COALESCE(TE_QTD, 0) + IIF(:SDELTA = 1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TE_VALOR = COALESCE(TE_VALOR, 0) + IIF(:SDELTA = 1, :DELTA * :PRECO * :QTD, 0),
                            TS_QTD = ROUND(CAST(COALESCE(TS_QTD, 0) + IIF(:SDELTA = -1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TS_VALOR = COALESCE(TS_VALOR, 0) + IIF(:SDELTA = -1, :DELTA * :PRECO * :QTD, 0),
                            ESTADO_ID = COALESCE(:ESTADO, ESTADO_ID),
                            OPERADOR = :OPERADOR
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WH
                           AND IS_NUMSERIE = :IS_NS AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT
                        RETURNING OLD.STOCK, OLD.PRECO_CUSTO INTO :ANTES, :CUSTO_ANTES;
                    ELSE
                        UPDATE STOCK_ARMAZENS SET
                            PRECO_CUSTO = IIF(:REPOR = 1, :REPOR_CUSTO, PRECO_CUSTO),
                            DATA_PRECO_CUSTO = IIF(:REPOR = 1, :REPOR_DATA, DATA_PRECO_CUSTO),
                            -- Quantities are summed in binary floating point: rounded to the six
                            -- decimals a quantity may have, a stock of 0.7 + 0.1 is 0.8.
                            STOCK = ROUND(CAST(STOCK + :QTD * :SDELTA * :DELTA AS NUMERIC(18, 8)), 6),
                            UE_NUMERO = IIF(:E = 1, :NUMERO, UE_NUMERO), UE_TIPO = IIF(:E = 1, :TIPO_DOC, UE_TIPO),
                            UE_SERIE = IIF(:E = 1, :SERIE, UE_SERIE), UE_DATA = IIF(:E = 1, :DATA, UE_DATA),
                            UE_QTD = IIF(:E = 1, :QTD, UE_QTD), UE_VALOR = IIF(:E = 1, :PRECO, UE_VALOR),
                            UE_ARMZ = IIF(:E = 1, :W, UE_ARMZ), UE_VEND = IIF(:E = 1, :VEND, UE_VEND),
                            UE_ENT = IIF(:E = 1, :ENT, UE_ENT),
                            PE_NUMERO = IIF(:E = 1 AND PE_DATA IS NULL, :NUMERO, PE_NUMERO),
                            PE_TIPO = IIF(:E = 1 AND PE_DATA IS NULL, :TIPO_DOC, PE_TIPO),
                            PE_SERIE = IIF(:E = 1 AND PE_DATA IS NULL, :SERIE, PE_SERIE),
                            PE_DATA = IIF(:E = 1 AND PE_DATA IS NULL, :DATA, PE_DATA),
                            PE_QTD = IIF(:E = 1 AND PE_DATA IS NULL, :QTD, PE_QTD),
                            PE_VALOR = IIF(:E = 1 AND PE_DATA IS NULL, :PRECO, PE_VALOR),
                            PE_ARMZ = IIF(:E = 1 AND PE_DATA IS NULL, :W, PE_ARMZ),
                            PE_VEND = IIF(:E = 1 AND PE_DATA IS NULL, :VEND, PE_VEND),
                            PE_ENT = IIF(:E = 1 AND PE_DATA IS NULL, :ENT, PE_ENT),
                            US_NUMERO = IIF(:S = 1, :NUMERO, US_NUMERO), US_TIPO = IIF(:S = 1, :TIPO_DOC, US_TIPO),
                            US_SERIE = IIF(:S = 1, :SERIE, US_SERIE), US_DATA = IIF(:S = 1, :DATA, US_DATA),
                            US_QTD = IIF(:S = 1, :QTD, US_QTD), US_VALOR = IIF(:S = 1, :PRECO, US_VALOR),
                            US_ARMZ = IIF(:S = 1, :W, US_ARMZ), US_VEND = IIF(:S = 1, :VEND, US_VEND),
                            US_ENT = IIF(:S = 1, :ENT, US_ENT),
                            PS_NUMERO = IIF(:S = 1 AND PS_DATA IS NULL, :NUMERO, PS_NUMERO),
                            PS_TIPO = IIF(:S = 1 AND PS_DATA IS NULL, :TIPO_DOC, PS_TIPO),
                            PS_SERIE = IIF(:S = 1 AND PS_DATA IS NULL, :SERIE, PS_SERIE),
                            PS_DATA = IIF(:S = 1 AND PS_DATA IS NULL, :DATA, PS_DATA),
                            PS_QTD = IIF(:S = 1 AND PS_DATA IS NULL, :QTD, PS_QTD),
                            PS_VALOR = IIF(:S = 1 AND PS_DATA IS NULL, :PRECO, PS_VALOR),
                            PS_ARMZ = IIF(:S = 1 AND PS_DATA IS NULL, :W, PS_ARMZ),
                            PS_VEND = IIF(:S = 1 AND PS_DATA IS NULL, :VEND, PS_VEND),
                            PS_ENT = IIF(:S = 1 AND PS_DATA IS NULL, :ENT, PS_ENT),
                            TE_QTD = ROUND(CAST(COALESCE(TE_QTD, 0) + IIF(:SDELTA = 1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TE_VALOR = COALESCE(TE_VALOR, 0) + IIF(:SDELTA = 1, :DELTA * :PRECO * :QTD, 0),
                            TS_QTD = ROUND(CAST(COALESCE(TS_QTD, 0) + IIF(:SDELTA = -1, :DELTA * :QTD, 0)
                                                AS NUMERIC(18, 8)), 6),
                            TS_VALOR = COALESCE(TS_VALOR, 0) + IIF(:SDELTA = -1, :DELTA * :PRECO * :QTD, 0),
                            ESTADO_ID = COALESCE(:ESTADO, ESTADO_ID),
                            OPERADOR = :OPERADOR
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :WH
                           AND IS_NUMSERIE = :IS_NS AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT
                        RETURNING OLD.STOCK, OLD.PRECO_CUSTO INTO :ANTES, :CUSTO_ANTES;
                    IF (ROW_COUNT > 0) THEN LEAVE;
                    EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :ART, :COD, :WH, :IS_NS, :IS_REF, :IS_LT
                        RETURNING_VALUES :X;
                    T = T + 1;
                END
                IF (T = 2) THEN EXCEPTION E_SEM_ARMAZEM;
                IF (K = 0) THEN
                BEGIN
                    S0 = ANTES;
                    C0_ANTES = CUSTO_ANTES;
                END
                ELSE
                BEGIN
                    SW = ANTES;
                    CW_ANTES = CUSTO_ANTES;
                END
                K = K + 1;
            END
            IF (PCUSTO <> 0 AND SDELTA = 1 AND DELTA = 1 AND IS_NS = 0 AND IS_REF = 0 AND IS_LT = 0
                AND COALESCE(DESTINO, -1) <> 0) THEN
                EXECUTE PROCEDURE ARTIGOS_PRECOS_ENTRADA :ARTIGO, :PCUSTO, :PCOMPRA, :PVENDA, :S0, :QTD, :PRECO,
                                                         :PL, :D1, :D2, :D3, :DATA, :F, :CASAS
                    RETURNING_VALUES :R;
            IF (IS_NS = 1) THEN
                MERGE INTO ARTIGOS_NUMSERIES N
                USING (SELECT * FROM STOCK_ARMAZENS
                        WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = 0 AND IS_NUMSERIE = 1
                          AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT) S
                   ON N.CODIGO = S.ARTIGO_ID AND N.NUMSERIE = S.CODIGO
                WHEN MATCHED THEN UPDATE SET
                    ESTADO = COALESCE(:ESTADO, N.ESTADO),
                    UE_NUMERO = S.UE_NUMERO, UE_TIPO = S.UE_TIPO, UE_SERIE = S.UE_SERIE, UE_DATA = S.UE_DATA,
                    UE_QTD = S.UE_QTD, UE_VALOR = S.UE_VALOR, UE_ARMZ = S.UE_ARMZ, UE_VEND = S.UE_VEND,
                    UE_ENT = S.UE_ENT,
                    US_NUMERO = S.US_NUMERO, US_TIPO = S.US_TIPO, US_SERIE = S.US_SERIE, US_DATA = S.US_DATA,
                    US_QTD = S.US_QTD, US_VALOR = S.US_VALOR, US_ARMZ = S.US_ARMZ, US_VEND = S.US_VEND,
                    US_ENT = S.US_ENT,
                    PE_NUMERO = S.PE_NUMERO, PE_TIPO = S.PE_TIPO, PE_SERIE = S.PE_SERIE, PE_DATA = S.PE_DATA,
                    PE_QTD = S.PE_QTD, PE_VALOR = S.PE_VALOR, PE_ARMZ = S.PE_ARMZ, PE_VEND = S.PE_VEND,
                    PE_ENT = S.PE_ENT,
                    PS_NUMERO = S.PS_NUMERO, PS_TIPO = S.PS_TIPO, PS_SERIE = S.PS_SERIE, PS_DATA = S.PS_DATA,
                    PS_QTD = S.PS_QTD, PS_VALOR = S.PS_VALOR, PS_ARMZ = S.PS_ARMZ, PS_VEND = S.PS_VEND,
                    PS_ENT = S.PS_ENT,
                    TE_QTD = S.TE_QTD, TE_VALOR = S.TE_VALOR, TS_QTD = S.TS_QTD, TS_VALOR = S.TS_VALOR;
            IF (REF_DOC = 4 AND IS_NS = 0 AND IS_LT = 0) THEN
            BEGIN
                EXECUTE PROCEDURE UPDATE_ENCOMENDAS_CONTROLO :DESTINO, :REF_NUMERO, :REF_ANO, :REF_SERIE, :REF_TIPO,
                                                             :COD, :W, :IS_REF, :HOR, :VER, :REF_LINHA,
                                                             ABS(:QTD) * :DELTA
                    RETURNING_VALUES :R;
                ENCOMENDAS = 1;
            END
            IF (DELTA = 1) THEN
                UPDATE STOCK_MOVIMENTOS
                   SET STOCK_ANTERIOR = :SW,
                       STOCK_POSTERIOR = ROUND(CAST(:SW + :QTD * :SDELTA AS NUMERIC(18, 8)), 6),
                       CUSTO_ANTERIOR = IIF(:CUSTO = 1, :CW_ANTES, NULL),
                       CUSTO_ANTERIOR_TOTAL = IIF(:CUSTO = 1, :C0_ANTES, NULL),
                       ACT_PRECOS = IIF(:PCUSTO = 0, 0, :PCUSTO + 10 * :PCOMPRA + 100 * :PVENDA),
                       IS_NUMSERIE = :IS_NS, IS_REFERENCIA = :IS_REF, IS_LOTE = :IS_LT,
                       STK_OK = 1, OPERADOR = :OPERADOR
                 WHERE ID = :M_ID;
            ELSE
                UPDATE STOCK_MOVIMENTOS
                   SET STOCK_ANTERIOR = :SW,
                       STOCK_POSTERIOR = ROUND(CAST(:SW - :QTD * :SDELTA AS NUMERIC(18, 8)), 6),
                       STK_OK = 0, ANULADO = :G, OPERADOR = :OPERADOR
                 WHERE ID = :M_ID;
        END
        ELSE
            UPDATE STOCK_MOVIMENTOS SET ANULADO = IIF(:DELTA = 1, 0, :G), OPERADOR = :OPERADOR
             WHERE ID = :M_ID;
    END

    IF (DELTA = -1) THEN
    BEGIN
        -- The rows' first and last movements that named the document, unless derived again.
        FOR SELECT DISTINCT UPPER(ARTIGO_ID), ARTIGO_ID, UPPER(CODIGO), IS_NUMSERIE, IS_REFERENCIA, IS_LOTE,
                            ARMAZEM_ID, DATA
              FROM STOCK_MOVIMENTOS
             WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = :G
               AND ARMAZEM_ID > 0
             ORDER BY 1, 4, 5, 6, 3, 7
              INTO :ART, :CRU, :COD, :IS_NS, :IS_REF, :IS_LT, :W, :DATA
        DO
            IF (NOT EXISTS (SELECT 1 FROM STOCK_REVERSAO_ARTIGOS WHERE ARTIGO = :ART AND MODO = 0)) THEN
            BEGIN
                EXECUTE PROCEDURE STOCK_ARMAZENS_SELOS :CRU, :ART, :COD, COALESCE(:IS_NS, 0), COALESCE(:IS_REF, 0),
                                                       COALESCE(:IS_LT, 0), 0, :TIPO_DOC, :SERIE, :NUMERO, :DATA;
                EXECUTE PROCEDURE STOCK_ARMAZENS_SELOS :CRU, :ART, :COD, COALESCE(:IS_NS, 0), COALESCE(:IS_REF, 0),
                                                       COALESCE(:IS_LT, 0), :W, :TIPO_DOC, :SERIE, :NUMERO, :DATA;
            END
    END
    -- Articles whose costs (MODO 0) or prices (1) are derived again, in lock order.
    FOR SELECT ARTIGO, CRU, MODO FROM STOCK_REVERSAO_ARTIGOS ORDER BY ARTIGO INTO :ART, :CRU, :MODO DO
        FOR SELECT RESULTADO FROM STOCK_RECALCULO_PASSAGEM(1000000, :OPERADOR, :ART, :CRU, :MODO) INTO :X DO
            X = NULL;

    EXECUTE PROCEDURE PROCESSA_DOCUMENTOS_PONTOS :TIPO_DOC, :SERIE, :ANO, :NUMERO, :DELTA RETURNING_VALUES :R;
    IF (ENCOMENDAS = 1) THEN
        FOR SELECT DISTINCT REF_DOC_TIPO_DOC, COALESCE(REF_DOC_SERIE, '-'), REF_DOC_ANO, REF_DOC_NUMERO
              FROM STOCK_MOVIMENTOS
             WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
               AND ANULADO = :G AND REF_DOCUMENTO = 4 AND REF_DOC_TIPO_DOC IS NOT NULL
             ORDER BY 1, 2, 3, 4
              INTO :REF_TIPO, :REF_SERIE, :REF_ANO, :REF_NUMERO
        DO
            EXECUTE PROCEDURE UPDATE_ENCOMENDA_SITUACAO :REF_TIPO, :REF_NUMERO, :REF_ANO, :REF_SERIE
                RETURNING_VALUES :R;
    EXECUTE PROCEDURE UPDATE_DOCUMENTO_FACTURADO2 :TIPO_DOC, :NUMERO, :ANO, :SERIE, :DELTA RETURNING_VALUES :R;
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
