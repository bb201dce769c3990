-- Stock-movement documents (works documents and warehouse transfers): the stock
-- movement rows a closing writes, their works posting, reopening and voiding, and the
-- ready types a company without any of the two categories gets.

CREATE EXCEPTION E_ARMAZEM_DESTINO 'O armazém de destino tem de ser diferente do de origem.';
CREATE EXCEPTION E_NUMSERIE_SEM_STOCK 'O número de série não está em stock no armazém de onde sai.';

COMMIT;

SET TERM ^ ;

-- A serial number is one item: no posting, whatever its user's or type's rights on
-- negative stock, takes it out of a warehouse where it is not. Checked on the warehouse
-- row as it is written, under the row's lock: of two postings taking the same number out
-- at once, the second finds it gone (every poster moves a warehouse row together with row
-- 0, so row 0 follows). A number already below zero may still come back in.
CREATE TRIGGER STOCK_ARMAZENS_NUMSERIE FOR STOCK_ARMAZENS ACTIVE BEFORE UPDATE POSITION 10 AS
BEGIN
    IF (NEW.IS_NUMSERIE = 1 AND NEW.ARMAZEM_ID > 0 AND NEW.STOCK < 0 AND NEW.STOCK < OLD.STOCK) THEN
        EXCEPTION E_NUMSERIE_SEM_STOCK
            'O número de série ' || NEW.CODIGO || ' do artigo ' || NEW.ARTIGO_ID
            || ' não está em stock no armazém ' || NEW.ARMAZEM_ID || '.';
END^

SET TERM ; ^

COMMIT;

SET TERM ^ ;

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

