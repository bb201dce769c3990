-- The data import: the destination's columns, a Firebird source's tables and rows. The
-- table names reach the macro TN quoted, once checked against the catalogue or the list
-- of tables offered.

-- name: ImportData.PrimeiraLinha
SELECT FIRST 1 * FROM @@TN%CLIENTES@

-- name: ImportData.Dominios
SELECT TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE)
  FROM RDB$RELATION_FIELDS RF
  WHERE RF.RDB$RELATION_NAME = :R

-- name: ImportData.TabelasFonte
SELECT TRIM(RDB$RELATION_NAME)
  FROM RDB$RELATIONS
  WHERE RDB$VIEW_BLR IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0
  ORDER BY 1

-- name: ImportData.LerFonte
SELECT * FROM @@TN%CLIENTES@
