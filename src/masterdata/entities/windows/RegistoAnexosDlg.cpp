/*
 * Names and titles the shared register form and fixes its kind to TRegistoTipo::Anexos; columns,
 * pickers and saving come from the base.
 */
#include "masterdata/entities/windows/RegistoAnexosDlg.h"

TRegistoAnexosForm::TRegistoAnexosForm(TMyDM& dm, QWidget* parent)
    : TRegistoBaseForm(dm, parent, TRegistoTipo::Anexos) {
    setObjectName(QStringLiteral("RegistoAnexosForm"));
    setWindowTitle(QStringLiteral("Registo de Anexos"));
}
