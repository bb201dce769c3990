-- Stock documents and counts post what their lines say, or refuse:
-- - a count's lines of one item (article or reference, warehouse, batch) post one
--   difference, a batch's against the batch's stock; a counted serial number enters
--   wherever the system had it; a negative count and a warehouse that does not exist are
--   refused naming the line;
-- - a transfer's line to the warehouse its goods leave from, and any warehouse that does
--   not exist, are refused naming the line; an arrival is written only for a departure
--   posted alone, whatever the tracking setting is now, and the pending postings list
--   such a confirmed transfer whatever the setting;
-- - a serial number cannot leave a warehouse where it is not (its stock row's trigger).

CREATE OR ALTER EXCEPTION E_ARMAZEM_INEXISTENTE 'O armazém indicado não existe.';
CREATE OR ALTER EXCEPTION E_QTD_NEGATIVA 'A quantidade contada não pode ser negativa.';
CREATE OR ALTER EXCEPTION E_NUMSERIE_REPETIDO 'Um número de série está repetido neste documento.';
CREATE OR ALTER EXCEPTION E_ARMAZEM_DESTINO 'O armazém de destino tem de ser diferente do de origem.';
CREATE OR ALTER EXCEPTION E_NUMSERIE_SEM_STOCK 'O número de série não está em stock no armazém de onde sai.';

COMMIT;

SET TERM ^ ;

-- A serial number is one item: no posting, whatever its user's or type's rights on
-- negative stock, takes it out of a warehouse where it is not. Checked on the warehouse
-- row as it is written, under the row's lock: of two postings taking the same number out
-- at once, the second finds it gone (every poster moves a warehouse row together with row
-- 0, so row 0 follows). A number already below zero may still come back in.
CREATE OR ALTER TRIGGER STOCK_ARMAZENS_NUMSERIE FOR STOCK_ARMAZENS ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
    IF (NEW.IS_NUMSERIE = 1 AND NEW.ARMAZEM_ID > 0 AND NEW.STOCK < 0 AND NEW.STOCK < OLD.STOCK) THEN
        EXCEPTION E_NUMSERIE_SEM_STOCK
            'O número de série ' || NEW.CODIGO || ' do artigo ' || NEW.ARTIGO_ID
            || ' não está em stock no armazém ' || NEW.ARMAZEM_ID || '.';
END^

-- The live, not yet applied stock movement rows of a closed stock document, written
-- from its stored lines, grid rows, serial numbers and lots. A line moves stock when it
-- has an article (REF_ARTIGO), a quantity (QTD_TOTAL <> 0) and a direction (its
-- TIPO_STK, else the document's, <> 0: a line copied from a document that already moved
-- it the same way carries 0). Each such line writes one article row, one row per grid
-- row with a quantity, one per serial number and one for its lot (more than one lot
-- raises E_VARIOS_LOTES), with STK_DELTA the line's direction (a negative quantity
-- turns it):
-- - a works document (category 7) in the line's warehouse (ARMAZEM_DESTINO_ID, else
--   the type's), FASE null whatever was asked; phase 2 has nothing to write (2);
-- - a transfer (category 6) an origin set in the header's warehouse and a destination
--   set, of the opposite direction, in the line's; a line to the header's own warehouse
--   would move nothing and raises E_ARMAZEM_DESTINO naming it. FASE null writes both
--   sets, 1 the origin (departure), 2 the destination (arrival); the rows keep the FASE
--   they were written for. Phase 2 writes only the arrival of a departure posted alone:
--   a transfer posted in one go, one whose arrival is already applied, and one that has
--   not departed answer 2.
-- Prices in base currency: PRECO = PRECO_LIQUIDO = the line's PRECO_BASE; a line of
-- price 0 enters at the article's cost (without VAT), so that an entry never pulls an
-- average cost towards 0. A line without a warehouse raises E_SEM_ARMAZEM naming it; a
-- warehouse (the header's or a line's) that TAB_ARMAZENS does not hold raises
-- E_ARMAZEM_INEXISTENTE: no stock is ever posted into a warehouse that does not exist.
-- The master row is locked first; live applied rows of the phase raise E_DOC_JA_LANCADO;
-- its live unapplied rows are replaced, so a second call leaves one set. RESULTADO 1
-- written, 2 nothing to write.
CREATE OR ALTER PROCEDURE SAVE_DOC_STOCK_EM_STKMOVS (ANO INTEGER, NUMERO INTEGER, TIPO_DOC VARCHAR(5), SERIE VARCHAR(3),
                                            FASE SMALLINT = NULL)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE DATA DATE;
