-- Statements of the invoicing windows and rules, each under its name: the code fetches
-- them by name (InvoicingSql) and binds their parameters.

-- name: SearchEquivalencias.Equivalentes
-- The articles whose equivalent code is the typed one.
SELECT AC.ID, AC.ARTIGO_ID, AC.CODIGO, AC.FORNECEDOR_ID, AC.PRECO_CUSTO, AC.PRECO_COMPRA, AC.DESCONTO1,
       AC.DESCONTO2, AC.DESCONTO3, AC.PRECO_COMPRA_LIQUIDO, AC.PRAZO_ENTREGA, AC.COND_PAG_ID, AC.FORMA_PAG_ID,
       A.NOME
  FROM ARTIGOS_CODIGOS AC
  LEFT JOIN ARTIGOS A ON (A.CODIGO = AC.ARTIGO_ID)
 WHERE AC.CODIGO = :CODIGO
 ORDER BY AC.ARTIGO_ID

-- name: SearchAlternativos.Alternativos
-- The articles whose alternative code is the typed one.
SELECT ID, CODIGO, CODIGO_ALTERNATIVO, NOME FROM ARTIGOS WHERE CODIGO_ALTERNATIVO = :C ORDER BY CODIGO

-- name: DocEquivalencias.Artigo
SELECT CODIGO, NOME FROM ARTIGOS WHERE CODIGO = :CODIGO

-- name: DocEquivalencias.Equivalentes
-- The equivalent codes of an article, each with the article that has it as its own
-- code (if any), that article's stock in the warehouse, the brand, and the article's
-- own equivalent codes with their brands.
SELECT AC.ID, AC.ARTIGO_ID, AC.CODIGO, AC.FORNECEDOR_ID, AC.PRECO_CUSTO, AC.PRECO_COMPRA, AC.DESCONTO1,
       AC.DESCONTO2, AC.DESCONTO3, AC.PRECO_COMPRA_LIQUIDO, AC.PRAZO_ENTREGA, AC.COND_PAG_ID, AC.FORMA_PAG_ID,
       AC.LASTCHANGE, AC.MARCA_PK, TM.DESIGNACAO, S.STOCK, A.NOME, GEN_UUID() AS GUID,
       (SELECT LIST(AC2.CODIGO || ' ' || COALESCE(TM2.DESIGNACAO, ''), ', ')
          FROM ARTIGOS_CODIGOS AC2
          LEFT JOIN TAB_MARCAS TM2 ON (TM2.PK = AC2.MARCA_PK)
         WHERE AC2.ARTIGO_ID = AC.CODIGO) AS OUTRAS_REFERENCIAS
  FROM ARTIGOS_CODIGOS AC
  LEFT JOIN ARTIGOS A ON (A.CODIGO = AC.CODIGO)
  LEFT JOIN STOCK_ARMAZENS S ON (A.CODIGO = S.ARTIGO_ID AND S.ARMAZEM_ID = :ARMAZEM AND S.IS_LOTE = 0
       AND S.IS_NUMSERIE = 0 AND S.IS_REFERENCIA = 0)
  LEFT JOIN TAB_MARCAS TM ON (TM.PK = AC.MARCA_PK)
 WHERE AC.ARTIGO_ID = :CODIGO
 ORDER BY AC.CODIGO

-- name: EntradaLinhas.Formula
SELECT CODIGO, FORMULA, VARIAVEIS FROM TAB_FORMULAS WHERE CODIGO = :CODIGO

-- name: DocFact.Bloquear
-- The open document an editor holds: its row locked against other editors.
SELECT ID FROM DOCUMENTOS WHERE ID = :ID WITH LOCK

-- name: DocFact.StocksArtigo
-- The stock of a line's article in each warehouse.
SELECT S.ID, S.ARMAZEM_ID, A.NOME AS ARMAZEM, S.STOCK, S.QTD_RESERVADA, S.QTD_DISPONIVEL, S.QTD_ENC_CLI,
       S.QTD_ENC_FOR, S.QTD_PREVISTA, S.UE_DATA, S.UE_QTD, S.US_DATA, S.US_QTD
  FROM STOCK_ARMAZENS S
  LEFT JOIN TAB_ARMAZENS A ON (A.ID = S.ARMAZEM_ID)
 WHERE S.CODIGO = :CODIGO AND S.ARMAZEM_ID > 0
 ORDER BY S.ARMAZEM_ID

