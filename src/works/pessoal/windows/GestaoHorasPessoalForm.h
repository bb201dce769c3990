#pragma once

#include "works/common/windows/FolhaHorasForm.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class TObraKeyBox;
namespace kv {
class TGestaoHorasPessoal;
}

// "Gestão de Horas de Pessoal": the hours of one employee in one salary month, changed
// in place; the employee box steps through every employee, the year, the month and the
// day the month starts on choose the hours shown. The sheet's bars and its end are the
// base's: what it wrote is committed with its rows posted to their works (when the
// company posts hours). The rules are the engine's (TGestaoHorasPessoal).
class TGestaoHorasPessoalForm : public TFolhaHorasForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 40210;

    explicit TGestaoHorasPessoalForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoHorasPessoalForm() override;

    kv::TGestaoHorasPessoal& Dados() const { return *m_dados; }

    TObraKeyBox* Pessoa;
    QSpinBox* edtAno;
    QComboBox* cbMes;
    QSpinBox* edtInicio;
    QLineEdit* edtObra;

protected:
    kv::ui::TGridView Vista() const override;
    // The header shows the sheet's month; the headings' tree on the first view.
    void Preparar(bool vistaNova) override;

private:
    void LerCabecalho(bool reabrir);
    kv::TGestaoHorasPessoal* m_dados;
};

void RegisterGestaoHorasPessoal();
