#pragma once

#include "masterdata/tables/windows/TabelasDlg.h"

#include <QColor>

// The states of building units with their background and text colours, picked from
// the HTML 4 colour names. Colours are stored as blue-green-red integers (white
// 16777215, black 0), the form the stored rows have always had.
class TTabEstadosFraccoesForm : public TTabelasForm {
    Q_OBJECT
public:
    explicit TTabEstadosFraccoesForm(TMyDM& dm, QWidget* parent = nullptr);
    bool Prepare(const QString& TableName, const QString& Titulo) override;

    static int ColorToStored(const QColor& color);
    static QColor StoredToColor(int stored);

protected:
    void DescribeColumns(kv::ui::TGridView& view) override;
    void Statements() override;
    void NewRecord() override;
};
