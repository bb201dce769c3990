#pragma once

#include "core/forms/windows/ContentForm.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;

// Asks for one number (the exchange rate of a document, say).
class TInputQueryForm : public TContentForm {
    Q_OBJECT
public:
    explicit TInputQueryForm(TMyDM& dm, QWidget* parent = nullptr);
    // True on "Ok", with the value typed; otherwise the value stays.
    bool Execute(const QString& caption, const QString& text, double& value);

    QLabel* lblText;
    QDoubleSpinBox* CalcEdit;
    QPushButton* btnOk;
    QPushButton* btnCancelar;
};

TInputQueryForm* EnsureInputQueryForm();
