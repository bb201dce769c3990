#pragma once

// The stock and movements lists caption the article user fields as the company named them.

#include "core/analysis/windows/AnaliseBaseForm.h"

class TAnaliseStocksForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    using TAnaliseBaseForm::TAnaliseBaseForm;
    void AposAbrirDados() override;
};

// Registers the stock members with their windows.
void RegisterAnalisesStocks();
