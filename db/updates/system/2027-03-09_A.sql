-- The digest of the files the company schema and the upgrade scripts were last copied
-- from, and the transaction that copied them: a start whose files are the same and that
-- finds nothing written since compares nothing else.
ALTER TABLE SISTEMA ADD SCRIPTS_DIGEST VARCHAR(40);
ALTER TABLE SISTEMA ADD SCRIPTS_TRANSACCAO BIGINT;

COMMIT;
