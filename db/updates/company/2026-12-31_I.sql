-- An article's last movements, newest first (the editors' "Últimos Movimentos").
CREATE DESCENDING INDEX IDX_DOCUMENTOS_LINHAS_CODIGO ON DOCUMENTOS_LINHAS (CODIGO, DATA);
