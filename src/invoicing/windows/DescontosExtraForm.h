#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Descontos Adicionais": percentage discounts typed one by one and chained into one.
class TDescontosExtraForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDescontosExtraForm(TMyDM& dm, QWidget* parent = nullptr);

    // The line's discount is the first entry. True on "Aceitar", with the combined
    // discount in Desc; otherwise Desc stays.
    bool Execute(double& Desc);
    // Adds a discount above 0 (one above 100 is refused with a message); the combined
    // one follows.
    void AdicionarDesconto(double d);
    void CalcularDescontoCombinado();
    // Del in the list: the selected entry goes once the user confirms.
    void EliminarDesconto();

    QLineEdit* DescCalcEdit;
    QListWidget* DescListBox;
    QLabel* DescontoPanel;
    QPushButton *btnOk, *btnCancel;
    double DescontoTotal = 0;
    QList<double> Descontos; // the entries' percentages, in list order

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void entrada();
};

TDescontosExtraForm* EnsureDescontosExtraForm();
