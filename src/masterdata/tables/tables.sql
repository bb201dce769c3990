-- Statements of the tables windows of masterdata, each under its name; the code fetches them
-- by name (MasterdataSql) and binds their parameters.

-- name: Tabelas_EstadosFraccoes.SelectTabEstadosFraccoes
SELECT ID, DESIGNACAO, COR_FUNDO, COR_TEXTO FROM TAB_ESTADOS_FRACCOES ORDER BY ID

-- name: Tabelas_Formas_PagamentoDlg.SelectTabFormasPagamento
SELECT ID, DESIGNACAO, MOSTRA_POS, IMAGEM_POS, LASTCHANGE FROM TAB_FORMAS_PAGAMENTO WHERE ID >= 0 ORDER BY ID

-- name: Tabelas_PessoalDlg.SelectPessoal
SELECT NOME, ID, FILIAL, PK FROM PESSOAL ORDER BY NOME

-- name: Tabelas_PessoalDlg.InsertPessoal
INSERT INTO PESSOAL (FILIAL, NOME) VALUES (:FILIAL, :NOME) RETURNING ID

-- name: Tabelas_PessoalDlg.UpdatePessoal
UPDATE PESSOAL SET FILIAL = :FILIAL, PK = :PK, NOME = :NOME WHERE ID = :OLD_ID

-- name: Tabelas_PessoalDlg.DeletePessoal
DELETE FROM PESSOAL WHERE ID = :OLD_ID

-- name: Tabelas_SeriesDlg.SelectTabSeries
SELECT ID, SERIE_ID, DESIGNACAO, LASTCHANGE FROM TAB_SERIES ORDER BY SERIE_ID

-- name: Tabelas_SeriesDlg.InsertTabSeries
INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES (:SERIE_ID, :DESIGNACAO)

-- name: Tabelas_SeriesDlg.UpdateTabSeries
UPDATE TAB_SERIES SET SERIE_ID = :SERIE_ID, DESIGNACAO = :DESIGNACAO WHERE SERIE_ID = :OLD_SERIE_ID

-- name: Tabelas_SeriesDlg.DeleteTabSeries
DELETE FROM TAB_SERIES WHERE SERIE_ID = :OLD_SERIE_ID

-- name: Tabelas_UniTrabalhoDlg.SelectTabUnidadesTrabalho
SELECT ID, UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR FROM TAB_UNIDADES_TRABALHO ORDER BY UN_ID

-- name: Tabelas_UniTrabalhoDlg.UpdateTabUnidadesTrabalho
UPDATE TAB_UNIDADES_TRABALHO SET DESIGNACAO = :DESIGNACAO, FACTOR_QTD = :FACTOR_QTD, FACTOR_VALOR = :FACTOR_VALOR WHERE UN_ID = :OLD_UN_ID

-- name: Tabelas_UniTrabalhoDlg.DeleteTabUnidadesTrabalho
DELETE FROM TAB_UNIDADES_TRABALHO WHERE UN_ID = :OLD_UN_ID

