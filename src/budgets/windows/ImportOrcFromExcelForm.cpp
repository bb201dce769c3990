/*
 * Brings spreadsheet rows into a budget as lines, with one window for the import and another for
 * its settings. Execute takes the budget and its editor, resets the counts and settings of the
 * last use and shows the import window modally. While it is open, EditImportSettings changes the
 * settings and ImportRows runs m_linhas over the sheet and its row marks, adding to m_importadas.
 * That total outlives each run, so Execute can still report imported lines when the window is
 * cancelled afterwards.
 */
#include "budgets/windows/ImportOrcFromExcelForm.h"

#include "budgets/engine/Orcamento.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "invoicing/windows/DocBaseForm.h"
#include "invoicing/windows/ImportDocFromExcelForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>

// ---- the settings window -------------------------------------------------------------------

TImportOrcFromExcelConfigForm::TImportOrcFromExcelConfigForm(TMyDM& dm, QWidget* parent)
    : TImportFromExcelConfigForm(dm, parent) {
    setObjectName(QStringLiteral("ImportOrcFromExcelConfigForm"));
    HideModes();
    auto* form = new QFormLayout(ExtraOptions());
    form->setContentsMargins(0, 0, 0, 0);
    tePrefixoCapitulo = new QLineEdit;
    tePrefixoCapitulo->setObjectName(QStringLiteral("tePrefixoCapitulo"));
    // As long as the lines' prefix may be.
    tePrefixoCapitulo->setMaxLength(5);
    form->addRow(QStringLiteral("Prefixo do Capítulo:"), tePrefixoCapitulo);
}

bool TImportOrcFromExcelConfigForm::Execute(const kv::Sheet* ASpreadBook,
                                            TImportFromExcelSettings* ASettings) {
    return ExecuteCreateOnly(ASpreadBook, ASettings);
}

// The prefix is trimmed on its way out, so " C " is stored as "C" and a field holding only spaces
// counts as no prefix.
void TImportOrcFromExcelConfigForm::StoreExtraSettings(TImportFromExcelSettings& s) {
    s.user1C = tePrefixoCapitulo->text().trimmed();
}

void TImportOrcFromExcelConfigForm::LoadExtraSettings(const TImportFromExcelSettings& s) {
    tePrefixoCapitulo->setText(s.user1C);
}

void TImportOrcFromExcelConfigForm::FillTargetRows() {
    // Cleared first, so that filling the rows a second time does not list each target twice.
    ClearTargetRows();
    for (const TAlvoImportacao& a : TImportOrcLinhas::AlvosOrcamento()) AddTargetRow(a.alvo);
}

// ---- the import window ---------------------------------------------------------------------

TImportOrcFromExcelForm::TImportOrcFromExcelForm(TMyDM& dm, QWidget* parent)
    : TImportFromExcelForm(dm, parent) {
    setObjectName(QStringLiteral("ImportOrcFromExcelForm"));
    setWindowTitle(QStringLiteral("Importar Linhas de Excel"));
    LimitFileRows(TImportOrcLinhas::kLinhasFolha, TImportOrcLinhas::LinhasDemasiadas());
    ShowAllRowMarks({QStringLiteral("Força Capítulo"), QStringLiteral("Força Sub-Capítulo"),
                     QStringLiteral("Ignorar linha"), QStringLiteral("Só Descrição"),
                     QStringLiteral("Só Sumário")});
}

bool TImportOrcFromExcelForm::Execute(TOrcamento* AOrcamento, TDocBaseForm* ADocForm) {
    if (!AOrcamento || !AOrcamento->TblDocMaster() || !AOrcamento->TblDocMaster()->isEditing()) return false;
    if (ADocForm && !ADocForm->LinhasEditaveis()) return false;
    // m_linhas is a member and lives as long as the window: without this reset a second use would
    // start with the settings and counts of the previous budget.
    m_linhas.Settings = TImportFromExcelSettings();
    m_linhas.RecordCount = m_linhas.ErrorCount = 0;
    m_importadas = 0;
    fOrcamento = AOrcamento;
    fDocForm = ADocForm;
    const bool ok = ShowModal() == QDialog::Accepted;
    // The budget and its editor belong to the caller, so nothing here may keep pointing at them
    // once the modal window has closed.
    fOrcamento = nullptr;
    fDocForm = nullptr;
    m_linhas.Documento = nullptr;
    m_linhas.ResolverCodigo = nullptr;
    // Rows imported before a cancel are still in the budget: after runs of 10 and 5 rows
    // m_importadas is 15, and the answer is true even if the window is then cancelled.
    return ok || m_importadas > 0;
}

bool TImportOrcFromExcelForm::EditImportSettings() {
    TImportOrcFromExcelConfigForm form(DataModule(), this);
    return form.Execute(&SheetModel()->Sheet(), &Settings());
}

void TImportOrcFromExcelForm::ImportRows() {
    if (!fOrcamento) return;
    if (!ImportarComEditor(m_linhas, fOrcamento, fDocForm, [this] {
            return m_linhas.ImportarLinhas(SheetModel()->Sheet(), SheetModel()->Marks());
        }))
        return;
    // Added rather than assigned, because the user may import more than once before closing the
    // window.
    m_importadas += RecordCount();
    // A clean run says nothing; rows refused are told with their row and column.
    if (ErrorCount() > 0)
        kv::DeliverMessage(kv::MessageKind::Warning, QStringLiteral("Resultado da Importação"),
                           TSpreadsheetImport::ResultText(RecordCount(), ErrorCount(), m_linhas.Erros));
}
