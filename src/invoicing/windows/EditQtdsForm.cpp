#include "invoicing/windows/EditQtdsForm.h"

#include "core/common/engine/Numbers.h"
#include "core/forms/windows/EnsureForm.h"
#include "masterdata/tables/engine/Formulas.h"
#include "platform/data/Messages.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <stdexcept>

namespace {

QString Quantidade(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("quantity out of range");
    return QLocale().toString(v, 'f', 4);
}

// The edit's value; none when it is empty.
std::optional<double> ValorDe(const QLineEdit* e) {
    const QString t = e->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    if (!ok) throw std::invalid_argument("not a number");
    return v;
}

} // namespace

TEditQtdsForm::TEditQtdsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TEditQtdsForm"));
    setWindowTitle(QStringLiteral("Introdução de Quantidades"));
    auto* campos = new QFormLayout;
    auto edit = [&](const char* name, const QString& caption) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        auto* v = new QDoubleValidator(e);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setDecimals(4);
        e->setValidator(v);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        campos->addRow(caption, e);
        return e;
    };
    QtdEditA = edit("QtdEditA", QStringLiteral("Quantidade A:"));
    QtdEditB = edit("QtdEditB", QStringLiteral("Quantidade B:"));
    QtdEditC = edit("QtdEditC", QStringLiteral("Quantidade C:"));
    BodyLayout()->addLayout(campos);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    // Enter moves to the next field; only a click or Space presses "OK".
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    BodyLayout()->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TEditQtdsForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return TContentForm::eventFilter(watched, event);
}

bool TEditQtdsForm::UpDateFormula() {
    if (formula.trimmed().isEmpty()) return true;
    auto seis = [](std::optional<double> v) {
        return v ? std::optional<double>(kv::RoundToDecimals(6, *v)) : std::nullopt;
    };
    const TAvaliacaoFormula r =
        AvaliarFormula(formula, seis(ValorDe(QtdEditA)), seis(ValorDe(QtdEditB)), seis(ValorDe(QtdEditC)));
    if (!r.ok) {
        kv::ReportWarning(QStringLiteral("Erro na posição: %1").arg(r.posicao));
        return false;
    }
    resultado = kv::RoundToDecimals(6, r.valor);
    return true;
}

void TEditQtdsForm::ok() {
    // A formula that does not evaluate keeps the dialog open, so the user can put it right.
    try {
        if (UpDateFormula()) accept();
    } catch (const std::exception&) {
        kv::ReportWarning(QStringLiteral("Indique quantidades válidas."));
    }
}

bool TEditQtdsForm::Execute(const QString& f, double& r, double& q1, double& q2, double& q3) {
    try {
        formula = f;
        resultado = 0;
        r = 0;
        QtdEditA->setText(Quantidade(q1));
        QtdEditB->setText(Quantidade(q2));
        QtdEditC->setText(Quantidade(q3));
        for (QLineEdit* e : {QtdEditA, QtdEditB, QtdEditC}) e->setEnabled(true);
        QtdEditA->setFocus();
        QtdEditA->selectAll();
        if (ShowModal() != QDialog::Accepted) return false;
        const double a = ValorDe(QtdEditA).value_or(0), b = ValorDe(QtdEditB).value_or(0),
                     c = ValorDe(QtdEditC).value_or(0);
        r = resultado;
        q1 = kv::RoundToDecimals(4, a);
        q2 = kv::RoundToDecimals(4, b);
        q3 = kv::RoundToDecimals(4, c);
        return true;
    } catch (const std::exception&) {
        r = -1;
        return false;
    }
}

TEditQtdsForm* EnsureEditQtdsForm() {
    return EnsureCompanyForm<TEditQtdsForm>();
}
