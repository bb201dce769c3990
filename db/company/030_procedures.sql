-- Procedures of the company settings.

SET TERM ^ ;

-- CHECK_TABGERAL_FILIAL: RESULTADO > 0 when the branch FILIAL has its settings row
-- in TAB_GERAL, 0 otherwise ('' or NULL is the main branch). A code longer than any
-- branch is simply not found.
CREATE PROCEDURE CHECK_TABGERAL_FILIAL (FILIAL VARCHAR(40))
RETURNS (RESULTADO INTEGER)
AS
BEGIN
    SELECT COUNT(*) FROM TAB_GERAL T WHERE T.FILIAL = COALESCE(:FILIAL, '') INTO :RESULTADO;
END^

SET TERM ; ^

COMMIT;
