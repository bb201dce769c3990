#pragma once

#include "masterdata/pickers/windows/TableSearch.h"

// The picker of insurance policies.
class TSegurosSearchForm : public TTableSearchForm {
    Q_OBJECT
public:
    explicit TSegurosSearchForm(TMyDM& dm, QWidget* parent = nullptr);

    // AID and ARecNo take the chosen row's ID and row number (-1 and -1 when nothing
    // was chosen); AShowDlgButton offers the row's record window. True when a row was
    // chosen.
    bool Execute(QVariant& AID, qint64& ARecNo, bool AShowDlgButton);

protected:
    // The chosen policy's OBJECTO is its name.
    void CollectSelection(qint64& ARecNo, QVariant& AID) override;
};

// The run's one picker over `dm`, made on first use.
TSegurosSearchForm& EnsureSegurosSearchForm(TMyDM& dm);
