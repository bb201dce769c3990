-- The grid analyses' own statements.

-- name: Analise.SelectTipoDoc
SELECT TIPO_DOC, DESTINO, FORMULARIO1 FROM TAB_TIPODOC WHERE CODIGO = :CODIGO
