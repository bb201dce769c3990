/*
 * Checks the user's rights, then runs the inherited spreadsheet import into the table held by
 * m_grelhas.
 */
#include "masterdata/articles/windows/ImportGrelhasFromExcelForm.h"

#include "core/rights/engine/Acessos.h"
#include "platform/data/MemTable.h"

TImportGrelhasFromExcelForm::TImportGrelhasFromExcelForm(TMyDM& dm, QWidget* parent)
    : TImportFromExcelForm(dm, parent), m_grelhas(dm) {
    setObjectName(QStringLiteral("ImportGrelhasFromExcelForm"));
    setWindowTitle(QStringLiteral("Importação de Grelhas de Excel"));
    HelpContext = kMenuFichaReferencias;
}

bool TImportGrelhasFromExcelForm::Execute() {
    TUserAcessos acessos(DataModule());
    if (!acessos.Cria(kMenuFichaReferencias) || !acessos.Altera(kMenuFichaReferencias)) return false;
    m_grelhas.Reset();
    const bool ok = TImportFromExcelForm::Execute(&m_grelhas.Tabela());
    // Closed once the result is known, whether the window was accepted or cancelled; the next run
    // starts with Reset().
    m_grelhas.Tabela().close();
    return ok;
}
