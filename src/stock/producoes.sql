-- Productions: their component lines, the stock of serial numbers their checks read and
-- the stock rows a new posting replaces.

-- The component lines of a production (LINHA -1 is the product's), with the document
-- kit's four key parameters.
-- name: Producao.Linhas
SELECT D.* FROM PRODUCOES_LINHAS D
 WHERE D.TIPO_DOC=:TIPO_DOC AND D.NUMERO=:NUMERO AND D.ANO=:ANO AND D.SERIE=:SERIE AND D.LINHA <> -1
 ORDER BY D.LINHA

-- The stock of every serial number of an article, by warehouse.
-- name: Producao.StocksNumSerie
SELECT SA.CODIGO, SA.ARMAZEM_ID, SA.STOCK FROM STOCK_ARMAZENS SA
 WHERE SA.ARTIGO_ID = UPPER(:ARTIGO) AND SA.IS_NUMSERIE = 1 AND SA.IS_REFERENCIA = 0 AND SA.IS_LOTE = 0
   AND SA.ARMAZEM_ID > 0

-- The live rows of a production not yet applied: a new posting writes its rows anew.
-- name: Producao.EliminarMovimentosPorAplicar
DELETE FROM STOCK_MOVIMENTOS
 WHERE TIPO_DOC=:TIPO_DOC AND SERIE=:SERIE AND ANO=:ANO AND NUMERO=:NUMERO AND ANULADO=0 AND STK_OK=0

-- The open production an editor holds: its row locked against other editors.
-- name: Producoes.Bloquear
SELECT ID FROM PRODUCOES WHERE ID = :ID WITH LOCK

-- The address a production is sent to: its own client's, by the client's text key.
-- name: Producoes.EmailCliente
SELECT C.EMAIL FROM CLIENTES C WHERE C.PK = :PK

-- The technicians a labour row or the header may name: the active staff.
-- name: Producoes.Tecnicos
SELECT P.PK, P.NOME FROM PESSOAL P WHERE COALESCE(P.INACTIVO, 0) = 0 ORDER BY P.NOME

-- The production tasks.
-- name: Producoes.Tarefas
SELECT CAST(T.ID AS VARCHAR(15)) AS PK, T.DESIGNACAO FROM TAB_TAREFAS_PRODUCAO T ORDER BY T.DESIGNACAO

-- The client of a production by its text key: its name.
-- name: Producoes.NomeCliente
SELECT C.NOME FROM CLIENTES C WHERE C.PK = :PK

-- The client list of the production editor's " Cliente " box, in the order of its ID:
-- the first, the one before or after :PK, the last.
-- name: Producoes.ClientePrimeiro
SELECT FIRST 1 C.PK FROM CLIENTES C WHERE C.PK > '' ORDER BY C.ID

-- name: Producoes.ClienteAnterior
SELECT FIRST 1 C.PK FROM CLIENTES C
 WHERE C.PK > '' AND C.ID < (SELECT FIRST 1 X.ID FROM CLIENTES X WHERE X.PK = :PK)
 ORDER BY C.ID DESC

-- name: Producoes.ClienteSeguinte
SELECT FIRST 1 C.PK FROM CLIENTES C
 WHERE C.PK > '' AND C.ID > (SELECT FIRST 1 X.ID FROM CLIENTES X WHERE X.PK = :PK)
 ORDER BY C.ID

-- name: Producoes.ClienteUltimo
SELECT FIRST 1 C.PK FROM CLIENTES C WHERE C.PK > '' ORDER BY C.ID DESC
