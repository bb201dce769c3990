-- The stock recalculation: every stock figure rebuilt from the live applied movement
-- rows, item by item, in the order the documents were posted, with the same arithmetic
-- as the posting (PROCESSAR_STOCKS, ARTIGOS_PRECOS_ENTRADA), so that the figures
-- equal those of posting the documents one by one in that order.

-- The documents replayed, their place in the replay (the first date, then the first
-- movement of their live applied rows) and their type's price updates
-- (STK_ACT_PCUSTO, STK_ACT_PCOMPRA, STK_ACT_PVENDA). Filled at the run's start,
-- emptied when its transaction ends.
CREATE GLOBAL TEMPORARY TABLE STOCK_RECALCULO_DOCS (
    TIPO_DOC   VARCHAR(5) NOT NULL,
    SERIE      VARCHAR(3) NOT NULL,
    ANO        INTEGER NOT NULL,
    NUMERO     INTEGER NOT NULL,
    DATA       DATE,
    PRIMEIRO   BIGINT,
    PCUSTO     SMALLINT,
    PCOMPRA    SMALLINT,
    PVENDA     SMALLINT,
    CONSTRAINT PK_STOCK_RECALCULO_DOCS PRIMARY KEY (TIPO_DOC, SERIE, ANO, NUMERO)
) ON COMMIT DELETE ROWS;

