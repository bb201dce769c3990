-- The stock posting writes, for an entry or an exit it applies, only the columns of
-- that direction; the inventory's stock rows take their difference rounded in line.
-- Same rows and values as before.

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
CREATE OR ALTER PROCEDURE PROCESSAR_STOCKS (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3),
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
                        RETURNING OLD.STOCK INTO :ANTES;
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
                        RETURNING OLD.STOCK INTO :ANTES;
                    ELSE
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

-- The live, not yet applied stock rows of a closed inventory: the differences its
-- closing save stored (never recomputed here, so what moved between the count and the
-- closing stays), each d a row of QTD_TOTAL |d| and STK_DELTA the sign of d, none for
-- d = 0; PRECO = PRECO_LIQUIDO = the line's PRECO_BASE. A line's article row takes
-- QTD_TOTAL - QTD_STOCK (both in base units); a lot line takes its count against the
-- lot's stock in the warehouse, for its lot row and its article row; every stored grid
-- row (a reference line's ORDEM -1 row included) its own QTD_TOTAL - QTD_STOCK; a
-- serial line its counted numbers without stock in the warehouse in (+1), and the
-- article's numbers with stock there not counted out (-1). d is taken to six decimals,
-- the figure stock keeps. The warehouse is the line's, else the header's, else the
-- type's. The header row is locked first; live applied rows raise E_DOC_JA_LANCADO;
-- live unapplied ones are replaced. RESULTADO 1 written, 2 nothing to write.
CREATE OR ALTER PROCEDURE SAVE_DOC_INVENTARIO_EM_STKMOVS (ANO INTEGER, NUMERO INTEGER, TIPO_DOC VARCHAR(5),
                                                          SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE DATA DATE;
DECLARE VARIABLE FILIAL VARCHAR(3);
DECLARE VARIABLE ARMAZEM_DOC INTEGER;
DECLARE VARIABLE TIPO_ARMAZEM INTEGER;
DECLARE VARIABLE OPERADOR VARCHAR(30);
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE ARTIGO VARCHAR(40);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE UN VARCHAR(5);
DECLARE VARIABLE QF DOUBLE PRECISION;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE QS DOUBLE PRECISION;
DECLARE VARIABLE P DOUBLE PRECISION;
DECLARE VARIABLE LOTES SMALLINT;
DECLARE VARIABLE SERIES SMALLINT;
DECLARE VARIABLE LOTE VARCHAR(40);
DECLARE VARIABLE LOTE_ORIGEM VARCHAR(40);
DECLARE VARIABLE DATA_1 DATE;
DECLARE VARIABLE DATA_2 DATE;
DECLARE VARIABLE D DOUBLE PRECISION;
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE EXTRA VARCHAR(40);
DECLARE VARIABLE HOR VARCHAR(20);
DECLARE VARIABLE VER VARCHAR(20);
BEGIN
    SELECT ESTADO, DATA, FILIAL, ARMAZEM_ID FROM DOC_INVENTARIO
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :ESTADO, :DATA, :FILIAL, :ARMAZEM_DOC;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_DOC_NAO_EXISTE;
    IF (ESTADO IS DISTINCT FROM 1) THEN EXCEPTION E_DOC_NAO_FECHADO;
    SELECT ARMAZEM_ID FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC INTO :TIPO_ARMAZEM;

    IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS
                 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                   AND ANULADO = 0 AND STK_OK = 1)) THEN
        EXCEPTION E_DOC_JA_LANCADO;
    DELETE FROM STOCK_MOVIMENTOS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0;

    RESULTADO = 2;
    OPERADOR = RDB$GET_CONTEXT('USER_SESSION', 'APP_USER');
    FOR SELECT L.LINHA, UPPER(L.REF_ARTIGO), L.ARMAZEM_ID, L.QTD, L.UNIDADE, COALESCE(L.QTD_FACTOR, 1),
               COALESCE(L.QTD_TOTAL, 0), COALESCE(L.QTD_STOCK, 0), COALESCE(L.PRECO_BASE, 0),
               COALESCE(L.TEM_LOTES, 0), COALESCE(L.TEM_SERIES, 0), UPPER(L.LOTE)
          FROM DOC_INVENTARIO_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND COALESCE(L.REF_ARTIGO, '') <> ''
         ORDER BY L.LINHA
          INTO :LINHA, :ARTIGO, :W, :QTD, :UN, :QF, :QT, :QS, :P, :LOTES, :SERIES, :LOTE
    DO
    BEGIN
        IF (W IS NULL OR W <= 0) THEN W = ARMAZEM_DOC;
        IF (W IS NULL OR W <= 0) THEN W = TIPO_ARMAZEM;
        IF (W IS NULL OR W <= 0) THEN
            EXCEPTION E_SEM_ARMAZEM
                'Existem linhas sem armazém: o documento não pode movimentar stock (linha ' || LINHA || ').';

        -- A lot counted is a lot whose stock becomes the count.
        LOTE_ORIGEM = NULL;
        DATA_1 = NULL;
        DATA_2 = NULL;
        IF (LOTES = 1) THEN
        BEGIN
            SELECT FIRST 1 UPPER(T.LOTE), UPPER(T.LOTE_ORIGEM), T.DATA_FABRICO, T.DATA_VALIDADE
              FROM DOC_INVENTARIO_LOTES T
             WHERE T.TIPO_DOC = :TIPO_DOC AND T.SERIE = :SERIE AND T.ANO = :ANO AND T.NUMERO = :NUMERO
               AND T.LINHA = :LINHA
             ORDER BY T.ID
              INTO :COD, :LOTE_ORIGEM, :DATA_1, :DATA_2;
            IF (ROW_COUNT > 0 AND COALESCE(:COD, '') <> '') THEN LOTE = COD;
        END
        IF (LOTES = 1 AND COALESCE(LOTE, '') <> '') THEN
            D = ARREDONDAR(QT - COALESCE((SELECT S.STOCK FROM STOCK_ARMAZENS S
                                           WHERE S.ARTIGO_ID = :ARTIGO AND S.CODIGO = :LOTE AND S.ARMAZEM_ID = :W
                                             AND S.IS_NUMSERIE = 0 AND S.IS_REFERENCIA = 0 AND S.IS_LOTE = 1), 0), 6);
        ELSE
            D = ROUND(CAST(QT - QS AS NUMERIC(18, 8)), 6);

        IF (D <> 0) THEN
        BEGIN
            INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA, ARMAZEM_ID,
                                          ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD,
                                          UN_ID, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1, DESCONTO_2, DESCONTO_3,
                                          PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO, OPERADOR)
            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA), EXTRACT(WEEK FROM :DATA),
                    :DATA, :LINHA, :W, :ARTIGO, :ARTIGO, '', '', 0, 0, 0, :QTD, :UN, :QF, ABS(:D), :P, 0, 0, 0, :P,
                    SIGN(:D), 0, 0, :OPERADOR);
            RESULTADO = 1;
            IF (LOTES = 1 AND COALESCE(LOTE, '') <> '') THEN
                INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                              ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA, DATA_1, DATA_2, HOR, VER,
                                              IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, UN_ID, QTD_FACTOR, QTD_TOTAL,
                                              PRECO, DESCONTO_1, DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA,
                                              STK_OK, ANULADO, OPERADOR)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                        EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :LOTE, :LOTE_ORIGEM, :DATA_1, :DATA_2,
                        '', '', 0, 0, 1, :QTD, :UN, :QF, ABS(:D), :P, 0, 0, 0, :P, SIGN(:D), 0, 0, :OPERADOR);
        END

        -- The count is the truth for the warehouse's serial numbers.
        IF (SERIES = 1) THEN
        BEGIN
            FOR SELECT UPPER(N.NUMSERIE), UPPER(N.NUMSERIE_ORIGEM)
                  FROM DOC_INVENTARIO_NUMSERIES N
                 WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO AND N.NUMERO = :NUMERO
                   AND N.LINHA = :LINHA
                   AND NOT EXISTS (SELECT 1 FROM STOCK_ARMAZENS S
                                    WHERE S.ARTIGO_ID = :ARTIGO AND S.CODIGO = UPPER(N.NUMSERIE)
                                      AND S.ARMAZEM_ID = :W AND S.IS_NUMSERIE = 1 AND S.STOCK > 0)
                  INTO :COD, :EXTRA
            DO
                INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                              ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA, HOR, VER, IS_REFERENCIA,
                                              IS_NUMSERIE, IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1,
                                              DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO,
                                              OPERADOR)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                        EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :COD, :EXTRA, '', '', 0, 1, 0, 1, 1, 1,
                        :P, 0, 0, 0, :P, 1, 0, 0, :OPERADOR);
            FOR SELECT S.CODIGO FROM STOCK_ARMAZENS S
                 WHERE S.ARTIGO_ID = :ARTIGO AND S.ARMAZEM_ID = :W AND S.IS_NUMSERIE = 1 AND S.STOCK > 0
                   AND NOT EXISTS (SELECT 1 FROM DOC_INVENTARIO_NUMSERIES N
                                    WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO
                                      AND N.NUMERO = :NUMERO AND UPPER(N.NUMSERIE) = S.CODIGO
                                      AND UPPER(N.CODIGO) = :ARTIGO)
                  INTO :COD
            DO
                INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                              ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, IS_NUMSERIE,
                                              IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1, DESCONTO_2,
                                              DESCONTO_3, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO, OPERADOR)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                        EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :COD, '', '', 0, 1, 0, 1, 1, 1, :P, 0, 0,
                        0, :P, -1, 0, 0, :OPERADOR);
        END
    END

    -- Each size/colour row with its own difference, in one pass (its line by the key).
    FOR SELECT G.LINHA, UPPER(G.CODIGO), UPPER(G.REFERENCIA), COALESCE(G.HOR, ''), COALESCE(G.VER, ''),
               ROUND(CAST(COALESCE(G.QTD_TOTAL, 0) - COALESCE(G.QTD_STOCK, 0) AS NUMERIC(18, 8)), 6),
               COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), IIF(G.ARMAZEM_ID > 0, G.ARMAZEM_ID, NULL),
                        IIF(:ARMAZEM_DOC > 0, :ARMAZEM_DOC, NULL), :TIPO_ARMAZEM),
               COALESCE(L.PRECO_BASE, G.PRECO_BASE, 0), L.UNIDADE
          FROM DOC_INVENTARIO_GRELHAS G
          LEFT JOIN DOC_INVENTARIO_LINHAS L
            ON L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO AND L.NUMERO = G.NUMERO
           AND L.LINHA = G.LINHA
         WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO
           AND COALESCE(G.REFERENCIA, '') <> '' AND COALESCE(G.CODIGO, '') <> ''
         ORDER BY G.LINHA, G.ORDEM, G.ID
          INTO :LINHA, :ARTIGO, :COD, :HOR, :VER, :D, :W, :P, :UN
    DO
        IF (D <> 0) THEN
        BEGIN
            IF (W IS NULL OR W <= 0) THEN
                EXCEPTION E_SEM_ARMAZEM
                    'Existem linhas sem armazém: o documento não pode movimentar stock (linha ' || LINHA || ').';
            INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                          ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, IS_NUMSERIE,
                                          IS_LOTE, QTD, UN_ID, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1,
                                          DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO,
                                          OPERADOR)
            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                    EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :COD, :HOR, :VER, 1, 0, 0, ABS(:D), :UN,
                    1, ABS(:D), :P, 0, 0, 0, :P, SIGN(:D), 0, 0, :OPERADOR);
            RESULTADO = 1;
        END
END^

SET TERM ; ^

COMMIT;
