-- Statements of the articles windows of masterdata, each under its name; the code fetches them
-- by name (MasterdataSql) and binds their parameters.

-- name: FichaArtigosExpressForm.SelectTabGeral
SELECT * FROM TAB_GERAL T WHERE T.FILIAL = CAST(:FILIAL AS VARCHAR(20))

-- name: FichaArtigosExpressForm.SelectTabUnidades
SELECT T.ID, T.UN_ID, T.DESIGNACAO, T.FORMULA_ID FROM TAB_UNIDADES T ORDER BY UN_ID

-- name: FichaArtigosExpressForm.SelectTabIvas
SELECT T.ID, T.DESIGNACAO, T.TAXA, T.INCLUIDO FROM TAB_IVAS T ORDER BY ID

-- name: FichaArtigosExpressForm.SelectTabCategoriasArtigos
SELECT T.ID, T.DESIGNACAO FROM TAB_CATEGORIAS_ARTIGOS T ORDER BY T.ID

-- name: FichaArtigosExpressForm.SelectTabMarcas
SELECT PK, DESIGNACAO FROM TAB_MARCAS

-- name: FichaArtigosExpressForm.SelectTabFamilias
SELECT ID, TEXTO, TEXTO_COMPLETO, FASE, NIVEL, TIPO, PARENT_ID FROM TAB_FAMILIAS ORDER BY ID

-- name: FichaArtigosExpressForm.SelectTabSubFamilias
SELECT ID, TEXTO, TEXTO_COMPLETO, FASE, NIVEL, TIPO, PARENT_ID FROM TAB_SUB_FAMILIAS ORDER BY ID

-- name: FichaNumSeriesForm.UpdateArtigosNumseries
UPDATE ARTIGOS_NUMSERIES SET OBS=:OBS, GARANTIA_FOR=:GARANTIA_FOR, GARANTIA_CLI=:GARANTIA_CLI WHERE CODIGO=:OLD_CODIGO AND NUMSERIE=:OLD_NUMSERIE

-- name: GestaoPrecosForm.ibtMarcas
SELECT PK, DESIGNACAO FROM TAB_MARCAS ORDER BY DESIGNACAO

-- name: GestaoPrecosForm.ibtTiposCliente
SELECT ID, DESIGNACAO FROM TAB_TIPO_ENTIDADES ORDER BY ID

-- name: GestaoPrecosForm.ibtSeries
SELECT SERIE_ID, DESIGNACAO FROM TAB_SERIES ORDER BY SERIE_ID

-- name: GestaoPrecosForm.ibtGeneros
SELECT PK, DESIGNACAO FROM TAB_GENEROS ORDER BY DESIGNACAO

-- name: GestaoPrecosForm.ibtCategorias
SELECT ID, DESIGNACAO FROM TAB_CATEGORIAS_ARTIGOS ORDER BY ID

