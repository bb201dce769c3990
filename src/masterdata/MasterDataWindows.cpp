#include "masterdata/MasterDataWindows.h"

#include "masterdata/TabelasAcesso.h"

void RegisterMasterData() {
    RegisterTabelasAcesso();
}
