#pragma once

// The kind of budgets (category tdOrcamentos): the version in the key, the cost rows,
// the look-up procedure, the report kind and the fast lists. Registered once at start.
void RegistarOrcamentos();

// The editor's access key of budgets by side: 30110 client, 30120 supplier.
inline constexpr int kAcessoOrcamentosCli = 30110, kAcessoOrcamentosFor = 30120;
