-- Initial rows of a new installation. The first company and its users' access are
-- written by the program at first run, after its database file exists.

INSERT INTO SISTEMA (ID, VER_OK) VALUES (1, 1);

INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO, DECIMAIS) VALUES ('EUR', 'EURO', 1, 2);

-- The administrators' group and its first user: full access, every option, and no
-- password yet (the login makes them choose one).
INSERT INTO USERS (NOME, CHAVE, GRUPO, ACESSO_TOTAL, DOC_PAP, DOC_PFD, DOC_PAI, DOC_PAA, STK_PAP, STK_MSN,
                   DOC_VAC, CLI_BCC, ALTERA_SERIE, DOC_LUCRO, PODE_MUDAR_PASSWORD, DOC_ALTERA_CAMBIO,
                   CONSULTA_DOC_OUTRA_SERIE, ALERTA_AVENCAS, STK_PRECO_CUSTO, STK_PRECO_VENDA,
                   IGNORA_BLOQUEIO_CC, ACEDE_BACKOFFICE, ACEDE_POS, POS_FECHA_CAIXA, POS_EMITE_VALES,
                   POS_PAGA_VALES, POS_MOVIMENTA_CAIXA, POS_CFA, POS_PAG, VISIBLE)
VALUES ('ADMINISTRADORES', '', NULL, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1,
        1, 1, 1, 1,
        1, 1, 1, 1, 1,
        1, 1, 1, 1, 1);

INSERT INTO USERS (NOME, CHAVE, GRUPO, ACESSO_TOTAL, DOC_PAP, DOC_PFD, DOC_PAI, DOC_PAA, STK_PAP, STK_MSN,
                   DOC_VAC, CLI_BCC, ALTERA_SERIE, DOC_LUCRO, PODE_MUDAR_PASSWORD, DOC_ALTERA_CAMBIO,
                   CONSULTA_DOC_OUTRA_SERIE, ALERTA_AVENCAS, STK_PRECO_CUSTO, STK_PRECO_VENDA,
                   IGNORA_BLOQUEIO_CC, ACEDE_BACKOFFICE, ACEDE_POS, POS_FECHA_CAIXA, POS_EMITE_VALES,
                   POS_PAGA_VALES, POS_MOVIMENTA_CAIXA, POS_CFA, POS_PAG, VISIBLE)
SELECT 'ADMINISTRADOR', '', G.USER_ID, 1, 1, 1, 1, 1, 1, 1,
       1, 1, 1, 1, 1, 1,
       1, 1, 1, 1,
       1, 1, 1, 1, 1,
       1, 1, 1, 1, 1
  FROM USERS G
 WHERE G.NOME = 'ADMINISTRADORES' AND G.GRUPO IS NULL;

-- The templates the program ships (copied into the reports folder when missing), for
-- every user: the commercial documents' and the delivery notes'.
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (11, 'Factura.xml', 'Documento comercial');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (11, 'GuiaRemessa.xml', 'Guia de remessa ou de transporte');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (12, 'Recibo.xml', 'Recibo de cliente');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (13, 'Orcamento.xml', 'Orçamento');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (14, 'Encomenda.xml', 'Encomenda');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (15, 'MovimentoStock.xml', 'Movimento de stock');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (16, 'AutoMedicao.xml', 'Auto de medição');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (20, 'Inventario.xml', 'Inventário');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (17, 'Producao.xml', 'Ordem de Produção');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (12, 'Pagamento.xml', 'Pagamento a fornecedor');
INSERT INTO REPORTS (TIPO, FICHEIRO, DESCRICAO) VALUES (60670, 'Cheque.xml', 'Cheques');

COMMIT;
