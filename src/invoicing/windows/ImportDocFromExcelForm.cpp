/*
 * Runs the spreadsheet import over the lines of an open document, with one settings window for
 * document lines and another for inventory lines. Execute resets the run, shows the window modally
 * and drops its links to the document and editor afterwards. While the window is open, ImportRows
 * may run several times, each time through ImportarComEditor, which ties the importer to the
 * document and lets the editor resolve the codes. The inventory classes change only the names and
 * the target list.
 */
#include "invoicing/windows/ImportDocFromExcelForm.h"

#include "core/forms/windows/SpreadsheetModel.h"
#include "invoicing/windows/DocBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <QApplication>

// ---- the settings windows ------------------------------------------------------------------

TImportDocFromExcelConfigForm::TImportDocFromExcelConfigForm(TMyDM& dm, QWidget* parent)
    : TImportDocFromExcelConfigForm(dm, parent, QStringLiteral("ImportDocFromExcelConfigForm"),
                                    TImportDocLinhas::Captions(TImportDocLinhas::AlvosDocumento())) {}

// Both settings windows come through here, differing in object name and targets. The mode choice
// is hidden because Execute runs in create-only mode.
TImportDocFromExcelConfigForm::TImportDocFromExcelConfigForm(TMyDM& dm, QWidget* parent, const QString& name,
                                                             const QStringList& targets)
    : TImportFromExcelConfigForm(dm, parent), m_targets(targets) {
    setObjectName(name);
    HideModes();
}

bool TImportDocFromExcelConfigForm::Execute(const kv::Sheet* ASpreadBook,
                                            TImportFromExcelSettings* ASettings) {
    return ExecuteCreateOnly(ASpreadBook, ASettings);
}

// Clears before adding, so a repeated call does not double the rows. They keep the order of
// m_targets.
void TImportDocFromExcelConfigForm::FillTargetRows() {
    ClearTargetRows();
    for (const QString& t : m_targets) AddTargetRow(t);
}

TImportInvFromExcelConfigForm::TImportInvFromExcelConfigForm(TMyDM& dm, QWidget* parent)
    : TImportDocFromExcelConfigForm(dm, parent, QStringLiteral("ImportInvFromExcelConfigForm"),
                                    TImportDocLinhas::Captions(TImportDocLinhas::AlvosInventario())) {}

// ---- the import windows --------------------------------------------------------------------

TImportDocFromExcelForm::TImportDocFromExcelForm(TMyDM& dm, QWidget* parent)
    : TImportFromExcelForm(dm, parent) {
    setObjectName(QStringLiteral("ImportDocFromExcelForm"));
    setWindowTitle(QStringLiteral("Importar Linhas de Excel"));
    // The importer's own row limit and message are given to the window, so both apply the same
    // maximum.
    LimitFileRows(TImportDocLinhas::kLinhasFolha, TImportDocLinhas::LinhasDemasiadas());
    ShowAllRowMarks({QStringLiteral("Estilo 1"), QStringLiteral("Estilo 2"), QStringLiteral("Ignorar linha"),
                     QStringLiteral("Estilo 4"), QStringLiteral("Estilo 5")});
}

bool TImportDocFromExcelForm::Execute(TDocumento* ADocumento, TDocBaseForm* ADocForm) {
    // A document with a master table must already be in editing. One without a master table passes
    // this test.
    if (!ADocumento || (ADocumento->TblDocMaster() && !ADocumento->TblDocMaster()->isEditing())) return false;
    if (ADocForm && !ADocForm->LinhasEditaveis()) return false;
    // The importer lives as long as the window, so settings, counts and the running total of an
    // earlier run are reset here.
    m_linhas.Settings = TImportFromExcelSettings();
    m_linhas.RecordCount = m_linhas.ErrorCount = 0;
    m_importadas = 0;
    fDocumento = ADocumento;
    fDocForm = ADocForm;
    const bool ok = ShowModal() == QDialog::Accepted;
    // The window outlives the run, so none of these links may stay behind once the modal loop
    // ends.
    fDocumento = nullptr;
    fDocForm = nullptr;
    m_linhas.Documento = nullptr;
    m_linhas.ResolverCodigo = nullptr;
    // "Sair" gives no OK: what the editor needs to know is whether lines came in.
    return ok || m_importadas > 0;
}

bool TImportDocFromExcelForm::EditImportSettings() {
    TImportDocFromExcelConfigForm form(DataModule(), this);
    return form.Execute(&SheetModel()->Sheet(), &Settings());
}

bool ImportarComEditor(TImportDocLinhas& linhas, TDocumento* documento, TDocBaseForm* editor,
                       const std::function<bool()>& importar) {
    linhas.Documento = documento;
    linhas.ResolverCodigo = nullptr;
    if (editor) {
        // The callback holds a guarded pointer, which becomes null if the editor is destroyed.
        // Codes are then answered as unresolved instead of reaching a deleted window.
        QPointer<TDocBaseForm> guardado = editor;
        linhas.ResolverCodigo = [guardado](const QString& codigo) {
            return guardado && guardado->ProdutoChanged(codigo, false);
        };
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on return and also when importar throws.
    struct Fim {
        ~Fim() { QApplication::restoreOverrideCursor(); }
    } fim;
    return importar();
}

void TImportDocFromExcelForm::ImportRows() {
    if (!fDocumento) return;
    // When the importer answers false, nothing is added to the total and no result message is
    // shown.
    if (!ImportarComEditor(m_linhas, fDocumento, fDocForm, [this] {
            return m_linhas.ImportarLinhas(SheetModel()->Sheet(), SheetModel()->Marks());
        }))
        return;
    // Adds up across imports in the same window: 10 lines and then 5 give 15, and Execute answers
    // true even if the window is then closed without OK.
    m_importadas += RecordCount();
    kv::DeliverMessage(kv::MessageKind::Info, QStringLiteral("Resultado da Importação"),
                       TSpreadsheetImport::ResultText(RecordCount(), ErrorCount(), m_linhas.Erros));
}

TImportInvFromExcelForm::TImportInvFromExcelForm(TMyDM& dm, QWidget* parent)
    : TImportDocFromExcelForm(dm, parent) {
    setObjectName(QStringLiteral("ImportInvFromExcelForm"));
}

// Differs from the base only in the settings window it opens, which offers the inventory targets.
// Both work on the same sheet and settings.
bool TImportInvFromExcelForm::EditImportSettings() {
    TImportInvFromExcelConfigForm form(DataModule(), this);
    return form.Execute(&SheetModel()->Sheet(), &Settings());
}
