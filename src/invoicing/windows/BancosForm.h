#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QLineEdit;
namespace kv {
class TFichaBancos;
}
namespace kv::ui {
class TDBGrid;
}

// "Ficha de Bancos": a bank by its code (typed, kept in capitals), its address and
// contacts; the mail and web buttons open their addresses.
class TBancosForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TBancosForm(TMyDM& dm, QWidget* parent = nullptr);
    kv::TFichaBancos& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    bool Execute() { return Execute(QVariant()); }
    void emailEditButtonClick();
    void wwwEditButtonClick();

    QLineEdit *edCodigo, *edEmail, *edWeb;
    kv::ui::TDBGrid* TodosGrid;

private:
    kv::TFichaBancos* m_dados;
};

void RegisterBancos();
