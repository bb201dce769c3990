#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for one line of text: the caption is the title, the box starts with the text.
class TEditDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditDlgForm(QWidget* parent = nullptr);
    // The modal result; on OK the text takes what the box holds.
    int Execute(const QString& titulo, QString& texto);
    QLineEdit* Edit() const { return m_edit; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_edit;
};

// Runs the one dialog of the run (made on first use); 3 when it cannot be made.
int EditTextDialog(const QString& titulo, QString& texto);
