/*
 * Gathers the registration of the invoicing windows in one call, RegisterInvoicing, which runs
 * each window's own registering function and then adds the bank analyses. The windows keep their
 * registration details to themselves, so a new window needs its header and one more call here.
 */
#include "documents/invoicing/windows/InvoicingWindows.h"

#include "core/analysis/windows/AnaliseBaseForm.h"
#include "documents/invoicing/engine/AnalisesBancos.h"
#include "documents/invoicing/windows/CCorrentesForm.h"
#include "documents/invoicing/windows/BancosForm.h"
#include "documents/invoicing/windows/BankChequesForm.h"
#include "documents/invoicing/windows/BankContasForm.h"
#include "documents/invoicing/windows/BankMovsForm.h"
#include "documents/invoicing/windows/CfgDocForm.h"
#include "documents/invoicing/windows/DocFactForm.h"
#include "documents/invoicing/windows/FacturarAvencasDlg.h"
#include "documents/invoicing/windows/FacturarDocsDlg.h"
#include "documents/invoicing/windows/FastListDocsForm.h"
#include "documents/invoicing/windows/FichaAvencasDlg.h"
#include "documents/invoicing/windows/LiquidacoesForm.h"
#include "documents/invoicing/windows/ReOpenDocsForm.h"
#include "documents/invoicing/windows/RePrintDocsForm.h"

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
    RegisterLiquidacoes();
    // AnalisesBancos gives a list, and each of its members is registered separately, so an entry
    // added to that list needs no change here.
    for (const TAnaliseMembro& m : AnalisesBancos()) RegisterAnalysisMember(m);
}
