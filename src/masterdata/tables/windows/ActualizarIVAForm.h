#pragma once

#include "core/forms/windows/ContentForm.h"

class QAction;
class QDoubleSpinBox;
class QPlainTextEdit;
class TActualizarIVA;

// "Actualização de Taxas de IVA": the old and the new rate on the ribbon, the two
// commands of the change and the run's log. What the change does lives in
// TActualizarIVA.
class TActualizarIVAForm : public TContentForm {
    Q_OBJECT
public:
    explicit TActualizarIVAForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TActualizarIVAForm() override;

    // Shown modally; true when closed with OK (its own commands close with Cancel).
    bool Execute();

    // "Actualizar IVA" (precos false) and "Actualizar IVA e Preços de Venda": the prices
    // change only after a yes to the question.
    void Actualizar(bool precos);

    QDoubleSpinBox* edtIvaAntigo = nullptr;
    QDoubleSpinBox* edtIvaNovo = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actActualizarPrecos = nullptr;
    QAction* actSair = nullptr;

private:
    TActualizarIVA* m_actualizacao;
};
