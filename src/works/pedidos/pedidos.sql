-- Requests of customers, suppliers and contacts, and their files.

-- name: LISTAGEM_PEDIDOS
-- A private request only to its creator: :U is the session's user as CRIADO_POR holds him.
SELECT V.* FROM V_LIST_PEDIDOS V WHERE ((V.PRIVADO=0) OR (V.PRIVADO=1 AND V.CRIADO_POR=:U)) ORDER BY V.DATA

-- name: LISTAGEM_PEDIDOS_R
SELECT V.* FROM V_LIST_PEDIDOS V WHERE V.PK = :PK AND ((V.PRIVADO=0) OR (V.PRIVADO=1 AND V.CRIADO_POR=:U))

-- name: Pedidos.Registo
-- The one request a record window edits (none for a new one), under the same privacy.
SELECT P.* FROM PEDIDOS P
 WHERE P.PK = :PK AND ((P.PRIVADO = 0) OR (P.PRIVADO = 1 AND P.CRIADO_POR = :U))

-- name: Pedidos.Anexos
SELECT A.ID, A.PARENT_PK, A.DESCRICAO, A.FICHEIRO, A.LASTCHANGE, A.DATA, A.HORA, A.CRIADO_POR, A.CRIADO_EM,
       A.ALTERADO_POR, A.ALTERADO_EM, A.TIPO_ID
  FROM PEDIDOS_ANEXOS A
 WHERE A.PARENT_PK = :PARENT_PK
 ORDER BY A.DATA, A.HORA, A.ID

-- name: Pedidos.EstadoConclui
SELECT E.CONCLUI_PEDIDO FROM TAB_PEDIDOS_ESTADOS E WHERE E.ID = :ID

-- name: Pedidos.Cliente
SELECT C.PK, C.NOME FROM CLIENTES C WHERE C.PK = :PK

-- name: Pedidos.Fornecedor
SELECT F.PK, F.NOME FROM FORNECEDORES F WHERE F.PK = :PK

-- name: Pedidos.Contacto
SELECT C.PK, C.NOME FROM CONTACTOS C WHERE C.PK = :PK

-- name: Pedidos.Obra
SELECT O.ID, O.NOME FROM OBRAS O WHERE O.ID = :ID
