#include "stock/windows/StockWindows.h"
#include "stock/engine/StockEngine.h"
#include "stock/windows/ListasStock.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/MovStocksForm.h"
#include "stock/windows/DocStocksEstadosForm.h"
#include "stock/windows/DocInventariosForm.h"
#include "stock/windows/ProducoesForm.h"
#include "stock/windows/RecalcStocksForm.h"

// The editors, lists and pickers of orders, stock documents, productions and
// inventories register here as they come.
void RegisterStock() {
    RegisterStockEngine();
    RegisterListasStock();
    RegisterEncomendasEditors();
    RegisterMovStocksEditors();
    RegisterDocStocksEstados();
    RegisterDocInventariosEditor();
    RegisterProducoesEditor();
    RegisterRecalcStocks();
}
