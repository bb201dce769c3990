-- The stock of the colour/size references and of the serial numbers, for their stock
-- lists.

-- The stock of the colour/size references and of the serial numbers with what names
-- them: a reference's colour and size with their names, a number's origin and warranties.
-- The references' are those of the warehouses themselves; the serial numbers' keep the
-- warehouse-0 row, which a list leaves out when it wants only the warehouses.
CREATE VIEW V_ANALISE_STOCKS_GRELHAS AS
SELECT V.*, G.HOR, G.ORDEM, G.REFERENCIA, LV.DESIGNACAO AS NOME_TAMANHO, G.VER, LH.DESIGNACAO AS NOME_COR
  FROM V_ANALISE_STOCKS_TODOS V
  JOIN ARTIGOS_GRELHAS G ON (G.CODIGO = V.ARTIGO_ID AND G.REFERENCIA = V.CODIGO)
  LEFT JOIN TAB_GRELHAS_LINHAS LH ON (LH.CODIGO = V.GRELHAS_MEDIDA_HOR AND LH.MEDIDA = G.HOR)
  LEFT JOIN TAB_GRELHAS_LINHAS LV ON (LV.CODIGO = V.GRELHAS_MEDIDA_VER AND LV.MEDIDA = G.VER)
 WHERE V.IS_REFERENCIA = 1 AND V.ARMAZEM_ID > 0;

CREATE VIEW V_ANALISE_STOCKS_NUMSERIES AS
SELECT V.*, N.NUMSERIE_ORIGEM, N.GARANTIA_CLI, N.GARANTIA_FOR
  FROM V_ANALISE_STOCKS_TODOS V
  LEFT JOIN ARTIGOS_NUMSERIES N ON (N.CODIGO = V.ARTIGO_ID AND N.NUMSERIE = V.CODIGO)
 WHERE V.IS_NUMSERIE = 1;

COMMIT;
