#pragma once

// "Lançar Liquidação em Conta Corrente": the date a settlement is posted on, the
// system's, the document's or one typed.

#include "core/forms/windows/ContentForm.h"

#include <QDate>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TLiquidacoes2CCForm : public TContentForm {
    Q_OBJECT
public:
    explicit TLiquidacoes2CCForm(TMyDM& dm, QWidget* parent = nullptr);
    // -1 when cancelled (D untouched); else the option chosen: 0 "Data do Sistema",
    // 1 "Data do Documento", 2 "Data Indicada:" (the typed date into D). The caller
    // sets D to today, or for 1 to the document's date.
    int Execute(QDate& D);
    int Opcao() const;

    QGroupBox* rgOpcoes;
    QRadioButton *rbSistema, *rbDocumento, *rbIndicada;
    QDateEdit* deDataIndicada;
    QPushButton *btnOk, *btnCancel;
};

TLiquidacoes2CCForm* EnsureLiquidacoes2CCForm();
