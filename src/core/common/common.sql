-- Statements of the common area of core, engine and windows, each under its name:
-- the code fetches them by name (CoreSql) and binds their parameters.

-- name: Reports.SelectReports
SELECT R.FICHEIRO FROM REPORTS R WHERE R.TIPO = :TIPO AND (R.USER_ID IS NULL OR R.USER_ID = :USER_ID) ORDER BY R.ID

-- name: Reports.InsertReports
INSERT INTO REPORTS (TIPO, FICHEIRO) VALUES (:TIPO, :FICHEIRO)

-- name: SavedFilters.SelectFiltros
SELECT ID, CATEGORIA, NOME, DESCRICAO, FILTRO, DADOS, TIPO, USER_ID, PRIVADO FROM FILTROS WHERE ID = :ID

-- name: SchemaNames.SelectRdbrelations
SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :R

-- name: SchemaNames.SelectRdbrelationFields
SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :R AND RDB$FIELD_NAME = :F

-- name: SchemaNames.SelectRdbrelations2
SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :R AND RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0

-- name: SchemaNames.SelectRdbrelationFields2
SELECT TRIM(RF.RDB$FIELD_NAME), RF.RDB$DESCRIPTION FROM RDB$RELATION_FIELDS RF WHERE RF.RDB$RELATION_NAME = :R AND RF.RDB$DESCRIPTION IS NOT NULL

