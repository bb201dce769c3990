#pragma once

#include "masterdata/entities/windows/RegistoBaseForm.h"

// "Registo de Anotações": notes for many records at once.
class TRegistoAnotacoesForm : public TRegistoBaseForm {
    Q_OBJECT
public:
    explicit TRegistoAnotacoesForm(TMyDM& dm, QWidget* parent = nullptr);
};
