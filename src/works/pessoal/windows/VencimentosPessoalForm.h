#pragma once

// "Apuramento de Vencimentos de Pessoal": a month's salaries, one row per employee, and
// on a second tab every hours row of the month; "Fechar Mês" closes the month
// (VencimentosFechoMesForm.h). A member of the grid analysis base whose focused tab
// decides the grid, data set and select the base's commands work on.

#include "core/analysis/windows/AnaliseBaseForm.h"

#include <memory>

class QComboBox;
class QSpinBox;
class QTabWidget;

class TVencimentosPessoalForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 40300;
    TVencimentosPessoalForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TVencimentosPessoalForm() override;

    void ConfigurarBotoes() override;
    void InitQuery() override;
    void CloseDataSets() override;
    void VariaveisDoRelatorio(QVariantHash& variaveis) override;
    // The focused tab's grid, data set and select become the base's.
    void MudarVistaActiva(int tab);
    // Both lists read again for the year and month chosen; a failure closes both.
    void Recarregar();
    // "Análise Dinâmica": the salaries pivot over the detail's rows (its own copy of them);
    // after a reload, the pivot that exists reads the new month's rows.
    void AnaliseDinamica();
    void ActualizarAnaliseDinamica();
    // "Fechar Mês": the closing of the month for the employees listed now.
    void FecharMes();

    int Ano() const;
    int Mes() const;
    kv::FibDataSet* Resumo() const { return m_resumo; }
    kv::FibDataSet* Detalhe() const { return m_detalhe.get(); }
    kv::ui::TDBGrid* GrelhaResumo() const { return m_grelhaResumo; }
    kv::ui::TDBGrid* GrelhaDetalhe() const { return m_grelhaDetalhe; }

    QSpinBox* AnoEdit;
    QComboBox* MesesComboBox;
    QTabWidget* Separadores;
    QAction* ActualizarDadosAct;
    QAction* FecharMesAct;
    QAction* AnaliseDinamicaAct;
    QString MySQLOriginal1, MySQLOriginal2;

private:
    // "Ano:" changed or "Mês:" closed up: read again when the month differs from the one shown.
    void mesEscolhido();

    TAnaliseMembro m_membroDetalhe;
    kv::FibDataSet* m_resumo = nullptr;
    kv::ui::TDBGrid* m_grelhaResumo;
    kv::ui::TDBGrid* m_grelhaDetalhe;
    std::unique_ptr<kv::db::Transaction> m_leituraDetalhe;
    std::unique_ptr<kv::FibDataSet> m_detalhe;
    bool m_dentroInit = false;
};

// The view's member under the command's opener.
void RegisterVencimentosPessoal();
// The two members (the summary is the registered one; the detail its second tab).
TAnaliseMembro MembroVencimentosResumo();
TAnaliseMembro MembroVencimentosDetalhe();
