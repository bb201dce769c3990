-- Statements of the users area of core, engine and windows, each under its name:
-- the code fetches them by name (CoreSql) and binds their parameters.

-- name: UsersAdmin.SelectUsers
SELECT USER_ID, NOME, GRUPO FROM USERS ORDER BY NOME, USER_ID

-- name: UsersAdmin.SelectUsers2
SELECT USER_ID, NOME, GRUPO FROM USERS WHERE USER_ID = :ID

-- name: UsersAdmin.SelectUsers3
SELECT FIRST 1 GRUPO FROM USERS WHERE UPPER(NOME) = :NOME AND USER_ID <> :ID

-- name: UsersAdmin.SelectUsers4
SELECT CHAVE FROM USERS WHERE USER_ID = :ID

-- name: UsersAdmin.InsertUsers
INSERT INTO USERS (USER_ID, NOME, USERNAME, CHAVE, GRUPO) VALUES (:ID, :NOME, NULL, :CHAVE, :GRUPO)

-- name: UsersAdmin.UpdateUsers
UPDATE USERS SET NOME = :NOME, USERNAME = NULL, CHAVE = '' WHERE USER_ID = :ID

-- name: UsersAdmin.UpdateUsers2
UPDATE USERS SET NOME = :NOME, GRUPO = :GRUPO, CHAVE = :CHAVE WHERE USER_ID = :ID

-- name: UsersAdmin.UpdateUsers3
UPDATE USERS SET NOME = :NOME, GRUPO = :GRUPO WHERE USER_ID = :ID

-- name: UsersAdmin.SelectUsers5
SELECT * FROM USERS WHERE USER_ID = :ID

-- name: UsersAdmin.SelectUserEmpresas
SELECT UE.EMPRESA_ID, E.NOME
  FROM USER_EMPRESAS UE
  JOIN EMPRESAS E ON E.EMPRESA_ID = UE.EMPRESA_ID
  WHERE UE.USER_ID = :USER_ID
  ORDER BY E.NOME

-- name: UsersAdmin.SelectUserEmpresas2
SELECT 1 FROM USER_EMPRESAS WHERE USER_ID = :U AND EMPRESA_ID = :E

-- name: UsersAdmin.DeleteUserEmpresas
DELETE FROM USER_EMPRESAS WHERE USER_ID = :U AND EMPRESA_ID = :E

-- name: UsersAdmin.SelectUsers6
SELECT * FROM USERS WHERE USER_ID = :ID

-- name: UsersAdmin.SelectUsers7
SELECT FIRST 1 1 FROM USERS WHERE GRUPO = :ID

-- name: UsersAdmin.DeleteUsers
DELETE FROM USERS WHERE USER_ID = :ID AND GRUPO IS NULL

-- name: UsersAdmin.DeleteUsers2
DELETE FROM USERS WHERE USER_ID = :ID AND GRUPO IS NOT NULL

