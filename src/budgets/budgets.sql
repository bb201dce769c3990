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

-- The state of a listed budget version and of a listed report: only closed or void ones
-- are printed from a list.
-- name: ListasOrcamentos.EstadoOrcamento
SELECT ESTADO FROM ORCAMENTOS
 WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE AND VERSAO = :VERSAO

-- name: ListasOrcamentos.EstadoMedicao
SELECT ESTADO FROM MEDICOES WHERE NUMERO = :NUMERO AND TIPO_DOC = :TIPO_DOC AND ANO = :ANO AND SERIE = :SERIE

-- The stored lines of a measurement report (the document kit's four key parameters), in
-- chapter order, with the accumulated figures derived from the balances.
-- name: AutosMedicao.Linhas
SELECT DL.*,
       (DL.QTD_TOTAL - DL.SALDO_ANT_QTD) AS ACUM_ANT_QTD,
       (DL.TOTAL - DL.SALDO_ANT_VALOR) AS ACUM_ANT_VALOR,
       (100 - DL.SALDO_ANT_PERCENT) AS ACUM_ANT_PERCENT,
       (DL.QTD_TOTAL - DL.SALDO_DEP_QTD) AS ACUM_DEP_QTD,
       (DL.TOTAL - DL.SALDO_DEP_VALOR) AS ACUM_DEP_VALOR,
       (100 - DL.SALDO_DEP_PERCENT) AS ACUM_DEP_PERCENT
  FROM MEDICOES_LINHAS DL
 WHERE DL.TIPO_DOC=:TIPO_DOC AND DL.NUMERO=:NUMERO AND DL.ANO=:ANO AND DL.SERIE=:SERIE
 ORDER BY DL.CAPITULO, DL.LINHA

-- The internal number a report of the works and side would take now (a proposal: the
-- save numbers it under the numerators' unique key). Reports without works count among
-- themselves, as works 0.
-- name: AutosMedicao.Numerador
SELECT MAX(N.NUMERO_AUTO) AS NUMERADOR FROM MEDICOES_NUMERADORES N
 WHERE N.DESTINO = :DESTINO AND N.OBRA_ID = COALESCE(:OBRA_ID, 0)

-- name: AutosMedicao.NumeradorDoDocumento
SELECT N.OBRA_ID, N.DESTINO, N.NUMERO_AUTO FROM MEDICOES_NUMERADORES N
 WHERE N.TIPO_DOC = :TIPO_DOC AND N.SERIE = :SERIE AND N.ANO = :ANO AND N.NUMERO = :NUMERO

-- name: AutosMedicao.EliminarNumerador
DELETE FROM MEDICOES_NUMERADORES
 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO

-- name: AutosMedicao.InserirNumerador
INSERT INTO MEDICOES_NUMERADORES (TIPO_DOC, SERIE, ANO, NUMERO, OBRA_ID, DESTINO, NUMERO_AUTO)
VALUES (:TIPO_DOC, :SERIE, :ANO, :NUMERO, COALESCE(:OBRA_ID, 0), :DESTINO, :NUMERO_AUTO)

-- name: AutosMedicao.GravarNumeroAuto
UPDATE MEDICOES SET NUMERO_AUTO = :NUMERO_AUTO
 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO

-- The budget versions a report of the side may measure: closed and awarded, newest first.
-- name: AutosMedicao.OrcamentosAdjudicados
SELECT O.ID, O.TIPO_DOC, O.SERIE, O.ANO, O.NUMERO, O.VERSAO, O.DATA, O.ENTIDADE_ID, O.OBRA_ID, O.MOEDA_ID,
       O.CAMBIO
  FROM ORCAMENTOS O
 WHERE O.DESTINO = :DESTINO AND O.ESTADO = 1 AND O.ADJUDICADO = 1
 ORDER BY O.DATA DESC, O.NUMERO DESC, O.VERSAO DESC

-- name: AutosMedicao.Bloquear
-- The open report an editor holds: its row locked against other editors.
SELECT ID FROM MEDICOES WHERE ID = :ID WITH LOCK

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

-- name: OrcEditor.Bloquear
-- The open version an editor holds: its own row locked against other editors (the
-- budget's other versions stay free).
SELECT ID FROM ORCAMENTOS WHERE ID = :ID WITH LOCK

-- name: OrcEditor.ObraEmTodasAsVersoes
-- A works chosen while the budget is not being edited belongs to every version of it
-- that is not void.
UPDATE ORCAMENTOS SET OBRA_ID = :OBRA_ID
 WHERE TIPO_DOC = :TIPO_DOC AND SERIE = :SERIE AND ANO = :ANO AND NUMERO = :NUMERO AND ESTADO <> 2

-- name: OrcEditor.ListaEstados
SELECT ID, DESIGNACAO FROM TAB_ESTADOSORCAMENTOS ORDER BY ID

-- name: OrcEditor.Rubricas
-- The heading tree: dotted codes, a node's parent its code less the last group.
SELECT R.ID, R.TEXTO, R.TEXTO_COMPLETO, R.FASE, R.NIVEL, R.TIPO, R.PARENT_ID FROM TAB_RUBRICAS R ORDER BY R.ID
