/*
 * Names and titles the shared register form and fixes its kind to TRegistoTipo::Anotacoes;
 * columns, pickers and saving come from the base.
 */
#include "masterdata/entities/windows/RegistoAnotacoesDlg.h"

TRegistoAnotacoesForm::TRegistoAnotacoesForm(TMyDM& dm, QWidget* parent)
    : TRegistoBaseForm(dm, parent, TRegistoTipo::Anotacoes) {
    setObjectName(QStringLiteral("RegistoAnotacoesForm"));
    setWindowTitle(QStringLiteral("Registo de Anotações"));
}
