#pragma once

// The windows of the settlement and current-account lists: the per-settlement lists post
// the focused settlement; the detail lists open the settled document as well as the
// settlement; a current-account row opens the document behind it.

#include "core/analysis/windows/AnaliseBaseForm.h"
#include "documents/engine/DocClass.h"

// The per-settlement lists: "Lançar em Conta Corrente" and "Lançar em Conta Bancária"
// after the record actions, before the document ones.
class TAnaliseLiquidacoesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TAnaliseLiquidacoesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);

    QAction* LancarCCAct;
    QAction* LancarBancosAct;

    void LancarEmContaCorrente();
    void LancarEmBancos();

private:
    TTipoEntidade lado() const { return MyDestino == 0 ? teCliente : teFornecedor; }
    bool chaveDaLinha(TDocItem& chave) const;
    // The rows read again, the same settlement focused: its flags show at once.
    void reler(const QVariant& id);
};

// The detail lists: "Consultar documento liquidado" and "Pré-visualizar documento
// liquidado" after the settlement's own document actions.
class TAnaliseLiquidacoesDetalheForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TAnaliseLiquidacoesDetalheForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);

    QAction* ConsultarLiquidadoAct;
    QAction* PreVisualizarLiquidadoAct;
    // Which document the document actions take: 0 the settlement, 1 the settled one. Each
    // action sets it before it acts.
    int _NodeDocTag = 0;

    bool ObterChaveDocumento(TDocKey& chave) override;
    void AbrirDocumento() override;
    void PreVisualizarDocumento() override;
};

// The current-account lists: a row's document is the one its link columns name, part by part.
class TAnaliseContasCorrentesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    using TAnaliseBaseForm::TAnaliseBaseForm;
    bool ObterChaveDocumento(TDocKey& chave) override;
};

// Registers the settlement and current-account members with their windows.
void RegisterAnalisesLiquidacoes();
