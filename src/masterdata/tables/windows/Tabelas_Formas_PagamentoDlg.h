#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

// The payment forms: the rows with an ID of 0 or more (the negative ones are the
// program's own), ID from the generator before the post, no reload after it.
class TTabFormasPagamentoForm : public TTabelasForm {
    Q_OBJECT
public:
    explicit TTabFormasPagamentoForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

protected:
    void DescribeColumns(kv::ui::TGridView& view) override;
    void Statements() override;

private:
    void ImagemButton(int button);
};
