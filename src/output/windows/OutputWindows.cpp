/*
 * Registers the output subsystem's windows by calling each module's own register function, then
 * adds a step to the opening of a company and sets the function that sends e-mail requests. The
 * opening step works on the data module it is handed.
 */
#include "output/windows/OutputWindows.h"

#include "core/session/engine/MainModule.h"
#include "core/shell/engine/EmailComposer.h"
#include "output/agenda/windows/AgendaForm.h"
#include "output/html/windows/HTMLEditorForm.h"
#include "output/importdata/windows/ImportDataForm.h"
#include "output/internet/windows/InternetForm.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"
#include "output/reports/engine/ModelosPadrao.h"
#include "output/reports/windows/ReportDM.h"
#include "output/reports/windows/ReportsRegForm.h"
#include "output/saft/windows/SaftForm.h"
#include "output/texteditor/windows/CabecalhosRodapesTextForm.h"
#include "output/sms/windows/MarketingForms.h"
#include "output/spreadsheet/windows/EmbeddedFolhaCalculoForm.h"

void RegisterOutput() {
    RegisterAgenda();
    RegisterSaft();
    RegisterReportDM();
    RegisterReportsReg();
    RegisterInternet();
    RegisterCabecalhosRodapes();
    RegisterMarketing();
    RegisterHtmlEditor();
    RegisterImportData();
    RegisterSpreadsheet();
    // The shipped templates the reports folder lacks come back with every start.
    static const bool modelos =
        (TMyDM::AddCompanyOpeningStep([](TMyDM& dm) { kv::InstalarModelosPadrao(dm.ReportsDir); }), true);
    // The initialiser of the local static runs once, so a second call to RegisterOutput would not
    // add the step again.
    Q_UNUSED(modelos);
    // The document windows of every subsystem send through the one composer.
    SetEmailComposer([](const TEmailRequest& r) {
        // Looked up on each request, not captured; without a data module or a composer the result
        // is false.
        TMyDM* dm = CurrentDataModule();
        TDocEmailComposeForm* composer = dm ? CreateDocEmailComposeForm(*dm) : nullptr;
        return composer && composer->Execute(r.to, r.cc, r.bcc, r.subject, r.html, r.files);
    });
}
