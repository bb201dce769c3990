#pragma once

#include "core/forms/windows/ContentForm.h"

class QPlainTextEdit;
class QPushButton;
namespace kv {
class Field;
}

// The program's one long-text box: edits a text field, or a text, in a window of its own.
class TMemoEditForm : public TContentForm {
    Q_OBJECT
public:
    explicit TMemoEditForm(TMyDM& dm, QWidget* parent = nullptr);

    // Only a text field opens it (false otherwise, nothing shown). Read-only unless the
    // field's data set is being edited or inserted; true on "OK", and then a changed text
    // goes into the field.
    bool Execute(kv::Field* field, const QString& caption);
    // The same over a text: true on "OK", with the text as the box holds it.
    bool ExecuteText(const QString& caption, QString& text, bool readOnly = false);

    QPlainTextEdit* cxMemo;
    QPushButton* btnOk;
    QPushButton* btnLimpar;
    QPushButton* btnCancelar;

private:
    bool m_changed = false;
};

// The run's box, made on first use; null without a data module.
TMemoEditForm* EnsureMemoEditForm();
