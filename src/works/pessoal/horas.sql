-- Staff hours: the batch of a salary month and the month sheet of one employee.

-- name: HorasPessoal.Pessoa
-- An active employee, with his usual work unit (TIPO_SALARIO) and employer, and whether
-- his hours have an hourly value to be costed at (his latest pay record's, his own, or
-- his salary over its work unit).
SELECT P.ID, P.NOME, P.PATRONO_ID, P.SALARIO, P.TIPO_SALARIO, P.VALOR_HORA,
       IIF(COALESCE((SELECT FIRST 1 H.VALOR_HORA FROM PESSOAL_INFO_HIST H WHERE H.PESSOAL_ID = P.ID
                      ORDER BY H.ANO DESC, H.MES DESC, H.DATA DESC, H.HORA DESC, H.ID DESC), 0) > 0
           OR COALESCE(P.VALOR_HORA, 0) > 0
           OR (COALESCE(P.SALARIO, 0) > 0
               AND EXISTS (SELECT 1 FROM TAB_UNIDADES_TRABALHO U WHERE U.UN_ID = P.TIPO_SALARIO)), 1, 0) AS TEM_VALOR_HORA
  FROM PESSOAL P
 WHERE COALESCE(P.INACTIVO, 0) <> 1 AND P.ID = :ID

-- name: HorasPessoal.Obra
SELECT O.ID, O.NOME FROM OBRAS O WHERE O.ID = :ID

-- name: HorasPessoal.Unidades
SELECT U.ID, U.UN_ID, U.DESIGNACAO, U.FACTOR_QTD, U.FACTOR_VALOR FROM TAB_UNIDADES_TRABALHO U ORDER BY U.UN_ID

-- name: HorasPessoal.Inserir
-- One line of the batch; the database gives the row its ID and GUID.
INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, ANO, MES, DATA, DIA, HORAS, UNIDADES, UNIDADE_ID,
                           RUBRICA_ID, FACTOR_QTD, FACTOR_VALOR, OBS, OPERADOR)
VALUES (:PESSOAL_ID, :OBRA_ID, :PATRONO_ID, :ANO, :MES, :DATA, :DIA, :HORAS, :UNIDADES, :UNIDADE_ID,
        :RUBRICA_ID, :FACTOR_QTD, :FACTOR_VALOR, :OBS, :OPERADOR)
RETURNING ID, GUID

-- name: HorasPessoal.Pessoas
-- Every employee, inactive ones too: the month sheet steps through them.
SELECT P.ID, P.NOME, P.PATRONO_ID, P.SALARIO, P.TIPO_SALARIO, P.VALOR_HORA FROM PESSOAL P ORDER BY P.ID

-- name: HorasPessoal.Horas
-- One employee's hours of a salary month.
SELECT PH.ID, PH.PESSOAL_ID, PH.OBRA_ID, PH.PATRONO_ID, PH.ANO, PH.MES, PH.DATA, PH.DIA, PH.HORAS, PH.UNIDADES,
       PH.UNIDADE_ID, PH.RUBRICA_ID, PH.FACTOR_QTD, PH.FACTOR_VALOR, PH.VALOR_HORA, PH.VALOR_UNIDADE,
       PH.VALOR_TOTAL, PH.OBRA_MOV_OK, PH.OBS, PH.OPERADOR, PH.LASTCHANGE, PH.GUID,
       R.TEXTO_COMPLETO AS NOME_RUBRICA
  FROM PESSOAL_HORAS PH
  LEFT JOIN TAB_RUBRICAS R ON (R.ID = PH.RUBRICA_ID)
 WHERE PH.PESSOAL_ID = :ID AND PH.MES = :MES AND PH.ANO = :ANO
 ORDER BY PH.DATA, PH.ID
