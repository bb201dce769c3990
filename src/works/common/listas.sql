-- Reference data the works windows share.

-- name: ListasObras.Rubricas
SELECT R.ID, R.TEXTO, R.TEXTO_COMPLETO, R.FASE FROM TAB_RUBRICAS R ORDER BY R.ID

-- name: ListasObras.RubricasEquipamentos
SELECT R.ID, R.TEXTO FROM TAB_RUBRICAS_EQ R ORDER BY R.ID
