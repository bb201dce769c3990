#pragma once

// Puts the budgets' and measurement reports' commands and editors in the registries;
// called once by the program's main.
void RegisterBudgets();
