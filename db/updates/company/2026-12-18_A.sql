-- Documents: the header columns of the line and total arithmetic (discounts of the
-- document, carriage, withholding, line count, cost, profit, weight, volume and the
-- eco totals, with their base-currency twins).

ALTER TABLE DOCUMENTOS
    ADD DESCONTO_COMERCIAL D_VALOR,
    ADD DESCONTO_PONTOS    D_VALOR,
    ADD PORTES             D_VALOR,
    ADD PORTES_BASE        D_VALOR,
    ADD IRS_DEDUZIR        D_BOOL,
    ADD IRS_TAXA           D_VALOR,
    ADD P_RETENCAO         D_VALOR,
    ADD LINHAS             INTEGER,
    ADD T_CUSTO            D_VALOR,
    ADD T_CUSTO_BASE       D_VALOR,
    ADD T_LUCRO            D_VALOR,
    ADD T_LUCRO_BASE       D_VALOR,
    ADD T_PESO             D_QTD,
    ADD T_VOLUME           D_QTD,
    ADD T_ECO_VALOR        D_VALOR,
    ADD T_ECO_VALOR_BASE   D_VALOR,
    ADD T_ECO_REEE         D_VALOR,
    ADD T_ECO_REEE_BASE    D_VALOR,
    ADD T_DIREITOS_AUTOR   D_VALOR,
    ADD T_DIREITOS_AUTOR_BASE D_VALOR;

COMMIT;
