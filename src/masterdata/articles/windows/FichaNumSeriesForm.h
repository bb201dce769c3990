#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QAction;
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Números de Série": one serial number's row per article that has it (its
// notes and warranty dates may change), its stock per warehouse and its live stock
// movements, whose documents open in their editors.
class TFichaNumSeriesForm : public TContentBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenuFichaNumSeries = 10400;

    explicit TFichaNumSeriesForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFichaNumSeriesForm() override;

    using TContentBaseForm::Execute;
    // Modal, on the number (an empty card for a null one). The article is not used.
    bool Execute(const QVariant& ANumSerie, const QString& AArtigo);
    // From the main window's command: an empty card.
    bool Execute();

    void BeforeOpenData() override;
    void CloseData() override;
    void SearchByCode(const QString& text) override;

    const QString& NumSerie() const { return m_numSerie; }
    kv::FibDataSet& Stocks() const { return *m_stocks; }
    kv::FibDataSet& Movimentos() const { return *m_movimentos; }
    kv::ui::TDBGrid* stocksGrid() const { return m_stocksGrid; }
    kv::ui::TDBGrid* movimentosGrid() const { return m_movimentosGrid; }
    QAction* actPesquisar = nullptr;

private:
    void abrirDetalhes();
    void fecharDetalhes();
    void formatarGrelhas();

    QString m_numSerie;
    kv::FibDataSet* m_stocks;
    kv::FibDataSet* m_movimentos;
    kv::ui::TDBGrid* m_stocksGrid = nullptr;
    kv::ui::TDBGrid* m_movimentosGrid = nullptr;
    bool m_grelhasFormatadas = false;
};

// The card kept for the run's data module; null without one.
TFichaNumSeriesForm* EnsureFichaNumSeriesForm();
// The main window's command that opens the card.
void RegisterFichaNumSeries();
