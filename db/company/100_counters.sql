-- Key generators of customers, suppliers, salesmen, works, staff and equipment:
-- the company settings show and set them as the subjects' counters. Each subject's
-- table, when it comes, takes its generator as it is here.

CREATE SEQUENCE GEN_CLIENTES_ID;
CREATE SEQUENCE GEN_FORNECEDORES_ID;
CREATE SEQUENCE GEN_VENDEDORES_ID;
CREATE SEQUENCE GEN_OBRAS_ID;
CREATE SEQUENCE GEN_PESSOAL_ID;
CREATE SEQUENCE GEN_EQUIPAMENTOS_ID;

COMMIT;
