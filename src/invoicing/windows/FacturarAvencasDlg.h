#pragma once

// "Facturação de Avenças": the retainers due today, invoiced to their clients in one run
// (the engine's TFacturarAvencas), then the created documents printed, previewed or
// written to PDF.

#include "invoicing/engine/FacturarAvencas.h"
#include "invoicing/windows/FacturacaoBaseForm.h"

class QCheckBox;
class QLabel;

class TFactAvencasForm : public TFacturacaoBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 30003;
    explicit TFactAvencasForm(TMyDM& dm, QWidget* parent = nullptr);

    void Execute();
    void CarregarAvencas();
    // Every listed retainer or the selected ones.
    void Facturar(bool todos);

    QCheckBox* chkFecharDocumentos;
    QAction *FactAllButton, *FactSelectedButton;
    kv::ui::TDBGrid* AvencasGrid;
    kv::MemTable* Avencas;
    kv::ui::TRibbonGroup* barAccoes;
    QLabel* lblAtencao;
    QString UltimoResumo;

private:
    void ActualizarBarras();
    QVector<TAvenca> m_avencas;
};

TFactAvencasForm* EnsureFactAvencasForm();
void RegisterFacturarAvencas();
