-- A document line takes one lot; the VAT note of a line and of a VAT row holds what the
-- documents keep in memory (1024 characters).

CREATE EXCEPTION E_VARIOS_LOTES 'Uma linha do documento tem mais do que um lote: cada linha leva um só lote.';
ALTER TABLE DOCUMENTOS_LINHAS ALTER COLUMN IVA_OBS TYPE VARCHAR(1024);
ALTER TABLE DOCUMENTOS_IVAS ALTER COLUMN IVA_OBS TYPE VARCHAR(1024);

COMMIT;
