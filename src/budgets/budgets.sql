-- The fast lists of budgets and measurement reports: a row per budget version and per
-- report, newest first (the views' descending index on date and number).

-- name: ListasOrcamentos.OrcamentosClientes
SELECT * FROM V_FASTLISTORCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasOrcamentos.OrcamentosFornecedores
SELECT * FROM V_FASTLISTORCS_FOR V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasOrcamentos.MedicoesClientes
SELECT * FROM V_FASTLISTMEDS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasOrcamentos.MedicoesFornecedores
SELECT * FROM V_FASTLISTMEDS_FOR V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: Orcamento.ArtigosDasLinhas
-- The articles of the codes of one budget version's stored lines, by code or by bar code
-- as a line's code is looked up, read in one statement when the budget loads. The
-- columns of the engine's article table (DocKind.Artigos).
SELECT A.*, AP.PRECO_CUSTO, AP.PRECO_COMPRA, AP.PRECO_VENDA1, AP.PRECO_VENDA2, AP.PRECO_VENDA3,
       AP.PRECO_VENDA4, AP.PRECO_VENDA5, AP.DESCONTO1, AP.DESCONTO2, AP.DESCONTO3, AP.DESCONTO1_VENDA,
       AP.DESCONTO2_VENDA, AP.DESCONTO3_VENDA, AP.DESCONTO_MAXIMO
  FROM (SELECT DISTINCT L.CODIGO FROM ORCAMENTOS_LINHAS L
         WHERE L.TIPO_DOC = :TIPO_DOC AND L.SERIE = :SERIE AND L.ANO = :ANO AND L.NUMERO = :NUMERO
           AND L.VERSAO = :VERSAO AND L.CODIGO > '') C
  JOIN ARTIGOS A ON (A.CODIGO = C.CODIGO OR A.CODIGO_BARRAS1 = C.CODIGO OR A.CODIGO_BARRAS2 = C.CODIGO)
  LEFT JOIN ARTIGOS_PRECOS AP ON (AP.CODIGO = A.CODIGO)

-- name: Orcamento.ArtigosDosCustos
-- The articles of the codes of one budget version's stored cost rows, read in one
-- statement when an open budget loads them (as Orcamento.ArtigosDasLinhas).
SELECT A.*, AP.PRECO_CUSTO, AP.PRECO_COMPRA, AP.PRECO_VENDA1, AP.PRECO_VENDA2, AP.PRECO_VENDA3,
       AP.PRECO_VENDA4, AP.PRECO_VENDA5, AP.DESCONTO1, AP.DESCONTO2, AP.DESCONTO3, AP.DESCONTO1_VENDA,
       AP.DESCONTO2_VENDA, AP.DESCONTO3_VENDA, AP.DESCONTO_MAXIMO
  FROM (SELECT DISTINCT K.REF_ARTIGO AS CODIGO FROM ORCAMENTOS_CUSTOS K
         WHERE K.TIPO_DOC = :TIPO_DOC AND K.SERIE = :SERIE AND K.ANO = :ANO AND K.NUMERO = :NUMERO
           AND K.VERSAO = :VERSAO AND K.REF_ARTIGO > '') C
  JOIN ARTIGOS A ON (A.CODIGO = C.CODIGO OR A.CODIGO_BARRAS1 = C.CODIGO OR A.CODIGO_BARRAS2 = C.CODIGO)
  LEFT JOIN ARTIGOS_PRECOS AP ON (AP.CODIGO = A.CODIGO)
