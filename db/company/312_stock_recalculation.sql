-- The stock recalculation: every stock figure rebuilt from the live applied movement
-- rows, item by item, in the order they were posted (date, then the order they were
-- written), with the same arithmetic as the posting (PROCESSAR_STOCKS,
-- ARTIGOS_PRECOS_ENTRADA), so that the figures equal those of posting the documents one
-- by one in that order; and, for one article, what a reversal needs to derive again.

-- The figures of an item's warehouses beyond the fourth while its rows are replayed (the
-- first four are carried in variables). ITEM: the item's place in the pass; rows are
-- never deleted during a pass (deleted versions would stay in the key's index until the
-- transaction ends).
CREATE GLOBAL TEMPORARY TABLE STOCK_RECALCULO_ARMAZENS (
    ITEM              INTEGER NOT NULL,
    ARMAZEM_ID        INTEGER NOT NULL,
    STOCK             DOUBLE PRECISION,
    PRECO_CUSTO       DOUBLE PRECISION,
    DATA_PRECO_CUSTO  DATE,
    TE_QTD            DOUBLE PRECISION,
    TE_VALOR          DOUBLE PRECISION,
    TS_QTD            DOUBLE PRECISION,
    TS_VALOR          DOUBLE PRECISION,
    ESTADO_ID         INTEGER,
    UE_ID             BIGINT,
    PE_ID             BIGINT,
    US_ID             BIGINT,
    PS_ID             BIGINT,
    CONSTRAINT PK_STOCK_RECALCULO_ARMAZENS PRIMARY KEY (ITEM, ARMAZEM_ID)
) ON COMMIT DELETE ROWS;

-- The stock rows a pass gave figures (the others of its articles are put back to
-- nothing), and the articles whose prices it derived (the others give back the prices
-- they had before their first price update).
CREATE GLOBAL TEMPORARY TABLE STOCK_RECALCULO_VISTOS (
    ID BIGINT NOT NULL,
    CONSTRAINT PK_STOCK_RECALCULO_VISTOS PRIMARY KEY (ID)
) ON COMMIT DELETE ROWS;

CREATE GLOBAL TEMPORARY TABLE STOCK_RECALCULO_ARTIGOS (
    CODIGO VARCHAR(30) NOT NULL,
    CONSTRAINT PK_STOCK_RECALCULO_ARTIGOS PRIMARY KEY (CODIGO)
) ON COMMIT DELETE ROWS;

COMMIT;

SET TERM ^ ;

-- One stock row as a replay leaves it: created when missing, written only where a figure
-- differs (a second run writes nothing); its first and last entry and exit are those of
-- the movements named (NULL: none). A serial number's row takes ESTADO_ID. The row is
-- noted as given figures by the pass.
CREATE PROCEDURE STOCK_RECALCULO_GRAVAR (ARTIGO_ID VARCHAR(40), CODIGO VARCHAR(40), ARMAZEM_ID INTEGER,
                                         IS_NUMSERIE SMALLINT, IS_REFERENCIA SMALLINT, IS_LOTE SMALLINT,
                                         STOCK DOUBLE PRECISION, PRECO_CUSTO DOUBLE PRECISION,
                                         DATA_PRECO_CUSTO DATE, TE_QTD DOUBLE PRECISION,
                                         TE_VALOR DOUBLE PRECISION, TS_QTD DOUBLE PRECISION,
                                         TS_VALOR DOUBLE PRECISION, ESTADO_ID INTEGER, UE_ID BIGINT,
                                         PE_ID BIGINT, US_ID BIGINT, PS_ID BIGINT, OPERADOR VARCHAR(30))
