#include "analyses/windows/AnalysesWindows.h"

#include "analyses/export/windows/GridExportDlg.h"
#include "platform/ui/GridExportService.h"

void RegisterAnalyses() {
    kv::ui::GridExportService::Install(&kv::RunGridExportRequest);
}
