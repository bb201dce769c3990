#pragma once

#include "masterdata/entities/windows/FichaEntidadeForm.h"

namespace kv {
class TFichaFornecedores;
}

// "Fornecedores (Ficha de Fornecedores)": the entity record window over the suppliers.
class TFichaFornecedoresForm : public TFichaEntidadeForm {
    Q_OBJECT
public:
    explicit TFichaFornecedoresForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaFornecedores& Dados() const;
};

// The opener and the record kind "FORNECEDORES".
void RegisterFichaFornecedores();
