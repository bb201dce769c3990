#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

// The states of requests: each with the flag that marks a request done when chosen,
// shown as a check box.
class TTabEstadosPedidosForm : public TTabelasForm {
    Q_OBJECT
public:
    explicit TTabEstadosPedidosForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

protected:
    void DescribeColumns(kv::ui::TGridView& view) override;
    void Statements() override;
    void NewRecord() override;
};
