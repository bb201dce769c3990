-- The report kinds of the building units, the digital archive and the requests list, so
-- "Relatórios" lists their templates.
UPDATE OR INSERT INTO TIPO_REPORTS (TIPO, DESCRICAO, PARENT_TIPO) VALUES (20020, 'Gestão de Fracções', 70300) MATCHING (TIPO);
UPDATE OR INSERT INTO TIPO_REPORTS (TIPO, DESCRICAO, PARENT_TIPO) VALUES (80600, 'Arquivo Digital', -1) MATCHING (TIPO);
UPDATE OR INSERT INTO TIPO_REPORTS (TIPO, DESCRICAO, PARENT_TIPO) VALUES (80700, 'Listagem de Pedidos/Suporte', -1) MATCHING (TIPO);
