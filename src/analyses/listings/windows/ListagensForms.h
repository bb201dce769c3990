#pragma once

// The entity listings with behaviour of their own: the articles list (its select by the
// company's setting, the user fields' captions, the bar-code generation), the sellers
// list (its entity is the seller) and the insurance list (its rows' colours).

#include "core/analysis/windows/AnaliseBaseForm.h"

class TListagemArtigosForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TListagemArtigosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);

    QAction* btnGerarCodigoBarras1;
    QAction* btnGerarCodigoBarras2;

    void InitQuery() override;
    void AposAbrirDados() override;
    // Tag 1 or 2: the bar code to give the articles of the list that have none.
    void btnGerarCodigoBarras1Click(int tag);

private:
    bool m_legendas = false; // the user fields' captions are set for this preparation
};

class TListagemVendedoresForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    using TAnaliseBaseForm::TAnaliseBaseForm;
    void AbrirFichaEntidade() override;
};

class TListagemSegurosForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TListagemSegurosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
};

// The captions the company gave its user fields, on the grid's columns.
void AplicarLegendasCamposUtilizador(TMyDM& dm, kv::ui::TDBGrid& grid);

// Registers the listings, each with its window.
void RegisterListagensEntidades();
