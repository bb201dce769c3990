#pragma once

// The window of a batch entry (TLoteLinhas): the fields of the batch above a grid that
// edits the lines, the line actions ("&Inserir", "&Guardar", "&Alterar", "&Cancelar",
// "&Eliminar") with their keys, "Eliminar todas as linhas" and three large buttons:
// save the lines, cancel them, leave. The buttons never close the window but "Sair".
// Leaving with lines not saved asks "Existem registos por guardar. Pretende sair?",
// whichever way it is left (the program's quit included): "Não" keeps the lines.

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class QHBoxLayout;
class QPushButton;
namespace kv {
class TLoteLinhas;
}
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

class TLoteLinhasForm : public TContentForm {
    Q_OBJECT
public:
    struct TTextos {
        QString guardar = QStringLiteral("Guardar e Sair");
        QString cancelar = QStringLiteral("Cancelar e Sair");
        QString sair = QStringLiteral("Sair");
        // The keys of the line actions with I, G, A, C and E.
        Qt::KeyboardModifiers teclas = Qt::ControlModifier | Qt::AltModifier;
    };

    TLoteLinhasForm(TMyDM& dm, kv::TLoteLinhas& lote, const TTextos& textos, QWidget* parent = nullptr);
    ~TLoteLinhasForm() override;

    // Lines typed and not saved, or one being typed.
    bool HasUnsavedChanges() override;
    QString DiscardQuestion() const override;

    kv::ui::TDBGrid* Grid;
    // The batch's own fields, above the grid.
    QHBoxLayout* Cabecalho;
    kv::ui::TDataSetActions* Accoes;
    QPushButton* btnEliminarTodas;
    QAction *actGuardar, *actCancelar, *actSair;

protected:
    // The save of the lines (the kit's unless a member has more to do first).
    virtual bool Guardar();
    // Shown inside its host when it is a child widget, else modally until it is closed;
    // then Fechado().
    void Mostrar();
    // The window was left: the member closes its data.
    virtual void Fechado() {}
    void closeEvent(QCloseEvent* e) override;
    kv::TLoteLinhas& Lote() const { return m_lote; }

private:
    kv::TLoteLinhas& m_lote;
};
