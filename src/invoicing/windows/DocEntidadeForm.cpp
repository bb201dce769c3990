/*
 * Lets the user type the details of an entity by hand and gives them back to the caller. Execute
 * copies the caller's five strings into the fields, runs the window modally and writes them back
 * only when it is accepted. Limpar works on the fields alone, so the caller's strings do not
 * change until "OK".
 */
#include "invoicing/windows/DocEntidadeForm.h"

#include "core/forms/windows/EnsureForm.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TDocEntidadeForm::TDocEntidadeForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDocEntidadeForm"));
    setWindowTitle(QStringLiteral("Registo de Entidade Genérica"));
    auto* form = new QFormLayout;
    teNome = new QLineEdit;
    // QLineEdit cuts longer text, also when set by Execute: a name of 120 characters would come
    // back from "OK" with 100. The address has no such limit, only a maximum height.
    teNome->setMaxLength(100);
    meMorada = new QPlainTextEdit;
    meMorada->setMaximumHeight(90);
    teCodPostal = new QLineEdit;
    teCodPostal->setMaxLength(20);
    teLocalidade = new QLineEdit;
    teLocalidade->setMaxLength(20);
    teNIF = new QLineEdit;
    teNIF->setMaxLength(20);
    form->addRow(QStringLiteral("Nome:"), teNome);
    form->addRow(QStringLiteral("Morada:"), meMorada);
    form->addRow(QStringLiteral("Código Postal:"), teCodPostal);
    form->addRow(QStringLiteral("Localidade:"), teLocalidade);
    form->addRow(QStringLiteral("Contribuinte:"), teNIF);
    BodyLayout()->addLayout(form);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnLimpar = new QPushButton(QStringLiteral("Limpar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"));
    for (QPushButton* b : {btnOk, btnLimpar, btnCancelar}) botoes->addWidget(b);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Not tied to accept or reject, so the window stays open after clearing.
    connect(btnLimpar, &QPushButton::clicked, this, &TDocEntidadeForm::Limpar);
    resize(460, 300);
}

void TDocEntidadeForm::Limpar() {
    teNome->clear();
    meMorada->clear();
    teNIF->clear();
}

bool TDocEntidadeForm::Execute(QString& nome, QString& morada, QString& nif, QString& codPostal,
                               QString& localidade) {
    // All five fields are filled on every call, so nothing typed in an earlier one is left over.
    teNome->setText(nome);
    meMorada->setPlainText(morada);
    teNIF->setText(nif);
    teCodPostal->setText(codPostal);
    teLocalidade->setText(localidade);
    teNome->setFocus();
    if (ShowModal() != QDialog::Accepted) return false;
    nome = teNome->text();
    morada = meMorada->toPlainText();
    nif = teNIF->text();
    codPostal = teCodPostal->text();
    localidade = teLocalidade->text();
    return true;
}

TDocEntidadeForm* EnsureDocEntidadeForm() {
    return EnsureCompanyForm<TDocEntidadeForm>();
}
