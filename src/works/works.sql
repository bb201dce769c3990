-- Figures the works, staff and equipment windows read from the database's own
-- summaries.

-- name: Pessoal.Mes
-- One employee's month as the database keeps it from the hours and the pay records.
SELECT I.PESSOAL_ID, I.ANO, I.MES, I.SALARIO, I.UNIDADE_ID, I.FACTOR_QTD, I.FACTOR_VALOR, I.VALOR_HORA, I.VALES,
       I.PREMIOS, I.DESCONTOS, I.DEDUCOES, I.NUMERO_HORAS, I.TOTAL_HORAS, I.A_RECEBER, I.FECHADO, I.OBS
  FROM PESSOAL_INFO I
 WHERE I.PESSOAL_ID = :PESSOAL_ID AND I.ANO = :ANO AND I.MES = :MES

-- name: Equipamentos.Rentabilidade
-- One equipment's applied costs, what its usage earned on works and the balance.
SELECT I.EQUIPAMENTO_ID, I.CUSTOS, I.RECEITAS, I.SALDO, I.SALDO_P, I.CONSUMOS, I.CONSUMOS_P, I.MANUTENCOES,
       I.MANUTENCOES_P, I.SEGUROS, I.SEGUROS_P, I.AQUISICAO, I.AQUISICAO_P, I.OUTROS, I.OUTROS_P, I.CONTADOR,
       I.CONSUMO_MEDIO
  FROM EQUIPAMENTOS_INFO I
 WHERE I.EQUIPAMENTO_ID = :EQUIPAMENTO_ID
