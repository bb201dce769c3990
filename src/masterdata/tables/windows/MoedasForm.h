#pragma once

#include "core/forms/windows/ContentFormBase.h"

class TTabelaMoedas;
namespace kv::ui {
class TDBGrid;
}

// "Tabela de Moedas": the currencies of the general database and, under them, the
// exchange rates of the focused one.
class TMoedasForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TMoedasForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TMoedasForm() override;

    using TContentBaseForm::Execute;
    // Opened with no currency to find, not modal.
    bool Execute();

    TTabelaMoedas& Moedas() const { return *m_moedas; }
    kv::ui::TDBGrid* moedasGrid() const { return m_moedasGrid; }
    kv::ui::TDBGrid* cambiosGrid() const { return m_cambiosGrid; }

    bool OpenData() override;
    // The currency list's preview, headed "TABELA DE MOEDAS".
    void Imprimir();

private:
    TTabelaMoedas* m_moedas;
    kv::ui::TDBGrid* m_moedasGrid = nullptr;
    kv::ui::TDBGrid* m_cambiosGrid = nullptr;
};
