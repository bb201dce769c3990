/*
 * Moves rich text between a QTextEdit and a field, as long as the field's data set is open.
 */
#include "core/richtext/windows/RichTextFields.h"

#include "core/richtext/windows/RichEdit.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/RichText.h"

#include <QTextEdit>

bool SaveRichEditToField(QTextEdit* editor, kv::Field* field) {
    if (!editor || !field || !editor->document()->isModified() || !field->dataSet().active()) return false;
    kv::DataSet& ds = field->dataSet();
    // Only an edit begun here is posted; a data set already in edit stays so, with its other
    // pending changes left for the caller to post.
    const bool putInEdit = !ds.isEditing();
    if (putInEdit) ds.edit();
    auto* rich = qobject_cast<TRichEdit*>(editor);
    const QByteArray content = rich && rich->PlainText() ? editor->toPlainText().toUtf8()
                                                         : kv::report::WriteRtf(*editor->document());
    field->setValue(content);
    if (putInEdit) ds.post();
    return true;
}

bool LoadRichEditFromField(QTextEdit* editor, kv::Field* field) {
    if (!editor) return false;
    // Cleared before the checks, so a failed load can't leave the previous record's text on show.
    editor->clear();
    if (!field || !field->dataSet().active()) return false;
    const QVariant v = field->value();
    // A string value is turned into UTF-8, as the reader takes bytes.
    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    if (bytes.isEmpty()) return true;
    const kv::report::RtfStatus st = kv::report::ReadRichOrPlainText(bytes, *editor->document());
    if (!st.ok) {
        kv::ReportError(st.message());
        return false;
    }
    return true;
}
