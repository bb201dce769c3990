-- Equipment usage: the batch of any equipment and the sheet of one equipment.

-- name: HorasEquipamentos.Equipamento
-- An active equipment with its three units and their prices.
SELECT E.ID, E.NOME, E.UNIDADE1_ID, E.PRECO_UN1, E.UNIDADE2_ID, E.PRECO_UN2, E.UNIDADE3_ID, E.PRECO_UN3
  FROM EQUIPAMENTOS E
 WHERE COALESCE(E.INACTIVO, 0) = 0 AND E.ID = :ID

-- name: HorasEquipamentos.Unidades
SELECT U.UN_ID, U.DESIGNACAO FROM TAB_UNIDADES U ORDER BY U.UN_ID

-- name: HorasEquipamentos.Inserir
-- One line of the batch; the database gives the row its ID, GUID and periods.
INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, UNIDADE_ID, VALOR_UN, VALOR_TOTAL, RUBRICA_ID,
                                OBS, OPERADOR)
VALUES (:EQUIPAMENTO_ID, :OBRA_ID, :DATA, :QTD, :UNIDADE_ID, :VALOR_UN, :VALOR_TOTAL, :RUBRICA_ID, :OBS, :OPERADOR)
RETURNING ID, GUID

-- name: HorasEquipamentos.Equipamentos
-- Every equipment, inactive ones too: the sheet steps through them.
SELECT E.ID, E.NOME, E.UNIDADE1_ID, E.PRECO_UN1 FROM EQUIPAMENTOS E ORDER BY E.ID

-- name: HorasEquipamentos.Horas
-- One equipment's usage rows.
SELECT H.ID, H.EQUIPAMENTO_ID, H.OBRA_ID, H.DATA, H.ANO, H.MES, H.SEMANA, H.QTD, H.UNIDADE_ID, H.VALOR_UN,
       H.VALOR_TOTAL, H.RUBRICA_ID, H.OBRA_MOV_OK, H.OBS, H.OPERADOR, H.LASTCHANGE, H.GUID, O.NOME AS NOME_OBRA
  FROM EQUIPAMENTOS_HORAS H
  LEFT JOIN OBRAS O ON (O.ID = H.OBRA_ID)
 WHERE H.EQUIPAMENTO_ID = :MAS_ID
 ORDER BY H.DATA, H.ID
