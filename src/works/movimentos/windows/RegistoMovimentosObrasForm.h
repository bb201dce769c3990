#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class TBarraVistas;
class TDetalhesMovimentoTabs;
namespace kv {
class TRegistoMovimentosObras;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// The works movements batch entry of one kind of value: movements of any works, their
// lines and attachments typed in memory under the register's rules and columns, written
// in one go by "Guardar Linhas". The rules and the writing are the engine's
// (TRegistoMovimentosObras); each of the six kinds is registered under its command's
// opener key. Leaving with typed rows asks "Existem registos por guardar. Pretende
// sair?", whichever way it is left (the program's quit included): "Não" keeps the window
// and the rows.
class TRegistoMovimentosObrasForm : public TContentForm {
    Q_OBJECT
public:
    TRegistoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent = nullptr);
    ~TRegistoMovimentosObrasForm() override;

    // Needs the batch's access right and the reference data; false otherwise.
    bool Execute();
    kv::TRegistoMovimentosObras& Dados() const { return *m_dados; }
    // A button of a movement's column: the works' and the entity's pickers, "=%", "%+",
    // "%-", the heading's "X", the notes.
    void BotaoColuna(const QString& field, int button);

    bool HasUnsavedChanges() override;
    QString DiscardQuestion() const override;

    kv::ui::TDBGrid* Grid;
    TDetalhesMovimentoTabs* Detalhes;
    kv::ui::TDataSetActions* Accoes;
    // "Vistas": font, columns (the lines' works column among them), saved views, export.
    TBarraVistas* Barra;
    QAction *actGuardarLinhas, *actCancelarLinhas, *actSair;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    kv::TRegistoMovimentosObras* m_dados;
};

// The six batch entries under the opener keys of their commands.
void RegisterRegistoMovimentosObras();
