-- The financial discount of a document, which the lines copied from it carry along.

ALTER TABLE DOCUMENTOS ADD DESCONTO_FINANCEIRO D_VALOR;
