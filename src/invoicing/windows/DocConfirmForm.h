#pragma once

#include "core/forms/windows/ContentForm.h"

class QLabel;
class QPushButton;

// Asked before a new document is first saved when the company wants it: "&Não" unless
// the user says "&Sim".
class TDocConfirmForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDocConfirmForm(TMyDM& dm, QWidget* parent = nullptr);
    // True on "&Sim"; the type's name is shown.
    bool Execute(const QString& docName);

    QLabel* DocLabel;
    QPushButton* btnSim;
    QPushButton* btnNao;
};

TDocConfirmForm* EnsureDocConfirmForm();
