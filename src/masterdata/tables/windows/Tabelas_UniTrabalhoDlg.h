#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

// The work units, known by UN_ID: a change or a delete finds the row by the code it
// had, and a change leaves the code as it was.
class TTabUniTrabalhoForm : public TTabelasForm {
    Q_OBJECT
public:
    explicit TTabUniTrabalhoForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

protected:
    void DescribeColumns(kv::ui::TGridView& view) override;
    void Statements() override;
    void BeforePost() override;
};
