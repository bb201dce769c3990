-- Promotions of a category or a genre, and the points a promotion gives at the
-- point of sale.

ALTER TABLE ARTIGOS_PROMOCOES
    ADD CATEGORIA_ID INTEGER,
    ADD GENERO_PK D_PK,
    ADD POS_MOVIMENTA_PONTOS D_BOOL,
    ADD POS_PONTOS D_VALOR,
    ADD POS_TIPO_PONTOS SMALLINT DEFAULT 0;

COMMIT;
