// The editor base: leaving it with work not saved, and the save refused.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/TiposDocumento.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DocBase.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "invoicing/windows/SearchCodigosForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

// ---------------------------------------------------------------- closing with unsaved work

bool TDocBaseForm::CloseRefused() {
    // Either flag alone is enough to refuse, whether or not there is anything unsaved;
    // HasUnsavedChanges is a separate question.
    return _SkipDocActive || _SaveDocActive;
}

bool TDocBaseForm::HasUnsavedChanges() {
    // A document that is merely being consulted is not in edit, so it has nothing to lose and the
    // user is not asked.
    if (!Tabelas || !Documento || !Tabelas->Master->active() || !Tabelas->Master->isEditing()) return false;
    // The engine's own writes while it loads or fills do not count: what the user did.
    if (Documento->IsModified() || MasterBinder->pending() || FolhaCalculoAlterada()) return true;
    kv::MemTable* l = Tabelas->MemLinhas;
    // Being in edit is not enough for a line, as the grid may open one without the user changing
    // it; it must also be modified.
    if (l->active() && l->isEditing() && l->modified()) return true;
    // A cell being typed into.
    return LinhasGridView->currentEditor() && !LinhasGridView->editingText().trimmed().isEmpty();
}

void TDocBaseForm::DiscardChanges() {
    // Nothing of the dropped edit may stay for the next showing: the cell editor, the
    // line and the header in edit, and the lines of a stored document (read again when
    // it is shown again).
    LinhasGridView->cancelEditor();
    // Cancelling the header changes its state, so whether the document was already stored has to
    // be noted first. Edit means a stored row; a new document would be in insert.
    if (Tabelas && Documento) {
        const bool guardado = Tabelas->Master->active() && Tabelas->Master->state() == kv::DataSetState::Edit;
        try {
            // The line is cancelled before its header, while the header is still in edit.
            if (Tabelas->MemLinhas->active() && Tabelas->MemLinhas->isEditing()) Tabelas->MemLinhas->cancel();
            if (Tabelas->Master->isEditing()) Tabelas->Master->cancel();
            // Only a stored document has its lines cleared here, because only those can be read
            // again from the database.
            if (guardado) Documento->LimparTblMemDocLinhas();
        } catch (const std::exception&) {
            // Read again at the next opening.
        }
        // Outside the try, so the mark is cleared even when a cancel failed; otherwise
        // HasUnsavedChanges could keep reporting work that was already given up.
        Documento->SetIsModified(false);
    }
    TContentForm::DiscardChanges();
    // The sheet shows the stored document again, without what was dropped.
    if (FolhaCalculoAlterada()) CarregarFolhaCalculo();
}

void TDocBaseForm::DefinirEditavel(bool editavel) {
    // The flag, the header editors and the sheet change together. PodeGravar reads the flag, so
    // setting only one of the three would let the screen and the save disagree.
    m_docSoLeitura = !editavel;
    MasterBinder->setReadOnly(!editavel);
    FolhaSoLeitura(!editavel);
}

// True means the caller may move on to another document. By then the changes, if there were any,
// have already been dropped, so it must not be called just to ask.
bool TDocBaseForm::PodeLargarDocumento() {
    if (!HasUnsavedChanges()) return true;
    if (!kv::ConfirmBox(DiscardQuestion())) return false;
    DiscardChanges();
    return true;
}

bool TDocBaseForm::PodeGravar() {
    // Without an open document it refuses without a message; every later refusal tells the user
    // why.
    if (!Documento || !Tabelas || !Tabelas->Master->active()) return false;
    if (Tabelas->Master->isEditing() && !m_docSoLeitura) return true;
    // From here on the save is refused and only the reason is looked for. It comes from the state
    // label as shown, so these texts must match what the form writes there: a state reworded in
    // one place only would fall to the general reasons at the end.
    const QString estado = lblEstado->text();
    QString razao;
    if (estado == QStringLiteral("FECHADO"))
        razao = QStringLiteral("O documento está fechado: não pode ser guardado nem fechado de novo.");
    else if (estado == QStringLiteral("ANULADO"))
        razao = QStringLiteral("O documento está anulado: não pode ser guardado nem fechado.");
    else if (estado == QStringLiteral("BLOQUEADO"))
        razao = QStringLiteral("O documento está bloqueado: não pode ser guardado nem fechado.");
    else if (estado == QStringLiteral("!!EM USO!!"))
        razao = QStringLiteral("O documento está em uso noutra janela ou por outro utilizador: só pode ser "
                               "consultado.");
    else if (m_docSoLeitura && Tabelas->Master->active() && !Tabelas->Master->isEmpty())
        razao = QStringLiteral("O documento só pode ser consultado.");
    else
        razao = QStringLiteral("Não há documento em edição: crie um novo documento ou abra um documento "
                               "aberto.");
    kv::ReportWarning(razao);
    return false;
}
