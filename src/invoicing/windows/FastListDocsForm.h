#pragma once

// The fast lists and pickers of invoicing documents, other documents, delivery notes and
// settlements, for customers and for suppliers: side, category, caption, the view's select, a few
// columns, the editor "Emitir novo documento" opens, whether an open document may be
// printed, and the pickers' own filters. Everything else is the base's.

#include "documents/windows/FastListDocsBaseForm.h"

#include <functional>

class TDocBaseForm;

class TFastListDocsForm : public TFastListDocsBaseForm {
    Q_OBJECT
public:
    struct Familia {
        bool clientes;
        int categoria;
        const char* titulo;       // the list's caption
        const char* tituloPicker; // the picker's caption
        const char* filtroProprio;
        TDocBaseForm* (*editor)(); // null: "Emitir novo documento" opens nothing
        // What a later kind gives besides (the invoicing rows leave them empty):
        QString (*select)() = nullptr;                       // its view's select
        void (*colunas)(kv::ui::TGridView& vista) = nullptr; // its column changes
        const char* editorChave = nullptr; // the opener key of its editor, when `editor` is null
        // QTD_TOTAL, QTD_SATISFEITA and QTD_PENDENTE at the company's quantity decimals,
        // PER_SATISFEITA and PER_PENDENTE as percentages.
        bool quantidades = false;
        const char* campoEntidade = nullptr; // the picker's entity column; null: ENTIDADE_ID
        // The columns whose value the picker's own filter fixes (";" between them): once a
        // selection ran with it they stay hidden and out of the chooser, later selections too.
        const char* colunasFixas = nullptr;
        // The state of a listed document, for a kind whose documents are not in DOCUMENTOS
        // (its key's four parameters, and VERSAO when it has versions).
        QString (*estado)() = nullptr;
    };
    TFastListDocsForm(TMyDM& dm, QWidget* parent, const Familia& familia, bool picker, const char* layout);

    void InitListMode() override;
    void SetListSQL() override;
    void SetupListColumns() override;
    void NewDoc() override;
    QString GetAutoFilter() override;
    kv::SqlCondition BuildDocListFilter(const QVariant& AEntidade, bool AAutoFilter, const QString& ASerie,
                                        const QVariant& AObra) override;
    // Closed (1) or voided (2) only; a document no longer there is not printed either.
    bool CanPrintDoc(int ANumero, int AAno, const QString& ATipoDoc, const QString& ASerie,
                     const QString& AVersao) override;
    void ApplyExtraAutoFilter() override;
    void RestoreGridLayout(int AUserId) override;

    const Familia& familia() const { return m_familia; }

private:
    void EsconderColunasFixas();
    const Familia m_familia;
    bool m_colunasFixasEscondidas = false;
};

#define KV_FAST_LIST(Nome)                                                                                   \
    class Nome : public TFastListDocsForm {                                                                  \
        Q_OBJECT                                                                                             \
    public:                                                                                                  \
        explicit Nome(TMyDM& dm, QWidget* parent = nullptr);                                                 \
    };

KV_FAST_LIST(TFastListDocsCliForm)
KV_FAST_LIST(TFastListDocsForForm)
KV_FAST_LIST(TFastListOutrosCliForm)
KV_FAST_LIST(TFastListOutrosForForm)
KV_FAST_LIST(TFastListGuiasCliForm)
KV_FAST_LIST(TFastListGuiasForForm)
KV_FAST_LIST(TSelectDocsCliForm)
KV_FAST_LIST(TSelectDocsForForm)
KV_FAST_LIST(TSelectOutrosCliForm)
KV_FAST_LIST(TSelectOutrosForForm)
KV_FAST_LIST(TSelectGuiasCliForm)
KV_FAST_LIST(TSelectGuiasForForm)
KV_FAST_LIST(TFastListLiquidacoesCliForm)
KV_FAST_LIST(TFastListLiquidacoesForForm)
KV_FAST_LIST(TSelectRecibosForm)
KV_FAST_LIST(TSelectPagamentosForm)
#undef KV_FAST_LIST

// The pickers, made on first use for the company.
TFastListDocsBaseForm* GetSelectDocsCliForm();
TFastListDocsBaseForm* GetSelectDocsForForm();
TFastListDocsBaseForm* GetSelectOutrosCliForm();
TFastListDocsBaseForm* GetSelectOutrosForForm();
TFastListDocsBaseForm* GetSelectGuiasCliForm();
TFastListDocsBaseForm* GetSelectGuiasForForm();
TFastListDocsBaseForm* GetSelectRecibosForm();
TFastListDocsBaseForm* GetSelectPagamentosForm();

// The eight lists under their commands' openers and the eight pickers for GetSelectDocsForm.
void RegisterFastListDocs();
