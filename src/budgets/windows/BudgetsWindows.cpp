#include "budgets/windows/BudgetsWindows.h"

// The editors, lists and pickers of budgets and measurement reports register here as
// they come.
void RegisterBudgets() {}
