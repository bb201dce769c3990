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
