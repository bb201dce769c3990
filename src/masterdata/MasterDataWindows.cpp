#include "masterdata/MasterDataWindows.h"

#include "masterdata/FichaNumSeriesForm.h"
#include "masterdata/RubricasForm.h"
#include "masterdata/TabelasAcesso.h"
#include "masterdata/TabelasEspeciais.h"

void RegisterMasterData() {
    // The windows of their own first, so their reference-table commands open at once.
    RegisterTabelasEspeciais();
    RegisterRubricasForms();
    RegisterTabelasAcesso();
    RegisterFichaNumSeries();
}
