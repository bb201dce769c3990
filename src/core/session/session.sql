-- Statements of the session windows of core, each under its name; the code fetches them
-- by name (CoreSql) and binds their parameters.

-- name: LoginDlg.SelectUsers
SELECT USER_ID, NOME FROM USERS WHERE GRUPO > -1 AND ACEDE_BACKOFFICE = 1 ORDER BY NOME

-- name: LoginDlg.SelectUsers2
SELECT USER_ID, NOME, CHAVE, ACESSO_TOTAL, PODE_MUDAR_PASSWORD FROM USERS WHERE USER_ID = :ID AND GRUPO > -1 AND ACEDE_BACKOFFICE = 1

-- name: LoginDlg.UpdateUsers
UPDATE USERS SET CHAVE = :CHAVE WHERE USER_ID = :ID

-- name: LoginDlg.UpdateUsers2
UPDATE USERS SET CHAVE = :CHAVE WHERE USER_ID = :ID

-- name: LoginDlg.SelectUsers3
SELECT USER_ID, NOME FROM USERS WHERE GRUPO > -1 ORDER BY NOME

-- name: SelectEmpresaDlg.SelectUserEmpresas
SELECT E.NOME, E.ZONA, E.EMPRESA_ID FROM USER_EMPRESAS U JOIN EMPRESAS E ON E.EMPRESA_ID = U.EMPRESA_ID WHERE U.USER_ID = :USER_ID ORDER BY E.NOME

-- name: SelectEmpresaDlg.SelectEmpresas
SELECT NOME, ZONA, EMPRESA_ID FROM EMPRESAS ORDER BY NOME

