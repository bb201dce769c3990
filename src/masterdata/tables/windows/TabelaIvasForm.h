#pragma once

#include "masterdata/tables/windows/TabelaEspecialForm.h"

// "Tabela de Ivas": the VAT rates in a grid with the current one's editors above it.
class TTabelaIvasForm : public TTabelaEspecialForm {
    Q_OBJECT
public:
    explicit TTabelaIvasForm(TMyDM& dm, QWidget* parent = nullptr);

protected:
    void Opened() override;
};
