-- System database (kelvamar.fdb): what the program brings with it. Named SQL texts,
-- the report types, the schema of a new company and the upgrade scripts of the
-- general and company databases. The program fills SCRIPT_KELVAMAR and the
-- UPDATES_* tables from db/ at every start (see db/README.md).

CREATE DOMAIN D_BOOL AS SMALLINT DEFAULT 0 CHECK (VALUE IS NULL OR VALUE IN (0, 1));
CREATE DOMAIN D_MEMO AS BLOB SUB_TYPE TEXT;

-- One row: the company schema and this database's own version.
CREATE TABLE SISTEMA (
    ID              SMALLINT DEFAULT 1 NOT NULL,
    SCRIPT_KELVAMAR D_MEMO,
    VER_DATE        DATE,
    VER_CHAR        VARCHAR(10),
    VER_OK          D_BOOL,
    -- The digest of the files SCRIPT_KELVAMAR and UPDATES_* were last copied from,
    -- and the transaction that copied them: a later write to them makes it stale.
    SCRIPTS_DIGEST     VARCHAR(40),
    SCRIPTS_TRANSACCAO BIGINT,
    CONSTRAINT PK_SISTEMA PRIMARY KEY (ID),
    CONSTRAINT CHK_SISTEMA_UMA_LINHA CHECK (ID = 1)
);

-- Named SQL texts, found by NOME in upper case.
CREATE TABLE QUERIES (
    ID        INTEGER NOT NULL,
    NOME      VARCHAR(100) NOT NULL,
    "SQL"     D_MEMO,
    DESCRICAO VARCHAR(255),
    CONSTRAINT PK_QUERIES PRIMARY KEY (ID),
    CONSTRAINT UNQ_QUERIES_NOME UNIQUE (NOME)
);

-- The tree of report types; PARENT_TIPO = -1 at the top.
CREATE TABLE TIPO_REPORTS (
    TIPO        INTEGER NOT NULL,
    DESCRICAO   VARCHAR(100) NOT NULL,
    PARENT_TIPO INTEGER DEFAULT -1 NOT NULL,
    CONSTRAINT PK_TIPO_REPORTS PRIMARY KEY (TIPO)
);

-- Upgrade scripts, one per version (date, letter). ESPECIAL = 1: the whole text is
-- one statement; otherwise statements end with ";" (SET TERM allowed).
CREATE TABLE UPDATES_GERAL (
    ID           INTEGER NOT NULL,
    VERSAO_DATA  DATE NOT NULL,
    VERSAO_LETRA VARCHAR(10) NOT NULL,
    SQL_SCRIPT   D_MEMO,
    ESPECIAL     D_BOOL,
    CONSTRAINT PK_UPDATES_GERAL PRIMARY KEY (ID),
    CONSTRAINT UNQ_UPDATES_GERAL_VERSAO UNIQUE (VERSAO_DATA, VERSAO_LETRA)
);

CREATE TABLE UPDATES_EMPRESAS (
    ID           INTEGER NOT NULL,
    VERSAO_DATA  DATE NOT NULL,
    VERSAO_LETRA VARCHAR(10) NOT NULL,
    SQL_SCRIPT   D_MEMO,
    ESPECIAL     D_BOOL,
    CONSTRAINT PK_UPDATES_EMPRESAS PRIMARY KEY (ID),
    CONSTRAINT UNQ_UPDATES_EMPRESAS_VERSAO UNIQUE (VERSAO_DATA, VERSAO_LETRA)
);

COMMIT;
