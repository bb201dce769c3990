/*
 * Asks for one number in a small modal dialog and gives it back through the caller's variable. One
 * window serves both kinds of number: each Execute loads its own spin box, and run shows that box,
 * hides the other and waits for the answer. The variable is written only after "Ok".
 */
#include "invoicing/windows/NumericEditForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "platform/ui/Lookups.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

TNumericEditForm::TNumericEditForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TNumericEditForm"));
    setWindowTitle(QStringLiteral("Valor"));
    auto* l = new QVBoxLayout(this);
    lblValor = new QLabel(QStringLiteral("Valor"));
    l->addWidget(lblValor);
    cxCalcEdit1 = new QDoubleSpinBox;
    cxCalcEdit1->setObjectName(QStringLiteral("cxCalcEdit1"));
    // The box rounds to six decimals when a value is set, so 1.23456789 comes back as 1.234568
    // even if the user only presses "Ok".
    cxCalcEdit1->setDecimals(6);
    cxCalcEdit1->setRange(-1e15, 1e15);
    cxCalcEdit1->setMinimumWidth(180);
    cxSpinEdit1 = new QSpinBox;
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    // The full int range is set because a QSpinBox stops at 99 by default and would turn a passed
    // 250 into 99.
    cxSpinEdit1->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    l->addWidget(cxCalcEdit1);
    l->addWidget(cxSpinEdit1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("Ok"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    l->addLayout(botoes);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TNumericEditForm::paintEvent(QPaintEvent* e) {
    // The background of the grids' alternate rows, as the content windows have it.
    const QColor cor = kv::GridStyles::instance().get(QStringLiteral("cxStyleLinhaPar")).background;
    if (cor.isValid()) {
        QPainter p(this);
        p.fillRect(rect(), cor);
    }
    QDialog::paintEvent(e);
}

bool TNumericEditForm::run(QWidget* edit, const QString& caption) {
    // edit must be one of the two boxes; with another widget both would be hidden.
    cxCalcEdit1->setVisible(edit == cxCalcEdit1);
    cxSpinEdit1->setVisible(edit == cxSpinEdit1);
    if (!caption.isEmpty()) setWindowTitle(caption);
    edit->setFocus();
    return exec() == QDialog::Accepted;
}

bool TNumericEditForm::Execute(double& AValor, const QString& ACaption) {
    cxCalcEdit1->setValue(AValor);
    cxCalcEdit1->selectAll();
    if (!run(cxCalcEdit1, ACaption)) return false;
    // Turns text still being typed into the box's value before it is read.
    cxCalcEdit1->interpretText();
    AValor = cxCalcEdit1->value();
    return true;
}

bool TNumericEditForm::Execute(int& AValor, const QString& ACaption) {
    cxSpinEdit1->setValue(AValor);
    cxSpinEdit1->selectAll();
    if (!run(cxSpinEdit1, ACaption)) return false;
    cxSpinEdit1->interpretText();
    AValor = cxSpinEdit1->value();
    return true;
}

TNumericEditForm* EnsureNumericEditForm() {
    return &KeptWindow<TNumericEditForm>(QApplication::activeWindow());
}
