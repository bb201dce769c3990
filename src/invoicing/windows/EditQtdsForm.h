#pragma once

#include "core/forms/windows/ContentForm.h"

class QLineEdit;
class QPushButton;

// "Introdução de Quantidades": an article's quantity formula over the quantities A, B
// and C typed here.
class TEditQtdsForm : public TContentForm {
    Q_OBJECT
public:
    explicit TEditQtdsForm(TMyDM& dm, QWidget* parent = nullptr);

    // On "OK": true, r the formula's value and q1..q3 the quantities typed, each rounded
    // to 4 decimals. "Cancelar": false, r 0 and the quantities as they came. A failure
    // around the dialog: false and r -1.
    bool Execute(const QString& f, double& r, double& q1, double& q2, double& q3);
    // Evaluates the formula over the edits; an expression error shows where it is and
    // answers false (the result stays as it was).
    bool UpDateFormula();

    QLineEdit *QtdEditA, *QtdEditB, *QtdEditC;
    QPushButton *btnOk, *btnCancel;
    QString formula;
    double resultado = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ok();
};

TEditQtdsForm* EnsureEditQtdsForm();
