-- The ready inventory type prints with the inventory template the program ships where it
-- names none.

UPDATE TAB_TIPODOC SET FORMULARIO1 = 'Inventario.xml', FORMULARIO1_COPIAS = 1, FORMULARIO1_PDF = 1,
                       FORMULARIO1_PDF_COPIAS = 1
 WHERE CODIGO = 'INV' AND TIPO_DOC = 11 AND FORMULARIO1 IS NULL;

COMMIT;
