#pragma once

#include "works/common/windows/LoteLinhasForm.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
namespace kv {
class TRegHorasPessoal;
}

// "Registo de Horas de Pessoal": many lines of staff working time of one salary month,
// typed in memory and written together ("Guardar e Sair"), each posted at once to the
// costs of its works when the company says so. The rules and the writing are the
// engine's (TRegHorasPessoal).
class TRegHorasPessoalForm : public TLoteLinhasForm {
    Q_OBJECT
public:
    explicit TRegHorasPessoalForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRegHorasPessoalForm() override;

    // Needs the access right; an empty batch of the current month.
    bool Execute();
    kv::TRegHorasPessoal& Dados() const { return *m_dados; }
    // The pickers of the employee and the works, the rubric's "X", the note.
    void BotaoColuna(const QString& field, int button);

    QSpinBox* edtAno;
    QComboBox* cbMes;
    QSpinBox* edtInicio;
    QLineEdit* edtObra;
    QLineEdit* edtPessoa;

protected:
    bool Guardar() override;
    void Fechado() override;

private:
    TRegHorasPessoalForm(TMyDM& dm, kv::TRegHorasPessoal* dados, QWidget* parent);
    // "Ano:", "Mês:" and "Mês começa a:" into the engine; the start's maximum follows
    // the month.
    void LerCabecalho();
    kv::TRegHorasPessoal* m_dados;
};

void RegisterRegHorasPessoal();
