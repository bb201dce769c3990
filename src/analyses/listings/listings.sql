-- The entity listings' selects; a QUERIES row of the same name takes their place.

-- name: LISTAGEM_CLIENTES
SELECT C.ID, C.PK AS ENTIDADE_PK, C.NOME, C.NIF, C.LOCALIDADE, C.TELEFONE1, C.EMAIL, C.VENDEDOR_ID,
       C.CC_PLAFOND
FROM CLIENTES C
ORDER BY C.NOME