DECLARE VARIABLE FILIAL VARCHAR(3);
DECLARE VARIABLE ENTIDADE_ID BIGINT;
DECLARE VARIABLE DESTINO SMALLINT;
DECLARE VARIABLE OBRA_ID BIGINT;
DECLARE VARIABLE ORIGEM INTEGER;
DECLARE VARIABLE DOC_STK SMALLINT;
DECLARE VARIABLE CATEGORIA SMALLINT;
DECLARE VARIABLE TIPO_STK SMALLINT;
DECLARE VARIABLE TIPO_ARMAZEM INTEGER;
DECLARE VARIABLE ESTADO_NS INTEGER;
DECLARE VARIABLE OPERADOR VARCHAR(30);
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE ARTIGO VARCHAR(40);
DECLARE VARIABLE L_STK SMALLINT;
DECLARE VARIABLE LW INTEGER;
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE VEND INTEGER;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE UN VARCHAR(5);
DECLARE VARIABLE QA DOUBLE PRECISION;
DECLARE VARIABLE QB DOUBLE PRECISION;
DECLARE VARIABLE QC DOUBLE PRECISION;
DECLARE VARIABLE QABC DOUBLE PRECISION;
DECLARE VARIABLE QF DOUBLE PRECISION;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE PB DOUBLE PRECISION;
DECLARE VARIABLE PRECO DOUBLE PRECISION;
DECLARE VARIABLE REF_DOC SMALLINT;
DECLARE VARIABLE REF_TIPO VARCHAR(5);
DECLARE VARIABLE REF_SERIE VARCHAR(3);
DECLARE VARIABLE REF_ANO INTEGER;
DECLARE VARIABLE REF_NUMERO INTEGER;
DECLARE VARIABLE REF_LINHA INTEGER;
DECLARE VARIABLE SENTIDO SMALLINT;
DECLARE VARIABLE CONJUNTO SMALLINT;
DECLARE VARIABLE COD VARCHAR(40);
DECLARE VARIABLE EXTRA VARCHAR(40);
DECLARE VARIABLE HOR VARCHAR(20);
DECLARE VARIABLE VER VARCHAR(20);
DECLARE VARIABLE GQT DOUBLE PRECISION;
DECLARE VARIABLE DATA_1 DATE;
DECLARE VARIABLE DATA_2 DATE;
BEGIN
    SELECT ESTADO, DATA, FILIAL, ENTIDADE_ID, DESTINO, OBRA_ID, ARMAZEM_ID, TIPO_STK
      FROM DOC_STOCKS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :ESTADO, :DATA, :FILIAL, :ENTIDADE_ID, :DESTINO, :OBRA_ID, :ORIGEM, :DOC_STK;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_DOC_NAO_EXISTE;
    IF (ESTADO IS DISTINCT FROM 1) THEN EXCEPTION E_DOC_NAO_FECHADO;

    SELECT TIPO_DOC, COALESCE(TIPO_STK, 0), ARMAZEM_ID, IIF(COALESCE(DOC_MENS, 0) = 1, ESTADO_NUMSERIE, NULL)
      FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC
      INTO :CATEGORIA, :TIPO_STK, :TIPO_ARMAZEM, :ESTADO_NS;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_TIPODOC_NAO_EXISTE;
    RESULTADO = 2;
    IF (TIPO_STK = 0) THEN EXIT;
    DOC_STK = COALESCE(DOC_STK, TIPO_STK);
    IF (CATEGORIA <> 6) THEN
    BEGIN
        -- A works document has no arrival of its own.
        IF (FASE = 2) THEN EXIT;
        FASE = NULL;
    END
    ELSE IF (FASE = 2) THEN
    BEGIN
        -- Only what left alone arrives: not a transfer that never departed (its arrival
        -- alone would make goods out of nothing), nor one posted in one go, nor an arrival
        -- already applied.
        IF (NOT EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS
                         WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                           AND ANULADO = 0 AND FASE = 1)) THEN
            EXIT;
        IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS
                     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                       AND ANULADO = 0 AND (FASE IS NULL OR (FASE = 2 AND STK_OK = 1)))) THEN
            EXIT;
    END
    IF (CATEGORIA = 6 AND (ORIGEM IS NULL OR ORIGEM <= 0)) THEN ORIGEM = TIPO_ARMAZEM;
    IF (ORIGEM > 0 AND NOT EXISTS (SELECT 1 FROM TAB_ARMAZENS WHERE ID = :ORIGEM)) THEN
        EXCEPTION E_ARMAZEM_INEXISTENTE 'O armazém ' || ORIGEM || ' não existe.';

    -- The rows this call stands for: every live row, or those of its phase.
    IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS
                 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                   AND ANULADO = 0 AND STK_OK = 1
                   AND (:FASE IS NULL OR FASE IS NULL OR FASE = :FASE))) THEN
        EXCEPTION E_DOC_JA_LANCADO;
    DELETE FROM STOCK_MOVIMENTOS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0
       AND (:FASE IS NULL OR FASE IS NULL OR FASE = :FASE);

    OPERADOR = RDB$GET_CONTEXT('USER_SESSION', 'APP_USER');
    FOR SELECT L.LINHA, UPPER(L.REF_ARTIGO), COALESCE(L.TIPO_STK, :DOC_STK, 0),
               COALESCE(L.ARMAZEM_DESTINO_ID, L.ARMAZEM_ID), L.VENDEDOR_ID, L.QTD, L.UNIDADE, L.QTD_A, L.QTD_B,
               L.QTD_C, L.QTD_ABC, L.QTD_FACTOR, L.QTD_TOTAL, COALESCE(L.PRECO_BASE, 0), L.REF_DOCUMENTO,
               L.REF_DOC_TIPO_DOC, L.REF_DOC_SERIE, L.REF_DOC_ANO, L.REF_DOC_NUMERO, L.REF_DOC_LINHA,
               (SELECT P.PRECO_CUSTO / IIF(I.INCLUIDO = 1 AND COALESCE(I.TAXA, 0) > 0, 1 + I.TAXA / 100, 1)
                  FROM ARTIGOS A
                  LEFT JOIN ARTIGOS_PRECOS P ON P.CODIGO = A.CODIGO
                  LEFT JOIN TAB_IVAS I ON I.ID = A.IVA_COMPRA_ID
                 WHERE A.CODIGO = UPPER(L.REF_ARTIGO))
          FROM DOC_STOCKS_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND COALESCE(L.REF_ARTIGO, '') <> '' AND COALESCE(L.QTD_TOTAL, 0) <> 0
         ORDER BY L.LINHA
          INTO :LINHA, :ARTIGO, :L_STK, :LW, :VEND, :QTD, :UN, :QA, :QB, :QC, :QABC, :QF, :QT, :PB, :REF_DOC,
               :REF_TIPO, :REF_SERIE, :REF_ANO, :REF_NUMERO, :REF_LINHA, :PRECO
    DO
    BEGIN
        IF (L_STK <> 0) THEN
        BEGIN
            IF (LW IS NULL OR LW <= 0) THEN LW = TIPO_ARMAZEM;
            IF (LW IS NULL OR LW <= 0 OR (CATEGORIA = 6 AND (ORIGEM IS NULL OR ORIGEM <= 0))) THEN
                EXCEPTION E_SEM_ARMAZEM
                    'Existem linhas sem armazém: o documento não pode movimentar stock (linha ' || LINHA || ').';
            IF (NOT EXISTS (SELECT 1 FROM TAB_ARMAZENS WHERE ID = :LW)) THEN
                EXCEPTION E_ARMAZEM_INEXISTENTE 'Linha ' || LINHA || ': O armazém ' || LW || ' não existe.';
            -- A transfer to where the goods already are would close moving nothing (a
            -- departure posted alone with such a line never took it out: nothing arrives).
            CONJUNTO = 1;
            IF (CATEGORIA = 6 AND LW = ORIGEM) THEN
            BEGIN
                IF (FASE IS DISTINCT FROM 2) THEN
                    EXCEPTION E_ARMAZEM_DESTINO
                        'Linha ' || LINHA || ': O armazém de destino tem de ser diferente do de origem.';
                CONJUNTO = 3;
            END
            PRECO = ARREDONDAR(IIF(PB <> 0, PB, COALESCE(PRECO, 0)), 6);
            -- Set 1: the works line, or the transfer's departure; set 2 its arrival.
            WHILE (CONJUNTO <= 2) DO
            BEGIN
                W = NULL;
                IF (CATEGORIA <> 6) THEN
                BEGIN
                    IF (CONJUNTO = 1) THEN W = LW;
                    SENTIDO = SIGN(L_STK) * SIGN(QT);
                END
                ELSE
                BEGIN
                    IF (CONJUNTO = 1 AND FASE IS DISTINCT FROM 2) THEN W = ORIGEM;
                    IF (CONJUNTO = 2 AND FASE IS DISTINCT FROM 1) THEN W = LW;
                    SENTIDO = IIF(CONJUNTO = 1, 1, -1) * SIGN(L_STK) * SIGN(QT);
                END
                IF (W IS NOT NULL) THEN
                BEGIN
                    INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                                  FASE, ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA,
                                                  IS_NUMSERIE, IS_LOTE, QTD, UN_ID, QTD_A, QTD_B, QTD_C, QTD_ABC,
                                                  QTD_FACTOR, QTD_TOTAL, PRECO, PRECO_LIQUIDO, STK_DELTA, STK_OK,
                                                  ANULADO, ENTIDADE_ID, DESTINO, VENDEDOR_ID, OBRA_ID,
                                                  REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO,
                                                  REF_DOC_NUMERO, REF_DOC_LINHA, OPERADOR)
                    VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                            EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :FASE, :W, :ARTIGO, :ARTIGO, '', '', 0, 0, 0,
                            :QTD, :UN, :QA, :QB, :QC, :QABC, :QF, ABS(:QT), :PRECO, :PRECO, :SENTIDO, 0, 0,
                            :ENTIDADE_ID, :DESTINO, :VEND, :OBRA_ID, :REF_DOC, :REF_TIPO, :REF_SERIE, :REF_ANO,
                            :REF_NUMERO, :REF_LINHA, :OPERADOR);

                    FOR SELECT UPPER(G.REFERENCIA), COALESCE(G.HOR, ''), COALESCE(G.VER, ''),
                               COALESCE(G.QTD_TOTAL, G.QTD * COALESCE(G.QTD_FACTOR, 1))
                          FROM DOC_STOCKS_GRELHAS G
                         WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO
                           AND G.NUMERO = :NUMERO AND G.LINHA = :LINHA AND COALESCE(G.QTD, 0) <> 0
                           AND COALESCE(G.REFERENCIA, '') <> ''
                         ORDER BY G.ORDEM, G.ID
                          INTO :COD, :HOR, :VER, :GQT
                    DO
                        IF (COALESCE(GQT, 0) <> 0) THEN
                            INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA,
                                                          LINHA, FASE, ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER,
                                                          IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, UN_ID, QTD_A,
                                                          QTD_B, QTD_C, QTD_ABC, QTD_FACTOR, QTD_TOTAL, PRECO,
                                                          PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO, ENTIDADE_ID,
                                                          DESTINO, VENDEDOR_ID, OBRA_ID, REF_DOCUMENTO,
                                                          REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO,
                                                          REF_DOC_NUMERO, REF_DOC_LINHA, OPERADOR)
                            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                                    EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :FASE, :W, :ARTIGO, :COD, :HOR, :VER,
                                    1, 0, 0, :QTD, :UN, :QA, :QB, :QC, :QABC, :QF, ABS(:GQT), :PRECO, :PRECO,
                                    IIF(:CATEGORIA = 6 AND :CONJUNTO = 2, -1, 1) * SIGN(:L_STK) * SIGN(:GQT), 0, 0,
                                    :ENTIDADE_ID, :DESTINO, :VEND, :OBRA_ID, :REF_DOC, :REF_TIPO, :REF_SERIE,
                                    :REF_ANO, :REF_NUMERO, :REF_LINHA, :OPERADOR);

                    FOR SELECT UPPER(S.NUMSERIE), UPPER(S.NUMSERIE_ORIGEM)
                          FROM DOC_STOCKS_NUMSERIES S
                         WHERE S.TIPO_DOC = :TIPO_DOC AND S.SERIE = :SERIE AND S.ANO = :ANO
                           AND S.NUMERO = :NUMERO AND S.LINHA = :LINHA
                         ORDER BY S.ID
                          INTO :COD, :EXTRA
                    DO
                        INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA,
                                                      LINHA, FASE, ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA,
                                                      HOR, VER, IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, UN_ID,
                                                      QTD_A, QTD_B, QTD_C, QTD_ABC, QTD_FACTOR, QTD_TOTAL, PRECO,
                                                      PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO, ENTIDADE_ID,
                                                      DESTINO, VENDEDOR_ID, OBRA_ID, ESTADO_ID, REF_DOCUMENTO,
                                                      REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO,
                                                      REF_DOC_NUMERO, REF_DOC_LINHA, OPERADOR)
                        VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                                EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :FASE, :W, :ARTIGO, :COD, :EXTRA, '', '',
                                0, 1, 0, 1, :UN, 1, 1, 1, 1, 1, 1, :PRECO, :PRECO, :SENTIDO, 0, 0, :ENTIDADE_ID,
                                :DESTINO, :VEND, :OBRA_ID, :ESTADO_NS, :REF_DOC, :REF_TIPO, :REF_SERIE, :REF_ANO,
                                :REF_NUMERO, :REF_LINHA, :OPERADOR);

                    -- The line's whole quantity moves its lot: a second lot would move it twice.
                    IF ((SELECT COUNT(*) FROM DOC_STOCKS_LOTES T
                          WHERE T.TIPO_DOC = :TIPO_DOC AND T.SERIE = :SERIE AND T.ANO = :ANO
                            AND T.NUMERO = :NUMERO AND T.LINHA = :LINHA) > 1) THEN
                        EXCEPTION E_VARIOS_LOTES;
                    FOR SELECT UPPER(T.LOTE), UPPER(T.LOTE_ORIGEM), T.DATA_FABRICO, T.DATA_VALIDADE
                          FROM DOC_STOCKS_LOTES T
                         WHERE T.TIPO_DOC = :TIPO_DOC AND T.SERIE = :SERIE AND T.ANO = :ANO
                           AND T.NUMERO = :NUMERO AND T.LINHA = :LINHA AND COALESCE(T.LOTE, '') <> ''
                         ORDER BY T.ID
                          INTO :COD, :EXTRA, :DATA_1, :DATA_2
                    DO
                        INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA,
                                                      LINHA, FASE, ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA,
                                                      DATA_1, DATA_2, HOR, VER, IS_REFERENCIA, IS_NUMSERIE,
                                                      IS_LOTE, QTD, UN_ID, QTD_A, QTD_B, QTD_C, QTD_ABC,
                                                      QTD_FACTOR, QTD_TOTAL, PRECO, PRECO_LIQUIDO, STK_DELTA,
                                                      STK_OK, ANULADO, ENTIDADE_ID, DESTINO, VENDEDOR_ID, OBRA_ID,
                                                      REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO,
                                                      REF_DOC_NUMERO, REF_DOC_LINHA, OPERADOR)
                        VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                                EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :FASE, :W, :ARTIGO, :COD, :EXTRA, :DATA_1,
                                :DATA_2, '', '', 0, 0, 1, :QTD, :UN, :QA, :QB, :QC, :QABC, :QF, ABS(:QT), :PRECO,
                                :PRECO, :SENTIDO, 0, 0, :ENTIDADE_ID, :DESTINO, :VEND, :OBRA_ID, :REF_DOC,
                                :REF_TIPO, :REF_SERIE, :REF_ANO, :REF_NUMERO, :REF_LINHA, :OPERADOR);
                    RESULTADO = 1;
                END
                CONJUNTO = CONJUNTO + 1;
            END
        END
    END
