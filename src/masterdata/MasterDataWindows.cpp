#include "masterdata/MasterDataWindows.h"

#include "masterdata/ActualizarIVAForm.h"
#include "masterdata/FichaCompostosForm.h"
#include "masterdata/FichaNumSeriesForm.h"
#include "masterdata/FichaReferenciasForm.h"
#include "masterdata/GestaoPrecosForm.h"
#include "masterdata/ListContactos.h"
#include "masterdata/RegistoAnexosDlg.h"
#include "masterdata/RegistoAnotacoesDlg.h"
#include "masterdata/RubricasForm.h"
#include "masterdata/TabelasAcesso.h"
#include "masterdata/TabelasEspeciais.h"

#include "core/windows/WindowRegistry.h"

void RegisterMasterData() {
    // The windows of their own first, so their reference-table commands open at once.
    RegisterTabelasEspeciais();
    RegisterRubricasForms();
    RegisterTabelasAcesso();
    RegisterWindow<TFichaReferenciasForm>(QStringLiteral("EnsureFichaReferenciasForm"),
                                          TWindowLifetime::PerCompany, false);
    RegisterWindow<TRegistoAnotacoesForm>(QStringLiteral("EnsureRegistoAnotacoesForm"),
                                          TWindowLifetime::PerCompany, false);
    RegisterWindow<TRegistoAnexosForm>(QStringLiteral("EnsureRegistoAnexosForm"), TWindowLifetime::PerCompany,
                                       false);
    RegisterWindow<TContactosListForm>(QStringLiteral("TContactosListForm"), TWindowLifetime::PerCompany,
                                       true);
    RegisterFichaNumSeries();
    RegisterWindow<TActualizarIVAForm>(QStringLiteral("EnsureActualizarIVAForm"), TWindowLifetime::PerOpening,
                                       false);
    RegisterWindow<TFichaCompostosForm>(QStringLiteral("CreateFichaCompostosForm"),
                                        TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoPrecosForm>(QStringLiteral("CreateGestaoPrecosForm"), TWindowLifetime::PerCompany,
                                      true);
}
