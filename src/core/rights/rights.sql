-- Statements of the rights area of core, engine and windows, each under its name:
-- the code fetches them by name (CoreSql) and binds their parameters.

-- name: AcessosTree.SelectUserAcessos
SELECT MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA
  FROM USER_ACESSOS
  WHERE USER_ID = :USER_ID

-- name: AcessosTree.UpdateUserAcessos
UPDATE OR INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA)
  VALUES (:USER_ID, :MENU_ID, :ACEDE, :CRIA, :ELIMINA, :ALTERA, :IMPRIME, :EXPORTA)
  MATCHING (USER_ID, MENU_ID)

