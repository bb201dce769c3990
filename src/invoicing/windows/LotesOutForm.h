#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class TDocumento;
namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TDBGrid;
}

// "Selecção de Lote para o Artigo: ": one of the article's lots in the warehouse for the
// current line, those with stock first and the earliest expiry first. A lot typed that
// the list does not hold is never accepted.
class TLotesOutForm : public TContentForm {
    Q_OBJECT
public:
    explicit TLotesOutForm(TMyDM& dm, QWidget* parent = nullptr);
    // True when a lot was chosen and written (its cost in CustoLote). A null warehouse is
    // the line's. Without the dialog, a line whose lot is in the list takes it at once.
    // The line moves the document's way unless direccao (1 in, -1 out) gives its own.
    bool Execute(TDocumento* documento, const QVariant& armazem, bool showDlg, int direccao = 0);
    double CustoLote = 0;

    // What the keys and buttons do.
    void PrimeiroLote();    // F4, "Primeiro Lote": the lot to use first
    void AceitarDigitado(); // Enter, "Aceitar": the typed lot when the list holds it
    void EscolherLinha();   // a double click: the row's lot

    QLineEdit* beNumeroLote;
    QPushButton* btnPrimeiro;
    QPushButton* btnAceitar;
    QPushButton* btnCancelar;
    kv::ui::TDBGrid* FreeNSGrid;
    QLabel* lblRodape;
    kv::FibDataSet* ibtStockLotes;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool m_entrada = false;
};

TLotesOutForm* EnsureLotesOutForm();
