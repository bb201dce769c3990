// The budget editor's spreadsheet import: the budget's own window (chapters opened by
// marked rows), the lines grid and the line cursors quiet while the rows come in.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/windows/ImportOrcFromExcelForm.h"
#include "documents/engine/DocKind.h"
#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <optional>

bool TOrcamentosForm::ImportarLinhasOrcExcel() {
    if (!Orcamento || !Tabelas || !LinhasEditaveis() || _SaveDocActive || Documento->IsWorking()) return false;
    if (!m_importOrc) m_importOrc = new TImportOrcFromExcelForm(DataModule(), this);
    bool importou = false;
    {
        struct Parado {
            QWidget* grelha;
            std::optional<kv::ControlsDisabled> linhas, outras;
            ~Parado() {
                outras.reset();
                linhas.reset();
                grelha->setUpdatesEnabled(true);
            }
        } parado{LinhasGridView, {}, {}};
        LinhasGridView->setUpdatesEnabled(false);
        parado.linhas.emplace(*Tabelas->MemLinhas);
        if (Tabelas->MemTmpLinhas) parado.outras.emplace(*Tabelas->MemTmpLinhas);
        importou = m_importOrc->Execute(Orcamento, this);
    }
    if (importou) RecalcularDocumento(true);
    return importou;
}
