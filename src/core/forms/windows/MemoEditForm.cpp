/*
 * Shows one long text in a modal window that can be used again and again. ExecuteText fills the
 * box, waits for the answer and gives the text back through its reference; Execute wraps it for a
 * data set field and writes the field only when it may be edited and its text differs.
 */
#include "core/forms/windows/MemoEditForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "platform/data/DataSet.h"

#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

TMemoEditForm::TMemoEditForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TMemoEditForm"));
    cxMemo = new QPlainTextEdit;
    cxMemo->setObjectName(QStringLiteral("cxMemo"));
    BodyLayout()->addWidget(cxMemo, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnLimpar = new QPushButton(QStringLiteral("Limpar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    for (QPushButton* b : {btnOk, btnLimpar, btnCancelar}) botoes->addWidget(b);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLimpar, &QPushButton::clicked, this, [this] {
        // clear() empties the box even when it is read-only, so the check is needed here.
        if (cxMemo->isReadOnly()) return;
        cxMemo->clear();
        m_changed = true;
    });
    connect(cxMemo, &QPlainTextEdit::textChanged, this, [this] { m_changed = true; });
    resize(520, 360);
}

bool TMemoEditForm::ExecuteText(const QString& caption, QString& text, bool readOnly) {
    setWindowTitle(caption);
    cxMemo->setReadOnly(readOnly);
    btnLimpar->setEnabled(!readOnly);
    cxMemo->setPlainText(text);
    // Reset after setPlainText, whose own textChanged signal has just set the flag.
    m_changed = false;
    cxMemo->setFocus();
    const bool ok = ShowModal() == QDialog::Accepted;
    // An untouched text is not read back, since the box turns "\r\n" into "\n" and would alter it.
    if (ok && m_changed && !readOnly) text = cxMemo->toPlainText();
    cxMemo->clear();
    return ok;
}

bool TMemoEditForm::Execute(kv::Field* field, const QString& caption) {
    if (!field) return false;
    switch (field->type()) {
    case kv::FieldType::String:
    case kv::FieldType::FixedChar:
    case kv::FieldType::WideString:
    case kv::FieldType::Memo:
    case kv::FieldType::FmtMemo:
    case kv::FieldType::WideMemo:
        break;
    default:
        return false;
    }
    const bool editavel = field->dataSet().isEditing() && !field->readOnly();
    QString text = field->asString();
    const QString antes = text;
    const bool ok = ExecuteText(caption, text, !editavel);
    // Typing and then undoing sets m_changed but leaves the same text; the comparison keeps the
    // field from being written then.
    if (ok && editavel && text != antes) field->setValue(text);
    return ok;
}

TMemoEditForm* EnsureMemoEditForm() {
    return EnsureCompanyForm<TMemoEditForm>();
}
