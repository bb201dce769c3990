// "Importar Linhas de Excel" of every document editor.
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocBaseForm.h"
#include "invoicing/windows/ImportDocFromExcelForm.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <optional>

// Fills the document with lines from Excel through a dialog that is created on first use and kept,
// one for inventories and another for the rest. While it runs, the grid does not paint and the
// line tables have their controls disabled. The lines are recalculated only after that pause has
// ended, and only if something was imported.
bool TDocBaseForm::ImportarLinhasExcel(bool AInventario) {
    if (!Documento || !Tabelas || !LinhasEditaveis() || _SaveDocActive || Documento->IsWorking())
        return false;
    TImportDocFromExcelForm*& janela = AInventario ? ImportInvFromExcelForm : ImportDocFromExcelForm;
    if (!janela)
        janela = AInventario ? new TImportInvFromExcelForm(DataModule(), this)
                             : new TImportDocFromExcelForm(DataModule(), this);
    bool importou = false;
    {
        // The grid paints and the line cursors follow once the rows are in.
        struct Parado {
            QWidget* grelha;
            std::optional<kv::ControlsDisabled> linhas, outras;
            // Being a destructor, this also runs when Execute throws, so the grid cannot stay
            // frozen.
            ~Parado() {
                outras.reset();
                linhas.reset();
                grelha->setUpdatesEnabled(true);
            }
        } parado{LinhasGridView, {}, {}};
        LinhasGridView->setUpdatesEnabled(false);
        parado.linhas.emplace(*Tabelas->MemLinhas);
        if (Tabelas->MemTmpLinhas) parado.outras.emplace(*Tabelas->MemTmpLinhas);
        importou = janela->Execute(Documento, this);
    }
    if (importou) RecalcularLinhas(true);
    return importou;
}