-- The works movement of a closed stock document of a works (OBRAS_MOVIMENTOS with its
-- article lines, REF2TIPO 16): VALOR = TOTAL = the document's TOTAL (quantity x price,
-- no VAT, no discount), signed by the type's TIPOVALOR (0 materials sent, 1 returned).
-- Rows posted before for the document are replaced, so posting twice leaves one
-- movement. The key of an inventory answers 2 (an inventory has no works); so does a
-- document without a works or a type without TIPOVALOR (its earlier rows removed).
CREATE OR ALTER PROCEDURE SAVE_DOC_STOCK_EM_OBRA (NUMERO INTEGER, ANO INTEGER, TIPO_DOC VARCHAR(5), SERIE VARCHAR(3))
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE DOC_ID BIGINT;
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE OBRA BIGINT;
DECLARE VARIABLE CATEGORIA SMALLINT;
DECLARE VARIABLE TIPOVALOR SMALLINT;
DECLARE VARIABLE S SMALLINT;
DECLARE VARIABLE NOME_TIPO VARCHAR(60);
DECLARE VARIABLE MOV_ID BIGINT;
BEGIN
    RESULTADO = 2;
    SELECT TIPO_DOC, TIPOVALOR, COALESCE(DESIGNACAO, CODIGO) FROM TAB_TIPODOC WHERE CODIGO = :TIPO_DOC
      INTO :CATEGORIA, :TIPOVALOR, :NOME_TIPO;
    IF (CATEGORIA = 11) THEN EXIT;
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    DOC_ID = NULL;
    SELECT ID, ESTADO, OBRA_ID FROM DOC_STOCKS
     WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :DOC_ID, :ESTADO, :OBRA;
    IF (DOC_ID IS NULL) THEN EXCEPTION E_DOC_NAO_EXISTE;
    IF (ESTADO <> 1) THEN EXCEPTION E_DOC_NAO_FECHADO;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    DELETE FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 16 AND REF2ID = :DOC_ID;
    IF (OBRA IS NOT NULL AND TIPOVALOR IS NOT NULL) THEN
    BEGIN
        S = IIF(TIPOVALOR IN (1, 3), -1, 1);
        INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, SERIE, ENTIDADE_ID, RUBRICA_ID,
                                      VALOR, DESCONTO, IMPOSTO_VALOR, IMPOSTO_TAXA, TOTAL, VALOR_BASE,
                                      DESCONTO_BASE, IMPOSTO_VALOR_BASE, TOTAL_BASE, MOEDA_ID, CAMBIO, TIPOVALOR,
                                      REF2TIPO, REF2ID)
        SELECT OBRA_ID, DATA, CAST(NUMERO AS VARCHAR(20)),
               SUBSTRING(:NOME_TIPO || ' ' || SERIE || '/' || NUMERO FROM 1 FOR 100), TIPO_DOC, SERIE,
               ENTIDADE_ID, RUBRICA_ID, :S * COALESCE(TOTAL, 0), 0, 0, 0, :S * COALESCE(TOTAL, 0),
               :S * COALESCE(TOTAL_BASE, TOTAL, 0), 0, 0, :S * COALESCE(TOTAL_BASE, TOTAL, 0), MOEDA_ID, CAMBIO,
               :TIPOVALOR, 16, ID
          FROM DOC_STOCKS WHERE ID = :DOC_ID
        RETURNING ID INTO :MOV_ID;

        INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, DOCUMENTO, DATA, ANO, MES, SEMANA, OBRA_ID, ENTIDADE_ID,
                                              TIPO_DOC, SERIE, CODIGO, REF_ARTIGO, DESIGNACAO, QTD, UNIDADE,
                                              QTD_FACTOR, QTD_A, QTD_B, QTD_C, QTD_ABC, QTD_TOTAL, PRECO, DESCONTO,
                                              TOTAL, IMPOSTO_VALOR, IMPOSTO_TAXA, PRECO_BASE, DESCONTO_BASE,
                                              TOTAL_BASE, IMPOSTO_VALOR_BASE, RUBRICA_ID, MOEDA_ID, CAMBIO,
                                              TIPOVALOR, TIPOMOV, TIPO_ARTIGO, REF2TIPO)
        SELECT :MOV_ID, CAST(D.NUMERO AS VARCHAR(20)), D.DATA, EXTRACT(YEAR FROM D.DATA),
               EXTRACT(MONTH FROM D.DATA), EXTRACT(WEEK FROM D.DATA), D.OBRA_ID, D.ENTIDADE_ID, D.TIPO_DOC, D.SERIE,
               L.CODIGO, L.REF_ARTIGO, L.DESCRICAO, :S * COALESCE(L.QTD, 0), L.UNIDADE, L.QTD_FACTOR, L.QTD_A,
               L.QTD_B, L.QTD_C, L.QTD_ABC, :S * COALESCE(L.QTD_TOTAL, L.QTD, 0), L.PRECO, 0,
               :S * COALESCE(L.TOTAL, 0), 0, 0, L.PRECO_BASE, 0, :S * COALESCE(L.TOTAL_BASE, L.TOTAL, 0), 0,
               D.RUBRICA_ID, D.MOEDA_ID, D.CAMBIO, :TIPOVALOR, TRUNC(:TIPOVALOR / 2), COALESCE(A.TIPO_ARTIGO, 4),
               16
          FROM DOC_STOCKS D
          JOIN DOC_STOCKS_LINHAS L ON L.TIPO_DOC = D.TIPO_DOC AND L.SERIE = D.SERIE AND L.ANO = D.ANO
                                  AND L.NUMERO = D.NUMERO
          LEFT JOIN ARTIGOS A ON A.CODIGO = L.REF_ARTIGO
         WHERE D.ID = :DOC_ID AND COALESCE(L.TEM_LINHAS, 0) = 0 AND COALESCE(L.CODIGO, '') <> ''
         ORDER BY L.LINHA;
        RESULTADO = 1;
    END
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

