-- Every awarded budget version's control rebuilt by the procedures the script before
-- brought: what is left to 6 decimals, and the totals with the composite lines counted.

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE VARIABLE T VARCHAR(5);
DECLARE VARIABLE S VARCHAR(3);
DECLARE VARIABLE A INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE V CHAR(1);
BEGIN
    FOR SELECT DISTINCT C.TIPO_DOC, C.SERIE, C.ANO, C.NUMERO, C.VERSAO FROM ORCAMENTOS_CONTROLO C
          INTO :T, :S, :A, :N, :V
    DO
        EXECUTE PROCEDURE ORCAMENTO_CONTROLO_RECALCULAR :T, :S, :A, :N, :V;
END^

SET TERM ; ^

COMMIT;
