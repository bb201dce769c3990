-- Statements of the entities windows of masterdata, each under its name; the code fetches them
-- by name (MasterdataSql) and binds their parameters.

-- name: ListContactos.SelectTabTipotelefones
SELECT ID, DESIGNACAO FROM TAB_TIPOTELEFONES

