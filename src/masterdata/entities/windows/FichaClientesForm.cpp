/*
 * Builds the customers' window by handing the shared entity window a new customer record, and
 * registers it as an opener and for the record kind "CLIENTES".
 */
#include "masterdata/entities/windows/FichaClientesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/entities/engine/FichaClientes.h"

TFichaClientesForm::TFichaClientesForm(TMyDM& dm, QWidget* parent)
    : TFichaEntidadeForm(dm, new kv::TFichaClientes(dm), parent) {
    setObjectName(QStringLiteral("TFichaClientesForm"));
}

kv::TFichaClientes& TFichaClientesForm::Dados() const {
    // The unchecked cast holds because the constructor passes a kv::TFichaClientes.
    return static_cast<kv::TFichaClientes&>(Registo());
}

void RegisterFichaClientes() {
    RegisterWindow<TFichaClientesForm>(QStringLiteral("CreateFichaClientesForm"), TWindowLifetime::PerCompany,
                                       true);
    RegisterRecordWindow<TFichaClientesForm>(QStringLiteral("CLIENTES"));
}
