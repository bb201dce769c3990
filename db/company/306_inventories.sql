-- Inventories: the stock rows of a closed count, and the inventory type a company gets
-- when it has none.

SET TERM ^ ;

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

-- A company with document types but none of inventories gets one: a count that sets
-- the stock, numbered by the program in series A of this year.
INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, SINAL,
                         DOC_LANCA_OBRAS, DOC_ADV, DOC_ACG, STK_MOV_NEG, INACTIVO, DOC_EMISSAO, DOC_SERIES,
                         DECIMAIS_PRECO, DECIMAIS_QTD, DECIMAIS_TOTAIS, NUMERADOR_MANUAL, PRINT_NAO_FECHA,
                         ARMAZEM_ID, FORMULARIO1, FORMULARIO1_COPIAS, FORMULARIO1_PDF, FORMULARIO1_PDF_COPIAS)
SELECT 'INV', 'INVENTÁRIO', 11, 0, 1, -1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 0, 0,
       (SELECT MIN(ID) FROM TAB_ARMAZENS WHERE ID > 0), 'Inventario.xml', 1, 1, 1
  FROM RDB$DATABASE
 WHERE EXISTS (SELECT 1 FROM TAB_TIPODOC)
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE TIPO_DOC = 11)
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'INV');

INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR)
SELECT 'INV', 'A', EXTRACT(YEAR FROM CURRENT_DATE), 1
  FROM RDB$DATABASE
 WHERE EXISTS (SELECT 1 FROM TAB_TIPODOC WHERE CODIGO = 'INV' AND TIPO_DOC = 11)
   AND EXISTS (SELECT 1 FROM TAB_SERIES WHERE SERIE_ID = 'A')
   AND NOT EXISTS (SELECT 1 FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'INV');

COMMIT;
