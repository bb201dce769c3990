/*
 * Builds one discount out of several percentages typed one after another. Descontos holds the
 * numbers and DescListBox their texts, row for row; adding or deleting an entry changes both and
 * then works out DescontoTotal and the panel again from the whole list. Execute empties the form,
 * seeds it with the caller's discount and writes the combined value back only when the dialog is
 * accepted. Enter in the edit and Del in the list are caught by the event filter.
 */
#include "invoicing/windows/DescontosExtraForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "invoicing/engine/DescontosExtra.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/Messages.h"

#include <QBoxLayout>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TDescontosExtraForm::TDescontosExtraForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TDescontosExtraForm"));
    setWindowTitle(QStringLiteral("Descontos Adicionais"));
    DescCalcEdit = new QLineEdit;
    DescCalcEdit->setObjectName(QStringLiteral("DescCalcEdit"));
    DescCalcEdit->setAlignment(Qt::AlignRight);
    // The filter sees Enter before the edit and the dialog do, which is what lets the key mean
    // "add".
    DescCalcEdit->installEventFilter(this);
    DescListBox = new QListWidget;
    DescListBox->setObjectName(QStringLiteral("DescListBox"));
    QFont fixo(QStringLiteral("DejaVu Sans Mono"));
    fixo.setStyleHint(QFont::Monospace);
    DescListBox->setFont(fixo);
    DescListBox->installEventFilter(this);
    DescontoPanel = new QLabel;
    DescontoPanel->setObjectName(QStringLiteral("DescontoPanel"));
    DescontoPanel->setFrameShape(QFrame::StyledPanel);
    DescontoPanel->setAlignment(Qt::AlignCenter);
    QFont forte = DescontoPanel->font();
    forte.setBold(true);
    DescontoPanel->setFont(forte);
    DescontoPanel->setMinimumWidth(260);
    BodyLayout()->addWidget(new QLabel(QStringLiteral("Desconto (Enter acrescenta):")));
    BodyLayout()->addWidget(DescCalcEdit);
    BodyLayout()->addWidget(DescListBox, 1);
    BodyLayout()->addWidget(DescontoPanel);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("Aceitar"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    // Enter adds the typed discount; only a click accepts.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 360);
}

bool TDescontosExtraForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == DescCalcEdit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            entrada();
            // True consumes the key: it reaches neither the edit nor the dialog's own handling of
            // Enter.
            return true;
        }
        if (watched == DescListBox && k->key() == Qt::Key_Delete) {
            EliminarDesconto();
            return true;
        }
    }
    return TContentForm::eventFilter(watched, event);
}

void TDescontosExtraForm::entrada() {
    const QString texto = DescCalcEdit->text().trimmed();
    if (texto.isEmpty()) return;
    // Read as a float field reads text: "nan" or "inf" is no discount.
    bool ok = false;
    kv::FloatFault falha = kv::FloatFault::None;
    // Text that does not parse stays in the edit for the user to correct; only what gets past both
    // checks goes on to AdicionarDesconto.
    const QVariant d = kv::toFieldValue(texto, kv::FieldType::Float, &ok, &falha);
    if (falha != kv::FloatFault::None) {
        kv::ReportWarning(kv::floatFaultMessage(falha, QStringLiteral("Desconto")));
        return;
    }
    if (!ok) {
        kv::ReportWarning(QStringLiteral("\"%1\" não é um número válido.").arg(texto));
        return;
    }
    AdicionarDesconto(d.toDouble());
    DescCalcEdit->clear();
}

void TDescontosExtraForm::AdicionarDesconto(double d) {
    if (!(d > 0)) return; // NaN as well
    // More than the whole price cannot be taken off.
    if (d > 100) {
        kv::ReportWarning(QStringLiteral("Um desconto não pode passar de 100%."));
        return;
    }
    // The item is made before the number is appended: Descontos.isEmpty() tells TextoDesconto
    // whether this is the first entry.
    DescListBox->addItem(TextoDesconto(d, Descontos.isEmpty()));
    Descontos << d;
    DescListBox->setCurrentRow(DescListBox->count() - 1);
    CalcularDescontoCombinado();
}

void TDescontosExtraForm::CalcularDescontoCombinado() {
    DescontoTotal = DescontoCombinado(Descontos);
    DescontoPanel->setText(QStringLiteral("Desconto Calculado = ") + TextoPercentagem(DescontoTotal));
}

void TDescontosExtraForm::EliminarDesconto() {
    const int i = DescListBox->currentRow();
    // currentRow is -1 when nothing is selected, as in an empty list.
    if (i < 0 || i >= Descontos.size()) return;
    if (!kv::AskConfirm(QStringLiteral("Quer eliminar este desconto?"))) return;
    // takeItem hands the item over to the caller, hence the delete; the same index then leaves
    // Descontos, so rows and numbers still match.
    delete DescListBox->takeItem(i);
    Descontos.removeAt(i);
    CalcularDescontoCombinado();
}

bool TDescontosExtraForm::Execute(double& Desc) {
    DescListBox->clear();
    Descontos.clear();
    DescCalcEdit->clear();
    // Run on the empty list first, because AdicionarDesconto returns early for a discount of 0 and
    // would leave the panel with the text of the previous use.
    CalcularDescontoCombinado();
    AdicionarDesconto(Desc);
    DescCalcEdit->setFocus();
    // Anything but "Aceitar" leaves before Desc is written.
    if (ShowModal() != QDialog::Accepted) return false;
    Desc = DescontoTotal;
    return true;
}

TDescontosExtraForm* EnsureDescontosExtraForm() {
    return EnsureCompanyForm<TDescontosExtraForm>();
}
