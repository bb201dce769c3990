-- Inventories: the stock rows of a closed count, and the inventory type a company gets
-- when it has none.

CREATE EXCEPTION E_ARMAZEM_INEXISTENTE 'O armazém indicado não existe.';
CREATE EXCEPTION E_QTD_NEGATIVA 'A quantidade contada não pode ser negativa.';
CREATE EXCEPTION E_NUMSERIE_REPETIDO 'Um número de série está repetido neste documento.';

COMMIT;

SET TERM ^ ;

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
