#pragma once

// "Facturação de Documentos": the closed documents of a category not yet invoiced, turned
// into documents of a type that accepts grouping in one run (the engine's
// TFacturarDocs), then printed, previewed or written to PDF from the created list.

#include "core/forms/windows/ContentForm.h"
#include "documents/invoicing/engine/FacturarDocs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QSpinBox;
class QTabWidget;
namespace kv {
class MemTable;
namespace ui {
class TDBGrid;
class TRibbonGroup;
} // namespace ui
} // namespace kv

class TFactDocsForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 30002;
    explicit TFactDocsForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFactDocsForm() override;

    // Opens modally with the user's options; they are kept when it closes.
    void Execute();
    // The list of the chosen category and destination read again.
    void CarregarDocumentosOrigem();
    // "Facturar Todos" (after the question) or "Facturar Seleccionados".
    void Facturar(bool todos);
    // Print (tag 11/12), PDF (31/32) of the created documents with a report ("" the
    // type's own), or the preview (21) of the focused one.
    void Imprimir(int tag, const QString& formulario = {});
    void ConsultarDocumento();

    QComboBox *DocOrigemListCombo, *DocDestinoListCombo, *bcSeries;
    QSpinBox* MaxDocsSpinEdit;
    QCheckBox *chkFecharDocumentos, *chkAgruparReferencia, *chkForcarSerie;
    QDateEdit* beiDataFactura;
    QAction *FactAllButton, *FactSelectedButton, *btnImprimirTodos, *btnImprimirSeleccionados,
        *btnPreVisualizar, *btnPDFTodos, *btnPDFSeleccionados, *SairButton, *btnOpenDoc, *btnPreviewDoc;
    QAction *btnFormulario1, *btnFormulario2, *btnFormulario3;
    QMenu *VerPopupMenu, *OutrosFormulariosMenu;
    QTabWidget* Paginas;
    kv::ui::TDBGrid *DocListGrid, *CriadosGrid;
    kv::MemTable *Origens, *CriadosMemData;
    kv::ui::TRibbonGroup *barAccoes, *barDefinicoes, *barImpressao;
    QLabel* lblAtencao;
    int CallerBarItemTag = 0;
    bool ProcessoActivo = false;
    // What the last run said, for the user.
    QString UltimoResumo;

private:
    void DestinoEscolhido();
    void ActualizarBarras();
    void LerOpcoes();
    void GuardarOpcoes();
    QVector<int> LinhasEscolhidas(kv::ui::TDBGrid* grid, bool todas) const;
    QVector<TFacturarOrigem> m_origens;
    QVector<TFacturarCriado> m_criados;
};

TFactDocsForm* EnsureFactDocsForm();
void RegisterFacturarDocs();
