#pragma once

// The entity listings with behaviour of their own: the articles list (its select by the
// company's setting, the user fields' captions, the bar-code generation), the sellers
// list (its entity is the seller) and the insurance list (its rows' colours).

#include "core/analysis/windows/AnaliseBaseForm.h"

enum class TRegraCodigosBarras;

// "Gerar Código de Barras 1" (tag 1) or "2" of a list of articles or of references: the
// right, the question, the generation with its progress and cancel, then the list read
// again.
void GerarCodigosBarrasDaLista(TAnaliseBaseForm& lista, int tag, TRegraCodigosBarras regra);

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

// A list over records' satellites (contacts, annotations, attachments): the users'
// look-up its USER_ID columns are shown through is read at every preparation.
class TListagemFichasForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    using TAnaliseBaseForm::TAnaliseBaseForm;
    void InitQuery() override;
};

// An attachments list: "Abrir o Ficheiro Anexado" opens the focused row's file from the
// member's own table.
class TAnaliseAnexosForm : public TListagemFichasForm {
    Q_OBJECT
public:
    TAnaliseAnexosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    QAction* btnAbrirAnexo;
    void btnAbrirAnexoClick();
    // The sellers' attachments open the seller.
    void AbrirFichaEntidade() override;
};

// The captions the company gave its user fields, on the grid's columns.
void AplicarLegendasCamposUtilizador(TMyDM& dm, kv::ui::TDBGrid& grid);

// Registers the listings, each with its window.
void RegisterListagensEntidades();
