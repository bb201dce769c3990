#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QAction;
class QCheckBox;
class QLineEdit;
namespace kv {
class TFichaAvencas;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Avenças": a retainer's record: its origin document, periodicity, dates,
// state and the clients who receive it. Its processing dates are only shown.
class TFichaAvencasForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaAvencasForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaAvencas& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first retainer.
    bool Execute() { return Execute(QVariant()); }
    // A copy without code, processing dates, state or clients.
    void DuplicateRecord() override;
    // "Seleccionar Documento": a closed other document of a customer as the origin.
    void SeleccionarDocumento();
    // "..." of a client row: the client picker; an inactive one is refused.
    void EscolherCliente();

    QAction* btnSelectDocs;
    QCheckBox *cbFechado, *cbSemValidade;
    QLineEdit* edDias;
    kv::ui::TDBGrid *ClientesGrid, *TodosGrid;

private:
    // What the row's state and periodicity leave editable.
    void ActualizarControlos();
    kv::TFichaAvencas* m_dados;
};

TFichaAvencasForm* EnsureFichaAvencasForm();
void RegisterFichaAvencas();
