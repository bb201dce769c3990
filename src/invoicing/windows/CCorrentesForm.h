#pragma once

// "Contas Correntes de Clientes" and "… de Fornecedores": one entity's current account
// at a time, as members of the grid analysis base, with the entity box and its buttons
// and the manual entries inserted, changed and deleted from the rows.

#include "core/analysis/windows/AnaliseBaseForm.h"

class QLabel;
class QLineEdit;
class QToolButton;

class TCCorrentesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TCCorrentesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TCCorrentesForm() override;

    bool Clientes() const { return Membro().destino == 0; }
    kv::FibDataSet* Entidades() const { return m_entidades.get(); }
    // The entity shown: the first, previous, next or last one, or the one typed (false,
    // after "Cliente não encontrado!" / "Fornecedor não encontrado!", when there is none).
    void Primeira();
    void Anterior();
    void Seguinte();
    void Ultima();
    bool IrPara(const QVariant& id);

    void InserirRegisto();
    void AlterarRegisto();
    void EliminarRegisto();

    void InitQuery() override;
    void CloseDataSets() override;
    void PreVisualizar() override;
    bool ObterChaveDocumento(TDocKey& chave) override;

    QLineEdit* EntidadeEdit;
    QLabel* NomeDBLabel;
    QVector<QToolButton*> Botoes; // first, previous, next, last, picker, record
    QAction *InserirAct, *AlterarAct, *EliminarAct;

private:
    void mostrarEntidade();
    bool linhaComFoco() const;

    std::unique_ptr<kv::FibDataSet> m_entidades;
};

// The two ledgers under their commands' openers.
void RegisterCCorrentes();
