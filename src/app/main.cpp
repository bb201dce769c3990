#include "core/session/StartUp.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/windows/CoreWindows.h"
#include "documents/engine/DocPendentes.h"
#include "masterdata/MasterDataWindows.h"

int main(int argc, char** argv) {
    // Each subsystem puts its commands, windows and editors in the registries.
    RegisterCoreWindows();
    RegisterDocumentos();
    RegisterAnalyses();
    RegisterMasterData();
    return RunKelvamar(argc, argv);
}