RETURNS (ID BIGINT)
AS
DECLARE VARIABLE UE_NUMERO INTEGER;
DECLARE VARIABLE UE_TIPO VARCHAR(5);
DECLARE VARIABLE UE_SERIE VARCHAR(3);
DECLARE VARIABLE UE_DATA DATE;
DECLARE VARIABLE UE_QTD DOUBLE PRECISION;
DECLARE VARIABLE UE_VALOR DOUBLE PRECISION;
DECLARE VARIABLE UE_ARMZ INTEGER;
DECLARE VARIABLE UE_VEND INTEGER;
DECLARE VARIABLE UE_ENT BIGINT;
DECLARE VARIABLE PE_NUMERO INTEGER;
DECLARE VARIABLE PE_TIPO VARCHAR(5);
DECLARE VARIABLE PE_SERIE VARCHAR(3);
DECLARE VARIABLE PE_DATA DATE;
DECLARE VARIABLE PE_QTD DOUBLE PRECISION;
DECLARE VARIABLE PE_VALOR DOUBLE PRECISION;
DECLARE VARIABLE PE_ARMZ INTEGER;
DECLARE VARIABLE PE_VEND INTEGER;
DECLARE VARIABLE PE_ENT BIGINT;
DECLARE VARIABLE US_NUMERO INTEGER;
DECLARE VARIABLE US_TIPO VARCHAR(5);
DECLARE VARIABLE US_SERIE VARCHAR(3);
DECLARE VARIABLE US_DATA DATE;
DECLARE VARIABLE US_QTD DOUBLE PRECISION;
DECLARE VARIABLE US_VALOR DOUBLE PRECISION;
DECLARE VARIABLE US_ARMZ INTEGER;
DECLARE VARIABLE US_VEND INTEGER;
DECLARE VARIABLE US_ENT BIGINT;
DECLARE VARIABLE PS_NUMERO INTEGER;
DECLARE VARIABLE PS_TIPO VARCHAR(5);
DECLARE VARIABLE PS_SERIE VARCHAR(3);
DECLARE VARIABLE PS_DATA DATE;
DECLARE VARIABLE PS_QTD DOUBLE PRECISION;
DECLARE VARIABLE PS_VALOR DOUBLE PRECISION;
DECLARE VARIABLE PS_ARMZ INTEGER;
DECLARE VARIABLE PS_VEND INTEGER;
DECLARE VARIABLE PS_ENT BIGINT;
BEGIN
    IF (UE_ID IS NOT NULL) THEN
        SELECT NUMERO, TIPO_DOC, SERIE, DATA, QTD_TOTAL, COALESCE(PRECO, 0), ARMAZEM_ID, VENDEDOR_ID, ENTIDADE_ID
          FROM STOCK_MOVIMENTOS WHERE ID = :UE_ID
          INTO :UE_NUMERO, :UE_TIPO, :UE_SERIE, :UE_DATA, :UE_QTD, :UE_VALOR, :UE_ARMZ, :UE_VEND, :UE_ENT;
    IF (PE_ID IS NOT NULL) THEN
        SELECT NUMERO, TIPO_DOC, SERIE, DATA, QTD_TOTAL, COALESCE(PRECO, 0), ARMAZEM_ID, VENDEDOR_ID, ENTIDADE_ID
          FROM STOCK_MOVIMENTOS WHERE ID = :PE_ID
          INTO :PE_NUMERO, :PE_TIPO, :PE_SERIE, :PE_DATA, :PE_QTD, :PE_VALOR, :PE_ARMZ, :PE_VEND, :PE_ENT;
    IF (US_ID IS NOT NULL) THEN
        SELECT NUMERO, TIPO_DOC, SERIE, DATA, QTD_TOTAL, COALESCE(PRECO, 0), ARMAZEM_ID, VENDEDOR_ID, ENTIDADE_ID
          FROM STOCK_MOVIMENTOS WHERE ID = :US_ID
          INTO :US_NUMERO, :US_TIPO, :US_SERIE, :US_DATA, :US_QTD, :US_VALOR, :US_ARMZ, :US_VEND, :US_ENT;
    IF (PS_ID IS NOT NULL) THEN
        SELECT NUMERO, TIPO_DOC, SERIE, DATA, QTD_TOTAL, COALESCE(PRECO, 0), ARMAZEM_ID, VENDEDOR_ID, ENTIDADE_ID
          FROM STOCK_MOVIMENTOS WHERE ID = :PS_ID
          INTO :PS_NUMERO, :PS_TIPO, :PS_SERIE, :PS_DATA, :PS_QTD, :PS_VALOR, :PS_ARMZ, :PS_VEND, :PS_ENT;
    -- Quantities carried unrounded come out as the posting's, rounded at every step.
    STOCK = ROUND(CAST(STOCK AS NUMERIC(18, 8)), 6);
    TE_QTD = ROUND(CAST(TE_QTD AS NUMERIC(18, 8)), 6);
    TS_QTD = ROUND(CAST(TS_QTD AS NUMERIC(18, 8)), 6);
    EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :ARTIGO_ID, :CODIGO, :ARMAZEM_ID, :IS_NUMSERIE, :IS_REFERENCIA,
                                                  :IS_LOTE
        RETURNING_VALUES :ID;
    UPDATE STOCK_ARMAZENS SET
        STOCK = :STOCK, PRECO_CUSTO = :PRECO_CUSTO, DATA_PRECO_CUSTO = :DATA_PRECO_CUSTO,
        UE_NUMERO = :UE_NUMERO, UE_TIPO = :UE_TIPO, UE_SERIE = :UE_SERIE, UE_DATA = :UE_DATA, UE_QTD = :UE_QTD,
        UE_VALOR = :UE_VALOR, UE_ARMZ = :UE_ARMZ, UE_VEND = :UE_VEND, UE_ENT = :UE_ENT,
        PE_NUMERO = :PE_NUMERO, PE_TIPO = :PE_TIPO, PE_SERIE = :PE_SERIE, PE_DATA = :PE_DATA, PE_QTD = :PE_QTD,
        PE_VALOR = :PE_VALOR, PE_ARMZ = :PE_ARMZ, PE_VEND = :PE_VEND, PE_ENT = :PE_ENT,
        US_NUMERO = :US_NUMERO, US_TIPO = :US_TIPO, US_SERIE = :US_SERIE, US_DATA = :US_DATA, US_QTD = :US_QTD,
        US_VALOR = :US_VALOR, US_ARMZ = :US_ARMZ, US_VEND = :US_VEND, US_ENT = :US_ENT,
        PS_NUMERO = :PS_NUMERO, PS_TIPO = :PS_TIPO, PS_SERIE = :PS_SERIE, PS_DATA = :PS_DATA, PS_QTD = :PS_QTD,
        PS_VALOR = :PS_VALOR, PS_ARMZ = :PS_ARMZ, PS_VEND = :PS_VEND, PS_ENT = :PS_ENT,
        TE_QTD = :TE_QTD, TE_VALOR = :TE_VALOR, TS_QTD = :TS_QTD, TS_VALOR = :TS_VALOR,
        ESTADO_ID = IIF(:IS_NUMSERIE = 1, :ESTADO_ID, ESTADO_ID),
        OPERADOR = :OPERADOR
     WHERE ID = :ID
       AND (STOCK IS DISTINCT FROM :STOCK OR PRECO_CUSTO IS DISTINCT FROM :PRECO_CUSTO
            OR DATA_PRECO_CUSTO IS DISTINCT FROM :DATA_PRECO_CUSTO
            OR UE_NUMERO IS DISTINCT FROM :UE_NUMERO OR UE_TIPO IS DISTINCT FROM :UE_TIPO
            OR UE_SERIE IS DISTINCT FROM :UE_SERIE OR UE_DATA IS DISTINCT FROM :UE_DATA
            OR UE_QTD IS DISTINCT FROM :UE_QTD OR UE_VALOR IS DISTINCT FROM :UE_VALOR
            OR UE_ARMZ IS DISTINCT FROM :UE_ARMZ OR UE_VEND IS DISTINCT FROM :UE_VEND
            OR UE_ENT IS DISTINCT FROM :UE_ENT
            OR PE_NUMERO IS DISTINCT FROM :PE_NUMERO OR PE_TIPO IS DISTINCT FROM :PE_TIPO
            OR PE_SERIE IS DISTINCT FROM :PE_SERIE OR PE_DATA IS DISTINCT FROM :PE_DATA
            OR PE_QTD IS DISTINCT FROM :PE_QTD OR PE_VALOR IS DISTINCT FROM :PE_VALOR
            OR PE_ARMZ IS DISTINCT FROM :PE_ARMZ OR PE_VEND IS DISTINCT FROM :PE_VEND
            OR PE_ENT IS DISTINCT FROM :PE_ENT
            OR US_NUMERO IS DISTINCT FROM :US_NUMERO OR US_TIPO IS DISTINCT FROM :US_TIPO
            OR US_SERIE IS DISTINCT FROM :US_SERIE OR US_DATA IS DISTINCT FROM :US_DATA
            OR US_QTD IS DISTINCT FROM :US_QTD OR US_VALOR IS DISTINCT FROM :US_VALOR
            OR US_ARMZ IS DISTINCT FROM :US_ARMZ OR US_VEND IS DISTINCT FROM :US_VEND
            OR US_ENT IS DISTINCT FROM :US_ENT
            OR PS_NUMERO IS DISTINCT FROM :PS_NUMERO OR PS_TIPO IS DISTINCT FROM :PS_TIPO
            OR PS_SERIE IS DISTINCT FROM :PS_SERIE OR PS_DATA IS DISTINCT FROM :PS_DATA
            OR PS_QTD IS DISTINCT FROM :PS_QTD OR PS_VALOR IS DISTINCT FROM :PS_VALOR
            OR PS_ARMZ IS DISTINCT FROM :PS_ARMZ OR PS_VEND IS DISTINCT FROM :PS_VEND
            OR PS_ENT IS DISTINCT FROM :PS_ENT
            OR TE_QTD IS DISTINCT FROM :TE_QTD OR TE_VALOR IS DISTINCT FROM :TE_VALOR
            OR TS_QTD IS DISTINCT FROM :TS_QTD OR TS_VALOR IS DISTINCT FROM :TS_VALOR
            OR (:IS_NUMSERIE = 1 AND ESTADO_ID IS DISTINCT FROM :ESTADO_ID));
    UPDATE OR INSERT INTO STOCK_RECALCULO_VISTOS (ID) VALUES (:ID) MATCHING (ID);
END^

-- One pass over the live applied rows of every article (ARTIGO NULL) or of one (ARTIGO,
-- its code upper-case; CRU: the code as some of its rows may hold it), item by item
-- (article, kind, code), each item's rows in the order they were posted (date, then ID):
-- the stock row of each of its warehouses and of all of them (STOCK_RECALCULO_GRAVAR),
-- each movement's stock before and after and the costs its application found (written
-- only where they differ), the serial numbers' registration and summaries, and the
-- article's prices: from those it had before its first price update (BASE_*), each live
-- entry of a type that updates them as ARTIGOS_PRECOS_ENTRADA does, on the stock of all
-- warehouses before it; the sale prices follow the cost of the last entry whose type asks
-- for them (STK_ACT_PVENDA), through PRECOS_VENDA_ARTIGO. Prices are written only where
-- they differ. Then the articles' stock rows the pass did not reach are put back to
-- nothing, and the prices of those without a live price update to what they were before
-- the first. SO_PRECOS 1: the article's prices only. Rows a posting would delete (no
-- quantity or direction, an article gone or not moving stock) are deleted.
-- The rows come in one stream sorted by the server, only the columns the figures need:
-- those of the first and last movements are read at the end, for the rows they name. A
-- row is returned after every POR_LOTE articles (ARTIGO_DE to ARTIGO_ATE, RESULTADO: rows
-- replayed), so that progress shows while the pass runs.
ALTER PROCEDURE STOCK_RECALCULO_PASSAGEM (POR_LOTE INTEGER, OPERADOR VARCHAR(30), ARTIGO VARCHAR(40),
                                          CRU VARCHAR(40), SO_PRECOS SMALLINT)
