#pragma once

// The fast lists and pickers of orders, stock documents, productions and inventories:
// rows of the document lists' family table, each with its view, its columns, its editor
// and its picker's own condition.

#include "invoicing/windows/FastListDocsForm.h"

#define KV_LISTA_STOCK(Nome)                                                                                 \
    class Nome : public TFastListDocsForm {                                                                  \
        Q_OBJECT                                                                                             \
    public:                                                                                                  \
        explicit Nome(TMyDM& dm, QWidget* parent = nullptr);                                                 \
    };

KV_LISTA_STOCK(TFastListEncsCliForm)
KV_LISTA_STOCK(TFastListEncsForForm)
KV_LISTA_STOCK(TFastListDocStocksArmzForm)
KV_LISTA_STOCK(TFastListDocStocksObraForm)
KV_LISTA_STOCK(TFastListProducoesForm)
KV_LISTA_STOCK(TFastListDocInventariosForm)
KV_LISTA_STOCK(TSelectEncsCliForm)
KV_LISTA_STOCK(TSelectEncsForForm)
KV_LISTA_STOCK(TSelectDocStocksArmzForm)
KV_LISTA_STOCK(TSelectDocStocksObraForm)
KV_LISTA_STOCK(TSelectProducoesForm)
#undef KV_LISTA_STOCK

// The pickers, made on first use for the company (inventories have none).
TFastListDocsBaseForm* GetSelectEncsCliForm();
TFastListDocsBaseForm* GetSelectEncsForForm();
TFastListDocsBaseForm* GetSelectDocStocksArmzForm();
TFastListDocsBaseForm* GetSelectDocStocksObraForm();
TFastListDocsBaseForm* GetSelectProducoesForm();

// The band "ESTADO" of the order lists (situation, quantities and their shares), after
// "TOTAL": the lists of documents with the same fulfilment control take it too.
void ColunasSituacaoEncomendas(kv::ui::TGridView& v);

// The six lists under their commands' openers and the five pickers for GetSelectDocsForm.
void RegisterListasStock();
