#pragma once

#include "core/forms/windows/ContentForm.h"
#include "stock/engine/RecalculoStocks.h"

class QAction;
class QPlainTextEdit;

// "Recálculo de Stocks": runs the stock recalculation (TRecalculoStocks) after a
// confirmation, with a modal progress dialog whose only input is "Cancelar", and shows
// its log.
class TRecalcStocksForm : public TContentForm {
    Q_OBJECT
public:
    explicit TRecalcStocksForm(TMyDM& dm, QWidget* parent = nullptr);
    // Shows the window modally; true only when it closes with OK, which it does not offer.
    bool Execute();
    // "Iniciar Recálculo Simples": the change right of the window, the confirmation, then
    // the run. The run's outcome (nothing when refused or not confirmed).
    std::optional<TRecalculoStocks::Resultado> IniciarRecalculoSimples();

    QPlainTextEdit* mmStatus;
    QAction* actRecalculoSimples;
    QAction* actRecalculoCompleto;
    QAction* actSair;
    // Articles per batch of the run (0: one batch per 1% of the articles).
    int ArtigosPorLote = 0;
};

TRecalcStocksForm* EnsureRecalcStocksForm();
// The command "Recálculo de Stocks".
void RegisterRecalcStocks();
