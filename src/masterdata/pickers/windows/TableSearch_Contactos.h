#pragma once

#include "masterdata/pickers/windows/TableSearch.h"

// The picker of contacts; a contact is known by its PK.
class TContactosSearchForm : public TTableSearchForm {
    Q_OBJECT
public:
    explicit TContactosSearchForm(TMyDM& dm, QWidget* parent = nullptr);

    // APK takes the chosen contact's PK (empty when nothing was chosen) and ARecNo its
    // row number (-1 then); AShowDlgButton offers the row's record window. True when a
    // row was chosen.
    bool Execute(QVariant& APK, qint64& ARecNo, bool AShowDlgButton);
};

// The run's one picker over `dm`, made on first use.
TContactosSearchForm& EnsureContactosSearchForm(TMyDM& dm);
