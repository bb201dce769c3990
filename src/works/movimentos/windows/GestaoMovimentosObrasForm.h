#pragma once

#include "core/session/engine/MainModule.h"
#include "works/common/windows/RegistoObrasForm.h"

class QAction;
class TBarraVistas;
class TDetalhesMovimentoTabs;
class TObraKeyBox;
namespace kv {
class TMovimentosObras;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// The works movements register of one kind of value: the movements of one works at a
// time, typed in place, with the works box above them. The rules are the engine's
// (TMovimentosObras); each of the six kinds is registered under its command's opener key.
class TGestaoMovimentosObrasForm : public TRegistoObrasForm {
    Q_OBJECT
public:
    TGestaoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent = nullptr);
    ~TGestaoMovimentosObrasForm() override;

    // Needs the kind's access right and every data set open; false otherwise.
    bool Execute();
    kv::TMovimentosObras& Dados() const { return *m_dados; }
    // A button of a column: the entity's picker; "=%" on the discount, "%+" and "%-" on
    // the tax rate, with the number in the cell.
    void BotaoColuna(const QString& field, int button);

    // The print preview of the movements (the works' ID and name for title) with the
    // right to print; the export of the grid with the right to export.
    bool PreviewMovimentos();
    // The works' ID and name.
    QString TituloImpressao() const;
    bool Exportar(int kind);

    // The saved view's mark of the grid it was saved from.
    static const char* const kIdentidadeVista;
    static constexpr int kCategoriaVistas = 20030;

    TObraKeyBox* Obra;
    kv::ui::TDBGrid* Grid;
    TDetalhesMovimentoTabs* Detalhes;
    kv::ui::TDataSetActions* Accoes;
    // "Vistas": font, columns, saved views, preview and export.
    TBarraVistas* Barra;
    QAction *actInserir, *actGuardar, *actAlterar, *actCancelar, *actEliminar, *actSair;

protected:
    // Lines and attachments being typed first, then the movement.
    bool GuardarPendentes() override;
    void Fechado() override;

private:
    // The works' state and the current row decide what may be typed.
    void ActualizarEdicao();
    kv::TMovimentosObras* m_dados;
    // Earlier pages are being read (the grid's reset scrolls it to the top).
    bool m_carregando = false;
};

// The six registers under the opener keys of their commands.
void RegisterGestaoMovimentosObras();
