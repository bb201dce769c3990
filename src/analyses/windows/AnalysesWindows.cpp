#include "analyses/windows/AnalysesWindows.h"

#include "analyses/windows/GridExportDlg.h"
#include "platform/ui/GridExportService.h"

void RegisterAnalyses() {
    kv::ui::GridExportService::Install(&kv::RunGridExportRequest);
}
