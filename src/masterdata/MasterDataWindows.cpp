/*
 * Registers the master data windows under the names by which they are looked up and opened. Most
 * are kept per company, while the VAT update is made anew for each opening. The article record
 * comes last: if no window has its name by then, a substitute opener is registered that shows the
 * express card. That check runs once, during this call, so a window meant to take the name must be
 * registered before it.
 */
#include "masterdata/MasterDataWindows.h"

#include "masterdata/ActualizarIVAForm.h"
#include "masterdata/FichaArtigosExpressForm.h"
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

#include "core/session/MainModule.h"
#include "core/shell/Commands.h"
#include "core/windows/WindowRegistry.h"

#include <QApplication>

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
    // PerOpening, unlike its neighbours, so a new run does not start in the window of an earlier
    // one.
    RegisterWindow<TActualizarIVAForm>(QStringLiteral("EnsureActualizarIVAForm"), TWindowLifetime::PerOpening,
                                       false);
    RegisterWindow<TFichaCompostosForm>(QStringLiteral("CreateFichaCompostosForm"),
                                        TWindowLifetime::PerCompany, true);
    RegisterWindow<TGestaoPrecosForm>(QStringLiteral("CreateGestaoPrecosForm"), TWindowLifetime::PerCompany,
                                      true);
    // Until the article record window is built, its commands open the quick card on a
    // new article, so articles can be created.
    if (!HasRegisteredWindow(QStringLiteral("CreateFichaArtigosForm")))
        kv::CommandRegistry::instance().registerOpener(
            QStringLiteral("CreateFichaArtigosForm"),
            kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                // The data module is asked for when the command runs, not at registration, so the
                // card works over the company open at that moment; without one the command does
                // nothing. The card is a local object and is destroyed as soon as ExecuteNovo
                // returns.
                if (TMyDM* dm = CurrentDataModule()) {
                    TFichaArtigosExpressForm card(*dm, QApplication::activeWindow());
                    card.ExecuteNovo();
                }
            }));
}
