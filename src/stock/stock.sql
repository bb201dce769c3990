-- The fast lists of orders, stock documents, productions and inventories: every document
-- of the kind, newest first (the views' descending index on date and number).

-- name: ListasStock.EncomendasClientes
SELECT * FROM V_FASTLISTENCS_CLI V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.EncomendasFornecedores
SELECT * FROM V_FASTLISTENCS_FOR V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.DocStocks
SELECT * FROM V_FASTLISTDOC_STOCKS V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.Producoes
SELECT * FROM V_FASTLISTPRODUCOES V ORDER BY V.DATA DESC, V.NUMERO DESC

-- name: ListasStock.Inventarios
SELECT * FROM V_FASTLISTINVENTARIOS V ORDER BY V.DATA DESC, V.NUMERO DESC
