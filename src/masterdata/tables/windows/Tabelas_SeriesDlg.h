#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

// The document series, known by SERIE_ID (which a change may rename); the series "-"
// stands for "no series" and cannot be deleted.
class TTabelaSeriesForm : public TTabelasForm {
    Q_OBJECT
public:
    explicit TTabelaSeriesForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

protected:
    void DescribeColumns(kv::ui::TGridView& view) override;
    void Statements() override;
    void BeforeDelete() override;
    void BeforePost() override;
};
