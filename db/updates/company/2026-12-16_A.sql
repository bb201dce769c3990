-- The stock posting: applying and reversing the movement rows of a document
-- (PROCESSAR_STOCKS) with what follows from them: stock by warehouse and its
-- statistics, costs and article prices, serial numbers and lots, the satisfied
-- quantities and situation of the orders the document was copied from, the invoiced
-- state of the documents it was made from, and its customer points.

CREATE EXCEPTION E_DELTA_INVALIDO 'Um lançamento só pode ser aplicado (1) ou anulado (-1).';
CREATE EXCEPTION E_DESTINO_INVALIDO 'A encomenda tem um destino desconhecido: não pode ser lançada.';

-- Order headers: the key and the columns the postings keep (the order documents
-- complete the table).
CREATE TABLE ENCOMENDAS (
    ID                    D_ID NOT NULL,
    TIPO_DOC              D_TIPO_DOC NOT NULL,
    SERIE                 D_SERIE,
    ANO                   INTEGER NOT NULL,
    NUMERO                INTEGER NOT NULL,
    FILIAL                VARCHAR(3),
    DATA                  DATE,
    ESTADO                SMALLINT DEFAULT 0 NOT NULL,
    DESTINO               SMALLINT,
    ENTIDADE_ID           D_ID,
    SITUACAO              SMALLINT DEFAULT 0 NOT NULL,
    QTD_TOTAL             D_QTD DEFAULT 0,
    QTD_SATISFEITA        D_QTD DEFAULT 0,
    QTD_PENDENTE          D_QTD DEFAULT 0,
    PER_SATISFEITA        NUMERIC(9,2) DEFAULT 0,
    PER_PENDENTE          NUMERIC(9,2) DEFAULT 100,
    SATISFEITO_MANUAL     D_BOOL NOT NULL,
    SATISFEITO_MANUAL_POR D_OPERADOR,
    REFERENCIA            VARCHAR(30),
    DESCONTO_FINAL        D_VALOR,
    DESCONTO_FINANCEIRO   D_VALOR,
    OPERADOR              D_OPERADOR,
    LASTCHANGE            TIMESTAMP,
    CONSTRAINT PK_ENCOMENDAS PRIMARY KEY (ID),
    CONSTRAINT UNQ_ENCOMENDAS UNIQUE (TIPO_DOC, SERIE, ANO, NUMERO)
);

CREATE SEQUENCE GEN_ENCOMENDAS_ID;

SET TERM ^ ;

CREATE TRIGGER ENCOMENDAS_BIU FOR ENCOMENDAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
    IF (INSERTING AND NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_ENCOMENDAS_ID;
    NEW.LASTCHANGE = CURRENT_TIMESTAMP;
END^

SET TERM ; ^
