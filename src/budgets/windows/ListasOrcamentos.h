#pragma once

// The fast lists and pickers of budgets and measurement reports: rows of the document
// lists' family table, each with its view, its columns, its editor and its picker's own
// condition. A budget row is a version: accepting one hands its VERSAO back with the key.

#include "invoicing/windows/FastListDocsForm.h"

#define KV_LISTA_ORCAMENTOS(Nome)                                                                            \
    class Nome : public TFastListDocsForm {                                                                  \
        Q_OBJECT                                                                                             \
    public:                                                                                                  \
        explicit Nome(TMyDM& dm, QWidget* parent = nullptr);                                                 \
    };

KV_LISTA_ORCAMENTOS(TFastListOrcsCliForm)
KV_LISTA_ORCAMENTOS(TFastListOrcsForForm)
KV_LISTA_ORCAMENTOS(TFastListAutosCliForm)
KV_LISTA_ORCAMENTOS(TFastListAutosForForm)
KV_LISTA_ORCAMENTOS(TSelectOrcsCliForm)
KV_LISTA_ORCAMENTOS(TSelectOrcsForForm)
KV_LISTA_ORCAMENTOS(TSelectOrcs2CliForm)
KV_LISTA_ORCAMENTOS(TSelectOrcs2ForForm)
KV_LISTA_ORCAMENTOS(TSelectAutosCliForm)
KV_LISTA_ORCAMENTOS(TSelectAutosForForm)
#undef KV_LISTA_ORCAMENTOS

// The pickers, made on first use for the company. The awarded-budget ones (closed and
// awarded versions only) are reached only here; GetSelectDocsForm gives the others.
TFastListDocsBaseForm* GetSelectOrcsCliForm();
TFastListDocsBaseForm* GetSelectOrcsForForm();
TFastListDocsBaseForm* GetSelectOrcs2CliForm();
TFastListDocsBaseForm* GetSelectOrcs2ForForm();
TFastListDocsBaseForm* GetSelectAutosCliForm();
TFastListDocsBaseForm* GetSelectAutosForForm();

// The four lists under their commands' openers and the four pickers of categories 1 and 8
// for GetSelectDocsForm.
void RegisterListasOrcamentos();
