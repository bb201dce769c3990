#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Valor": one number, with decimals or whole. Kept for the run, so a call without a
// caption shows the one of the previous call.
class TNumericEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TNumericEditForm(QWidget* parent = nullptr);

    // True on "Ok" with the value typed; otherwise the value stays.
    bool Execute(double& AValor, const QString& ACaption);
    bool Execute(int& AValor, const QString& ACaption);

    QLabel* lblValor;
    QDoubleSpinBox* cxCalcEdit1;
    QSpinBox* cxSpinEdit1;
    QPushButton *BitBtn1, *BitBtn2;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool run(QWidget* edit, const QString& caption);
};

TNumericEditForm* EnsureNumericEditForm();
