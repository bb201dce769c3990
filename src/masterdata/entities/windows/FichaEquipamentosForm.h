#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLabel;
class TLookupField;
class TTreePopupField;
namespace kv {
class TFichaEquipamentos;
}
namespace kv::ui {
class TDBGrid;
}

// "Equipamentos (Ficha de Equipamentos)": the record window of an equipment: its
// identification, classification, work units and prices, cost rubric, insurance,
// associated article, photograph, notes and attachments, and read-only its
// profitability, maintenance and usage.
class TFichaEquipamentosForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaEquipamentosForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaEquipamentos& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    bool Execute() { return Execute(QVariant()); }
    bool OpenData() override;

    // The serial-number button.
    void NumeroSerie();
    // "Artigo Associado:": the article picker, only while editing.
    void PesquisarArtigo();
    // "#" of "Seguro:": the policy window on the equipment's policy (the first when none);
    // raised when it is already open, else modal.
    void AbrirSeguro();

    TLookupField* Campo(const QString& field) const;
    TTreePopupField* Classificacao = nullptr;
    QTabWidget* pcID = nullptr;
    kv::ui::TDBGrid *NotasGrid, *AnexosGrid, *TodosGrid;
    kv::ui::TDBGrid* ManutencoesGrid = nullptr;
    kv::ui::TDBGrid* HorasGrid = nullptr;
    QWidget* Rentabilidade = nullptr;

private:
    void MostrarRentabilidade();

    kv::TFichaEquipamentos* m_dados;
    QList<TLookupField*> m_campos;
    QList<QPair<QLabel*, QString>> m_valores;
};

void RegisterFichaEquipamentos();
