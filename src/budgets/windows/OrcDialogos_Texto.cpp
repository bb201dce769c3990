#include "budgets/windows/OrcDialogos.h"

#include "core/richtext/windows/RichEdit.h"
#include "core/richtext/windows/RichTextFields.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/RichText.h"

#include <QTextEdit>

namespace orc_texto_int {

// One control's rich text into another's, as the program stores it (RTF), so that what
// comes back is what a save would keep.
bool CopiarTexto(const QTextEdit* de, QTextEdit* para) {
    const QByteArray rtf = kv::report::WriteRtf(*de->document());
    para->clear();
    const kv::report::RtfStatus st = kv::report::ReadRichOrPlainText(rtf, *para->document());
    if (!st.ok) kv::ReportError(st.message());
    return st.ok;
}

} // namespace orc_texto_int

TDBTextForm::TDBTextForm(TMyDM& dm, QWidget* parent) : TTextEditorForm(dm, parent) {
    setObjectName(QStringLiteral("TDBTextForm"));
    SetDocumentFileName(QString());
}

bool TDBTextForm::Execute(kv::Field* AField, QTextEdit* AEditor) {
    ASourceField = AField;
    ASourceDataSet = AField ? &AField->dataSet() : nullptr;
    ASourceEditor = AEditor;
    Editor->clear();
    Editor->SetPlainText(false);
    if (AEditor)
        orc_texto_int::CopiarTexto(AEditor, Editor);
    else if (AField)
        LoadRichEditFromField(Editor, AField);
    SetEditorModified(false);
    const bool ok = ShowModal() == QDialog::Accepted;
    ASourceField = nullptr;
    ASourceDataSet = nullptr;
    ASourceEditor = nullptr;
    return ok;
}

void TDBTextForm::SetDocumentFileName(const QString&) {
    // The text belongs to a record: no file name, and the window keeps its caption.
    TTextEditorForm::SetDocumentFileName(QString());
    setWindowTitle(QStringLiteral("Editor de Texto Avançado"));
}

bool TDBTextForm::SaveDocument(bool saveAs, bool plainText) {
    // A field whose data set went away takes nothing.
    kv::Field* campo = ASourceDataSet ? ASourceField : nullptr;
    if (!campo && !ASourceEditor) {
        if (ASourceField) return false;
        return TTextEditorForm::SaveDocument(saveAs, plainText);
    }
    bool feito = false;
    if (campo) {
        if (!Editor->document()->isModified()) return true;
        try {
            feito = SaveRichEditToField(Editor, campo);
        } catch (const std::exception& e) {
            kv::ReportError(QStringLiteral("O texto não foi guardado:\n%1").arg(QString::fromUtf8(e.what())));
            return false;
        }
    }
    if (ASourceEditor) {
        feito = orc_texto_int::CopiarTexto(Editor, ASourceEditor) || feito;
        // The owner of the control sees a changed text.
        if (feito) ASourceEditor->document()->setModified(true);
    }
    if (!feito) return false;
    SetEditorModified(false);
    RefreshModified();
    return true;
}

int TDBTextForm::AskSaveChanges() {
    return kv::AskConfirmCancel(QStringLiteral("Quer guardar as alterações que fez?"));
}
