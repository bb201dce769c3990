#pragma once

// "Facturação de Documentos": the closed documents of a category not yet invoiced, turned
// into documents of a type that accepts grouping in one run (the engine's
// TFacturarDocs), then printed, previewed or written to PDF from the created list.

#include "invoicing/windows/FacturacaoBaseForm.h"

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

class TFactDocsForm : public TFacturacaoBaseForm {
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
    void ConsultarDocumento();

    QComboBox *DocOrigemListCombo, *bcSeries;
    QSpinBox* MaxDocsSpinEdit;
    QCheckBox *chkFecharDocumentos, *chkAgruparReferencia, *chkForcarSerie;
    QDateEdit* beiDataFactura;
    QAction *FactAllButton, *FactSelectedButton, *btnOpenDoc, *btnPreviewDoc;
    kv::ui::TDBGrid* DocListGrid;
    kv::MemTable* Origens;
    kv::ui::TRibbonGroup *barAccoes, *barDefinicoes;
    QLabel* lblAtencao;
    // What the last run said, for the user.
    QString UltimoResumo;

private:
    void DestinoEscolhido();
    void ActualizarBarras();
    void LerOpcoes();
    void GuardarOpcoes();
    QVector<TFacturarOrigem> m_origens;
};

TFactDocsForm* EnsureFactDocsForm();
void RegisterFacturarDocs();
