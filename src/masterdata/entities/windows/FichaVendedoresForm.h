#pragma once

#include "core/forms/windows/ContentFormBase.h"

class TLookupField;
namespace kv {
class TFichaVendedores;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Vendedores": the record window of a seller (sales agent) with its address,
// personal, contract and bank data, photograph, notes and attachments.
class TFichaVendedoresForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaVendedoresForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaVendedores& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first seller.
    bool Execute() { return Execute(QVariant()); }
    bool OpenData() override;
    // "Importar de ficheiro Excel": sellers written from a spreadsheet (create right).
    void ImportarExcel();

    // The look-up fields by their column ("X" clears them while the row is edited).
    TLookupField* Campo(const QString& field) const;
    kv::ui::TDBGrid *NotasGrid, *AnexosGrid, *TodosGrid;

private:
    kv::TFichaVendedores* m_dados;
    QList<TLookupField*> m_campos;
};

// The opener, the record kind "VENDEDORES" and the sellers' reference-table opener.
void RegisterFichaVendedores();
