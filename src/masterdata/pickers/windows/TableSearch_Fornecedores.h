#pragma once

#include "masterdata/pickers/windows/TableSearch.h"

// The picker of suppliers.
class TForSearchForm : public TTableSearchForm {
    Q_OBJECT
public:
    explicit TForSearchForm(TMyDM& dm, QWidget* parent = nullptr);

    // AID and ARecNo take the chosen row's ID and row number (-1 and -1 when nothing
    // was chosen); AShowDlgButton offers the row's record window. True when a row was
    // chosen.
    bool Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton);
};

// The run's one picker over `dm`, made on first use.
TForSearchForm& EnsureForSearchForm(TMyDM& dm);
