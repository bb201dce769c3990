-- A person responsible for a works may be one of the program's users and answer for one
-- building unit of it.
ALTER TABLE OBRAS_CONTACTOS
    ADD FRACCAO_ID INTEGER,
    ADD USER_ID INTEGER;

COMMIT;
