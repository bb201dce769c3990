-- The digest of the files the company schema and the upgrade scripts were last copied
-- from: a start whose files are the same compares it alone.
ALTER TABLE SISTEMA ADD SCRIPTS_DIGEST VARCHAR(40);

COMMIT;
