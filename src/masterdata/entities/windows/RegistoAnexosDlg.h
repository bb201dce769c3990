#pragma once

#include "masterdata/entities/windows/RegistoBaseForm.h"

// "Registo de Anexos": attachments for many records at once. A chosen file is read
// into the row when it is posted, or only its path kept when the company stores
// attachments as links.
class TRegistoAnexosForm : public TRegistoBaseForm {
    Q_OBJECT
public:
    explicit TRegistoAnexosForm(TMyDM& dm, QWidget* parent = nullptr);
};