-- name: DocFact.UltimosMovimentos
-- The last 50 lines of an article, newest first; the editor narrows them to its
-- entity and side. The order follows the descending index on (CODIGO, DATA).
SELECT FIRST 50 DL.ID, DL.DATA, DL.QTD, DL.UNIDADE, DL.PRECO, DL.DESCONTO_1, DL.DESCONTO_2, DL.DESCONTO_3,
       DL.TOTAL, DL.NUMERO, DL.TIPO_DOC, DL.SERIE, DL.ARMAZEM_ID, DL.MOEDA_ID, DL.CAMBIO, DL.PRECO_BASE,
       DL.TOTAL_BASE, DL.IVA_ID, DL.IVA_TAXA, DL.ENTIDADE_ID, DL.DESTINO
  FROM DOCUMENTOS_LINHAS DL
 WHERE DL.CODIGO = :CODIGO
 ORDER BY DL.CODIGO DESC, DL.DATA DESC

-- name: DocFact.ListaArmazens
SELECT ID, NOME FROM TAB_ARMAZENS ORDER BY ID

-- name: DocFact.ListaUnidades
SELECT UN_ID, UN_ID AS TEXTO FROM TAB_UNIDADES ORDER BY UN_ID

-- name: DocFact.ListaIvas
SELECT ID, DESIGNACAO FROM TAB_IVAS ORDER BY ID

-- name: DocFact.ListaVendedores
SELECT ID, NOME FROM VENDEDORES WHERE COALESCE(INACTIVO, 0) = 0 ORDER BY ID

-- name: DocFact.ListaCondPag
SELECT ID, DESIGNACAO FROM TAB_CONDICOES_PAGAMENTO ORDER BY ID

-- name: DocFact.ListaFormasPag
SELECT ID, DESIGNACAO FROM TAB_FORMAS_PAGAMENTO WHERE ID >= 0 ORDER BY ID

-- name: DocFact.ListaLocais
SELECT DESIGNACAO FROM TAB_LOCAIS ORDER BY DESIGNACAO

-- name: DocFact.ListaRubricas
SELECT ID, TEXTO_COMPLETO FROM TAB_RUBRICAS ORDER BY ID

-- name: DocFact.CondicaoPagamento
SELECT DESCONTO_VENDA, DESCONTO_COMPRA FROM TAB_CONDICOES_PAGAMENTO WHERE ID = :ID

-- name: DocFact.MoradasEntidade
-- The delivery addresses of an entity of the editor's side.
SELECT M.ID, M.DESIGNACAO, M.MORADA, M.CODPOSTAL, M.LOCALIDADE, M.DISTRITO, P.DESIGNACAO AS PAIS
  FROM @@TN%CLIENTES_MORADAS@ M
  LEFT JOIN TAB_PAISES P ON (P.ID = M.PAIS)
 WHERE M.PARENT_PK = :CODIGO
 ORDER BY M.ID

-- name: DocFact.NavegarPrimeiro
-- The moves of the header's entity and works keys, over the table named by TN.
SELECT FIRST 1 T.ID FROM @@TN%CLIENTES@ T ORDER BY T.ID

-- name: DocFact.NavegarAnterior
SELECT FIRST 1 T.ID FROM @@TN%CLIENTES@ T WHERE T.ID < :ID ORDER BY T.ID DESC

-- name: DocFact.NavegarSeguinte
SELECT FIRST 1 T.ID FROM @@TN%CLIENTES@ T WHERE T.ID > :ID ORDER BY T.ID

-- name: DocFact.NavegarUltimo
SELECT FIRST 1 T.ID FROM @@TN%CLIENTES@ T ORDER BY T.ID DESC
