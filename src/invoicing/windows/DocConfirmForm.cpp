/*
 * Asks the user to confirm the type of document, shown in large bold letters, and answers yes or
 * no. The constructor builds the window and ties the two buttons to accept and reject; Execute
 * fills in the name, makes "&Não" the default and runs it modally. Closing it any way other than
 * accepting counts as no.
 */
#include "invoicing/windows/DocConfirmForm.h"

#include "core/forms/windows/EnsureForm.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TDocConfirmForm::TDocConfirmForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDocConfirmForm"));
    setWindowTitle(QStringLiteral("Confirmação"));
    auto* linha = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    linha->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->addWidget(
        new QLabel(QStringLiteral("Confirma que o tipo de documento que pretende é o seguinte?")));
    DocLabel = new QLabel;
    DocLabel->setObjectName(QStringLiteral("DocLabel"));
    QFont f = DocLabel->font();
    f.setBold(true);
    // Scaled from the inherited font, so it follows the application's size: 10 points become 13.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    DocLabel->setFont(f);
    textos->addWidget(DocLabel);
    linha->addLayout(textos, 1);
    BodyLayout()->addLayout(linha);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnSim = new QPushButton(QStringLiteral("&Sim"));
    btnNao = new QPushButton(QStringLiteral("&Não"));
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    BodyLayout()->addLayout(botoes);
    connect(btnSim, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNao, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDocConfirmForm::Execute(const QString& docName) {
    DocLabel->setText(docName);
    // Auto-default is switched off too, or "&Sim" would become the default on taking the focus and
    // Enter would confirm.
    btnSim->setDefault(false);
    btnSim->setAutoDefault(false);
    btnNao->setDefault(true);
    btnNao->setFocus();
    return ShowModal() == QDialog::Accepted;
}

TDocConfirmForm* EnsureDocConfirmForm() {
    return EnsureCompanyForm<TDocConfirmForm>();
}