-- Reopens (ANULAR 0) or voids (ANULAR 1) a stock document. Reopen: closed documents
-- only, and not once its transfer is confirmed (its arrival is history); void: open or
-- closed; a voided document is left as it is. A closed document first has its stock
-- taken back (PROCESSAR_STOCKS -1: both phases) and its works rows removed; then ESTADO
-- 0 (DATA_FECHO cleared) or 2. RESULTADO 1 done, 0 refused (nothing changed), -1 no such
-- document.
CREATE OR ALTER PROCEDURE ANULAR_DOC_STOCKS (TIPO VARCHAR(5), NUMERO INTEGER, ANO INTEGER, SERIE VARCHAR(3), ANULAR SMALLINT)
RETURNS (RESULTADO SMALLINT)
AS
DECLARE VARIABLE CONTEXTO VARCHAR(255);
DECLARE VARIABLE DOC_ID BIGINT;
DECLARE VARIABLE ESTADO SMALLINT;
DECLARE VARIABLE R SMALLINT;
BEGIN
    CONTEXTO = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING');
    RESULTADO = 0;
    DOC_ID = NULL;
    SELECT ID, ESTADO FROM DOC_STOCKS
     WHERE TIPO_DOC = :TIPO AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO
      WITH LOCK
      INTO :DOC_ID, :ESTADO;
    IF (DOC_ID IS NULL) THEN
    BEGIN
        RESULTADO = -1;
        EXIT;
    END
    IF (COALESCE(ANULAR, 0) = 0) THEN
    BEGIN
        IF (ESTADO <> 1) THEN EXIT;
        IF (EXISTS (SELECT 1 FROM DOC_STOCKS_ESTADOS E
                     WHERE E.TIPO_DOC = :TIPO AND E.SERIE = :SERIE AND E.ANO = :ANO AND E.NUMERO = :NUMERO
                       AND E.CONFIRMADO = 1)) THEN
            EXIT;
    END
    ELSE IF (ESTADO NOT IN (0, 1)) THEN EXIT;

    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1');
    IF (ESTADO = 1) THEN
    BEGIN
        EXECUTE PROCEDURE PROCESSAR_STOCKS :TIPO, :NUMERO, :ANO, :SERIE, -1,
                                           COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'APP_USER'), CURRENT_USER)
            RETURNING_VALUES :R;
        DELETE FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 16 AND REF2ID = :DOC_ID;
    END
    IF (COALESCE(ANULAR, 0) = 0) THEN
        UPDATE DOC_STOCKS SET ESTADO = 0, DATA_FECHO = NULL WHERE ID = :DOC_ID;
    ELSE
        UPDATE DOC_STOCKS SET ESTADO = 2 WHERE ID = :DOC_ID;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
    RESULTADO = 1;
    WHEN ANY DO
    BEGIN
        RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', CONTEXTO);
        EXCEPTION;
    END
END^

SET TERM ; ^

COMMIT;

-- The ready types of stock documents, for a company with types but none of the
-- category (a company without any type gets the whole ready set first): materials sent
-- to a works (posted there too) and a transfer between warehouses, from the lowest
-- warehouse, in series A with a counter of the year when the series exists.
SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE ANO INTEGER;
DECLARE VARIABLE ARMAZEM INTEGER;
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC)) THEN EXIT;
    ANO = EXTRACT(YEAR FROM CURRENT_DATE);
    SELECT MIN(ID) FROM TAB_ARMAZENS WHERE ID > 0 INTO :ARMAZEM;
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE TIPO_DOC = 7)
        AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'MSO')) THEN
        INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL,
                                 DOC_LANCA_OBRAS, TIPOVALOR, TIPOMOV, DOC_ADV, DOC_ACG, STK_MOV_NEG, INACTIVO,
                                 DOC_EMISSAO, DOC_SERIES, DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS,
                                 NUMERADOR_MANUAL, PRINT_NAO_FECHA, ARMAZEM_ID)
        VALUES ('MSO', 'SAÍDA DE MATERIAL PARA OBRA', 7, 1, -1, -1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 0, 0,
                :ARMAZEM);
    IF (NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE TIPO_DOC = 6)
        AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'TRA')) THEN
        INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL,
                                 DOC_LANCA_OBRAS, TIPOVALOR, TIPOMOV, DOC_ADV, DOC_ACG, STK_MOV_NEG, INACTIVO,
                                 DOC_EMISSAO, DOC_SERIES, DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS,
                                 NUMERADOR_MANUAL, PRINT_NAO_FECHA, ARMAZEM_ID)
        VALUES ('TRA', 'TRANSFERÊNCIA ENTRE ARMAZÉNS', 6, 1, -1, -1, 0, 1, 0, NULL, NULL, 0, 0, 0, 0, 1, 1, 2, 2,
                2, 0, 0, :ARMAZEM);
    IF (EXISTS (SELECT 1 FROM TAB_SERIES WHERE SERIE_ID = 'A')) THEN
        INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR)
        SELECT T.CODIGO, 'A', :ANO, 1 FROM TAB_TIPODOC T
         WHERE T.CODIGO IN ('MSO', 'TRA') AND T.TIPO_DOC IN (6, 7)
           AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES S WHERE S.CODIGO = T.CODIGO AND S.SERIE = 'A'
                                                                AND S.ANO = :ANO);
END^

SET TERM ; ^

COMMIT;
