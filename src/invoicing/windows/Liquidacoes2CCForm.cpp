/*
 * Asks which date a settlement is to be posted on and returns the choice as a number, with -1 for
 * a cancel. The constructor builds the three options and the date box, and Execute runs the window
 * and reads the choice through Opcao.
 */
#include "invoicing/windows/Liquidacoes2CCForm.h"

#include "core/forms/windows/EnsureForm.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TLiquidacoes2CCForm::TLiquidacoes2CCForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TLiquidacoes2CCForm"));
    setWindowTitle(QString::fromUtf8("Lançar Liquidação em Conta Corrente"));
    rgOpcoes = new QGroupBox(QString::fromUtf8(" Opções de Lançamento  "));
    rgOpcoes->setObjectName(QStringLiteral("rgOpcoes"));
    auto* opcoes = new QVBoxLayout(rgOpcoes);
    rbSistema = new QRadioButton(QStringLiteral("Data do Sistema"));
    rbDocumento = new QRadioButton(QStringLiteral("Data do Documento"));
    rbIndicada = new QRadioButton(QStringLiteral("Data Indicada:"));
    deDataIndicada = new QDateEdit;
    deDataIndicada->setObjectName(QStringLiteral("deDataIndicada"));
    deDataIndicada->setCalendarPopup(true);
    deDataIndicada->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // Agrees with the initial choice: toggled is sent only on a change, so the connection below
    // would not disable the box at the start.
    deDataIndicada->setEnabled(false);
    auto* indicada = new QHBoxLayout;
    indicada->addWidget(rbIndicada);
    indicada->addWidget(deDataIndicada, 1);
    opcoes->addWidget(rbSistema);
    opcoes->addWidget(rbDocumento);
    opcoes->addLayout(indicada);
    rbSistema->setChecked(true);
    BodyLayout()->addWidget(rgOpcoes);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Ok"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    BodyLayout()->addLayout(botoes);
    // The typed date only while "Data Indicada:" is chosen.
    connect(rbIndicada, &QRadioButton::toggled, deDataIndicada, &QDateEdit::setEnabled);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TLiquidacoes2CCForm::Opcao() const {
    // Radio buttons with the same parent exclude one another, so at most one of these tests holds,
    // and 0 also covers no choice at all.
    return rbIndicada->isChecked() ? 2 : rbDocumento->isChecked() ? 1 : 0;
}

int TLiquidacoes2CCForm::Execute(QDate& D) {
    // The date goes back to today on each call, but the option does not: a window used again opens
    // with the one last chosen.
    deDataIndicada->setDate(QDate::currentDate());
    if (ShowModal() != QDialog::Accepted) return -1;
    const int opcao = Opcao();
    if (opcao == 2) D = deDataIndicada->date();
    return opcao;
}

TLiquidacoes2CCForm* EnsureLiquidacoes2CCForm() {
    return EnsureCompanyForm<TLiquidacoes2CCForm>();
}