-- The figures of an item's warehouses while its rows are replayed: the warehouse of the
-- current row is carried in variables, the others wait here (first and last entry and
-- exit by their movement). ITEM: the item's place in the pass; rows are never deleted
-- during the run (deleted versions would stay in the key's index until it ends).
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

COMMIT;

SET TERM ^ ;

-- One pass over the live applied rows of every article, in replay order, per item (article,
-- code, serial/reference/lot): the stock row of each of its warehouses and each movement's
-- stock before and after (written only when it differs), the all-warehouses row, the
-- article's prices and the serial numbers' summaries. Each stock row is written once, at
-- the end of its item. Rows a posting would delete (no quantity or direction, an article
-- gone or not moving stock) are deleted. The stock rows must have been reset (stock,
-- totals, first and last movements, cost). Values are rounded as ARREDONDAR rounds them,
-- written out: a function call per movement would cost the pass more than the rest of
-- its work.
-- The rows are read document by document (each document's rows by its index, in the
-- order the table holds them) and sorted once: reading them article by article, or
-- looking up each row's document, costs several times more. A row is returned after every
-- POR_LOTE articles (ARTIGO_DE to ARTIGO_ATE, RESULTADO: rows replayed), so that progress
-- shows while the pass runs.
CREATE PROCEDURE STOCK_RECALCULO_PASSAGEM (POR_LOTE INTEGER, OPERADOR VARCHAR(30))
RETURNS (ARTIGO_DE VARCHAR(40), ARTIGO_ATE VARCHAR(40), RESULTADO INTEGER)
AS
DECLARE VARIABLE CASAS SMALLINT;
DECLARE VARIABLE FIM SMALLINT;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE IS_NS SMALLINT;
DECLARE VARIABLE IS_REF SMALLINT;
DECLARE VARIABLE IS_LT SMALLINT;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE SDELTA SMALLINT;
DECLARE VARIABLE PRECO DOUBLE PRECISION;
DECLARE VARIABLE PL DOUBLE PRECISION;
DECLARE VARIABLE D1 DOUBLE PRECISION;
DECLARE VARIABLE D2 DOUBLE PRECISION;
DECLARE VARIABLE D3 DOUBLE PRECISION;
DECLARE VARIABLE DATA DATE;
DECLARE VARIABLE NUMERO INTEGER;
DECLARE VARIABLE TIPO_DOC VARCHAR(5);
DECLARE VARIABLE SERIE VARCHAR(3);
DECLARE VARIABLE VEND INTEGER;
DECLARE VARIABLE ENT BIGINT;
DECLARE VARIABLE DESTINO SMALLINT;
DECLARE VARIABLE ESTADO INTEGER;
DECLARE VARIABLE EXTRA VARCHAR(40);
DECLARE VARIABLE DATA_1 DATE;
DECLARE VARIABLE DATA_2 DATE;
DECLARE VARIABLE ANTERIOR DOUBLE PRECISION;
DECLARE VARIABLE O_DATA DATE;
DECLARE VARIABLE O_ID BIGINT;
DECLARE VARIABLE POSTERIOR DOUBLE PRECISION;
DECLARE VARIABLE PCUSTO SMALLINT;
DECLARE VARIABLE PCOMPRA SMALLINT;
DECLARE VARIABLE PVENDA SMALLINT;
DECLARE VARIABLE ARTIGO_VISTO VARCHAR(40);
DECLARE VARIABLE ARTIGO VARCHAR(30);
DECLARE VARIABLE MOVIMENTA SMALLINT;
DECLARE VARIABLE F DOUBLE PRECISION;
-- The articles of the batch being returned.
DECLARE VARIABLE LOTE_ARTIGOS INTEGER = 0;
DECLARE VARIABLE LOTE_LINHAS INTEGER = 0;
-- The group (item, and warehouse in the warehouse pass) being replayed.
DECLARE VARIABLE ABERTO SMALLINT = 0;
DECLARE VARIABLE K_ART VARCHAR(40);
DECLARE VARIABLE K_COD VARCHAR(40);
DECLARE VARIABLE K_NS SMALLINT;
DECLARE VARIABLE K_REF SMALLINT;
DECLARE VARIABLE K_LT SMALLINT;
-- Its stock row as the posting would leave it.
DECLARE VARIABLE STK DOUBLE PRECISION;
DECLARE VARIABLE PC DOUBLE PRECISION;
DECLARE VARIABLE DPC DATE;
DECLARE VARIABLE TEQ DOUBLE PRECISION;
DECLARE VARIABLE TEV DOUBLE PRECISION;
DECLARE VARIABLE TSQ DOUBLE PRECISION;
DECLARE VARIABLE TSV DOUBLE PRECISION;
DECLARE VARIABLE EST INTEGER;
DECLARE VARIABLE NS_EST INTEGER;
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
-- The warehouse of the current row and its stock row as the posting would leave it.
DECLARE VARIABLE ITEM INTEGER = 0;
DECLARE VARIABLE FECHA SMALLINT;
-- The item's first warehouses are carried in slots of variables (S1_ to S4_, S_W null:
-- free), any more in STOCK_RECALCULO_ARMAZENS (EM_TABELA 1).
DECLARE VARIABLE S1_W INTEGER;
DECLARE VARIABLE S1_STK DOUBLE PRECISION;
DECLARE VARIABLE S1_PC DOUBLE PRECISION;
DECLARE VARIABLE S1_DPC DATE;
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
DECLARE VARIABLE S2_STK DOUBLE PRECISION;
DECLARE VARIABLE S2_PC DOUBLE PRECISION;
DECLARE VARIABLE S2_DPC DATE;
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
DECLARE VARIABLE S3_STK DOUBLE PRECISION;
DECLARE VARIABLE S3_PC DOUBLE PRECISION;
DECLARE VARIABLE S3_DPC DATE;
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
DECLARE VARIABLE S4_STK DOUBLE PRECISION;
DECLARE VARIABLE S4_PC DOUBLE PRECISION;
DECLARE VARIABLE S4_DPC DATE;
DECLARE VARIABLE S4_TEQ DOUBLE PRECISION;
DECLARE VARIABLE S4_TEV DOUBLE PRECISION;
DECLARE VARIABLE S4_TSQ DOUBLE PRECISION;
DECLARE VARIABLE S4_TSV DOUBLE PRECISION;
DECLARE VARIABLE S4_EST INTEGER;
DECLARE VARIABLE S4_UE BIGINT;
DECLARE VARIABLE S4_PE BIGINT;
DECLARE VARIABLE S4_US BIGINT;
DECLARE VARIABLE S4_PS BIGINT;
DECLARE VARIABLE EM_TABELA SMALLINT = 0;
DECLARE VARIABLE CW INTEGER;
DECLARE VARIABLE W_ACHADO SMALLINT;
DECLARE VARIABLE W_STK DOUBLE PRECISION;
DECLARE VARIABLE W_ANTES DOUBLE PRECISION;
DECLARE VARIABLE W_PC DOUBLE PRECISION;
DECLARE VARIABLE W_DPC DATE;
DECLARE VARIABLE W_TEQ DOUBLE PRECISION;
DECLARE VARIABLE W_TEV DOUBLE PRECISION;
DECLARE VARIABLE W_TSQ DOUBLE PRECISION;
DECLARE VARIABLE W_TSV DOUBLE PRECISION;
DECLARE VARIABLE W_EST INTEGER;
DECLARE VARIABLE W_UE BIGINT;
DECLARE VARIABLE W_PE BIGINT;
DECLARE VARIABLE W_US BIGINT;
DECLARE VARIABLE W_PS BIGINT;
-- The article's prices (ARTIGOS_PRECOS) while its item is replayed.
DECLARE VARIABLE P_ARTIGO VARCHAR(30);
DECLARE VARIABLE P_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_CUSTO DATE;
DECLARE VARIABLE P_COMPRA DOUBLE PRECISION;
DECLARE VARIABLE P_DATA_COMPRA DATE;
DECLARE VARIABLE P_D1 DOUBLE PRECISION;
DECLARE VARIABLE P_D2 DOUBLE PRECISION;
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
-- The cost at the last entry that asks for the sale prices (null: none asked).
DECLARE VARIABLE P_VENDA_CUSTO DOUBLE PRECISION;
DECLARE VARIABLE P_VENDA SMALLINT;
DECLARE VARIABLE S DOUBLE PRECISION;
DECLARE VARIABLE S0 DOUBLE PRECISION;
DECLARE VARIABLE ANTES DOUBLE PRECISION;
DECLARE VARIABLE ALTO SMALLINT;
DECLARE VARIABLE BAIXO SMALLINT;
DECLARE VARIABLE X BIGINT;
DECLARE VARIABLE R SMALLINT;
BEGIN
    CASAS = 2;
    DELETE FROM STOCK_RECALCULO_ARMAZENS;
    SELECT COALESCE(A_DECIMAIS_PRECO, 2) FROM TAB_GERAL WHERE FILIAL = '' INTO :CASAS;
    -- The closing row (FIM 1) comes after every movement: the last group is written
    -- where every other one is.
    FOR SELECT 0, M.ID, UPPER(M.ARTIGO_ID), UPPER(M.CODIGO), M.ARMAZEM_ID,
               COALESCE(M.IS_NUMSERIE, 0), COALESCE(M.IS_REFERENCIA, 0), COALESCE(M.IS_LOTE, 0),
               COALESCE(M.QTD_TOTAL, 0), COALESCE(M.STK_DELTA, 0), COALESCE(M.PRECO, 0),
               COALESCE(M.PRECO_LIQUIDO, 0), M.DESCONTO_1, M.DESCONTO_2, M.DESCONTO_3, M.DATA, M.NUMERO,
               M.TIPO_DOC, M.SERIE, M.VENDEDOR_ID, M.ENTIDADE_ID, M.DESTINO, M.ESTADO_ID, UPPER(M.CODIGO_EXTRA),
               M.DATA_1, M.DATA_2, M.STOCK_ANTERIOR, M.STOCK_POSTERIOR, D.PCUSTO, D.PCOMPRA, D.PVENDA,
               D.DATA, D.PRIMEIRO
          -- An outer join: the documents lead, each reading its rows by the document's index
          -- ("+ 0": not by the state index, which would read every live row for each
          -- document).
          FROM STOCK_RECALCULO_DOCS D
          LEFT JOIN STOCK_MOVIMENTOS M
            ON M.TIPO_DOC = D.TIPO_DOC AND M.SERIE = D.SERIE AND M.ANO = D.ANO AND M.NUMERO = D.NUMERO
           AND M.ANULADO = 0 AND M.STK_OK + 0 = 1
         WHERE M.ID IS NOT NULL
        UNION ALL
        SELECT 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
               NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
          FROM RDB$DATABASE
         ORDER BY 1, 3, 6, 7, 8, 4, 32, 33, 2
          INTO :FIM, :M_ID, :ART, :COD, :W, :IS_NS, :IS_REF, :IS_LT, :QTD, :SDELTA, :PRECO, :PL, :D1, :D2, :D3,
               :DATA, :NUMERO, :TIPO_DOC, :SERIE, :VEND, :ENT, :DESTINO, :ESTADO, :EXTRA, :DATA_1, :DATA_2,
               :ANTERIOR, :POSTERIOR, :PCUSTO, :PCOMPRA, :PVENDA, :O_DATA, :O_ID
    DO
    BEGIN
        FECHA = IIF(ABERTO = 1 AND (FIM = 1 OR ART IS DISTINCT FROM K_ART OR COD IS DISTINCT FROM K_COD
                                    OR IS_NS <> K_NS OR IS_REF <> K_REF OR IS_LT <> K_LT), 1, 0);
        -- The warehouse left goes back to its slot, or to the table when it has none.
        IF (CW IS NOT NULL AND (FECHA = 1 OR W IS DISTINCT FROM CW)) THEN
        BEGIN
            IF (CW = S1_W) THEN
            BEGIN
                S1_STK = W_STK; S1_PC = W_PC; S1_DPC = W_DPC; S1_TEQ = W_TEQ; S1_TEV = W_TEV; S1_TSQ = W_TSQ;
                S1_TSV = W_TSV; S1_EST = W_EST; S1_UE = W_UE; S1_PE = W_PE; S1_US = W_US; S1_PS = W_PS;
            END
            ELSE IF (CW = S2_W) THEN
            BEGIN
                S2_STK = W_STK; S2_PC = W_PC; S2_DPC = W_DPC; S2_TEQ = W_TEQ; S2_TEV = W_TEV; S2_TSQ = W_TSQ;
                S2_TSV = W_TSV; S2_EST = W_EST; S2_UE = W_UE; S2_PE = W_PE; S2_US = W_US; S2_PS = W_PS;
            END
            ELSE IF (CW = S3_W) THEN
            BEGIN
                S3_STK = W_STK; S3_PC = W_PC; S3_DPC = W_DPC; S3_TEQ = W_TEQ; S3_TEV = W_TEV; S3_TSQ = W_TSQ;
                S3_TSV = W_TSV; S3_EST = W_EST; S3_UE = W_UE; S3_PE = W_PE; S3_US = W_US; S3_PS = W_PS;
            END
            ELSE IF (CW = S4_W) THEN
            BEGIN
                S4_STK = W_STK; S4_PC = W_PC; S4_DPC = W_DPC; S4_TEQ = W_TEQ; S4_TEV = W_TEV; S4_TSQ = W_TSQ;
                S4_TSV = W_TSV; S4_EST = W_EST; S4_UE = W_UE; S4_PE = W_PE; S4_US = W_US; S4_PS = W_PS;
            END
            ELSE
            BEGIN
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD,
                                                               TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                VALUES (:ITEM, :CW, :W_STK, :W_PC, :W_DPC, :W_TEQ, :W_TEV, :W_TSQ, :W_TSV, :W_EST, :W_UE, :W_PE, :W_US, :W_PS)
                MATCHING (ITEM, ARMAZEM_ID);
                EM_TABELA = 1;
            END
            CW = NULL;
        END
        -- The item ends: its stock rows (created when missing) get the figures, its
        -- warehouses' first, then the all-warehouses row.
        IF (FECHA = 1) THEN
        BEGIN
            IF (S1_W IS NOT NULL) THEN
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD,
                                                               TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                VALUES (:ITEM, :S1_W, :S1_STK, :S1_PC, :S1_DPC, :S1_TEQ, :S1_TEV, :S1_TSQ, :S1_TSV, :S1_EST, :S1_UE, :S1_PE, :S1_US, :S1_PS)
                MATCHING (ITEM, ARMAZEM_ID);
            IF (S2_W IS NOT NULL) THEN
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD,
                                                               TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                VALUES (:ITEM, :S2_W, :S2_STK, :S2_PC, :S2_DPC, :S2_TEQ, :S2_TEV, :S2_TSQ, :S2_TSV, :S2_EST, :S2_UE, :S2_PE, :S2_US, :S2_PS)
                MATCHING (ITEM, ARMAZEM_ID);
            IF (S3_W IS NOT NULL) THEN
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD,
                                                               TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                VALUES (:ITEM, :S3_W, :S3_STK, :S3_PC, :S3_DPC, :S3_TEQ, :S3_TEV, :S3_TSQ, :S3_TSV, :S3_EST, :S3_UE, :S3_PE, :S3_US, :S3_PS)
                MATCHING (ITEM, ARMAZEM_ID);
            IF (S4_W IS NOT NULL) THEN
                UPDATE OR INSERT INTO STOCK_RECALCULO_ARMAZENS (ITEM, ARMAZEM_ID, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD,
                                                               TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID, UE_ID, PE_ID, US_ID, PS_ID)
                VALUES (:ITEM, :S4_W, :S4_STK, :S4_PC, :S4_DPC, :S4_TEQ, :S4_TEV, :S4_TSQ, :S4_TSV, :S4_EST, :S4_UE, :S4_PE, :S4_US, :S4_PS)
                MATCHING (ITEM, ARMAZEM_ID);
            S1_W = NULL; S2_W = NULL; S3_W = NULL; S4_W = NULL;
            EM_TABELA = 0;
            FOR SELECT ARMAZEM_ID FROM STOCK_RECALCULO_ARMAZENS WHERE ITEM = :ITEM ORDER BY ARMAZEM_ID INTO :CW DO
                EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :K_ART, :K_COD, :CW, :K_NS, :K_REF, :K_LT
                    RETURNING_VALUES :X;
            MERGE INTO STOCK_ARMAZENS A
            USING (SELECT G.ARMAZEM_ID, G.STOCK, G.PRECO_CUSTO, G.DATA_PRECO_CUSTO, G.TE_QTD, G.TE_VALOR,
                          G.TS_QTD, G.TS_VALOR, G.ESTADO_ID,
                          UE.NUMERO AS UE_NUMERO, UE.TIPO_DOC AS UE_TIPO, UE.SERIE AS UE_SERIE,
                          UE.DATA AS UE_DATA, UE.QTD_TOTAL AS UE_QTD,
                          IIF(UE.ID IS NULL, NULL, COALESCE(UE.PRECO, 0)) AS UE_VALOR,
                          UE.ARMAZEM_ID AS UE_ARMZ, UE.VENDEDOR_ID AS UE_VEND, UE.ENTIDADE_ID AS UE_ENT,
                          PE.NUMERO AS PE_NUMERO, PE.TIPO_DOC AS PE_TIPO, PE.SERIE AS PE_SERIE,
                          PE.DATA AS PE_DATA, PE.QTD_TOTAL AS PE_QTD,
                          IIF(PE.ID IS NULL, NULL, COALESCE(PE.PRECO, 0)) AS PE_VALOR,
                          PE.ARMAZEM_ID AS PE_ARMZ, PE.VENDEDOR_ID AS PE_VEND, PE.ENTIDADE_ID AS PE_ENT,
                          US.NUMERO AS US_NUMERO, US.TIPO_DOC AS US_TIPO, US.SERIE AS US_SERIE,
                          US.DATA AS US_DATA, US.QTD_TOTAL AS US_QTD,
                          IIF(US.ID IS NULL, NULL, COALESCE(US.PRECO, 0)) AS US_VALOR,
                          US.ARMAZEM_ID AS US_ARMZ, US.VENDEDOR_ID AS US_VEND, US.ENTIDADE_ID AS US_ENT,
                          PS.NUMERO AS PS_NUMERO, PS.TIPO_DOC AS PS_TIPO, PS.SERIE AS PS_SERIE,
                          PS.DATA AS PS_DATA, PS.QTD_TOTAL AS PS_QTD,
                          IIF(PS.ID IS NULL, NULL, COALESCE(PS.PRECO, 0)) AS PS_VALOR,
                          PS.ARMAZEM_ID AS PS_ARMZ, PS.VENDEDOR_ID AS PS_VEND, PS.ENTIDADE_ID AS PS_ENT
                     FROM STOCK_RECALCULO_ARMAZENS G
                     LEFT JOIN STOCK_MOVIMENTOS UE ON UE.ID = G.UE_ID
                     LEFT JOIN STOCK_MOVIMENTOS PE ON PE.ID = G.PE_ID
                     LEFT JOIN STOCK_MOVIMENTOS US ON US.ID = G.US_ID
                     LEFT JOIN STOCK_MOVIMENTOS PS ON PS.ID = G.PS_ID
                    WHERE G.ITEM = :ITEM) G
               ON A.ARTIGO_ID = :K_ART AND A.CODIGO = :K_COD AND A.ARMAZEM_ID = G.ARMAZEM_ID
              AND A.IS_NUMSERIE = :K_NS AND A.IS_REFERENCIA = :K_REF AND A.IS_LOTE = :K_LT
            WHEN MATCHED THEN UPDATE SET
                STOCK = G.STOCK, PRECO_CUSTO = G.PRECO_CUSTO, DATA_PRECO_CUSTO = G.DATA_PRECO_CUSTO,
                UE_NUMERO = G.UE_NUMERO, UE_TIPO = G.UE_TIPO, UE_SERIE = G.UE_SERIE, UE_DATA = G.UE_DATA,
                UE_QTD = G.UE_QTD, UE_VALOR = G.UE_VALOR, UE_ARMZ = G.UE_ARMZ, UE_VEND = G.UE_VEND,
                UE_ENT = G.UE_ENT,
                PE_NUMERO = G.PE_NUMERO, PE_TIPO = G.PE_TIPO, PE_SERIE = G.PE_SERIE, PE_DATA = G.PE_DATA,
                PE_QTD = G.PE_QTD, PE_VALOR = G.PE_VALOR, PE_ARMZ = G.PE_ARMZ, PE_VEND = G.PE_VEND,
                PE_ENT = G.PE_ENT,
                US_NUMERO = G.US_NUMERO, US_TIPO = G.US_TIPO, US_SERIE = G.US_SERIE, US_DATA = G.US_DATA,
                US_QTD = G.US_QTD, US_VALOR = G.US_VALOR, US_ARMZ = G.US_ARMZ, US_VEND = G.US_VEND,
                US_ENT = G.US_ENT,
                PS_NUMERO = G.PS_NUMERO, PS_TIPO = G.PS_TIPO, PS_SERIE = G.PS_SERIE, PS_DATA = G.PS_DATA,
                PS_QTD = G.PS_QTD, PS_VALOR = G.PS_VALOR, PS_ARMZ = G.PS_ARMZ, PS_VEND = G.PS_VEND,
                PS_ENT = G.PS_ENT,
                TE_QTD = G.TE_QTD, TE_VALOR = G.TE_VALOR, TS_QTD = G.TS_QTD, TS_VALOR = G.TS_VALOR,
                ESTADO_ID = IIF(:K_NS = 1, G.ESTADO_ID, A.ESTADO_ID),
                OPERADOR = :OPERADOR;
            CW = NULL;
            EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :K_ART, :K_COD, 0, :K_NS, :K_REF, :K_LT
                RETURNING_VALUES :X;
            UPDATE STOCK_ARMAZENS SET
                STOCK = :STK, PRECO_CUSTO = :PC, DATA_PRECO_CUSTO = :DPC,
                UE_NUMERO = :UE_NUMERO, UE_TIPO = :UE_TIPO, UE_SERIE = :UE_SERIE, UE_DATA = :UE_DATA,
                UE_QTD = :UE_QTD, UE_VALOR = :UE_VALOR, UE_ARMZ = :UE_ARMZ, UE_VEND = :UE_VEND, UE_ENT = :UE_ENT,
                PE_NUMERO = :PE_NUMERO, PE_TIPO = :PE_TIPO, PE_SERIE = :PE_SERIE, PE_DATA = :PE_DATA,
                PE_QTD = :PE_QTD, PE_VALOR = :PE_VALOR, PE_ARMZ = :PE_ARMZ, PE_VEND = :PE_VEND, PE_ENT = :PE_ENT,
                US_NUMERO = :US_NUMERO, US_TIPO = :US_TIPO, US_SERIE = :US_SERIE, US_DATA = :US_DATA,
                US_QTD = :US_QTD, US_VALOR = :US_VALOR, US_ARMZ = :US_ARMZ, US_VEND = :US_VEND, US_ENT = :US_ENT,
                PS_NUMERO = :PS_NUMERO, PS_TIPO = :PS_TIPO, PS_SERIE = :PS_SERIE, PS_DATA = :PS_DATA,
                PS_QTD = :PS_QTD, PS_VALOR = :PS_VALOR, PS_ARMZ = :PS_ARMZ, PS_VEND = :PS_VEND, PS_ENT = :PS_ENT,
                TE_QTD = :TEQ, TE_VALOR = :TEV, TS_QTD = :TSQ, TS_VALOR = :TSV,
                ESTADO_ID = IIF(:K_NS = 1, :EST, ESTADO_ID),
                OPERADOR = :OPERADOR
             WHERE ARTIGO_ID = :K_ART AND CODIGO = :K_COD AND ARMAZEM_ID = 0 AND IS_NUMSERIE = :K_NS
               AND IS_REFERENCIA = :K_REF AND IS_LOTE = :K_LT;
            IF (K_NS = 1) THEN
                MERGE INTO ARTIGOS_NUMSERIES N
                USING (SELECT * FROM STOCK_ARMAZENS
                        WHERE ARTIGO_ID = :K_ART AND CODIGO = :K_COD AND ARMAZEM_ID = 0 AND IS_NUMSERIE = 1
                          AND IS_REFERENCIA = :K_REF AND IS_LOTE = :K_LT) A
                   ON N.CODIGO = A.ARTIGO_ID AND N.NUMSERIE = A.CODIGO
                WHEN MATCHED THEN UPDATE SET
                    ESTADO = COALESCE(:NS_EST, N.ESTADO),
                    UE_NUMERO = A.UE_NUMERO, UE_TIPO = A.UE_TIPO, UE_SERIE = A.UE_SERIE, UE_DATA = A.UE_DATA,
                    UE_QTD = A.UE_QTD, UE_VALOR = A.UE_VALOR, UE_ARMZ = A.UE_ARMZ, UE_VEND = A.UE_VEND,
                    UE_ENT = A.UE_ENT,
                    US_NUMERO = A.US_NUMERO, US_TIPO = A.US_TIPO, US_SERIE = A.US_SERIE, US_DATA = A.US_DATA,
                    US_QTD = A.US_QTD, US_VALOR = A.US_VALOR, US_ARMZ = A.US_ARMZ, US_VEND = A.US_VEND,
                    US_ENT = A.US_ENT,
                    PE_NUMERO = A.PE_NUMERO, PE_TIPO = A.PE_TIPO, PE_SERIE = A.PE_SERIE, PE_DATA = A.PE_DATA,
                    PE_QTD = A.PE_QTD, PE_VALOR = A.PE_VALOR, PE_ARMZ = A.PE_ARMZ, PE_VEND = A.PE_VEND,
                    PE_ENT = A.PE_ENT,
                    PS_NUMERO = A.PS_NUMERO, PS_TIPO = A.PS_TIPO, PS_SERIE = A.PS_SERIE, PS_DATA = A.PS_DATA,
                    PS_QTD = A.PS_QTD, PS_VALOR = A.PS_VALOR, PS_ARMZ = A.PS_ARMZ, PS_VEND = A.PS_VEND,
                    PS_ENT = A.PS_ENT,
                    TE_QTD = A.TE_QTD, TE_VALOR = A.TE_VALOR, TS_QTD = A.TS_QTD, TS_VALOR = A.TS_VALOR;
            IF (P_ARTIGO IS NOT NULL) THEN
            BEGIN
                -- The sale prices follow the cost of the last entry that asked for them.
                IF (P_VENDA = 1) THEN
                BEGIN
                    UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = :P_VENDA_CUSTO WHERE CODIGO = :P_ARTIGO;
                    EXECUTE PROCEDURE RECALCULAR_PV_ARTIGO :P_ARTIGO RETURNING_VALUES :R;
                END
                UPDATE ARTIGOS_PRECOS SET
                    PRECO_CUSTO = :P_CUSTO, DATA_PRECO_CUSTO = :P_DATA_CUSTO, PRECO_COMPRA = :P_COMPRA,
                    DATA_PRECO_COMPRA = :P_DATA_COMPRA, DESCONTO1 = :P_D1, DESCONTO2 = :P_D2, DESCONTO3 = :P_D3,
                    PRECO_CUSTO_MEDIO = :P_MEDIO, PC_ULTIMO = :P_ULT, PC_ULTIMO_LIQUIDO = :P_ULT_LIQ,
                    DATA_PC_ULTIMO = :P_DATA_ULT, PC_MAIS_ALTO = :P_ALTO, PC_MAIS_ALTO_LIQUIDO = :P_ALTO_LIQ,
                    DATA_PC_MAIS_ALTO = :P_DATA_ALTO, PC_MAIS_BAIXO = :P_BAIXO,
                    PC_MAIS_BAIXO_LIQUIDO = :P_BAIXO_LIQ, DATA_PC_MAIS_BAIXO = :P_DATA_BAIXO
                 WHERE CODIGO = :P_ARTIGO;
            END
            ABERTO = 0;
        END
        -- A batch of articles ends: it is returned (its groups are written).
        IF (LOTE_ARTIGOS > 0 AND (FIM = 1 OR (ART IS DISTINCT FROM ARTIGO_VISTO AND LOTE_ARTIGOS >= POR_LOTE))) THEN
        BEGIN
            RESULTADO = LOTE_LINHAS;
            SUSPEND;
            LOTE_ARTIGOS = 0;
            LOTE_LINHAS = 0;
        END
        IF (FIM = 1) THEN LEAVE;

        -- The rows come sorted by article: one lookup per article.
        IF (ART IS DISTINCT FROM ARTIGO_VISTO) THEN
        BEGIN
            ARTIGO_VISTO = ART;
            IF (LOTE_ARTIGOS = 0) THEN ARTIGO_DE = ART;
            ARTIGO_ATE = ART;
            LOTE_ARTIGOS = LOTE_ARTIGOS + 1;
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

        IF (QTD = 0 OR SDELTA = 0 OR ARTIGO IS NULL OR MOVIMENTA = 0) THEN
            DELETE FROM STOCK_MOVIMENTOS WHERE ID = :M_ID;
        ELSE
        BEGIN
            IF (ABERTO = 0) THEN
            BEGIN
                -- A new item starts from the reset rows.
                ABERTO = 1;
                ITEM = ITEM + 1;
                K_ART = ART;
                K_COD = COD;
                K_NS = IS_NS;
                K_REF = IS_REF;
                K_LT = IS_LT;
                STK = 0;
                PC = NULL;
                DPC = NULL;
                TEQ = 0;
                TEV = 0;
                TSQ = 0;
                TSV = 0;
                EST = NULL;
                NS_EST = NULL;
                IF (IS_NS = 1) THEN
                    SELECT ESTADO_ID FROM STOCK_ARMAZENS
                     WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = 0 AND IS_NUMSERIE = 1
                       AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT
                      INTO :EST;
                UE_NUMERO = NULL; UE_TIPO = NULL; UE_SERIE = NULL; UE_DATA = NULL; UE_QTD = NULL;
                UE_VALOR = NULL; UE_ARMZ = NULL; UE_VEND = NULL; UE_ENT = NULL;
                PE_NUMERO = NULL; PE_TIPO = NULL; PE_SERIE = NULL; PE_DATA = NULL; PE_QTD = NULL;
                PE_VALOR = NULL; PE_ARMZ = NULL; PE_VEND = NULL; PE_ENT = NULL;
                US_NUMERO = NULL; US_TIPO = NULL; US_SERIE = NULL; US_DATA = NULL; US_QTD = NULL;
                US_VALOR = NULL; US_ARMZ = NULL; US_VEND = NULL; US_ENT = NULL;
                PS_NUMERO = NULL; PS_TIPO = NULL; PS_SERIE = NULL; PS_DATA = NULL; PS_QTD = NULL;
                PS_VALOR = NULL; PS_ARMZ = NULL; PS_VEND = NULL; PS_ENT = NULL;
                P_ARTIGO = NULL;
                P_VENDA = 0;
                P_VENDA_CUSTO = NULL;
            END
            -- The row's warehouse: carried while its rows follow one another, put aside
            -- when another warehouse's row comes.
            -- The row's warehouse: from its slot, from the table, or new.
            IF (W IS DISTINCT FROM CW) THEN
            BEGIN
                CW = W;
                IF (W = S1_W) THEN
                BEGIN
                    W_STK = S1_STK; W_PC = S1_PC; W_DPC = S1_DPC; W_TEQ = S1_TEQ; W_TEV = S1_TEV;
                    W_TSQ = S1_TSQ; W_TSV = S1_TSV; W_EST = S1_EST; W_UE = S1_UE; W_PE = S1_PE; W_US = S1_US;
                    W_PS = S1_PS;
                END
                ELSE IF (W = S2_W) THEN
                BEGIN
                    W_STK = S2_STK; W_PC = S2_PC; W_DPC = S2_DPC; W_TEQ = S2_TEQ; W_TEV = S2_TEV;
                    W_TSQ = S2_TSQ; W_TSV = S2_TSV; W_EST = S2_EST; W_UE = S2_UE; W_PE = S2_PE; W_US = S2_US;
                    W_PS = S2_PS;
                END
                ELSE IF (W = S3_W) THEN
                BEGIN
                    W_STK = S3_STK; W_PC = S3_PC; W_DPC = S3_DPC; W_TEQ = S3_TEQ; W_TEV = S3_TEV;
                    W_TSQ = S3_TSQ; W_TSV = S3_TSV; W_EST = S3_EST; W_UE = S3_UE; W_PE = S3_PE; W_US = S3_US;
                    W_PS = S3_PS;
                END
                ELSE IF (W = S4_W) THEN
                BEGIN
                    W_STK = S4_STK; W_PC = S4_PC; W_DPC = S4_DPC; W_TEQ = S4_TEQ; W_TEV = S4_TEV;
                    W_TSQ = S4_TSQ; W_TSV = S4_TSV; W_EST = S4_EST; W_UE = S4_UE; W_PE = S4_PE; W_US = S4_US;
                    W_PS = S4_PS;
                END
                ELSE
                BEGIN
                    W_ACHADO = 0;
                    W_STK = 0; W_PC = NULL; W_DPC = NULL; W_TEQ = 0; W_TEV = 0; W_TSQ = 0; W_TSV = 0;
                    W_EST = NULL; W_UE = NULL; W_PE = NULL; W_US = NULL; W_PS = NULL;
                    IF (EM_TABELA = 1) THEN
                        SELECT 1, STOCK, PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD, TE_VALOR, TS_QTD, TS_VALOR, ESTADO_ID,
                               UE_ID, PE_ID, US_ID, PS_ID
                          FROM STOCK_RECALCULO_ARMAZENS WHERE ITEM = :ITEM AND ARMAZEM_ID = :W
                          INTO :W_ACHADO, :W_STK, :W_PC, :W_DPC, :W_TEQ, :W_TEV, :W_TSQ, :W_TSV, :W_EST, :W_UE,
                               :W_PE, :W_US, :W_PS;
                    IF (W_ACHADO = 0) THEN
                    BEGIN
                        IF (IS_NS = 1) THEN
                            SELECT ESTADO_ID FROM STOCK_ARMAZENS
                             WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :W AND IS_NUMSERIE = 1
                               AND IS_REFERENCIA = :IS_REF AND IS_LOTE = :IS_LT
                              INTO :W_EST;
                        IF (S1_W IS NULL) THEN S1_W = W;
                        ELSE IF (S2_W IS NULL) THEN S2_W = W;
                        ELSE IF (S3_W IS NULL) THEN S3_W = W;
                        ELSE IF (S4_W IS NULL) THEN S4_W = W;
                    END
                END
            END
            IF (IS_NS = 0) THEN ESTADO = NULL;
            BEGIN
                IF (IS_NS = 1) THEN
                    EXECUTE PROCEDURE NUMSERIE_CHECK_INSERT :ART, :COD, :EXTRA RETURNING_VALUES :X;
                ELSE IF (IS_LT = 1) THEN
                    EXECUTE PROCEDURE LOTE_CHECK_INSERT :ART, :COD, :EXTRA, :DATA_1, :DATA_2 RETURNING_VALUES :X;
                -- The article's prices on an article-level entry of a type that updates costs,
                -- on the stock of all warehouses before it (ARTIGOS_PRECOS_ENTRADA).
                IF (PCUSTO <> 0 AND SDELTA = 1 AND IS_NS = 0 AND IS_REF = 0 AND IS_LT = 0
                    AND COALESCE(DESTINO, -1) <> 0) THEN
                BEGIN
                    IF (P_ARTIGO IS NULL) THEN
                    BEGIN
                        EXECUTE PROCEDURE ARTIGOS_PRECOS_CHECK_INSERT :ARTIGO RETURNING_VALUES :R;
                        P_ARTIGO = ARTIGO;
                        SELECT PRECO_CUSTO, DATA_PRECO_CUSTO, PRECO_COMPRA, DATA_PRECO_COMPRA, DESCONTO1, DESCONTO2,
                               DESCONTO3, PRECO_CUSTO_MEDIO, PC_ULTIMO, PC_ULTIMO_LIQUIDO, DATA_PC_ULTIMO,
                               PC_MAIS_ALTO, PC_MAIS_ALTO_LIQUIDO, DATA_PC_MAIS_ALTO, PC_MAIS_BAIXO,
                               PC_MAIS_BAIXO_LIQUIDO, DATA_PC_MAIS_BAIXO
                          FROM ARTIGOS_PRECOS WHERE CODIGO = :ARTIGO
                          INTO :P_CUSTO, :P_DATA_CUSTO, :P_COMPRA, :P_DATA_COMPRA, :P_D1, :P_D2, :P_D3, :P_MEDIO,
                               :P_ULT, :P_ULT_LIQ, :P_DATA_ULT, :P_ALTO, :P_ALTO_LIQ, :P_DATA_ALTO, :P_BAIXO,
                               :P_BAIXO_LIQ, :P_DATA_BAIXO;
                    END
                    S0 = STK;
                    S = IIF(S0 > 0, S0, 0);
                    ANTES = COALESCE(P_CUSTO, 0);
                    ALTO = IIF(PRECO > COALESCE(P_ALTO, 0) OR PL > COALESCE(P_ALTO_LIQ, 0), 1, 0);
                    BAIXO = IIF(COALESCE(P_BAIXO, 0) = 0 OR PRECO < P_BAIXO OR PL < P_BAIXO_LIQ, 1, 0);
                    IF (PCOMPRA = 1) THEN
                    BEGIN
                        IF (PCUSTO = 1) THEN
                            P_COMPRA = ROUND(CAST(IIF(S > 0 AND P_COMPRA > 0,
                                                      (PRECO * QTD + P_COMPRA / F * S) / (S + QTD),
                                                      PRECO) * F AS NUMERIC(18, 8)), CASAS);
                        ELSE
                            P_COMPRA = PRECO;
                        P_DATA_COMPRA = DATA;
                        P_D1 = D1;
                        P_D2 = D2;
                        P_D3 = D3;
                    END
                    IF (PCUSTO = 1) THEN
                        P_CUSTO = ROUND(CAST(IIF(S > 0 AND P_CUSTO > 0,
                                                 (PL * QTD + P_CUSTO / F * S) / (S + QTD),
                                                 PL) * F AS NUMERIC(18, 8)), CASAS);
                    ELSE
                        P_CUSTO = PL;
                    P_DATA_CUSTO = DATA;
                    P_MEDIO = ROUND(CAST((COALESCE(P_MEDIO, 0) / F * S + PL * QTD) / IIF(S + QTD > 0, S + QTD, 1) * F
                                         AS NUMERIC(18, 8)), CASAS);
                    P_ULT = PRECO;
                    P_ULT_LIQ = PL;
                    P_DATA_ULT = DATA;
                    IF (ALTO = 1) THEN
                    BEGIN
                        P_ALTO = PRECO;
                        P_ALTO_LIQ = PL;
                        P_DATA_ALTO = DATA;
                    END
                    IF (BAIXO = 1) THEN
                    BEGIN
                        P_BAIXO = PRECO;
                        P_BAIXO_LIQ = PL;
                        P_DATA_BAIXO = DATA;
                    END
                    IF (PVENDA = 3 OR (PVENDA = 1 AND COALESCE(P_CUSTO, 0) < ANTES)
                        OR (PVENDA = 2 AND COALESCE(P_CUSTO, 0) > ANTES)) THEN
                    BEGIN
                        P_VENDA = 1;
                        P_VENDA_CUSTO = P_CUSTO;
                    END
                END
            END

            -- The row itself, as PROCESSAR_STOCKS moves it (applying: DELTA 1): on all
            -- the item's warehouses, then on its own.
            IF (COALESCE(DESTINO, -1) <> 0 AND SDELTA = 1) THEN
            BEGIN
                PC = ROUND(CAST(IIF(STK > 0 AND PC > 0, (PL * QTD + PC / F * STK) / (STK + QTD), PL) * F
                                AS NUMERIC(18, 8)), CASAS);
                DPC = DATA;
            END
            ANTES = STK;
            STK = ROUND(CAST(STK + QTD * SDELTA * 1 AS NUMERIC(18, 8)), 6);
            IF (SDELTA = 1) THEN
            BEGIN
                UE_NUMERO = NUMERO; UE_TIPO = TIPO_DOC; UE_SERIE = SERIE; UE_DATA = DATA; UE_QTD = QTD;
                UE_VALOR = PRECO; UE_ARMZ = W; UE_VEND = VEND; UE_ENT = ENT;
                IF (PE_DATA IS NULL) THEN
                BEGIN
                    PE_NUMERO = NUMERO; PE_TIPO = TIPO_DOC; PE_SERIE = SERIE; PE_DATA = DATA; PE_QTD = QTD;
                    PE_VALOR = PRECO; PE_ARMZ = W; PE_VEND = VEND; PE_ENT = ENT;
                END
            END
            ELSE
            BEGIN
                US_NUMERO = NUMERO; US_TIPO = TIPO_DOC; US_SERIE = SERIE; US_DATA = DATA; US_QTD = QTD;
                US_VALOR = PRECO; US_ARMZ = W; US_VEND = VEND; US_ENT = ENT;
                IF (PS_DATA IS NULL) THEN
                BEGIN
                    PS_NUMERO = NUMERO; PS_TIPO = TIPO_DOC; PS_SERIE = SERIE; PS_DATA = DATA; PS_QTD = QTD;
                    PS_VALOR = PRECO; PS_ARMZ = W; PS_VEND = VEND; PS_ENT = ENT;
                END
            END
            IF (SDELTA = 1) THEN
            BEGIN
                TEQ = ROUND(CAST(TEQ + 1 * QTD AS NUMERIC(18, 8)), 6);
                TEV = TEV + 1 * PRECO * QTD;
            END
            ELSE
            BEGIN
                TSQ = ROUND(CAST(TSQ + 1 * QTD AS NUMERIC(18, 8)), 6);
                TSV = TSV + 1 * PRECO * QTD;
            END
            EST = COALESCE(ESTADO, EST);
            NS_EST = COALESCE(ESTADO, NS_EST);
            IF (COALESCE(DESTINO, -1) <> 0 AND SDELTA = 1) THEN
            BEGIN
                W_PC = ROUND(CAST(IIF(W_STK > 0 AND W_PC > 0, (PL * QTD + W_PC / F * W_STK) / (W_STK + QTD), PL) * F
                                  AS NUMERIC(18, 8)), CASAS);
                W_DPC = DATA;
            END
            W_ANTES = W_STK;
            W_STK = ROUND(CAST(W_STK + QTD * SDELTA * 1 AS NUMERIC(18, 8)), 6);
            IF (SDELTA = 1) THEN
            BEGIN
                W_UE = M_ID;
                IF (W_PE IS NULL) THEN W_PE = M_ID;
                W_TEQ = ROUND(CAST(W_TEQ + 1 * QTD AS NUMERIC(18, 8)), 6);
                W_TEV = W_TEV + 1 * PRECO * QTD;
            END
            ELSE
            BEGIN
                W_US = M_ID;
                IF (W_PS IS NULL) THEN W_PS = M_ID;
                W_TSQ = ROUND(CAST(W_TSQ + 1 * QTD AS NUMERIC(18, 8)), 6);
                W_TSV = W_TSV + 1 * PRECO * QTD;
            END
            W_EST = COALESCE(ESTADO, W_EST);
            -- The movement keeps its warehouse's stock before and after; unchanged rows are
            -- not written again.
            IF (ANTERIOR IS DISTINCT FROM W_ANTES OR POSTERIOR IS DISTINCT FROM W_STK) THEN
                UPDATE STOCK_MOVIMENTOS SET STOCK_ANTERIOR = :W_ANTES, STOCK_POSTERIOR = :W_STK WHERE ID = :M_ID;
            LOTE_LINHAS = LOTE_LINHAS + 1;
        END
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
