-- The version a company built from these files has. It is never older than the
-- newest script in db/updates/company: move it with every new upgrade script
-- (see db/README.md).

UPDATE SISTEMA SET VER_DATE = '2027-03-27', VER_CHAR = 'A';

COMMIT;
