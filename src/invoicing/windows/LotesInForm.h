#pragma once

#include "core/forms/windows/ContentForm.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class TDocumento;

// "Introdução de Lote": the lot of an incoming line (internal and supplier's numbers,
// manufacture and expiry), written into the document's lot rows and the line's LOTE.
class TLotesInForm : public TContentForm {
    Q_OBJECT
public:
    explicit TLotesInForm(TMyDM& dm, QWidget* parent = nullptr);
    // True when the current line got its lot row. Without the dialog, only a lot found
    // (the line's own row, or the article's lot of that number) is written. The row
    // takes the line's direction: the document's unless direccao gives it.
    bool Execute(TDocumento* documento, bool showDlg, int direccao = 0);

    QLineEdit* teLoteInterno;
    QLineEdit* teLoteExterno;
    QDateEdit* deDataFabrico;
    QDateEdit* deDataValidade;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    // "Confirmar": refused with its message while the lot or the expiry is missing.
    void accept() override;
};

TLotesInForm* EnsureLotesInForm();
