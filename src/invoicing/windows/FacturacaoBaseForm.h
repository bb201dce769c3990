#pragma once

// What the batch and the retainer invoicing windows share: the destination type, the
// tab of the documents a run created and their printing ("Imprimir Todos" 11,
// "Imprimir Seleccionados" 12, "Pré-visualizar" 21, "Gerar PDF Todos" 31, "Gerar PDF
// Seleccionados" 32, with the forms menu of the button that dropped it).

#include "core/forms/windows/ContentForm.h"
#include "invoicing/engine/FacturarDocs.h"

#include <QVariantMap>

class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
namespace kv {
class MemTable;
namespace ui {
class TDBGrid;
class TRibbonGroup;
} // namespace ui
} // namespace kv

class TFacturacaoBaseForm : public TContentForm {
    Q_OBJECT
public:
    explicit TFacturacaoBaseForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFacturacaoBaseForm() override;

    // Print (11/12), PDF (31/32) of the created documents with a report ("" the type's
    // own), or the preview (21) of the focused one; an open one is not printed.
    void Imprimir(int tag, const QString& formulario = {});
    // The destination type chosen (its row), empty when none.
    QVariantMap TipoDestino() const;

    QComboBox* DocDestinoListCombo;
    QTabWidget* Paginas;
    kv::ui::TDBGrid* CriadosGrid;
    kv::MemTable* CriadosMemData;
    kv::ui::TRibbonGroup* barImpressao = nullptr;
    QAction *btnImprimirTodos, *btnImprimirSeleccionados, *btnPreVisualizar, *btnPDFTodos,
        *btnPDFSeleccionados, *SairButton;
    QAction *btnFormulario1, *btnFormulario2, *btnFormulario3;
    QMenu *VerPopupMenu, *OutrosFormulariosMenu;
    int CallerBarItemTag = 0;
    bool ProcessoActivo = false;

protected:
    // The bars "Impressão" and "Sair", after the window's own.
    void CriarImpressaoESair();
    // The destination types of a named statement (parameter USER_ID) into the selector.
    void CarregarTiposDestino(const char* statement);
    // The forms of the chosen type and the report files of kind 11 in the print menu.
    void ActualizarFormularios();
    // The created documents shown on their tab (made active when there are some).
    void MostrarCriados(const QVector<TFacturarCriado>& criados);
    // The rows in grid order: every one, or the selected ones.
    QVector<int> LinhasEscolhidas(kv::ui::TDBGrid* grid, bool todas) const;
    // "Impressão" only on the created tab with rows; `primeira` the window's first tab.
    void ActualizarBarraImpressao();

    QVector<TFacturarCriado> m_criados;
};
