-- Reference data the works windows share.

-- name: ListasObras.Rubricas
SELECT R.ID, R.TEXTO, R.TEXTO_COMPLETO, R.FASE FROM TAB_RUBRICAS R ORDER BY R.ID
