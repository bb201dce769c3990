#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLabel;
class QMenu;
class TLookupField;
namespace kv {
class TFichaPessoal;
}
namespace kv::ui {
class TBarChart;
class TDBGrid;
} // namespace kv::ui

// "Pessoal (Ficha de Pessoal)": the record window of an employee: address,
// identification and photograph, contract and pay, the pay per work unit, bank data,
// notes and attachments, and read-only the monthly records (list and chart) and the
// hours booked.
class TFichaPessoalForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaPessoalForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaPessoal& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    bool Execute() { return Execute(QVariant()); }
    bool OpenData() override;

    // "Entidade Patronal": "…" the supplier picker, "X" clears; only while editing.
    void PesquisarPatrono();
    void LimparPatrono();
    // "Pré-visualizar" of the monthly records (print right).
    void PreVisualizarInfo();

    TLookupField* Campo(const QString& field) const;
    QLabel* lblPatrono = nullptr;
    QTabWidget* pcID = nullptr;
    QTabWidget* pcInfo = nullptr;
    QMenu* mnuPersonalizar = nullptr;
    kv::ui::TDBGrid *UnidadesGrid, *NotasGrid, *AnexosGrid, *TodosGrid;
    kv::ui::TDBGrid* InfoGrid = nullptr;
    kv::ui::TDBGrid* HorasGrid = nullptr;
    kv::ui::TBarChart* InfoGrafico = nullptr;

private:
    void MostrarPatrono();
    void MostrarGrafico();
    void PreencherPersonalizar();

    kv::TFichaPessoal* m_dados;
    QList<TLookupField*> m_campos;
};

void RegisterFichaPessoal();
