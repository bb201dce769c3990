-- The second half of the building units: the notes and attachments of a unit go with
-- it (their unit ids were emptied by the version before, which created the units).
-- A unit's notes and attachments are the works' with its FRACCAO_ID: they go with it.
ALTER TABLE OBRAS_NOTAS ADD CONSTRAINT FK_OBRAS_NOTAS_FRACCAO FOREIGN KEY (FRACCAO_ID)
    REFERENCES OBRAS_FRACCOES (ID) ON UPDATE CASCADE ON DELETE CASCADE;
ALTER TABLE OBRAS_ANEXOS ADD CONSTRAINT FK_OBRAS_ANEXOS_FRACCAO FOREIGN KEY (FRACCAO_ID)
    REFERENCES OBRAS_FRACCOES (ID) ON UPDATE CASCADE ON DELETE CASCADE;

COMMIT;
