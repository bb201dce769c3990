/*
 * Fills the window registry with the master data windows and reference tables. Some windows come
 * with a registering function of their own, while the rest are registered here by class, under a
 * text key and with a lifetime. The calls run straight through, and the special tables must stay
 * at the front.
 */
#include "masterdata/windows/MasterDataWindows.h"

#include "masterdata/articles/windows/FichaArtigosForm.h"
#include "masterdata/articles/windows/FichaCompostosForm.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/GestaoPrecosForm.h"
#include "masterdata/entities/windows/FichaClientesForm.h"
#include "masterdata/entities/windows/FichaContactosForm.h"
#include "masterdata/entities/windows/FichaEquipamentosForm.h"
#include "masterdata/entities/windows/FichaFornecedoresForm.h"
#include "masterdata/entities/windows/FichaObrasForm.h"
#include "masterdata/entities/windows/FichaPessoalForm.h"
#include "masterdata/entities/windows/FichaPosForm.h"
#include "masterdata/entities/windows/FichaSegurosForm.h"
#include "masterdata/entities/windows/FichaVendedoresForm.h"
#include "masterdata/entities/windows/ListContactos.h"
#include "masterdata/entities/windows/RegistoAnexosDlg.h"
#include "masterdata/entities/windows/RegistoAnotacoesDlg.h"
#include "masterdata/tables/windows/ActualizarIVAForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/tables/windows/TabelasEspeciais.h"
#include "masterdata/trees/windows/RubricasForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"

void RegisterMasterData() {
    // The windows of their own first, so their reference-table commands open at once.
    RegisterTabelasEspeciais();
    // These functions take no arguments, so the keys and lifetimes of their windows are settled in
    // their own modules and not here.
    RegisterFichaClientes();
    RegisterFichaContactos();
    RegisterFichaPessoal();
    RegisterFichaEquipamentos();
    RegisterFichasPos();
    RegisterFichaFornecedores();
    RegisterFichaVendedores();
    RegisterFichaSeguros();
    RegisterFichaObras();
    RegisterRubricasForms();
    RegisterTabelasAcesso();
    // The template is given the form class itself, which is why the form headers are included
    // above. The key is plain text that the compiler does not compare with the class name, so
    // renaming a form leaves its key as it was.
    RegisterWindow<TFichaReferenciasForm>(QStringLiteral("EnsureFichaReferenciasForm"),
                                          TWindowLifetime::PerCompany, false);
    RegisterWindow<TRegistoAnotacoesForm>(QStringLiteral("EnsureRegistoAnotacoesForm"),
                                          TWindowLifetime::PerCompany, false);
    RegisterWindow<TRegistoAnexosForm>(QStringLiteral("EnsureRegistoAnexosForm"), TWindowLifetime::PerCompany,
                                       false);
    // The key here is the class name itself, unlike the Ensure and Create keys around it, so keys
    // cannot be derived by one rule.
    RegisterWindow<TContactosListForm>(QStringLiteral("TContactosListForm"), TWindowLifetime::PerCompany,
                                       true);
    RegisterFichaNumSeries();
    RegisterFichaLotes();
    RegisterFichaArtigos();
    // The one window registered by class here with a lifetime per opening; the other direct
    // registrations use PerCompany.
    RegisterWindow<TActualizarIVAForm>(QStringLiteral("EnsureActualizarIVAForm"), TWindowLifetime::PerOpening,
                                       false);
    RegisterWindow<TFichaCompostosForm>(QStringLiteral("CreateFichaCompostosForm"),
                                        TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoPrecosForm>(QStringLiteral("CreateGestaoPrecosForm"), TWindowLifetime::PerCompany,
                                      true);
}