END^

-- The live, not yet applied stock rows of a closed inventory: the differences its
-- closing save stored (never recomputed here, so what moved between the count and the
-- closing stays), each d a row of QTD_TOTAL |d| and STK_DELTA the sign of d, none for
-- d = 0; PRECO = PRECO_LIQUIDO = the first line's PRECO_BASE. What is counted of an item
-- in a warehouse is the sum of every line that counts it (two shelf places, a scan and a
-- load of the same article): one difference per article, item code (the article's, or
-- a reference line's reference), warehouse and lot, against the stock stored on its
-- first line (QTD_TOTAL and QTD_STOCK both in base units), posted once; a lot's against
-- the lot's stock in the warehouse, for its lot row and its article row. The stored grid
-- rows (a reference line's ORDEM -1 row included) likewise per article, reference and
-- warehouse. The serial numbers of an article in a warehouse: each counted there and not
-- in stock there enters (+1), also one the system does not know yet, and leaves (-1,
-- with its article row) any other warehouse where it is in stock that the count does not
-- cover, since it is here; each in stock there and not counted there leaves (-1). d is
-- taken to six decimals, the figure stock keeps. The warehouse is the line's, else the
-- header's, else the type's. Refused, naming the line: a line without a warehouse
-- (E_SEM_ARMAZEM), a warehouse TAB_ARMAZENS does not hold (E_ARMAZEM_INEXISTENTE, also
-- the header's), a negative count (E_QTD_NEGATIVA), a serial number counted twice
-- (E_NUMSERIE_REPETIDO). The header row is locked first; live applied rows raise
-- E_DOC_JA_LANCADO; live unapplied ones are replaced. RESULTADO 1 written, 2 nothing to
-- write.
CREATE OR ALTER PROCEDURE SAVE_DOC_INVENTARIO_EM_STKMOVS (ANO INTEGER, NUMERO INTEGER, TIPO_DOC VARCHAR(5),
                                                          SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE DATA DATE;
DECLARE VARIABLE FILIAL VARCHAR(3);
DECLARE VARIABLE ARMAZEM_DOC INTEGER;
DECLARE VARIABLE TIPO_ARMAZEM INTEGER;
DECLARE VARIABLE WDOC INTEGER;
DECLARE VARIABLE OPERADOR VARCHAR(30);
DECLARE VARIABLE LINHA INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE ARTIGO VARCHAR(40);
DECLARE VARIABLE REF SMALLINT;
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE W2 INTEGER;
DECLARE VARIABLE QTD DOUBLE PRECISION;
DECLARE VARIABLE UN VARCHAR(5);
DECLARE VARIABLE QF DOUBLE PRECISION;
DECLARE VARIABLE QT DOUBLE PRECISION;
DECLARE VARIABLE QS DOUBLE PRECISION;
DECLARE VARIABLE P DOUBLE PRECISION;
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
    IF (ARMAZEM_DOC > 0 AND NOT EXISTS (SELECT 1 FROM TAB_ARMAZENS WHERE ID = :ARMAZEM_DOC)) THEN
        EXCEPTION E_ARMAZEM_INEXISTENTE 'O armazém ' || ARMAZEM_DOC || ' não existe.';
    WDOC = COALESCE(IIF(ARMAZEM_DOC > 0, ARMAZEM_DOC, NULL), IIF(TIPO_ARMAZEM > 0, TIPO_ARMAZEM, NULL));

    IF (EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS
                 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
                   AND ANULADO = 0 AND STK_OK = 1)) THEN
        EXCEPTION E_DOC_JA_LANCADO;
    DELETE FROM STOCK_MOVIMENTOS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ANULADO = 0;

    -- Every counted line first: where it counts, and what.
    FOR SELECT L.LINHA, COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC), COALESCE(L.QTD_TOTAL, 0)
          FROM DOC_INVENTARIO_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND COALESCE(L.REF_ARTIGO, '') <> ''
         ORDER BY L.LINHA
          INTO :LINHA, :W, :QT
    DO
    BEGIN
        IF (W IS NULL) THEN
            EXCEPTION E_SEM_ARMAZEM
                'Existem linhas sem armazém: o documento não pode movimentar stock (linha ' || LINHA || ').';
        IF (NOT EXISTS (SELECT 1 FROM TAB_ARMAZENS WHERE ID = :W)) THEN
            EXCEPTION E_ARMAZEM_INEXISTENTE 'Linha ' || LINHA || ': O armazém ' || W || ' não existe.';
        IF (QT < 0) THEN
            EXCEPTION E_QTD_NEGATIVA 'Linha ' || LINHA || ': A quantidade contada não pode ser negativa.';
    END
    FOR SELECT FIRST 1 G.LINHA FROM DOC_INVENTARIO_GRELHAS G
         WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO
           AND G.QTD_TOTAL < 0
         ORDER BY G.LINHA
          INTO :LINHA
    DO
        EXCEPTION E_QTD_NEGATIVA 'Linha ' || LINHA || ': A quantidade contada não pode ser negativa.';
    FOR SELECT FIRST 1 MIN(N.LINHA), UPPER(N.NUMSERIE) FROM DOC_INVENTARIO_NUMSERIES N
         WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO AND N.NUMERO = :NUMERO
           AND COALESCE(N.NUMSERIE, '') <> ''
         GROUP BY UPPER(N.CODIGO), UPPER(N.NUMSERIE)
        HAVING COUNT(*) > 1
          INTO :LINHA, :COD
    DO
        EXCEPTION E_NUMSERIE_REPETIDO
            'Linha ' || LINHA || ': O número de série ' || COD || ' está repetido neste documento.';

    RESULTADO = 2;
    OPERADOR = RDB$GET_CONTEXT('USER_SESSION', 'APP_USER');
    -- One difference per item counted in a warehouse (and lot), in the order of its first line.
    FOR SELECT X.ARTIGO, X.REF, X.W, X.LOTE, MIN(X.LINHA), COUNT(*), SUM(X.QT)
          FROM (SELECT L.LINHA, UPPER(L.REF_ARTIGO) AS ARTIGO,
                       IIF(COALESCE(L.IS_REFERENCIA, 0) = 1, UPPER(L.CODIGO), UPPER(L.REF_ARTIGO)) AS COD,
                       COALESCE(L.IS_REFERENCIA, 0) AS REF,
                       COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC) AS W,
                       IIF(COALESCE(L.TEM_LOTES, 0) = 1,
                           COALESCE((SELECT FIRST 1 UPPER(T.LOTE) FROM DOC_INVENTARIO_LOTES T
                                      WHERE T.TIPO_DOC = L.TIPO_DOC AND T.SERIE = L.SERIE AND T.ANO = L.ANO
                                        AND T.NUMERO = L.NUMERO AND T.LINHA = L.LINHA
                                        AND COALESCE(T.LOTE, '') <> ''
                                      ORDER BY T.ID),
                                    UPPER(COALESCE(L.LOTE, ''))),
                           '') AS LOTE,
                       COALESCE(L.QTD_TOTAL, 0) AS QT
                  FROM DOC_INVENTARIO_LINHAS L
                 WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
                   AND COALESCE(L.REF_ARTIGO, '') <> '') X
         GROUP BY X.ARTIGO, X.COD, X.REF, X.W, X.LOTE
         ORDER BY 5
          INTO :ARTIGO, :REF, :W, :LOTE, :LINHA, :N, :QT
    DO
    BEGIN
        SELECT L.QTD, L.UNIDADE, COALESCE(L.QTD_FACTOR, 1), COALESCE(L.QTD_STOCK, 0), COALESCE(L.PRECO_BASE, 0)
          FROM DOC_INVENTARIO_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND L.LINHA = :LINHA
          INTO :QTD, :UN, :QF, :QS, :P;
        -- Several lines: what they counted together, in the first one's unit.
        IF (N > 1) THEN QTD = IIF(QF <> 0, QT / QF, QT);
        LOTE_ORIGEM = NULL;
        DATA_1 = NULL;
        DATA_2 = NULL;
        -- A lot counted is a lot whose stock becomes the count.
        IF (LOTE <> '') THEN
        BEGIN
            SELECT FIRST 1 UPPER(T.LOTE_ORIGEM), T.DATA_FABRICO, T.DATA_VALIDADE
              FROM DOC_INVENTARIO_LOTES T
             WHERE T.TIPO_DOC = :TIPO_DOC AND T.SERIE = :SERIE AND T.ANO = :ANO AND T.NUMERO = :NUMERO
               AND T.LINHA = :LINHA AND UPPER(T.LOTE) = :LOTE
             ORDER BY T.ID
              INTO :LOTE_ORIGEM, :DATA_1, :DATA_2;
            D = ARREDONDAR(QT - COALESCE((SELECT S.STOCK FROM STOCK_ARMAZENS S
                                           WHERE S.ARTIGO_ID = :ARTIGO AND S.CODIGO = :LOTE AND S.ARMAZEM_ID = :W
                                             AND S.IS_NUMSERIE = 0 AND S.IS_REFERENCIA = 0 AND S.IS_LOTE = 1), 0), 6);
        END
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
            IF (LOTE <> '') THEN
                INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                              ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA, DATA_1, DATA_2, HOR, VER,
                                              IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, UN_ID, QTD_FACTOR, QTD_TOTAL,
                                              PRECO, DESCONTO_1, DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA,
                                              STK_OK, ANULADO, OPERADOR)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                        EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :LOTE, :LOTE_ORIGEM, :DATA_1, :DATA_2,
                        '', '', 0, 0, 1, :QTD, :UN, :QF, ABS(:D), :P, 0, 0, 0, :P, SIGN(:D), 0, 0, :OPERADOR);
        END
    END

    -- The count is the truth for the serial numbers of an article in a warehouse.
    FOR SELECT X.ARTIGO, X.W, MIN(X.LINHA)
          FROM (SELECT L.LINHA, UPPER(L.REF_ARTIGO) AS ARTIGO,
                       COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC) AS W
                  FROM DOC_INVENTARIO_LINHAS L
                 WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
                   AND COALESCE(L.REF_ARTIGO, '') <> '' AND COALESCE(L.TEM_SERIES, 0) = 1) X
         GROUP BY X.ARTIGO, X.W
         ORDER BY 3
          INTO :ARTIGO, :W, :LINHA
    DO
    BEGIN
        SELECT COALESCE(L.PRECO_BASE, 0) FROM DOC_INVENTARIO_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND L.LINHA = :LINHA
          INTO :P;
        -- Counted here and not in stock here: it enters, and it is no longer anywhere else.
        FOR SELECT UPPER(N.NUMSERIE), MAX(UPPER(N.NUMSERIE_ORIGEM))
              FROM DOC_INVENTARIO_NUMSERIES N
              JOIN DOC_INVENTARIO_LINHAS L
                ON L.TIPO_DOC = N.TIPO_DOC AND L.SERIE = N.SERIE AND L.ANO = N.ANO AND L.NUMERO = N.NUMERO
               AND L.LINHA = N.LINHA
             WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO AND N.NUMERO = :NUMERO
               AND COALESCE(N.NUMSERIE, '') <> '' AND UPPER(L.REF_ARTIGO) = :ARTIGO
               AND COALESCE(L.TEM_SERIES, 0) = 1
               AND COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC) = :W
             GROUP BY UPPER(N.NUMSERIE)
              INTO :COD, :EXTRA
        DO
        BEGIN
            IF (NOT EXISTS (SELECT 1 FROM STOCK_ARMAZENS S
                             WHERE S.ARTIGO_ID = :ARTIGO AND S.CODIGO = :COD AND S.ARMAZEM_ID = :W
                               AND S.IS_NUMSERIE = 1 AND S.IS_REFERENCIA = 0 AND S.IS_LOTE = 0
                               AND S.STOCK > 0)) THEN
            BEGIN
                INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                              ARMAZEM_ID, ARTIGO_ID, CODIGO, CODIGO_EXTRA, HOR, VER, IS_REFERENCIA,
                                              IS_NUMSERIE, IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1,
                                              DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO,
                                              OPERADOR)
                VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                        EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :COD, :EXTRA, '', '', 0, 1, 0, 1, 1, 1,
                        :P, 0, 0, 0, :P, 1, 0, 0, :OPERADOR);
                RESULTADO = 1;
                FOR SELECT S.ARMAZEM_ID FROM STOCK_ARMAZENS S
                     WHERE S.ARTIGO_ID = :ARTIGO AND S.CODIGO = :COD AND S.ARMAZEM_ID > 0 AND S.ARMAZEM_ID <> :W
                       AND S.IS_NUMSERIE = 1 AND S.IS_REFERENCIA = 0 AND S.IS_LOTE = 0 AND S.STOCK > 0
                       AND NOT EXISTS (SELECT 1 FROM DOC_INVENTARIO_LINHAS L
                                        WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO
                                          AND L.NUMERO = :NUMERO AND UPPER(L.REF_ARTIGO) = :ARTIGO
                                          AND COALESCE(L.TEM_SERIES, 0) = 1
                                          AND COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC)
                                              = S.ARMAZEM_ID)
                     ORDER BY S.ARMAZEM_ID
                      INTO :W2
                DO
                BEGIN
                    INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                                  ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA,
                                                  IS_NUMSERIE, IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO,
                                                  DESCONTO_1, DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA,
                                                  STK_OK, ANULADO, OPERADOR)
                    VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                            EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W2, :ARTIGO, :COD, '', '', 0, 1, 0, 1, 1, 1,
                            :P, 0, 0, 0, :P, -1, 0, 0, :OPERADOR);
                    INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                                  ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA,
                                                  IS_NUMSERIE, IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO,
                                                  DESCONTO_1, DESCONTO_2, DESCONTO_3, PRECO_LIQUIDO, STK_DELTA,
                                                  STK_OK, ANULADO, OPERADOR)
                    VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                            EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W2, :ARTIGO, :ARTIGO, '', '', 0, 0, 0, 1, 1,
                            1, :P, 0, 0, 0, :P, -1, 0, 0, :OPERADOR);
                END
            END
        END
        -- In stock here and not counted here: it leaves.
        FOR SELECT S.CODIGO FROM STOCK_ARMAZENS S
             WHERE S.ARTIGO_ID = :ARTIGO AND S.ARMAZEM_ID = :W AND S.IS_NUMSERIE = 1 AND S.IS_REFERENCIA = 0
               AND S.IS_LOTE = 0 AND S.STOCK > 0
               AND NOT EXISTS (SELECT 1 FROM DOC_INVENTARIO_NUMSERIES N
                                 JOIN DOC_INVENTARIO_LINHAS L
                                   ON L.TIPO_DOC = N.TIPO_DOC AND L.SERIE = N.SERIE AND L.ANO = N.ANO
                                  AND L.NUMERO = N.NUMERO AND L.LINHA = N.LINHA
                                WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO
                                  AND N.NUMERO = :NUMERO AND UPPER(N.NUMSERIE) = S.CODIGO
                                  AND UPPER(L.REF_ARTIGO) = :ARTIGO AND COALESCE(L.TEM_SERIES, 0) = 1
                                  AND COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), :WDOC) = :W)
             ORDER BY S.CODIGO
              INTO :COD
        DO
        BEGIN
            INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, MES, SEMANA, DATA, LINHA,
                                          ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, IS_NUMSERIE,
                                          IS_LOTE, QTD, QTD_FACTOR, QTD_TOTAL, PRECO, DESCONTO_1, DESCONTO_2,
                                          DESCONTO_3, PRECO_LIQUIDO, STK_DELTA, STK_OK, ANULADO, OPERADOR)
            VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, :FILIAL, EXTRACT(MONTH FROM :DATA),
                    EXTRACT(WEEK FROM :DATA), :DATA, :LINHA, :W, :ARTIGO, :COD, '', '', 0, 1, 0, 1, 1, 1, :P, 0, 0,
                    0, :P, -1, 0, 0, :OPERADOR);
            RESULTADO = 1;
        END
    END

    -- The size/colour rows: one difference per article, reference and warehouse.
    FOR SELECT X.ARTIGO, X.COD, X.W, MIN(X.LINHA), SUM(X.QT)
          FROM (SELECT G.LINHA, UPPER(G.CODIGO) AS ARTIGO, UPPER(G.REFERENCIA) AS COD,
                       COALESCE(G.QTD_TOTAL, 0) AS QT,
                       COALESCE(IIF(L.ARMAZEM_ID > 0, L.ARMAZEM_ID, NULL), IIF(G.ARMAZEM_ID > 0, G.ARMAZEM_ID, NULL),
                                :WDOC) AS W
                  FROM DOC_INVENTARIO_GRELHAS G
                  LEFT JOIN DOC_INVENTARIO_LINHAS L
                    ON L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO AND L.NUMERO = G.NUMERO
                   AND L.LINHA = G.LINHA
                 WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO
                   AND COALESCE(G.REFERENCIA, '') <> '' AND COALESCE(G.CODIGO, '') <> '') X
         GROUP BY X.ARTIGO, X.COD, X.W
         ORDER BY 4
          INTO :ARTIGO, :COD, :W, :LINHA, :QT
    DO
    BEGIN
        SELECT FIRST 1 COALESCE(G.HOR, ''), COALESCE(G.VER, ''), COALESCE(G.QTD_STOCK, 0),
               COALESCE(L.PRECO_BASE, G.PRECO_BASE, 0), L.UNIDADE
          FROM DOC_INVENTARIO_GRELHAS G
          LEFT JOIN DOC_INVENTARIO_LINHAS L
            ON L.TIPO_DOC = G.TIPO_DOC AND L.SERIE = G.SERIE AND L.ANO = G.ANO AND L.NUMERO = G.NUMERO
           AND L.LINHA = G.LINHA
         WHERE G.TIPO_DOC = :TIPO_DOC AND G.SERIE = :SERIE AND G.ANO = :ANO AND G.NUMERO = :NUMERO
           AND G.LINHA = :LINHA AND UPPER(G.REFERENCIA) = :COD
         ORDER BY G.ORDEM, G.ID
          INTO :HOR, :VER, :QS, :P, :UN;
        D = ROUND(CAST(QT - QS AS NUMERIC(18, 8)), 6);
        IF (D <> 0) THEN
        BEGIN
            IF (W IS NULL) THEN
                EXCEPTION E_SEM_ARMAZEM
                    'Existem linhas sem armazém: o documento não pode movimentar stock (linha ' || LINHA || ').';
            IF (NOT EXISTS (SELECT 1 FROM TAB_ARMAZENS WHERE ID = :W)) THEN
                EXCEPTION E_ARMAZEM_INEXISTENTE 'Linha ' || LINHA || ': O armazém ' || W || ' não existe.';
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
    END
