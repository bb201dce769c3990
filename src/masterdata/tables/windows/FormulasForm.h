#pragma once

#include "masterdata/tables/windows/TabelaEspecialForm.h"

class QLineEdit;

// "Tabela de Formúlas": quantity formulas over the variables A, B and C, checked before
// they are saved.
class TFormulasForm : public TTabelaEspecialForm {
    Q_OBJECT
public:
    explicit TFormulasForm(TMyDM& dm, QWidget* parent = nullptr);

    QLineEdit* codigoEdit() const { return m_codigo; }
    QLineEdit* formulaEdit() const { return m_formula; }

protected:
    void Opened() override;

private:
    void updateStates();

    QLineEdit* m_codigo = nullptr;
    QLineEdit* m_formula = nullptr;
};
