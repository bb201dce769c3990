/*
 * Wires the entity record window to the suppliers' record object and registers it, so the screen
 * itself comes from the base form.
 */
#include "masterdata/entities/windows/FichaFornecedoresForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/entities/engine/FichaFornecedores.h"

TFichaFornecedoresForm::TFichaFornecedoresForm(TMyDM& dm, QWidget* parent)
    : TFichaEntidadeForm(dm, new kv::TFichaFornecedores(dm), parent) {
    setObjectName(QStringLiteral("TFichaFornecedoresForm"));
}

kv::TFichaFornecedores& TFichaFornecedoresForm::Dados() const {
    // The cast holds because the constructor handed the base a kv::TFichaFornecedores.
    return static_cast<kv::TFichaFornecedores&>(Registo());
}

void RegisterFichaFornecedores() {
    RegisterWindow<TFichaFornecedoresForm>(QStringLiteral("CreateFichaFornecedoresForm"),
                                           TWindowLifetime::PerCompany, true);
    RegisterRecordWindow<TFichaFornecedoresForm>(QStringLiteral("FORNECEDORES"));
}
