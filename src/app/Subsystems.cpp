/*
 * Calls the nine registration functions one after another, from the core windows to the output. A
 * new subsystem joins with a call here, placed after those it relies on.
 */
#include "app/Subsystems.h"

#include "analyses/windows/AnalysesWindows.h"
#include "budgets/windows/BudgetsWindows.h"
#include "core/forms/windows/CoreWindows.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "output/windows/OutputWindows.h"
#include "stock/windows/StockWindows.h"
#include "works/windows/WorksWindows.h"

void RegisterSubsystems() {
    RegisterCoreWindows();
    RegisterDocumentos();
    RegisterAnalyses();
    RegisterMasterData();
    RegisterInvoicing();
    RegisterStock();
    RegisterBudgets();
    RegisterWorks();
    RegisterOutput();
}
