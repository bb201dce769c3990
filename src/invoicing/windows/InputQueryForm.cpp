/*
 * Asks for one decimal number in a modal window with an Ok and a Cancelar button. Execute fills
 * the widgets the constructor made, runs the window and writes the number back only after Ok, so
 * the caller's variable can hold the starting value and be left alone on a cancel.
 */
#include "invoicing/windows/InputQueryForm.h"

#include "core/forms/windows/EnsureForm.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

TInputQueryForm::TInputQueryForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TInputQueryForm"));
    lblText = new QLabel;
    CalcEdit = new QDoubleSpinBox;
    CalcEdit->setDecimals(6);
    // The spin box would otherwise stop at 99.99. Values are held to six decimals: 1.23456789
    // comes back as 1.234568 after Ok.
    CalcEdit->setRange(-1e12, 1e12);
    BodyLayout()->addWidget(lblText);
    BodyLayout()->addWidget(CalcEdit);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool TInputQueryForm::Execute(const QString& caption, const QString& text, double& value) {
    setWindowTitle(caption);
    lblText->setText(text);
    CalcEdit->setValue(value);
    CalcEdit->setFocus();
    CalcEdit->selectAll();
    if (ShowModal() != QDialog::Accepted) return false;
    value = CalcEdit->value();
    return true;
}

TInputQueryForm* EnsureInputQueryForm() {
    return EnsureCompanyForm<TInputQueryForm>();
}
