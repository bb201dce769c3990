#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLabel;
class QToolButton;
namespace kv {
class TFichaSeguros;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Seguros": the record window of an insurance policy: the insured object (a
// works, a piece of equipment, a person or something else), the insurer, the policy's
// terms and alarm, notes and attachments.
class TFichaSegurosForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaSegurosForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaSeguros& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first policy.
    bool Execute() { return Execute(QVariant()); }
    // Already shown, it goes to the policy and comes to the front, its data left open.
    bool ExecuteModal(const QVariant& id) override;
    void SearchByID(const QVariant& id) override;
    bool OpenData() override;
    // "…" of the insured object: the picker of the row's type (none for "Outro").
    void EscolherObjecto();
    // "…" of the insurer: the supplier picker.
    void EscolherSeguradora();
    // The insurer's name beside its code.
    void MostrarSeguradora();

    QToolButton *btnObjecto, *btnSeguradora;
    QLabel* lblSeguradora;
    kv::ui::TDBGrid *NotasGrid, *AnexosGrid, *TodosGrid;

private:
    kv::TFichaSeguros* m_dados;
};

// The opener, the record kind "SEGUROS".
void RegisterFichaSeguros();