RETURNS (ARTIGO_DE VARCHAR(40), ARTIGO_ATE VARCHAR(40), RESULTADO INTEGER)
AS
DECLARE VARIABLE CASAS SMALLINT;
DECLARE VARIABLE DE VARCHAR(40);
DECLARE VARIABLE ATE VARCHAR(40);
DECLARE VARIABLE FIM SMALLINT;
DECLARE VARIABLE ID BIGINT;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE NS SMALLINT;
DECLARE VARIABLE REF SMALLINT;
DECLARE VARIABLE LT SMALLINT;
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE SD SMALLINT;
DECLARE VARIABLE PR DOUBLE PRECISION;
DECLARE VARIABLE PL DOUBLE PRECISION;
DECLARE VARIABLE CU SMALLINT;
DECLARE VARIABLE DT DATE;
DECLARE VARIABLE SA DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
DECLARE VARIABLE CA DOUBLE PRECISION;
DECLARE VARIABLE CT DOUBLE PRECISION;
DECLARE VARIABLE ACT SMALLINT;
DECLARE VARIABLE PX SMALLINT;
DECLARE VARIABLE EST INTEGER;
DECLARE VARIABLE ANTES DOUBLE PRECISION;
DECLARE VARIABLE DEPOIS DOUBLE PRECISION;
DECLARE VARIABLE CW0 DOUBLE PRECISION;
DECLARE VARIABLE CZ0 DOUBLE PRECISION;
DECLARE VARIABLE ARTIGO_VISTO VARCHAR(40);
DECLARE VARIABLE ARTIGO_REAL VARCHAR(30);
DECLARE VARIABLE MOVIMENTA SMALLINT;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE LOTE_ARTIGOS INTEGER = 0;
DECLARE VARIABLE LOTE_LINHAS INTEGER = 0;
-- The item being replayed, its place in the pass and whether its warehouses beyond the
-- fourth wait in STOCK_RECALCULO_ARMAZENS.
DECLARE VARIABLE ABERTO SMALLINT = 0;
DECLARE VARIABLE K_A VARCHAR(40);
DECLARE VARIABLE K_C VARCHAR(40);
DECLARE VARIABLE K_NS SMALLINT;
DECLARE VARIABLE K_REF SMALLINT;
DECLARE VARIABLE K_LT SMALLINT;
DECLARE VARIABLE ITEM INTEGER = 0;
DECLARE VARIABLE EM_TABELA SMALLINT = 0;
DECLARE VARIABLE ACHADO SMALLINT;
DECLARE VARIABLE CW INTEGER;
-- Its stock rows as the posting would leave them: four warehouses (S1_ to S4_, S_W NULL:
-- free) and all of them (Z_).
DECLARE VARIABLE S1_W INTEGER;
DECLARE VARIABLE S1_S DOUBLE PRECISION;
DECLARE VARIABLE S1_C DOUBLE PRECISION;
DECLARE VARIABLE S1_D DATE;
DECLARE VARIABLE S1_TEQ DOUBLE PRECISION;
DECLARE VARIABLE S1_TEV DOUBLE PRECISION;
DECLARE VARIABLE S1_TSQ DOUBLE PRECISION;
DECLARE VARIABLE S1_TSV DOUBLE PRECISION;
DECLARE VARIABLE S1_EST INTEGER;
DECLARE VARIABLE S1_UE BIGINT;
DECLARE VARIABLE S1_PE BIGINT;
DECLARE VARIABLE S1_US BIGINT;
DECLARE VARIABLE S1_PS BIGINT;
DECLARE VARIABLE S2_W INTEGER;
DECLARE VARIABLE S2_S DOUBLE PRECISION;
DECLARE VARIABLE S2_C DOUBLE PRECISION;
DECLARE VARIABLE S2_D DATE;
DECLARE VARIABLE S2_TEQ DOUBLE PRECISION;
DECLARE VARIABLE S2_TEV DOUBLE PRECISION;
DECLARE VARIABLE S2_TSQ DOUBLE PRECISION;
DECLARE VARIABLE S2_TSV DOUBLE PRECISION;
DECLARE VARIABLE S2_EST INTEGER;
DECLARE VARIABLE S2_UE BIGINT;
DECLARE VARIABLE S2_PE BIGINT;
DECLARE VARIABLE S2_US BIGINT;
DECLARE VARIABLE S2_PS BIGINT;
DECLARE VARIABLE S3_W INTEGER;
DECLARE VARIABLE S3_S DOUBLE PRECISION;
DECLARE VARIABLE S3_C DOUBLE PRECISION;
DECLARE VARIABLE S3_D DATE;
DECLARE VARIABLE S3_TEQ DOUBLE PRECISION;
DECLARE VARIABLE S3_TEV DOUBLE PRECISION;
DECLARE VARIABLE S3_TSQ DOUBLE PRECISION;
DECLARE VARIABLE S3_TSV DOUBLE PRECISION;
DECLARE VARIABLE S3_EST INTEGER;
DECLARE VARIABLE S3_UE BIGINT;
DECLARE VARIABLE S3_PE BIGINT;
DECLARE VARIABLE S3_US BIGINT;
DECLARE VARIABLE S3_PS BIGINT;
DECLARE VARIABLE S4_W INTEGER;
DECLARE VARIABLE S4_S DOUBLE PRECISION;
DECLARE VARIABLE S4_C DOUBLE PRECISION;
DECLARE VARIABLE S4_D DATE;
DECLARE VARIABLE S4_TEQ DOUBLE PRECISION;
DECLARE VARIABLE S4_TEV DOUBLE PRECISION;
DECLARE VARIABLE S4_TSQ DOUBLE PRECISION;
DECLARE VARIABLE S4_TSV DOUBLE PRECISION;
DECLARE VARIABLE S4_EST INTEGER;
DECLARE VARIABLE S4_UE BIGINT;
DECLARE VARIABLE S4_PE BIGINT;
DECLARE VARIABLE S4_US BIGINT;
DECLARE VARIABLE S4_PS BIGINT;
DECLARE VARIABLE Z_S DOUBLE PRECISION;
DECLARE VARIABLE Z_C DOUBLE PRECISION;
DECLARE VARIABLE Z_D DATE;
DECLARE VARIABLE Z_TEQ DOUBLE PRECISION;
DECLARE VARIABLE Z_TEV DOUBLE PRECISION;
DECLARE VARIABLE Z_TSQ DOUBLE PRECISION;
DECLARE VARIABLE Z_TSV DOUBLE PRECISION;
DECLARE VARIABLE Z_EST INTEGER;
DECLARE VARIABLE Z_UE BIGINT;
DECLARE VARIABLE Z_PE BIGINT;
DECLARE VARIABLE Z_US BIGINT;
DECLARE VARIABLE Z_PS BIGINT;
DECLARE VARIABLE NS_EST INTEGER;
DECLARE VARIABLE EXTRA VARCHAR(40);
DECLARE VARIABLE DATA_1 DATE;
DECLARE VARIABLE DATA_2 DATE;
-- The article's prices while its item is replayed (P_ARTIGO NULL: no price update seen);
-- O_: as they were; B_: before its first price update.
DECLARE VARIABLE P_ARTIGO VARCHAR(30);
DECLARE VARIABLE PCU SMALLINT;
DECLARE VARIABLE PCO SMALLINT;
DECLARE VARIABLE PVE SMALLINT;
DECLARE VARIABLE B_GUARDADA SMALLINT;
DECLARE VARIABLE B_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE B_COMPRA DOUBLE PRECISION;
DECLARE VARIABLE B_MEDIO DOUBLE PRECISION;
DECLARE VARIABLE P_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_CUSTO DATE;
DECLARE VARIABLE P_COMPRA DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_COMPRA DATE;
DECLARE VARIABLE P_COMPRA_ID BIGINT;
DECLARE VARIABLE P_D1 NUMERIC(18, 4);
DECLARE VARIABLE P_D2 NUMERIC(18, 4);
DECLARE VARIABLE P_D3 DOUBLE PRECISION;
DECLARE VARIABLE P_MEDIO DOUBLE PRECISION;
DECLARE VARIABLE P_ULT DOUBLE PRECISION;
DECLARE VARIABLE P_ULT_LIQ DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_ULT DATE;
DECLARE VARIABLE P_ALTO DOUBLE PRECISION;
DECLARE VARIABLE P_ALTO_LIQ DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_ALTO DATE;
DECLARE VARIABLE P_BAIXO DOUBLE PRECISION;
DECLARE VARIABLE P_BAIXO_LIQ DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_BAIXO DATE;
DECLARE VARIABLE P_VENDA SMALLINT;
DECLARE VARIABLE P_VENDA_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE S0 DOUBLE PRECISION;
DECLARE VARIABLE CUSTO_ANTES DOUBLE PRECISION;
DECLARE VARIABLE X BIGINT;
DECLARE VARIABLE R SMALLINT;
BEGIN
    CASAS = 2;
    SELECT COALESCE(A_DECIMAIS_PRECO, 2) FROM TAB_GERAL WHERE FILIAL = '' INTO :CASAS;
    SO_PRECOS = COALESCE(SO_PRECOS, 0);
    POR_LOTE = COALESCE(POR_LOTE, 1);
    DELETE FROM STOCK_RECALCULO_ARMAZENS;
    DELETE FROM STOCK_RECALCULO_VISTOS;
    DELETE FROM STOCK_RECALCULO_ARTIGOS;
    -- All articles, or one: a range of the article index either way (the article's own
    -- rows, read through it), and its rows under another case besides.
    IF (ARTIGO IS NULL) THEN
    BEGIN
        DE = '';
        ATE = RPAD('', 40, ASCII_CHAR(255));
        CRU = NULL;
    END
    ELSE
    BEGIN
        DE = ARTIGO;
        ATE = ARTIGO;
        IF (CRU = ARTIGO) THEN CRU = NULL;
    END
    -- The closing row (FIM 1) comes after every movement: the last item is written where
    -- every other one is.
    FOR SELECT 0, M.ID, UPPER(M.ARTIGO_ID), UPPER(M.CODIGO), COALESCE(M.IS_NUMSERIE, 0),
               COALESCE(M.IS_REFERENCIA, 0), COALESCE(M.IS_LOTE, 0), M.ARMAZEM_ID, COALESCE(M.QTD_TOTAL, 0),
               COALESCE(M.STK_DELTA, 0), COALESCE(M.PRECO, 0), COALESCE(M.PRECO_LIQUIDO, 0),
               IIF(COALESCE(M.DESTINO, -1) <> 0 AND M.STK_DELTA = 1, 1, 0), M.DATA, M.STOCK_ANTERIOR,
               M.STOCK_POSTERIOR, M.CUSTO_ANTERIOR, M.CUSTO_ANTERIOR_TOTAL, M.ACT_PRECOS,
               -- A row applied before the types' updates were kept takes its type's.
               IIF(COALESCE(M.DESTINO, -1) <> 0 AND M.STK_DELTA = 1,
                   COALESCE(M.ACT_PRECOS, (SELECT COALESCE(T.STK_ACT_PCUSTO, 0) + 10 * COALESCE(T.STK_ACT_PCOMPRA, 0)
                                                  + 100 * COALESCE(T.STK_ACT_PVENDA, 0)
                                             FROM TAB_TIPODOC T WHERE T.CODIGO = M.TIPO_DOC), 0), 0),
               IIF(M.IS_NUMSERIE = 1, M.ESTADO_ID, NULL)
          FROM STOCK_MOVIMENTOS M
         WHERE (M.ARTIGO_ID BETWEEN :DE AND :ATE OR M.ARTIGO_ID = :CRU) AND M.ANULADO + 0 = 0
           AND M.STK_OK + 0 = 1
        UNION ALL
        SELECT 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
               NULL, NULL, NULL, NULL
          FROM RDB$DATABASE
         ORDER BY 1, 3, 5, 6, 7, 4, 14, 2
          INTO :FIM, :ID, :ART, :COD, :NS, :REF, :LT, :W, :Q, :SD, :PR, :PL, :CU, :DT, :SA, :SP, :CA, :CT, :ACT, :PX,
               :EST
    DO
    BEGIN
        IF (ABERTO = 1 AND (FIM = 1 OR ART <> K_A OR COD <> K_C OR NS <> K_NS OR REF <> K_REF OR LT <> K_LT)) THEN
        BEGIN
            -- The item ends: its warehouses' rows, the all-warehouses row, the serial
            -- number's summary, the article's prices.
            ABERTO = 0;
            IF (SO_PRECOS = 0) THEN
            BEGIN
                IF (EM_TABELA = 0) THEN
                BEGIN
                    IF (S1_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S1_W, :K_NS, :K_REF, :K_LT, :S1_S, :S1_C, :S1_D,
                                                                 :S1_TEQ, :S1_TEV, :S1_TSQ, :S1_TSV, :S1_EST, :S1_UE, :S1_PE,
                                                                 :S1_US, :S1_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    IF (S2_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S2_W, :K_NS, :K_REF, :K_LT, :S2_S, :S2_C, :S2_D,
                                                                 :S2_TEQ, :S2_TEV, :S2_TSQ, :S2_TSV, :S2_EST, :S2_UE, :S2_PE,
                                                                 :S2_US, :S2_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    IF (S3_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S3_W, :K_NS, :K_REF, :K_LT, :S3_S, :S3_C, :S3_D,
                                                                 :S3_TEQ, :S3_TEV, :S3_TSQ, :S3_TSV, :S3_EST, :S3_UE, :S3_PE,
                                                                 :S3_US, :S3_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    IF (S4_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S4_W, :K_NS, :K_REF, :K_LT, :S4_S, :S4_C, :S4_D,
                                                                 :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST, :S4_UE, :S4_PE,
                                                                 :S4_US, :S4_PS, :OPERADOR
                            RETURNING_VALUES :X;
                END
                ELSE
                BEGIN
                    UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO,
                                                                   DATA_PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD,
                                                                   TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                    VALUES (:ITEM, :S4_W, :S4_S, :S4_C, :S4_D, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST,
                            :S4_UE, :S4_PE, :S4_US, :S4_PS)
                    MATCHING (ITEM, ARMAZEM_ID);
                    S4_W = NULL;
                    IF (S1_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S1_W, :K_NS, :K_REF, :K_LT, :S1_S, :S1_C, :S1_D,
                                                                 :S1_TEQ, :S1_TEV, :S1_TSQ, :S1_TSV, :S1_EST, :S1_UE, :S1_PE,
                                                                 :S1_US, :S1_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    IF (S2_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S2_W, :K_NS, :K_REF, :K_LT, :S2_S, :S2_C, :S2_D,
                                                                 :S2_TEQ, :S2_TEV, :S2_TSQ, :S2_TSV, :S2_EST, :S2_UE, :S2_PE,
                                                                 :S2_US, :S2_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    IF (S3_W IS NOT NULL) THEN
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S3_W, :K_NS, :K_REF, :K_LT, :S3_S, :S3_C, :S3_D,
                                                                 :S3_TEQ, :S3_TEV, :S3_TSQ, :S3_TSV, :S3_EST, :S3_UE, :S3_PE,
                                                                 :S3_US, :S3_PS, :OPERADOR
                            RETURNING_VALUES :X;
                    FOR SELECT ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR,
                               ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID
                          FROM STOCK_RECALCULO_ARMAZENS WHERE ITEM = :ITEM
                          INTO :S4_W, :S4_S, :S4_C, :S4_D, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST, :S4_UE,
                               :S4_PE, :S4_US, :S4_PS
                    DO
                        EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, :S4_W, :K_NS, :K_REF, :K_LT, :S4_S,
                                                                 :S4_C, :S4_D, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV,
                                                                 :S4_EST, :S4_UE, :S4_PE, :S4_US, :S4_PS, :OPERADOR
                            RETURNING_VALUES :X;
                END
                EXECUTE PROCEDURE STOCK_RECALCULO_GRAVAR :K_A, :K_C, 0, :K_NS, :K_REF, :K_LT, :Z_S, :Z_C, :Z_D,
                                                         :Z_TEQ, :Z_TEV, :Z_TSQ, :Z_TSV, :Z_EST, :Z_UE, :Z_PE,
                                                         :Z_US, :Z_PS, :OPERADOR
                    RETURNING_VALUES :X;
                IF (K_NS = 1) THEN
                    MERGE INTO ARTIGOS_NUMSERIES N
                    USING (SELECT * FROM STOCK_ARMAZENS
                            WHERE ARTIGO_ID = :K_A AND CODIGO = :K_C AND ARMAZEM_ID = 0 AND IS_NUMSERIE = 1
                              AND IS_REFERENCIA = :K_REF AND IS_LOTE = :K_LT) S
                       ON N.CODIGO = S.ARTIGO_ID AND N.NUMSERIE = S.CODIGO
                    WHEN MATCHED AND (N.ESTADO IS DISTINCT FROM COALESCE(:NS_EST, N.ESTADO)
                                      OR N.UE_NUMERO IS DISTINCT FROM S.UE_NUMERO OR N.UE_TIPO IS DISTINCT FROM S.UE_TIPO
                                      OR N.UE_SERIE IS DISTINCT FROM S.UE_SERIE OR N.UE_DATA IS DISTINCT FROM S.UE_DATA
                                      OR N.UE_QTD IS DISTINCT FROM S.UE_QTD OR N.UE_VALOR IS DISTINCT FROM S.UE_VALOR
                                      OR N.UE_ARMZ IS DISTINCT FROM S.UE_ARMZ OR N.UE_VEND IS DISTINCT FROM S.UE_VEND
                                      OR N.UE_ENT IS DISTINCT FROM S.UE_ENT
                                      OR N.US_NUMERO IS DISTINCT FROM S.US_NUMERO OR N.US_TIPO IS DISTINCT FROM S.US_TIPO
                                      OR N.US_SERIE IS DISTINCT FROM S.US_SERIE OR N.US_DATA IS DISTINCT FROM S.US_DATA
                                      OR N.US_QTD IS DISTINCT FROM S.US_QTD OR N.US_VALOR IS DISTINCT FROM S.US_VALOR
                                      OR N.US_ARMZ IS DISTINCT FROM S.US_ARMZ OR N.US_VEND IS DISTINCT FROM S.US_VEND
                                      OR N.US_ENT IS DISTINCT FROM S.US_ENT
                                      OR N.PE_NUMERO IS DISTINCT FROM S.PE_NUMERO OR N.PE_TIPO IS DISTINCT FROM S.PE_TIPO
                                      OR N.PE_SERIE IS DISTINCT FROM S.PE_SERIE OR N.PE_DATA IS DISTINCT FROM S.PE_DATA
                                      OR N.PE_QTD IS DISTINCT FROM S.PE_QTD OR N.PE_VALOR IS DISTINCT FROM S.PE_VALOR
                                      OR N.PE_ARMZ IS DISTINCT FROM S.PE_ARMZ OR N.PE_VEND IS DISTINCT FROM S.PE_VEND
                                      OR N.PE_ENT IS DISTINCT FROM S.PE_ENT
                                      OR N.PS_NUMERO IS DISTINCT FROM S.PS_NUMERO OR N.PS_TIPO IS DISTINCT FROM S.PS_TIPO
                                      OR N.PS_SERIE IS DISTINCT FROM S.PS_SERIE OR N.PS_DATA IS DISTINCT FROM S.PS_DATA
                                      OR N.PS_QTD IS DISTINCT FROM S.PS_QTD OR N.PS_VALOR IS DISTINCT FROM S.PS_VALOR
                                      OR N.PS_ARMZ IS DISTINCT FROM S.PS_ARMZ OR N.PS_VEND IS DISTINCT FROM S.PS_VEND
                                      OR N.PS_ENT IS DISTINCT FROM S.PS_ENT
                                      OR N.TE_QTD IS DISTINCT FROM S.TE_QTD OR N.TE_VALOR IS DISTINCT FROM S.TE_VALOR
                                      OR N.TS_QTD IS DISTINCT FROM S.TS_QTD OR N.TS_VALOR IS DISTINCT FROM S.TS_VALOR)
                    THEN UPDATE SET
                        ESTADO = COALESCE(:NS_EST, N.ESTADO),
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
            END
            IF (P_ARTIGO IS NOT NULL) THEN
            BEGIN
                IF (P_COMPRA_ID IS NOT NULL) THEN
                    SELECT DESCONTO_1, DESCONTO_2, DESCONTO_3 FROM STOCK_MOVIMENTOS WHERE ID = :P_COMPRA_ID
                      INTO :P_D1, :P_D2, :P_D3;
                UPDATE ARTIGOS_PRECOS SET
                    PRECO_CUSTO = :P_CUSTO, DATA_PRECO_CUSTO = :P_DATA_CUSTO,
                    PRECO_COMPRA = IIF(:P_COMPRA_ID IS NULL, PRECO_COMPRA, :P_COMPRA),
                    DATA_PRECO_COMPRA = IIF(:P_COMPRA_ID IS NULL, DATA_PRECO_COMPRA, :P_DATA_COMPRA),
                    DESCONTO1 = IIF(:P_COMPRA_ID IS NULL, DESCONTO1, :P_D1),
                    DESCONTO2 = IIF(:P_COMPRA_ID IS NULL, DESCONTO2, :P_D2),
                    DESCONTO3 = IIF(:P_COMPRA_ID IS NULL, DESCONTO3, :P_D3),
                    PRECO_CUSTO_MEDIO = :P_MEDIO, PC_ULTIMO = :P_ULT, PC_ULTIMO_LIQUIDO = :P_ULT_LIQ,
                    DATA_PC_ULTIMO = :P_DATA_ULT, PC_MAIS_ALTO = :P_ALTO, PC_MAIS_ALTO_LIQUIDO = :P_ALTO_LIQ,
                    DATA_PC_MAIS_ALTO = :P_DATA_ALTO, PC_MAIS_BAIXO = :P_BAIXO,
                    PC_MAIS_BAIXO_LIQUIDO = :P_BAIXO_LIQ, DATA_PC_MAIS_BAIXO = :P_DATA_BAIXO,
                    BASE_GUARDADA = 1, BASE_PRECO_CUSTO = :B_CUSTO, BASE_PRECO_COMPRA = :B_COMPRA,
                    BASE_PRECO_CUSTO_MEDIO = :B_MEDIO
                 WHERE CODIGO = :P_ARTIGO
                   AND (PRECO_CUSTO IS DISTINCT FROM :P_CUSTO OR DATA_PRECO_CUSTO IS DISTINCT FROM :P_DATA_CUSTO
                        OR (:P_COMPRA_ID IS NOT NULL
                            AND (PRECO_COMPRA IS DISTINCT FROM :P_COMPRA
                                 OR DATA_PRECO_COMPRA IS DISTINCT FROM :P_DATA_COMPRA
                                 OR DESCONTO1 IS DISTINCT FROM :P_D1 OR DESCONTO2 IS DISTINCT FROM :P_D2
                                 OR DESCONTO3 IS DISTINCT FROM :P_D3))
                        OR PRECO_CUSTO_MEDIO IS DISTINCT FROM :P_MEDIO OR PC_ULTIMO IS DISTINCT FROM :P_ULT
                        OR PC_ULTIMO_LIQUIDO IS DISTINCT FROM :P_ULT_LIQ OR DATA_PC_ULTIMO IS DISTINCT FROM :P_DATA_ULT
                        OR PC_MAIS_ALTO IS DISTINCT FROM :P_ALTO OR PC_MAIS_ALTO_LIQUIDO IS DISTINCT FROM :P_ALTO_LIQ
                        OR DATA_PC_MAIS_ALTO IS DISTINCT FROM :P_DATA_ALTO OR PC_MAIS_BAIXO IS DISTINCT FROM :P_BAIXO
                        OR PC_MAIS_BAIXO_LIQUIDO IS DISTINCT FROM :P_BAIXO_LIQ
                        OR DATA_PC_MAIS_BAIXO IS DISTINCT FROM :P_DATA_BAIXO
                        OR BASE_GUARDADA IS DISTINCT FROM 1 OR BASE_PRECO_CUSTO IS DISTINCT FROM :B_CUSTO
                        OR BASE_PRECO_COMPRA IS DISTINCT FROM :B_COMPRA
                        OR BASE_PRECO_CUSTO_MEDIO IS DISTINCT FROM :B_MEDIO);
                -- The sale prices follow the cost of the last entry that asked for them.
                IF (P_VENDA = 1) THEN
                    EXECUTE PROCEDURE PRECOS_VENDA_ARTIGO :P_ARTIGO, :P_VENDA_CUSTO RETURNING_VALUES :R;
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARTIGOS (CODIGO) VALUES (:P_ARTIGO) MATCHING (CODIGO);
                P_ARTIGO = NULL;
            END
        END
        -- A batch of articles ends: it is returned.
        IF (FIM = 1 OR ART IS DISTINCT FROM ARTIGO_VISTO) THEN
        BEGIN
            IF (LOTE_ARTIGOS > 0 AND (FIM = 1 OR LOTE_ARTIGOS >= POR_LOTE)) THEN
            BEGIN
                RESULTADO = LOTE_LINHAS;
                SUSPEND;
                LOTE_ARTIGOS = 0;
                LOTE_LINHAS = 0;
            END
            IF (FIM = 1) THEN LEAVE;
            -- The rows come sorted by article: one lookup per article.
            ARTIGO_VISTO = ART;
            IF (LOTE_ARTIGOS = 0) THEN ARTIGO_DE = ART;
            ARTIGO_ATE = ART;
            LOTE_ARTIGOS = LOTE_ARTIGOS + 1;
            ARTIGO_REAL = NULL;
            MOVIMENTA = 0;
            F = 1;
            SELECT A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1),
                   IIF(I.INCLUIDO = 1 AND COALESCE(I.TAXA, 0) > 0, 1 + I.TAXA / 100, 1)
              FROM ARTIGOS A LEFT JOIN TAB_IVAS I ON I.ID = A.IVA_COMPRA_ID
             WHERE A.CODIGO = :ART
              INTO :ARTIGO_REAL, :MOVIMENTA, :F;
            IF (ARTIGO_REAL IS NULL AND ART <> '') THEN
                SELECT FIRST 1 A.CODIGO, COALESCE(A.MOVIMENTA_STOCK, 1),
                       IIF(I.INCLUIDO = 1 AND COALESCE(I.TAXA, 0) > 0, 1 + I.TAXA / 100, 1)
                  FROM ARTIGOS A LEFT JOIN TAB_IVAS I ON I.ID = A.IVA_COMPRA_ID
                 WHERE A.CODIGO_ALTERNATIVO = :ART
                 ORDER BY A.ID
                  INTO :ARTIGO_REAL, :MOVIMENTA, :F;
        END

        IF (Q = 0 OR SD = 0 OR ARTIGO_REAL IS NULL OR MOVIMENTA = 0) THEN
        BEGIN
            IF (SO_PRECOS = 0) THEN DELETE FROM STOCK_MOVIMENTOS WHERE ID = :ID;
        END
        ELSE
        BEGIN
            IF (ABERTO = 0) THEN
            BEGIN
                -- A new item: nothing in any of its rows yet; its serial number or lot
                -- registered when it is not.
                ABERTO = 1;
                ITEM = ITEM + 1;
                K_A = ART;
                K_C = COD;
                K_NS = NS;
                K_REF = REF;
                K_LT = LT;
                EM_TABELA = 0;
                S2_W = NULL;
                S3_W = NULL;
                S4_W = NULL;
                S1_W = W; S1_S = 0; S1_C = NULL; S1_D = NULL; S1_TEQ = 0; S1_TEV = 0; S1_TSQ = 0; S1_TSV = 0;
                S1_EST = NULL; S1_UE = NULL; S1_PE = NULL; S1_US = NULL; S1_PS = NULL;
                IF (NS = 1) THEN
                    SELECT ESTADO_ID FROM STOCK_ARMAZENS
                     WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :W AND IS_NUMSERIE = 1 AND IS_REFERENCIA = :REF
                       AND IS_LOTE = :LT
                      INTO :S1_EST;
                Z_S = 0; Z_C = NULL; Z_D = NULL; Z_TEQ = 0; Z_TEV = 0; Z_TSQ = 0; Z_TSV = 0;
                Z_EST = NULL; Z_UE = NULL; Z_PE = NULL; Z_US = NULL; Z_PS = NULL;
                NS_EST = NULL;
                P_ARTIGO = NULL;
                P_VENDA = 0;
                P_VENDA_CUSTO = NULL;
                P_COMPRA_ID = NULL;
                IF (NS = 1) THEN
                BEGIN
                    SELECT ESTADO_ID FROM STOCK_ARMAZENS
                     WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = 0 AND IS_NUMSERIE = 1
                       AND IS_REFERENCIA = :REF AND IS_LOTE = :LT
                      INTO :Z_EST;
                    IF (SO_PRECOS = 0 AND NOT EXISTS (SELECT 1 FROM ARTIGOS_NUMSERIES
                                                       WHERE CODIGO = :ART AND NUMSERIE = :COD)) THEN
                    BEGIN
                        SELECT UPPER(CODIGO_EXTRA) FROM STOCK_MOVIMENTOS WHERE ID = :ID INTO :EXTRA;
                        EXECUTE PROCEDURE NUMSERIE_CHECK_INSERT :ART, :COD, :EXTRA RETURNING_VALUES :X;
                    END
                END
                ELSE IF (LT = 1 AND SO_PRECOS = 0
                         AND NOT EXISTS (SELECT 1 FROM ARTIGOS_LOTES WHERE CODIGO = :ART AND LOTE = :COD)) THEN
                BEGIN
                    SELECT UPPER(CODIGO_EXTRA), DATA_1, DATA_2 FROM STOCK_MOVIMENTOS WHERE ID = :ID
                      INTO :EXTRA, :DATA_1, :DATA_2;
                    EXECUTE PROCEDURE LOTE_CHECK_INSERT :ART, :COD, :EXTRA, :DATA_1, :DATA_2 RETURNING_VALUES :X;
                END
            END
            -- The article's prices on an entry of a type that updates them, on the stock of
            -- all warehouses before it (ARTIGOS_PRECOS_ENTRADA).
            IF (PX <> 0 AND NS = 0 AND REF = 0 AND LT = 0 AND MOD(PX, 10) <> 0) THEN
            BEGIN
                PCU = MOD(PX, 10);
                PCO = MOD(PX / 10, 10);
                PVE = PX / 100;
                IF (P_ARTIGO IS NULL) THEN
                BEGIN
                    EXECUTE PROCEDURE ARTIGOS_PRECOS_CHECK_INSERT :ARTIGO_REAL RETURNING_VALUES :R;
                    P_ARTIGO = ARTIGO_REAL;
                    SELECT COALESCE(BASE_GUARDADA, 0), BASE_PRECO_CUSTO, BASE_PRECO_COMPRA, BASE_PRECO_CUSTO_MEDIO,
                           DATA_PRECO_CUSTO, DATA_PRECO_COMPRA, PC_ULTIMO, PC_ULTIMO_LIQUIDO, DATA_PC_ULTIMO,
                           PC_MAIS_ALTO, PC_MAIS_ALTO_LIQUIDO, DATA_PC_MAIS_ALTO, PC_MAIS_BAIXO,
                           PC_MAIS_BAIXO_LIQUIDO, DATA_PC_MAIS_BAIXO
                      FROM ARTIGOS_PRECOS WHERE CODIGO = :ARTIGO_REAL
                      INTO :B_GUARDADA, :B_CUSTO, :B_COMPRA, :B_MEDIO, :P_DATA_CUSTO, :P_DATA_COMPRA, :P_ULT,
                           :P_ULT_LIQ, :P_DATA_ULT, :P_ALTO, :P_ALTO_LIQ, :P_DATA_ALTO, :P_BAIXO, :P_BAIXO_LIQ,
                           :P_DATA_BAIXO;
                    -- Prices kept from before any movement start the derivation; an
                    -- article posted before they were kept starts from nothing.
                    IF (B_GUARDADA = 0) THEN
                    BEGIN
                        B_CUSTO = NULL;
                        B_COMPRA = NULL;
                        B_MEDIO = NULL;
                    END
                    P_CUSTO = B_CUSTO;
                    P_COMPRA = B_COMPRA;
                    P_MEDIO = B_MEDIO;
                END
                S0 = IIF(Z_S > 0, Z_S, 0);
                CUSTO_ANTES = COALESCE(P_CUSTO, 0);
                IF (PCO = 1) THEN
                BEGIN
                    IF (PCU = 1) THEN
                        P_COMPRA = ROUND(CAST(IIF(S0 > 0 AND P_COMPRA > 0, (PR * Q + P_COMPRA / F * S0) / (S0 + Q), PR) * F
                                              AS NUMERIC(18, 8)), CASAS);
                    ELSE
                        P_COMPRA = PR;
                    P_DATA_COMPRA = DT;
                    P_COMPRA_ID = ID;
                END
                IF (PCU = 1) THEN
                    P_CUSTO = ROUND(CAST(IIF(S0 > 0 AND P_CUSTO > 0, (PL * Q + P_CUSTO / F * S0) / (S0 + Q), PL) * F
                                         AS NUMERIC(18, 8)), CASAS);
                ELSE
                    P_CUSTO = PL;
                P_DATA_CUSTO = DT;
                P_MEDIO = ROUND(CAST((COALESCE(P_MEDIO, 0) / F * S0 + PL * Q) / IIF(S0 + Q > 0, S0 + Q, 1) * F
                                     AS NUMERIC(18, 8)), CASAS);
                P_ULT = PR;
                P_ULT_LIQ = PL;
                P_DATA_ULT = DT;
                IF (PR > COALESCE(P_ALTO, 0) OR PL > COALESCE(P_ALTO_LIQ, 0)) THEN
                BEGIN
                    P_ALTO = PR;
                    P_ALTO_LIQ = PL;
                    P_DATA_ALTO = DT;
                END
                IF (COALESCE(P_BAIXO, 0) = 0 OR PR < P_BAIXO OR PL < P_BAIXO_LIQ) THEN
                BEGIN
                    P_BAIXO = PR;
                    P_BAIXO_LIQ = PL;
                    P_DATA_BAIXO = DT;
                END
                IF (PVE = 3 OR (PVE = 1 AND COALESCE(P_CUSTO, 0) < CUSTO_ANTES)
                    OR (PVE = 2 AND COALESCE(P_CUSTO, 0) > CUSTO_ANTES)) THEN
                BEGIN
                    P_VENDA = 1;
                    P_VENDA_CUSTO = P_CUSTO;
                END
            END
            -- The row on all the item's warehouses, then on its own (PROCESSAR_STOCKS,
            -- applying). Quantities are carried unrounded and rounded when written.
            IF (CU = 1) THEN
            BEGIN
                CZ0 = Z_C;
                Z_C = ROUND(CAST(IIF(Z_S > 0 AND Z_C > 0, (PL * Q + Z_C / F * Z_S) / (Z_S + Q), PL) * F
                                AS NUMERIC(18, 8)), CASAS);
                Z_D = DT;
            END
            IF (SD = 1) THEN
            BEGIN
                Z_TEQ = Z_TEQ + Q;
                Z_TEV = Z_TEV + PR * Q;
                Z_UE = ID;
                IF (Z_PE IS NULL) THEN Z_PE = ID;
            END
            ELSE
            BEGIN
                Z_TSQ = Z_TSQ + Q;
                Z_TSV = Z_TSV + PR * Q;
                Z_US = ID;
                IF (Z_PS IS NULL) THEN Z_PS = ID;
            END
            Z_S = Z_S + Q * SD;
            IF (EST IS NOT NULL) THEN Z_EST = EST;
            IF (W = S1_W) THEN
            BEGIN
                IF (CU = 1) THEN
                BEGIN
                    CW0 = S1_C;
                    S1_C = ROUND(CAST(IIF(S1_S > 0 AND S1_C > 0, (PL * Q + S1_C / F * S1_S) / (S1_S + Q), PL) * F
                                    AS NUMERIC(18, 8)), CASAS);
                    S1_D = DT;
                END
                IF (SD = 1) THEN
                BEGIN
                    S1_TEQ = S1_TEQ + Q;
                    S1_TEV = S1_TEV + PR * Q;
                    S1_UE = ID;
                    IF (S1_PE IS NULL) THEN S1_PE = ID;
                END
                ELSE
                BEGIN
                    S1_TSQ = S1_TSQ + Q;
                    S1_TSV = S1_TSV + PR * Q;
                    S1_US = ID;
                    IF (S1_PS IS NULL) THEN S1_PS = ID;
                END
                ANTES = S1_S;
                S1_S = S1_S + Q * SD;
                DEPOIS = S1_S;
                IF (EST IS NOT NULL) THEN S1_EST = EST;
            END
            ELSE IF (W = S2_W OR S2_W IS NULL) THEN
            BEGIN
                IF (S2_W IS NULL) THEN
                BEGIN
                    S2_W = W; S2_S = 0; S2_C = NULL; S2_D = NULL; S2_TEQ = 0; S2_TEV = 0; S2_TSQ = 0; S2_TSV = 0;
                    S2_EST = NULL; S2_UE = NULL; S2_PE = NULL; S2_US = NULL; S2_PS = NULL;
                    IF (NS = 1) THEN
                        SELECT ESTADO_ID FROM STOCK_ARMAZENS
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :W AND IS_NUMSERIE = 1 AND IS_REFERENCIA = :REF
                           AND IS_LOTE = :LT
                          INTO :S2_EST;
                END
                IF (CU = 1) THEN
                BEGIN
                    CW0 = S2_C;
                    S2_C = ROUND(CAST(IIF(S2_S > 0 AND S2_C > 0, (PL * Q + S2_C / F * S2_S) / (S2_S + Q), PL) * F
                                    AS NUMERIC(18, 8)), CASAS);
                    S2_D = DT;
                END
                IF (SD = 1) THEN
                BEGIN
                    S2_TEQ = S2_TEQ + Q;
                    S2_TEV = S2_TEV + PR * Q;
                    S2_UE = ID;
                    IF (S2_PE IS NULL) THEN S2_PE = ID;
                END
                ELSE
                BEGIN
                    S2_TSQ = S2_TSQ + Q;
                    S2_TSV = S2_TSV + PR * Q;
                    S2_US = ID;
                    IF (S2_PS IS NULL) THEN S2_PS = ID;
                END
                ANTES = S2_S;
                S2_S = S2_S + Q * SD;
                DEPOIS = S2_S;
                IF (EST IS NOT NULL) THEN S2_EST = EST;
            END
            ELSE IF (W = S3_W OR S3_W IS NULL) THEN
            BEGIN
                IF (S3_W IS NULL) THEN
                BEGIN
                    S3_W = W; S3_S = 0; S3_C = NULL; S3_D = NULL; S3_TEQ = 0; S3_TEV = 0; S3_TSQ = 0; S3_TSV = 0;
                    S3_EST = NULL; S3_UE = NULL; S3_PE = NULL; S3_US = NULL; S3_PS = NULL;
                    IF (NS = 1) THEN
                        SELECT ESTADO_ID FROM STOCK_ARMAZENS
                         WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :W AND IS_NUMSERIE = 1 AND IS_REFERENCIA = :REF
                           AND IS_LOTE = :LT
                          INTO :S3_EST;
                END
                IF (CU = 1) THEN
                BEGIN
                    CW0 = S3_C;
                    S3_C = ROUND(CAST(IIF(S3_S > 0 AND S3_C > 0, (PL * Q + S3_C / F * S3_S) / (S3_S + Q), PL) * F
                                    AS NUMERIC(18, 8)), CASAS);
                    S3_D = DT;
                END
                IF (SD = 1) THEN
                BEGIN
                    S3_TEQ = S3_TEQ + Q;
                    S3_TEV = S3_TEV + PR * Q;
                    S3_UE = ID;
                    IF (S3_PE IS NULL) THEN S3_PE = ID;
                END
                ELSE
                BEGIN
                    S3_TSQ = S3_TSQ + Q;
                    S3_TSV = S3_TSV + PR * Q;
                    S3_US = ID;
                    IF (S3_PS IS NULL) THEN S3_PS = ID;
                END
                ANTES = S3_S;
                S3_S = S3_S + Q * SD;
                DEPOIS = S3_S;
                IF (EST IS NOT NULL) THEN S3_EST = EST;
            END
            ELSE
            BEGIN
                -- Warehouses beyond the third take turns in the fourth slot, the others
                -- waiting in the table.
                IF (W IS DISTINCT FROM S4_W) THEN
                BEGIN
                    IF (S4_W IS NOT NULL) THEN
                    BEGIN
                        UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO,
                                                                       DATA_PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD,
                                                                       TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID,
                                                                       PS_ID)
                        VALUES (:ITEM, :S4_W, :S4_S, :S4_C, :S4_D, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST,
                                :S4_UE, :S4_PE, :S4_US, :S4_PS)
                        MATCHING (ITEM, ARMAZEM_ID);
                        EM_TABELA = 1;
                    END
                    ACHADO = 0;
                    IF (EM_TABELA = 1) THEN
                        SELECT 1, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR,
                               ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID
                          FROM STOCK_RECALCULO_ARMAZENS WHERE ITEM = :ITEM AND ARMAZEM_ID = :W
                          INTO :ACHADO, :S4_W, :S4_S, :S4_C, :S4_D, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST,
                               :S4_UE, :S4_PE, :S4_US, :S4_PS;
                    IF (ACHADO = 0) THEN
                    BEGIN
                        S4_W = W; S4_S = 0; S4_C = NULL; S4_D = NULL; S4_TEQ = 0; S4_TEV = 0; S4_TSQ = 0; S4_TSV = 0;
                        S4_EST = NULL; S4_UE = NULL; S4_PE = NULL; S4_US = NULL; S4_PS = NULL;
                        IF (NS = 1) THEN
                            SELECT ESTADO_ID FROM STOCK_ARMAZENS
                             WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :W AND IS_NUMSERIE = 1 AND IS_REFERENCIA = :REF
                               AND IS_LOTE = :LT
                              INTO :S4_EST;
                    END
                END
                IF (CU = 1) THEN
                BEGIN
                    CW0 = S4_C;
                    S4_C = ROUND(CAST(IIF(S4_S > 0 AND S4_C > 0, (PL * Q + S4_C / F * S4_S) / (S4_S + Q), PL) * F
                                    AS NUMERIC(18, 8)), CASAS);
                    S4_D = DT;
                END
                IF (SD = 1) THEN
                BEGIN
                    S4_TEQ = S4_TEQ + Q;
                    S4_TEV = S4_TEV + PR * Q;
                    S4_UE = ID;
                    IF (S4_PE IS NULL) THEN S4_PE = ID;
                END
                ELSE
                BEGIN
                    S4_TSQ = S4_TSQ + Q;
                    S4_TSV = S4_TSV + PR * Q;
                    S4_US = ID;
                    IF (S4_PS IS NULL) THEN S4_PS = ID;
                END
                ANTES = S4_S;
                S4_S = S4_S + Q * SD;
                DEPOIS = S4_S;
                IF (EST IS NOT NULL) THEN S4_EST = EST;
            END
            NS_EST = COALESCE(EST, NS_EST);
            -- The movement keeps its warehouse's stock before and after, and what its
            -- application found; unchanged rows are not written again.
            IF (SO_PRECOS = 0
                AND (SA IS NULL OR SP IS NULL OR ABS(SA - ANTES) > 0.0000005 OR ABS(SP - DEPOIS) > 0.0000005
                     OR (CU = 1 AND (ACT IS NULL OR CA IS DISTINCT FROM CW0 OR CT IS DISTINCT FROM CZ0)))) THEN
                UPDATE STOCK_MOVIMENTOS
                   SET STOCK_ANTERIOR = ROUND(CAST(:ANTES AS NUMERIC(18, 8)), 6),
                       STOCK_POSTERIOR = ROUND(CAST(:DEPOIS AS NUMERIC(18, 8)), 6),
                       CUSTO_ANTERIOR = IIF(:CU = 1, :CW0, CUSTO_ANTERIOR),
                       CUSTO_ANTERIOR_TOTAL = IIF(:CU = 1, :CZ0, CUSTO_ANTERIOR_TOTAL),
                       ACT_PRECOS = IIF(:CU = 1, :PX, ACT_PRECOS)
                 WHERE ID = :ID;
            LOTE_LINHAS = LOTE_LINHAS + 1;
        END
    END

    -- The articles' stock rows no live movement reaches are back to nothing; their
    -- prices, without a live price update, back to what they were before the first.
    IF (ARTIGO IS NULL) THEN
    BEGIN
        IF (SO_PRECOS = 0) THEN
            UPDATE STOCK_ARMAZENS S SET
                STOCK = 0, PRECO_CUSTO = NULL, DATA_PRECO_CUSTO = NULL, TE_QTD = 0, TE_VALOR = 0, TS_QTD = 0,
                TS_VALOR = 0,
                UE_NUMERO = NULL, UE_TIPO = NULL, UE_SERIE = NULL, UE_DATA = NULL, UE_QTD = NULL, UE_VALOR = NULL,
                UE_ARMZ = NULL, UE_VEND = NULL, UE_ENT = NULL,
                PE_NUMERO = NULL, PE_TIPO = NULL, PE_SERIE = NULL, PE_DATA = NULL, PE_QTD = NULL, PE_VALOR = NULL,
                PE_ARMZ = NULL, PE_VEND = NULL, PE_ENT = NULL,
                US_NUMERO = NULL, US_TIPO = NULL, US_SERIE = NULL, US_DATA = NULL, US_QTD = NULL, US_VALOR = NULL,
                US_ARMZ = NULL, US_VEND = NULL, US_ENT = NULL,
                PS_NUMERO = NULL, PS_TIPO = NULL, PS_SERIE = NULL, PS_DATA = NULL, PS_QTD = NULL, PS_VALOR = NULL,
                PS_ARMZ = NULL, PS_VEND = NULL, PS_ENT = NULL,
                OPERADOR = :OPERADOR
             WHERE (STOCK <> 0 OR PRECO_CUSTO IS NOT NULL OR DATA_PRECO_CUSTO IS NOT NULL OR TE_QTD <> 0
                    OR TE_VALOR <> 0 OR TS_QTD <> 0 OR TS_VALOR <> 0 OR UE_DATA IS NOT NULL OR UE_NUMERO IS NOT NULL
                    OR PE_DATA IS NOT NULL OR PE_NUMERO IS NOT NULL OR US_DATA IS NOT NULL OR US_NUMERO IS NOT NULL
                    OR PS_DATA IS NOT NULL OR PS_NUMERO IS NOT NULL)
               AND NOT EXISTS (SELECT 1 FROM STOCK_RECALCULO_VISTOS V WHERE V.ID = S.ID);
        UPDATE ARTIGOS_PRECOS P SET
            PRECO_CUSTO = BASE_PRECO_CUSTO, PRECO_COMPRA = BASE_PRECO_COMPRA,
            PRECO_CUSTO_MEDIO = BASE_PRECO_CUSTO_MEDIO, BASE_GUARDADA = 0, BASE_PRECO_CUSTO = NULL,
            BASE_PRECO_COMPRA = NULL, BASE_PRECO_CUSTO_MEDIO = NULL
         WHERE BASE_GUARDADA = 1 AND NOT EXISTS (SELECT 1 FROM STOCK_RECALCULO_ARTIGOS V WHERE V.CODIGO = P.CODIGO);
    END
    ELSE
    BEGIN
        IF (SO_PRECOS = 0) THEN
            UPDATE STOCK_ARMAZENS S SET
                STOCK = 0, PRECO_CUSTO = NULL, DATA_PRECO_CUSTO = NULL, TE_QTD = 0, TE_VALOR = 0, TS_QTD = 0,
                TS_VALOR = 0,
                UE_NUMERO = NULL, UE_TIPO = NULL, UE_SERIE = NULL, UE_DATA = NULL, UE_QTD = NULL, UE_VALOR = NULL,
                UE_ARMZ = NULL, UE_VEND = NULL, UE_ENT = NULL,
                PE_NUMERO = NULL, PE_TIPO = NULL, PE_SERIE = NULL, PE_DATA = NULL, PE_QTD = NULL, PE_VALOR = NULL,
                PE_ARMZ = NULL, PE_VEND = NULL, PE_ENT = NULL,
                US_NUMERO = NULL, US_TIPO = NULL, US_SERIE = NULL, US_DATA = NULL, US_QTD = NULL, US_VALOR = NULL,
                US_ARMZ = NULL, US_VEND = NULL, US_ENT = NULL,
                PS_NUMERO = NULL, PS_TIPO = NULL, PS_SERIE = NULL, PS_DATA = NULL, PS_QTD = NULL, PS_VALOR = NULL,
                PS_ARMZ = NULL, PS_VEND = NULL, PS_ENT = NULL,
                OPERADOR = :OPERADOR
             WHERE ARTIGO_ID = :ARTIGO
               AND (STOCK <> 0 OR PRECO_CUSTO IS NOT NULL OR DATA_PRECO_CUSTO IS NOT NULL OR TE_QTD <> 0
                    OR TE_VALOR <> 0 OR TS_QTD <> 0 OR TS_VALOR <> 0 OR UE_DATA IS NOT NULL OR UE_NUMERO IS NOT NULL
                    OR PE_DATA IS NOT NULL OR PE_NUMERO IS NOT NULL OR US_DATA IS NOT NULL OR US_NUMERO IS NOT NULL
                    OR PS_DATA IS NOT NULL OR PS_NUMERO IS NOT NULL)
               AND NOT EXISTS (SELECT 1 FROM STOCK_RECALCULO_VISTOS V WHERE V.ID = S.ID);
        ARTIGO_REAL = NULL;
        SELECT CODIGO FROM ARTIGOS WHERE CODIGO = :ARTIGO INTO :ARTIGO_REAL;
        IF (ARTIGO_REAL IS NULL) THEN
            SELECT FIRST 1 CODIGO FROM ARTIGOS WHERE CODIGO_ALTERNATIVO = :ARTIGO ORDER BY ID INTO :ARTIGO_REAL;
        UPDATE ARTIGOS_PRECOS P SET
            PRECO_CUSTO = BASE_PRECO_CUSTO, PRECO_COMPRA = BASE_PRECO_COMPRA,
            PRECO_CUSTO_MEDIO = BASE_PRECO_CUSTO_MEDIO, BASE_GUARDADA = 0, BASE_PRECO_CUSTO = NULL,
            BASE_PRECO_COMPRA = NULL, BASE_PRECO_CUSTO_MEDIO = NULL
         WHERE CODIGO = :ARTIGO_REAL AND BASE_GUARDADA = 1
           AND NOT EXISTS (SELECT 1 FROM STOCK_RECALCULO_ARTIGOS V WHERE V.CODIGO = P.CODIGO);
    END
END^

-- The satisfied quantities of every order line and cell rebuilt from the live applied
-- stock rows copied from it, their pending quantities and percentages (nothing pending
-- where satisfied by hand), then every order's totals and situation. The movements are
-- found as the order closing finds them (all four reference columns in the index, a
-- NULL series standing for '-').
CREATE PROCEDURE STOCK_RECALCULAR_ENCOMENDAS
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
