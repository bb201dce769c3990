#include "stock/windows/StockWindows.h"

// The editors, lists and pickers of orders, stock documents, productions and
// inventories register here as they come.
void RegisterStock() {}
