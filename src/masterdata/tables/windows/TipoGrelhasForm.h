#pragma once

#include "core/forms/windows/ContentFormBase.h"

class TTabelaTipoGrelhas;
namespace kv::ui {
class TDBGrid;
}

// "Tipos de Grelhas (Cores e Tamanhos)": the grid types and the measures of each.
class TTipoGrelhasForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TTipoGrelhasForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTipoGrelhasForm() override;

    using TContentBaseForm::Execute;
    // Opened with no grid type to find, not modal.
    bool Execute();

    TTabelaTipoGrelhas& Grelhas() const { return *m_grelhas; }
    kv::ui::TDBGrid* medidasGrid() const { return m_medidasGrid; }
    kv::ui::TDBGrid* todasGrid() const { return m_todasGrid; }

    bool OpenData() override;

private:
    TTabelaTipoGrelhas* m_grelhas;
    kv::ui::TDBGrid* m_medidasGrid = nullptr;
    kv::ui::TDBGrid* m_todasGrid = nullptr;
};
