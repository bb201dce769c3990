#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TObraKeyBox;
namespace kv {
class TGestaoHorasPessoal;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// "Gestão de Horas de Pessoal": the hours of one employee in one salary month, changed
// in place; the employee box steps through every employee. Whatever way the sheet is
// left, what it wrote is committed with its rows posted to their works (when the
// company posts hours), unless "Cancelar e Sair" is confirmed. The rules are the
// engine's (TGestaoHorasPessoal).
class TGestaoHorasPessoalForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 40210;

    explicit TGestaoHorasPessoalForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TGestaoHorasPessoalForm() override;

    // Needs the access right; the first employee's hours of the current month.
    bool Execute();
    kv::TGestaoHorasPessoal& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);

    bool HasUnsavedChanges() override;

    TObraKeyBox* Pessoa;
    QSpinBox* edtAno;
    QComboBox* cbMes;
    QSpinBox* edtInicio;
    QLineEdit* edtObra;
    kv::ui::TDBGrid* Grid;
    kv::ui::TDataSetActions* Accoes;
    QAction *actGuardarSair, *actCancelarSair;

public slots:
    void done(int result) override;

private:
    void LerCabecalho(bool reabrir);
    kv::TGestaoHorasPessoal* m_dados;
    // The sheet's transaction has ended (committed or rolled back).
    bool m_concluido = true;
    bool m_vista = false;
};

void RegisterGestaoHorasPessoal();
