-- Statements of the backups area of core, engine and windows, each under its name:
-- the code fetches them by name (CoreSql) and binds their parameters.

-- name: Backups.SelectMondatabase
SELECT MON$DATABASE_NAME FROM MON$DATABASE

-- name: Backups.SelectMondatabase2
SELECT MON$BACKUP_STATE FROM MON$DATABASE

-- name: Backups.SelectMonattachments
SELECT COUNT(*)
  FROM MON$ATTACHMENTS
  WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0

-- name: BackupsSetup.SelectEmpresas
SELECT EMPRESA_ID, NOME, LOCALIZACAO, SERVER_TIPO, SERVER_NOME FROM EMPRESAS ORDER BY NOME

