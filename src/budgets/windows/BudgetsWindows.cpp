#include "budgets/windows/BudgetsWindows.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/windows/AutosMedicaoForm.h"
#include "budgets/windows/ListasOrcamentos.h"
#include "budgets/windows/OrcamentosForm.h"

// The editors, lists and pickers of budgets and measurement reports register here as
// they come.
void RegisterBudgets() {
    RegistarOrcamentos();
    RegistarMedicoes();
    RegisterOrcamentosForms();
    RegisterListasOrcamentos();
    RegisterAutosMedicaoForms();
}
