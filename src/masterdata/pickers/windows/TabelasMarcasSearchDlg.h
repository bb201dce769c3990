#pragma once

#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"

// The picker of brands: a brand is known by its PK.
class TTabelasMarcasSearchForm : public TTabelasSimpleSearchForm {
    Q_OBJECT
public:
    explicit TTabelasMarcasSearchForm(TMyDM& dm, QWidget* parent = nullptr);

    using TTabelasSimpleSearchForm::Execute;
    // The chosen brand's PK; empty when cancelled.
    QString Execute();
};

// The run's one picker over `dm`, made on first use.
TTabelasMarcasSearchForm& EnsureTabelasMarcasSearchForm(TMyDM& dm);

// The chosen brand's PK; empty when none was chosen.
QString PesquisarMarca(TMyDM& dm);
