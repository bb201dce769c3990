-- The employees of one monthly salary closing: filled by the closing at its start and
-- emptied when its transaction ends, so that its statements join the list instead of
-- carrying the ids in their text. PAGAR 1: paid by this closing; CUSTEAR 1: its hours
-- costed on the works by it.
CREATE GLOBAL TEMPORARY TABLE PESSOAL_FECHO_MES (
    PESSOAL_ID  BIGINT NOT NULL,
    PAGAR       SMALLINT DEFAULT 0 NOT NULL,
    CUSTEAR     SMALLINT DEFAULT 0 NOT NULL,
    CONSTRAINT PK_PESSOAL_FECHO_MES PRIMARY KEY (PESSOAL_ID)
) ON COMMIT DELETE ROWS;

COMMIT;
