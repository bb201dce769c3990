/*
 * Asks the user for one line of text in a small modal dialog. EditTextDialog fetches the dialog
 * from the window registry and hands over to Execute, which fills the edit, runs the modal loop
 * and copies the text back.
 */
#include "core/forms/windows/EditDlg.h"

#include "core/forms/windows/WindowRegistry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TEditDlgForm::TEditDlgForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditDlgForm"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit;
    m_edit->setMinimumWidth(320);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Focus is set at each show, because a dialog shown again could otherwise open with the focus on
// the button last used.
void TEditDlgForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    m_edit->setFocus();
}

int TEditDlgForm::Execute(const QString& titulo, QString& texto) {
    setWindowTitle(titulo);
    m_edit->setText(texto);
    const int result = exec();
    // Cancelling leaves the caller's string as it was.
    if (result == QDialog::Accepted) texto = m_edit->text();
    return result;
}

int EditTextDialog(const QString& titulo, QString& texto) {
    // Without a QApplication the result is 3, distinct from Accepted (1) and Rejected (0), and
    // texto is untouched.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 3;
    TEditDlgForm& dialog = KeptWindow<TEditDlgForm>(QApplication::activeWindow());
    // Execute reads the edit after exec() returns, so closing must not delete the dialog.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog.Execute(titulo, texto);
}
