-- Staff pay records: the batch of a salary month's pay facts.

-- name: FinanPessoal.UltimoMes
-- The employee's latest month as the database keeps it.
SELECT FIRST 1 I.PESSOAL_ID, I.ANO, I.MES, I.VALOR_HORA, I.SALARIO, I.UNIDADE_ID
  FROM PESSOAL_INFO I
 WHERE I.PESSOAL_ID = :ID
 ORDER BY I.ANO DESC, I.MES DESC

-- name: FinanPessoal.Inserir
-- One pay record; the database gives it its ID.
INSERT INTO PESSOAL_INFO_HIST (PESSOAL_ID, DATA, HORA, ANO, MES, SALARIO, VALOR_HORA, UNIDADE_ID, FACTOR_QTD,
                               FACTOR_VALOR, VALES, PREMIOS, DESCONTOS, DEDUCOES, OPERADOR, OBS)
VALUES (:PESSOAL_ID, :DATA, :HORA, :ANO, :MES, :SALARIO, :VALOR_HORA, :UNIDADE_ID, :FACTOR_QTD,
        :FACTOR_VALOR, :VALES, :PREMIOS, :DESCONTOS, :DEDUCOES, :OPERADOR, :OBS)
RETURNING ID
