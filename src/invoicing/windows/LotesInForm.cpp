/*
 * Lets the user give or confirm the lot of an incoming document line. Execute asks TLotesLinha for
 * a proposal, fills the boxes with it, runs the dialog if wanted, then reads the boxes again and
 * hands the result to TLotesLinha for writing. The boxes are the only link between the steps:
 * accept puts the checked texts back into them, because Execute does not see its local entry. A
 * missing date travels as the box's minimum and is turned back on reading.
 */
#include "invoicing/windows/LotesInForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/LotesLinha.h"
#include "platform/data/Messages.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// An empty date shows blank: the box's minimum stands for "none".
const QDate kSemData(1900, 1, 1);

// The special text is a blank and not an empty string, since Qt takes an empty one as "no special
// text" and would show 01-01-1900.
QDateEdit* CaixaData() {
    auto* d = new QDateEdit;
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    d->setMinimumDate(kSemData);
    d->setSpecialValueText(QStringLiteral(" "));
    return d;
}

// Reverse of PorData: 01-01-1900 in the box comes back as a null QDate.
QDate Data(QDateEdit* d) {
    return d->date() == kSemData ? QDate() : d->date();
}

void PorData(QDateEdit* d, const QDate& v) {
    d->setDate(v.isValid() ? v : kSemData);
}

QLineEdit* CaixaLote() {
    auto* e = new QLineEdit;
    e->setMaxLength(40);
    // setText sends the cursor to the end, so its position is saved first and put back. textEdited
    // fires for the user's edits only, so the setText here does not call the handler again.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    return e;
}

} // namespace

TLotesInForm::TLotesInForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TLotesInForm"));
    setWindowTitle(QStringLiteral("Introdução de Lote"));
    auto* grupo = new QGroupBox(QStringLiteral("Identificação do Lote"));
    auto* form = new QFormLayout(grupo);
    teLoteInterno = CaixaLote();
    teLoteInterno->setObjectName(QStringLiteral("teLoteInterno"));
    teLoteExterno = CaixaLote();
    teLoteExterno->setObjectName(QStringLiteral("teLoteExterno"));
    deDataFabrico = CaixaData();
    deDataFabrico->setObjectName(QStringLiteral("deDataFabrico"));
    deDataValidade = CaixaData();
    deDataValidade->setObjectName(QStringLiteral("deDataValidade"));
    auto* limparFabrico = new QPushButton(QStringLiteral("X"));
    limparFabrico->setToolTip(QStringLiteral("Limpar a data de fabrico"));
    limparFabrico->setMaximumWidth(28);
    connect(limparFabrico, &QPushButton::clicked, this, [this] { PorData(deDataFabrico, {}); });
    auto* fabrico = new QHBoxLayout;
    fabrico->addWidget(deDataFabrico, 1);
    fabrico->addWidget(limparFabrico);
    form->addRow(QStringLiteral("Nº do Lote Interno:"), teLoteInterno);
    form->addRow(QStringLiteral("Nº do Lote de Origem:"), teLoteExterno);
    form->addRow(QStringLiteral("Data de Fabrico:"), fabrico);
    form->addRow(QStringLiteral("Data de Validade:"), deDataValidade);
    BodyLayout()->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Confirmar"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &TLotesInForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 240);
}

void TLotesInForm::accept() {
    TLoteEntrada lote{teLoteInterno->text(), teLoteExterno->text(), Data(deDataFabrico),
                      Data(deDataValidade)};
    // An empty text lets the entry pass; otherwise the dialog stays open with what was typed.
    const QString recusa = TLotesLinha::Recusa(lote, deDataValidade->isEnabled());
    if (!recusa.isEmpty()) {
        kv::ReportWarning(recusa);
        return;
    }
    teLoteInterno->setText(lote.Lote);
    teLoteExterno->setText(lote.LoteOrigem);
    TContentForm::accept();
}

bool TLotesInForm::Execute(TDocumento* documento, bool showDlg, int direccao) {
    if (!documento) return false;
    TLotesLinha linha(*documento, direccao);
    if (!linha.Disponivel()) return false;
    bool encontrado = false;
    const TLoteEntrada proposta = linha.Proposta(encontrado);
    teLoteInterno->setText(proposta.Lote);
    teLoteExterno->setText(proposta.LoteOrigem);
    PorData(deDataFabrico, proposta.DataFabrico);
    PorData(deDataValidade, proposta.DataValidade);
    // encontrado decides only when no dialog is run. With the dialog the user's answer replaces
    // it, so a lot that was not found can still be confirmed.
    bool ok = encontrado;
    if (showDlg) {
        teLoteInterno->setFocus();
        ok = ShowModal() == QDialog::Accepted;
    }
    if (!ok) return false;
    // Built from the boxes and not from proposta, so that it holds what the user changed and what
    // accept put back.
    TLoteEntrada lote{teLoteInterno->text(), teLoteExterno->text(), Data(deDataFabrico),
                      Data(deDataValidade)};
    linha.EscreverEntrada(lote);
    return true;
}

TLotesInForm* EnsureLotesInForm() {
    return EnsureCompanyForm<TLotesInForm>();
}
