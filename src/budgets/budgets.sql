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
