/*
 * Asks which of three ways to take for an article without a grid, and turns the checked radio
 * button into one of the class's constants. The dialog is kept between calls and so is its choice,
 * but a call counts that choice only when the window was accepted.
 */
#include "masterdata/articles/windows/CriaGrelhaInfoForm.h"

#include "core/forms/windows/EnsureForm.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TCriaGrelhaInfoForm::TCriaGrelhaInfoForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TCriaGrelhaInfoForm"));
    setWindowTitle(QStringLiteral("Criar Grelhas"));
    auto* texto = new QLabel(QStringLiteral("Este produto ainda não tem grelhas criadas."));
    QFont negrito = texto->font();
    negrito.setBold(true);
    texto->setFont(negrito);
    BodyLayout()->addWidget(texto);
    auto* grupo = new QGroupBox(QStringLiteral(" Escolha a sua opção: "));
    auto* opcoes = new QVBoxLayout(grupo);
    const char* textos[] = {"Criar grelha de forma automática.", "Criar grelha de forma personalizada.",
                            "Não criar grelha agora."};
    // The index is also the meaning: Execute tests 0 for automatic and 1 for personalised, so the
    // texts must keep this order.
    for (int i = 0; i < 3; ++i) {
        rbOpcao[i] = new QRadioButton(QString::fromUtf8(textos[i]));
        rbOpcao[i]->setObjectName(QStringLiteral("rbOpcao%1").arg(i));
        opcoes->addWidget(rbOpcao[i]);
    }
    rbOpcao[2]->setChecked(true);
    BodyLayout()->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    botoes->addWidget(btnOk);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(380);
}

int TCriaGrelhaInfoForm::Execute() {
    // Closing without "Ok" answers kAgoraNao even when button 0 or 1 is checked.
    if (ShowModal() != QDialog::Accepted) return kAgoraNao;
    if (rbOpcao[0]->isChecked()) return kAutomatica;
    if (rbOpcao[1]->isChecked()) return kPersonalizada;
    return kAgoraNao;
}

int ShowCriaGrelhaInfo() {
    TCriaGrelhaInfoForm* form = EnsureCompanyForm<TCriaGrelhaInfoForm>();
    // No form can be had without a company, and the answer is then the same as a refusal.
    return form ? form->Execute() : TCriaGrelhaInfoForm::kAgoraNao;
}
