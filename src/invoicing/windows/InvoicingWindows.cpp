/*
 * Gathers the registration of the invoicing windows behind one call. Each window's own Register
 * function runs in turn, and then the bank analyses are registered one at a time from the list
 * that AnalisesBancos returns.
 */
#include "invoicing/windows/InvoicingWindows.h"

#include "core/analysis/windows/AnaliseBaseForm.h"
#include "invoicing/engine/AnalisesBancos.h"
#include "invoicing/windows/CCorrentesForm.h"
#include "invoicing/windows/BancosForm.h"
#include "invoicing/windows/BankChequesForm.h"
#include "invoicing/windows/BankContasForm.h"
#include "invoicing/windows/BankMovsForm.h"
#include "invoicing/windows/CfgDocForm.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/FacturarAvencasDlg.h"
#include "invoicing/windows/FacturarDocsDlg.h"
#include "invoicing/windows/FastListDocsForm.h"
#include "invoicing/windows/FichaAvencasDlg.h"
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/ReOpenDocsForm.h"
#include "invoicing/windows/RePrintDocsForm.h"

void RegisterInvoicing() {
    RegisterReOpenDocs();
    RegisterCfgDoc();
    RegisterDocFact();
    RegisterRePrintDocs();
    RegisterFastListDocs();
    RegisterFacturarDocs();
    RegisterFacturarAvencas();
    RegisterFichaAvencas();
    RegisterBancos();
    RegisterBankContas();
    RegisterBankMovs();
    RegisterBankCheques();
    RegisterCCorrentes();
    // Registers two windows under one document kind, one for customers and one for suppliers.
    RegisterLiquidacoes();
    // The analyses come as data, so an entry added to that list is registered with no change here.
    for (const TAnaliseMembro& m : AnalisesBancos()) RegisterAnalysisMember(m);
}
