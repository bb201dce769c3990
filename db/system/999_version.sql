-- The version a database built from these files has. It is never older than the
-- newest script in db/updates/system: move it with every new upgrade script
-- (see db/README.md).

UPDATE SISTEMA SET VER_DATE = '2027-03-09', VER_CHAR = 'A';

COMMIT;
