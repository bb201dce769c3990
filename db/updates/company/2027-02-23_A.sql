-- The stock posting writes its stock rows itself: PROCESSAR_STOCKS without a procedure
-- or function call per movement row, and STOCK_ARMAZENS_APLICAR, which it called, gone.

SET TERM ^ ;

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
-- VAT when the article's purchase VAT is included are averaged without it); reversing
-- it takes its value back out of the average, so apply, reverse, apply ends where it
-- began. An entry of the customer side (DESTINO 0: a return) leaves the cost as it is.
-- Applying stamps the last (and, when still empty, the first) entry or exit; the totals
-- TE_/TS_ move by the movement's quantity and value (PRECO x QTD) in both directions; a
-- serial number's row takes the movement's state. The stock rows are written here, and
-- rounded as ARREDONDAR rounds, in line: a procedure or function call per row cost a
-- noticeable share of posting a long document.
ALTER PROCEDURE PROCESSAR_STOCKS (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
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
    IF (DELTA = -1) THEN
        SELECT COALESCE(MAX(ANULADO), 0) + 1 FROM STOCK_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
          INTO :G;

    FOR SELECT ID, UPPER(ARTIGO_ID), UPPER(CODIGO), ARMAZEM_ID, COALESCE(IS_NUMSERIE, 0),
               COALESCE(IS_REFERENCIA, 0), COALESCE(IS_LOTE, 0), COALESCE(QTD_TOTAL, 0), COALESCE(STK_DELTA, 0),
               COALESCE(STK_OK, 0), COALESCE(PRECO, 0), COALESCE(PRECO_LIQUIDO, 0), DESCONTO_1, DESCONTO_2,
               DESCONTO_3, DATA, VENDEDOR_ID, ENTIDADE_ID, DESTINO, ESTADO_ID, REF_DOCUMENTO, REF_DOC_TIPO_DOC,
               COALESCE(REF_DOC_SERIE, '-'), REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA, HOR, VER,
               UPPER(CODIGO_EXTRA), DATA_1, DATA_2
          FROM STOCK_MOVIMENTOS
         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0
         ORDER BY UPPER(ARTIGO_ID), COALESCE(IS_NUMSERIE, 0), COALESCE(IS_REFERENCIA, 0), COALESCE(IS_LOTE, 0),
                  UPPER(CODIGO), ID
          INTO :M_ID, :ART, :COD, :W, :IS_NS, :IS_REF, :IS_LT, :QTD, :SDELTA, :OK, :PRECO, :PL, :D1, :D2, :D3,
               :DATA, :VEND, :ENT, :DESTINO, :ESTADO, :REF_DOC, :REF_TIPO, :REF_SERIE, :REF_ANO, :REF_NUMERO,
               :REF_LINHA, :HOR, :VER, :EXTRA, :DATA_1, :DATA_2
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
            -- Row 0 (S0), then the warehouse row (SW), each with its stock before.
            K = 0;
            WHILE (K < 2) DO
            BEGIN
                WH = IIF(K = 0, 0, W);
                T = 0;
                WHILE (T < 2) DO
                BEGIN
                    UPDATE STOCK_ARMAZENS SET
                        PRECO_CUSTO = CASE
                            WHEN :CUSTO = 1 AND :DELTA = 1 THEN
                                ROUND(CAST(IIF(STOCK > 0 AND PRECO_CUSTO > 0,
                                               (:PL * :QTD + PRECO_CUSTO / :F * STOCK) / (STOCK + :QTD), :PL)
                                           * :F AS NUMERIC(18, 8)), :CASAS)
                            WHEN :CUSTO = 1 AND STOCK - :QTD > 0 AND PRECO_CUSTO / :F * STOCK - :PL * :QTD > 0 THEN
                                ROUND(CAST((PRECO_CUSTO / :F * STOCK - :PL * :QTD) / (STOCK - :QTD) * :F
                                           AS NUMERIC(18, 8)), :CASAS)
                            ELSE PRECO_CUSTO END,
                        DATA_PRECO_CUSTO = IIF(:CUSTO = 1 AND :DELTA = 1, :DATA, DATA_PRECO_CUSTO),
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
                    RETURNING OLD.STOCK INTO :ANTES;
                    IF (ROW_COUNT > 0) THEN LEAVE;
                    EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :ART, :COD, :WH, :IS_NS, :IS_REF, :IS_LT
                        RETURNING_VALUES :X;
                    T = T + 1;
                END
                IF (T = 2) THEN EXCEPTION E_SEM_ARMAZEM;
                IF (K = 0) THEN S0 = ANTES; ELSE SW = ANTES;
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
            UPDATE STOCK_MOVIMENTOS
               SET STOCK_ANTERIOR = :SW,
                   STOCK_POSTERIOR = ROUND(CAST(:SW + :QTD * :SDELTA * :DELTA AS NUMERIC(18, 8)), 6),
                   STK_OK = IIF(:DELTA = 1, 1, 0), ANULADO = IIF(:DELTA = 1, 0, :G), OPERADOR = :OPERADOR
             WHERE ID = :M_ID;
        END
        ELSE
            UPDATE STOCK_MOVIMENTOS SET ANULADO = IIF(:DELTA = 1, 0, :G), OPERADOR = :OPERADOR
             WHERE ID = :M_ID;
    END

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

DROP PROCEDURE STOCK_ARMAZENS_APLICAR;

COMMIT;

SET TERM ^ ;

-- One pass over the live applied rows of the articles ARTIGO_DE to ARTIGO_ATE
-- (inclusive), in replay order. TOTAL 0: per item and warehouse, the warehouse rows,
-- and each movement's stock before and after (written only when it differs); TOTAL 1:
-- per item over all its warehouses, the warehouse-0 row, the article's prices and the
-- serial numbers' summaries. Each stock row is written once, at the end of its group.
-- Rows a posting would delete (no quantity or direction, an article gone or not moving
-- stock) are deleted by the warehouse pass. The stock rows must have been reset (stock,
-- totals, first and last movements, cost). Values are rounded as ARREDONDAR rounds them,
-- written out: a function call per movement would cost the pass more than the rest of
-- its work. RESULTADO: rows replayed.
ALTER PROCEDURE STOCK_RECALCULO_PASSAGEM (ARTIGO_DE VARCHAR(40), ARTIGO_ATE VARCHAR(40), TOTAL SMALLINT,
                                           OPERADOR VARCHAR(30))
RETURNS (RESULTADO INTEGER)
AS
DECLARE VARIABLE CASAS SMALLINT;
DECLARE VARIABLE FIM SMALLINT;
DECLARE VARIABLE M_ID BIGINT;
DECLARE VARIABLE ART VARCHAR(40);
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE GW INTEGER;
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
-- The group (item, and warehouse in the warehouse pass) being replayed.
DECLARE VARIABLE ABERTO SMALLINT = 0;
DECLARE VARIABLE K_ART VARCHAR(40);
DECLARE VARIABLE K_COD VARCHAR(40);
DECLARE VARIABLE K_W INTEGER;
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
    RESULTADO = 0;
    CASAS = 2;
    SELECT COALESCE(A_DECIMAIS_PRECO, 2) FROM TAB_GERAL WHERE FILIAL = '' INTO :CASAS;
    -- The closing row (FIM 1) comes after every movement: the last group is written
    -- where every other one is.
    FOR SELECT 0, M.ID, UPPER(M.ARTIGO_ID), UPPER(M.CODIGO), IIF(:TOTAL = 1, 0, M.ARMAZEM_ID), M.ARMAZEM_ID,
               COALESCE(M.IS_NUMSERIE, 0), COALESCE(M.IS_REFERENCIA, 0), COALESCE(M.IS_LOTE, 0),
               COALESCE(M.QTD_TOTAL, 0), COALESCE(M.STK_DELTA, 0), COALESCE(M.PRECO, 0),
               COALESCE(M.PRECO_LIQUIDO, 0), M.DESCONTO_1, M.DESCONTO_2, M.DESCONTO_3, M.DATA, M.NUMERO,
               M.TIPO_DOC, M.SERIE, M.VENDEDOR_ID, M.ENTIDADE_ID, M.DESTINO, M.ESTADO_ID, UPPER(M.CODIGO_EXTRA),
               M.DATA_1, M.DATA_2, M.STOCK_ANTERIOR, M.STOCK_POSTERIOR, D.PCUSTO, D.PCOMPRA, D.PVENDA,
               D.DATA, D.PRIMEIRO
          -- An outer join: the movements of the articles lead (by their index), each looking
          -- up its document, never the other way round.
          FROM STOCK_MOVIMENTOS M
          LEFT JOIN STOCK_RECALCULO_DOCS D
            ON D.TIPO_DOC = M.TIPO_DOC AND D.SERIE = M.SERIE AND D.ANO = M.ANO AND D.NUMERO = M.NUMERO
         -- "+ 0": only the article's index finds the rows; the state index would read
         -- every live row of the company for each batch.
         WHERE M.ARTIGO_ID BETWEEN :ARTIGO_DE AND :ARTIGO_ATE AND M.ANULADO + 0 = 0 AND M.STK_OK + 0 = 1
           AND D.PRIMEIRO IS NOT NULL
        UNION ALL
        SELECT 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
               NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
          FROM RDB$DATABASE
         ORDER BY 1, 3, 7, 8, 9, 4, 5, 33, 34, 2
          INTO :FIM, :M_ID, :ART, :COD, :GW, :W, :IS_NS, :IS_REF, :IS_LT, :QTD, :SDELTA, :PRECO, :PL, :D1, :D2, :D3,
               :DATA, :NUMERO, :TIPO_DOC, :SERIE, :VEND, :ENT, :DESTINO, :ESTADO, :EXTRA, :DATA_1, :DATA_2,
               :ANTERIOR, :POSTERIOR, :PCUSTO, :PCOMPRA, :PVENDA, :O_DATA, :O_ID
    DO
    BEGIN
        -- The group ends: its stock row (created when missing) gets the figures.
        IF (ABERTO = 1 AND (FIM = 1 OR ART IS DISTINCT FROM K_ART OR COD IS DISTINCT FROM K_COD
                            OR GW IS DISTINCT FROM K_W OR IS_NS <> K_NS OR IS_REF <> K_REF OR IS_LT <> K_LT)) THEN
        BEGIN
            EXECUTE PROCEDURE STOCK_ARMAZENS_CHECK_INSERT :K_ART, :K_COD, :K_W, :K_NS, :K_REF, :K_LT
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
             WHERE ARTIGO_ID = :K_ART AND CODIGO = :K_COD AND ARMAZEM_ID = :K_W AND IS_NUMSERIE = :K_NS
               AND IS_REFERENCIA = :K_REF AND IS_LOTE = :K_LT;
            IF (TOTAL = 1 AND K_NS = 1) THEN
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
        IF (FIM = 1) THEN LEAVE;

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

        IF (QTD = 0 OR SDELTA = 0 OR ARTIGO IS NULL OR MOVIMENTA = 0) THEN
        BEGIN
            IF (TOTAL = 0) THEN DELETE FROM STOCK_MOVIMENTOS WHERE ID = :M_ID;
        END
        ELSE
        BEGIN
            IF (ABERTO = 0) THEN
            BEGIN
                -- A new group starts from the reset row.
                ABERTO = 1;
                K_ART = ART;
                K_COD = COD;
                K_W = GW;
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
                     WHERE ARTIGO_ID = :ART AND CODIGO = :COD AND ARMAZEM_ID = :GW AND IS_NUMSERIE = 1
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
            IF (IS_NS = 0) THEN ESTADO = NULL;
            IF (TOTAL = 1) THEN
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

            -- The row itself, as PROCESSAR_STOCKS moves it (applying: DELTA 1).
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
            -- The movement keeps its warehouse's stock before and after; unchanged rows are
            -- not written again.
            IF (TOTAL = 0 AND (ANTERIOR IS DISTINCT FROM ANTES OR POSTERIOR IS DISTINCT FROM STK)) THEN
                UPDATE STOCK_MOVIMENTOS SET STOCK_ANTERIOR = :ANTES, STOCK_POSTERIOR = :STK WHERE ID = :M_ID;
            RESULTADO = RESULTADO + 1;
        END
    END
END^

SET TERM ; ^

COMMIT;
