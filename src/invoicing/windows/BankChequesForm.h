#pragma once

#include "core/forms/windows/ContentForm.h"

class QAction;
class QComboBox;
class QMenu;
namespace kv {
class TBankCheques;
}
namespace kv::ui {
class TDBGrid;
class TTreeLookupEditor;
} // namespace kv::ui

// "EMISSÃO DE CHEQUES": a batch of cheques typed in a grid, printed on a template and,
// once printed, posted as debits of the chosen account under the chosen heading.
class TBankChequesForm : public TContentForm {
    Q_OBJECT
public:
    explicit TBankChequesForm(TMyDM& dm, QWidget* parent = nullptr);
    // Needs the right 60670; modal; true when closed with OK.
    bool Execute();
    kv::TBankCheques& Dados() const { return *m_dados; }

    // "Imprimir" (print and post) or "Pré-Visualizar" (nothing posted), on a template of
    // the list (empty: the first one).
    void Imprimir(bool preview, const QString& modelo = {});
    // The supplier picker for the payee of the cheque being typed.
    void EscolherFornecedor();

    kv::ui::TDBGrid* Grid;
    QComboBox* cbConta;
    kv::ui::TTreeLookupEditor* edRubrica;
    QAction *actImprimir, *actPreVisualizar, *actSair;
    QMenu *ImprimirMenu, *PreVisualizarMenu;
    QStringList Modelos;

protected:
    void done(int result) override;

private:
    kv::TBankCheques* m_dados;
};

void RegisterBankCheques();
