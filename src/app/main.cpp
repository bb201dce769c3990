#include "analyses/windows/AnalysesWindows.h"
#include "budgets/windows/BudgetsWindows.h"
#include "core/forms/windows/CoreWindows.h"
#include "core/session/windows/StartUp.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "output/windows/OutputWindows.h"
#include "stock/windows/StockWindows.h"
#include "works/windows/WorksWindows.h"

int main(int argc, char** argv) {
    // Each subsystem puts its commands, windows and editors in the registries.
    RegisterCoreWindows();
    RegisterDocumentos();
    RegisterAnalyses();
    RegisterMasterData();
    RegisterInvoicing();
    RegisterStock();
    RegisterBudgets();
    RegisterWorks();
    RegisterOutput();
    return RunKelvamar(argc, argv);
}
