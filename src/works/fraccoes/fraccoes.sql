-- The building units of a works: its units, their payment lines and the overdue
-- instalments of every works.

-- name: Fraccoes.Unidades
SELECT F.* FROM OBRAS_FRACCOES F WHERE F.OBRA_ID = :OBRA_ID ORDER BY F.BLOCO, F.ANDAR, F.FRACCAO, F.ID

-- name: Fraccoes.Pagamentos
SELECT P.* FROM OBRAS_FRACCOES_PAGAMTS P WHERE P.FRACCAO_ID = :FRACCAO_ID ORDER BY P.DATA, P.ID

-- name: Fraccoes.Notas
-- The unit's notes: the works' notes that name it.
SELECT N.* FROM OBRAS_NOTAS N WHERE N.FRACCAO_ID = :FRACCAO_ID ORDER BY N.DATA, N.HORA, N.ID

-- name: Fraccoes.Pedidos
-- What the unit's buyer asked for, by date.
SELECT P.* FROM OBRAS_FRACCOES_PEDIDOS P WHERE P.FRACCAO_ID = :FRACCAO_ID ORDER BY P.DATA, P.ID

-- name: Fraccoes.Anexos
-- The unit's attachments, never their content: it is read and written by the ID alone.
SELECT A.ID, A.PARENT_ID, A.FRACCAO_ID, A.USER_ID, A.TIPO_ID, A.DESCRICAO, A.FICHEIRO, A.DATA, A.HORA, A.CRIADO_POR,
       A.CRIADO_EM, A.ALTERADO_POR, A.ALTERADO_EM
  FROM OBRAS_ANEXOS A
 WHERE A.FRACCAO_ID = :FRACCAO_ID
 ORDER BY A.ID

-- name: Fraccoes.Pendentes
-- Per works and unit, the instalments due on :HOJE or before and not received: how many
-- and how much, with the unit's designation and buyer, by works.
SELECT A.OBRA_ID, A.FRACCAO_ID, A.NUMERO, A.VALOR, O.NOME AS NOME_OBRA, F.DESIGNACAO, C.NOME AS NOME_CLIENTE
  FROM (SELECT P.OBRA_ID, P.FRACCAO_ID, COUNT(*) AS NUMERO, SUM(P.VALOR) AS VALOR
          FROM OBRAS_FRACCOES_PAGAMTS P
         WHERE P.DATA <= :HOJE AND P.RECEBIDO = 0
         GROUP BY P.OBRA_ID, P.FRACCAO_ID) A
  LEFT JOIN OBRAS O ON O.ID = A.OBRA_ID
  LEFT JOIN OBRAS_FRACCOES F ON F.ID = A.FRACCAO_ID
  LEFT JOIN CLIENTES C ON C.ID = F.CLIENTE_ID
 ORDER BY A.OBRA_ID, A.FRACCAO_ID

-- name: Fraccoes.Estados
SELECT E.ID, E.DESIGNACAO, E.COR_FUNDO, E.COR_TEXTO FROM TAB_ESTADOS_FRACCOES E ORDER BY E.ID

-- name: Fraccoes.Cliente
SELECT C.ID FROM CLIENTES C WHERE C.ID = :ID

-- name: Fraccoes.ObraNotas
-- The notes of every unit of a works, with the unit they name.
SELECT N.*, F.DESIGNACAO AS NOME_FRACCAO
  FROM OBRAS_NOTAS N
  JOIN OBRAS_FRACCOES F ON F.ID = N.FRACCAO_ID
 WHERE N.OBRA_ID = :OBRA_ID
 ORDER BY N.DATA, N.HORA, N.ID

-- name: Fraccoes.ObraAnexos
-- The attachments of every unit of a works, never their content.
SELECT A.ID, A.PARENT_ID, A.FRACCAO_ID, A.USER_ID, A.TIPO_ID, A.DESCRICAO, A.FICHEIRO, A.DATA, A.HORA, A.CRIADO_POR,
       A.CRIADO_EM, A.ALTERADO_POR, A.ALTERADO_EM, F.DESIGNACAO AS NOME_FRACCAO
  FROM OBRAS_ANEXOS A
  JOIN OBRAS_FRACCOES F ON F.ID = A.FRACCAO_ID
 WHERE A.PARENT_ID = :OBRA_ID
 ORDER BY A.ID

-- name: Fraccoes.ObraPedidos
-- The buyers' requests of every unit of a works, with the unit and the state's name.
SELECT P.*, F.DESIGNACAO AS NOME_FRACCAO, E.DESIGNACAO AS NOME_ESTADO
  FROM OBRAS_FRACCOES_PEDIDOS P
  JOIN OBRAS_FRACCOES F ON F.ID = P.FRACCAO_ID
  LEFT JOIN TAB_ESTADOS_FRACCOES E ON E.ID = P.ESTADO_ID
 WHERE P.OBRA_ID = :OBRA_ID
 ORDER BY P.DATA, P.ID

-- name: Fraccoes.ObraPagamentos
-- The payment plans of every unit of a works, by date.
SELECT P.*, F.DESIGNACAO AS NOME_FRACCAO
  FROM OBRAS_FRACCOES_PAGAMTS P
  JOIN OBRAS_FRACCOES F ON F.ID = P.FRACCAO_ID
 WHERE P.OBRA_ID = :OBRA_ID
 ORDER BY P.DATA, P.ID

-- name: Fraccoes.Tipologias
SELECT T.ID, T.DESIGNACAO FROM TAB_TIPOLOGIAS T ORDER BY T.ID

-- name: Fraccoes.Vendedores
SELECT V.ID, V.NOME FROM VENDEDORES V ORDER BY V.NOME, V.ID

-- name: Fraccoes.Bancos
SELECT B.ID, B.NOME FROM TAB_BANCOS B ORDER BY B.NOME, B.ID