END^

SET TERM ; ^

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
   AND NOT EXISTS (SELECT 1 FROM OBRAS_MOVIMENTOS O WHERE O.REF2TIPO = 18 AND O.REF2ID = M.ID)
UNION ALL
SELECT D.TIPO_DOC, D.SERIE, D.ANO, D.NUMERO, CAST('CHEGADA' AS VARCHAR(10))
  FROM DOC_STOCKS D
  JOIN TAB_TIPODOC T ON (T.CODIGO = D.TIPO_DOC)
  JOIN DOC_STOCKS_ESTADOS E ON (E.TIPO_DOC = D.TIPO_DOC AND E.SERIE = D.SERIE AND E.ANO = D.ANO
                                AND E.NUMERO = D.NUMERO)
 WHERE D.ESTADO = 1 AND T.TIPO_DOC = 6 AND COALESCE(T.TIPO_STK, 0) <> 0 AND E.CONFIRMADO = 1
   AND EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                WHERE S.TIPO_DOC = D.TIPO_DOC AND S.SERIE = D.SERIE AND S.ANO = D.ANO
                  AND S.NUMERO = D.NUMERO AND S.ANULADO = 0 AND S.FASE = 1)
   AND NOT EXISTS (SELECT 1 FROM STOCK_MOVIMENTOS S
                    WHERE S.TIPO_DOC = D.TIPO_DOC AND S.SERIE = D.SERIE AND S.ANO = D.ANO
                      AND S.NUMERO = D.NUMERO AND S.ANULADO = 0 AND S.FASE = 2);

COMMIT;
