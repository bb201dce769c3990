#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

// The names of the staff, for the lists that pick a person. It writes staff records,
// so it asks the staff record's rights (menu id 40100), not those of the tables.
class TTabPessoalForm : public TTabelasForm {
    Q_OBJECT
public:
    static constexpr int kFichaPessoal = 40100;

    explicit TTabPessoalForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

protected:
    void Statements() override;
};
