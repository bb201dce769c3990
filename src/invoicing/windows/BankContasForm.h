#pragma once

#include "core/forms/windows/ContentFormBase.h"

namespace kv {
class TFichaContas;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Contas Bancárias": an account of the company by its key, its bank,
// holders, type and currency, its opening balance and the totals its movements give.
class TBankContasForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TBankContasForm(TMyDM& dm, QWidget* parent = nullptr);
    kv::TFichaContas& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    bool Execute() { return Execute(QVariant()); }
    bool OpenData() override;

    kv::ui::TDBGrid* TodasGrid;

private:
    kv::TFichaContas* m_dados;
};

void RegisterBankContas();
