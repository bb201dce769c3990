-- Records others refer to are kept: the table of references and the refusal's
-- exception (their procedures and the delete triggers come with the next scripts).

CREATE EXCEPTION E_REGISTO_REFERIDO 'Este registo não pode ser eliminado: é usado noutros registos.';

CREATE TABLE REFERENCIAS (
    ID             INTEGER NOT NULL,
    TABELA_MESTRE  VARCHAR(31) NOT NULL,
    CHAVE_MESTRE   VARCHAR(31) NOT NULL,
    TABELA         VARCHAR(31) NOT NULL,
    CAMPO          VARCHAR(31) NOT NULL,
    CONDICAO       VARCHAR(200),
    DESCRICAO      VARCHAR(60) NOT NULL,
    CONSTRAINT PK_REFERENCIAS PRIMARY KEY (ID),
    CONSTRAINT UNQ_REFERENCIAS UNIQUE (TABELA_MESTRE, CHAVE_MESTRE, TABELA, CAMPO, CONDICAO)
);
CREATE SEQUENCE GEN_REFERENCIAS_ID;

COMMIT;
