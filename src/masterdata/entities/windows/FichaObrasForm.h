#pragma once

#include "core/forms/windows/ContentFormBase.h"

#include <QMap>

class QLabel;
class QLineEdit;
class QTabWidget;
namespace kv {
class TFichaObras;
}
namespace kv::ui {
class TBarChart;
class TDBGrid;
} // namespace kv::ui

// "Obras (Ficha de Obras)": a works with its identification, licensing data, financial
// summary, processes, notes, responsible persons, attachments and progress log, and the
// pages of what the rest of the program booked on it (budgets, cost and revenue listings,
// costs per rubric and their chart, article control). One per company.
class TFichaObrasForm : public TContentBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 10500;

    explicit TFichaObrasForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaObras& Dados() const { return *m_dados; }

    bool Execute() { return TContentBaseForm::Execute(QVariant()); }
    // A number no works has shows the first works.
    bool Execute(const QVariant& id) override;
    bool ExecuteModal(const QVariant& id) override;
    bool OpenData() override;

    // The customer's "…": the customer picker while the works is edited.
    void EscolherCliente();
    // The summary boxes, percentages, colours and differentials from the summary row.
    void MostrarResumo();
    // The chart of the costs per rubric.
    void MostrarGrafico();
    // "Pré-visualizar" (resources) and "Imprimir Gráfico": with the print right.
    void PreVisualizarRecursos();
    void ImprimirGrafico();
    // The progress log's picture: a JPEG file chosen (0) or none (1), while the works is
    // not being inserted.
    void ImagemEvolucao(int botao);
    // The process row's remark in the memo editor.
    void ObservacaoProcesso();

    QLabel* lblCliente = nullptr;
    QTabWidget* pcID = nullptr;
    QTabWidget* pcGeral = nullptr;
    QTabWidget* pcOrcamentos = nullptr;
    QTabWidget* pcListagens = nullptr;
    QTabWidget* pcRecursos = nullptr;
    kv::ui::TDBGrid* ProcessosGrid = nullptr;
    kv::ui::TDBGrid* EvolucaoGrid = nullptr;
    kv::ui::TDBGrid* ContactosGrid = nullptr;
    kv::ui::TDBGrid* NotasGrid = nullptr;
    kv::ui::TDBGrid* AnexosGrid = nullptr;
    kv::ui::TDBGrid* ControloGrid = nullptr;
    kv::ui::TDBGrid* PessoalGrid = nullptr;
    kv::ui::TDBGrid* EquipamentosGrid = nullptr;
    kv::ui::TDBGrid* RubricasGrid = nullptr;
    kv::ui::TDBGrid* FraccoesGrid = nullptr;
    kv::ui::TBarChart* Grafico = nullptr;
    QAction* actPreVisualizar = nullptr;
    QAction* actImprimirGrafico = nullptr;
    // The summary boxes by their column ("SALDO", …) or computed name ("RESULTADO_P",
    // "RECEBIDO_P", "SALDO_RECEBER_P", "DIF_CUSTOS", "DIF_CUSTOS_P", "DIF_ORCADO",
    // "DIF_ORCADO_P").
    QLineEdit* Caixa(const QString& name) const { return m_caixas.value(name); }

private:
    void buildIdentificacao(QWidget* page);
    void buildResumo(QWidget* page);
    void buildListas();
    void buildFraccoes();
    void mostrarCliente();
    QLineEdit* caixa(const QString& name);

    kv::TFichaObras* m_dados;
    QMap<QString, QLineEdit*> m_caixas;
};

void RegisterFichaObras();
