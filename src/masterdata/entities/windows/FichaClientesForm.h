#pragma once

#include "masterdata/entities/windows/FichaEntidadeForm.h"

namespace kv {
class TFichaClientes;
}

// "Clientes (Ficha de Clientes)": the entity record window over the customers.
class TFichaClientesForm : public TFichaEntidadeForm {
    Q_OBJECT
public:
    explicit TFichaClientesForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaClientes& Dados() const;
};

// The opener and the record kind "CLIENTES".
void RegisterFichaClientes();
