-- Statements of the forms area of core, engine and windows, each under its name:
-- the code fetches them by name (CoreSql) and binds their parameters.

-- name: ContentFormBase.SelectTabTipodoc
SELECT TIPO_DOC, DESTINO FROM TAB_TIPODOC WHERE CODIGO = :CODIGO

-- name: ContentFormBase.SelectDocumentos
SELECT FIRST 1 NUMERO
  FROM DOCUMENTOS
  WHERE TIPO_DOC=:TIPO AND NUMERO_ORIGEM=:NUMERO AND ANO=:ANO AND SERIE=:SERIE AND ENTIDADE_ID=:ENTIDADE

