/*
 * Asks for three quantities and computes a formula's value from them. Execute fills the three
 * edits, shows the dialog modally and, once it is accepted, reads the edits again and hands back
 * the result and the quantities. In between, "OK" runs UpDateFormula, which parses the edits and
 * leaves the value in resultado; the dialog accepts on success alone. Text that is no quantity
 * travels as an exception with its own message, which ok() shows while the dialog stays open.
 */
#include "invoicing/windows/EditQtdsForm.h"

#include "core/common/engine/Numbers.h"
#include "core/forms/windows/EnsureForm.h"
#include "masterdata/tables/engine/Formulas.h"
#include "platform/data/FieldTypes.h"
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

// Four decimals in the default locale: 2.5 reads "2,5000" where the comma is the decimal mark. NaN
// or infinity throws, which Execute turns into false with r at -1 before the dialog is shown.
QString Quantidade(double v) {
    if (!std::isfinite(v)) throw std::invalid_argument("quantity out of range");
    return QLocale().toString(v, 'f', 4);
}

// A quantity typed that a line could not hold; the message names its box.
struct QuantidadeInvalida : std::invalid_argument {
    QString mensagem;
    explicit QuantidadeInvalida(const QString& m) : std::invalid_argument("invalid quantity"), mensagem(m) {}
};

// The edit's value, read as a float field reads text; none when it is empty.
std::optional<double> ValorDe(const QLineEdit* e, const QString& caption) {
    const QString t = e->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    kv::FloatFault falha = kv::FloatFault::None;
    const QVariant v = kv::toFieldValue(t, kv::FieldType::Float, &ok, &falha);
    // The fault is tested before ok, so its more specific message wins when both report a failure.
    if (falha != kv::FloatFault::None) throw QuantidadeInvalida(kv::floatFaultMessage(falha, caption));
    if (!ok) throw QuantidadeInvalida(QStringLiteral("Valor inválido em \"%1\": %2").arg(caption, t));
    return v.toDouble();
}

const QString kCaptionA = QStringLiteral("Quantidade A"), kCaptionB = QStringLiteral("Quantidade B"),
              kCaptionC = QStringLiteral("Quantidade C");

} // namespace

TEditQtdsForm::TEditQtdsForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("TEditQtdsForm"));
    setWindowTitle(QStringLiteral("Introdução de Quantidades"));
    auto* campos = new QFormLayout;
    // Up to 4 decimals and no exponent notation per box; the form filters the box's events so that
    // it sees Enter before the edit does.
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
    QtdEditA = edit("QtdEditA", kCaptionA + QLatin1Char(':'));
    QtdEditB = edit("QtdEditB", kCaptionB + QLatin1Char(':'));
    QtdEditC = edit("QtdEditC", kCaptionC + QLatin1Char(':'));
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
            // Returning true ends the key press here, so neither the edit nor the dialog acts on
            // Enter after the focus has moved.
            focusNextChild();
            return true;
        }
    }
    return TContentForm::eventFilter(watched, event);
}

// A blank formula succeeds without reading the edits and leaves resultado at the 0 set by Execute.
// A quantity that does not parse leaves through QuantidadeInvalida, not through the false answer.
bool TEditQtdsForm::UpDateFormula() {
    if (formula.trimmed().isEmpty()) return true;
    // An empty edit stays "no value" on its way to the formula instead of becoming 0, so
    // AvaliarFormula can tell the two apart.
    auto seis = [](std::optional<double> v) {
        return v ? std::optional<double>(kv::RoundToDecimals(6, *v)) : std::nullopt;
    };
    const TAvaliacaoFormula r =
        AvaliarFormula(formula, seis(ValorDe(QtdEditA, kCaptionA)), seis(ValorDe(QtdEditB, kCaptionB)),
                       seis(ValorDe(QtdEditC, kCaptionC)));
    if (!r.ok) {
        kv::ReportWarning(r.valorInvalido ? r.erro : QStringLiteral("Erro na posição: %1").arg(r.posicao));
        return false;
    }
    resultado = kv::RoundToDecimals(6, r.valor);
    // -0.0 compares equal to 0, so the assignment replaces it with plain 0; a tiny negative such
    // as -0.0000001 can round to it.
    if (resultado == 0) resultado = 0; // no "-0" into the line
    return true;
}

void TEditQtdsForm::ok() {
    // A formula that does not evaluate keeps the dialog open, so the user can put it right.
    try {
        if (UpDateFormula()) accept();
    } catch (const QuantidadeInvalida& e) {
        // This handler has to come before the general one: QuantidadeInvalida is a std::exception
        // too, and its message naming the box would be lost.
        kv::ReportWarning(e.mensagem);
    } catch (const std::exception&) {
        kv::ReportWarning(QStringLiteral("Indique quantidades válidas."));
    }
}

bool TEditQtdsForm::Execute(const QString& f, double& r, double& q1, double& q2, double& q3) {
    try {
        formula = f;
        // Cleared before the dialog opens, so that neither a cancel nor a blank formula hands back
        // the value of an earlier call.
        resultado = 0;
        r = 0;
        QtdEditA->setText(Quantidade(q1));
        QtdEditB->setText(Quantidade(q2));
        QtdEditC->setText(Quantidade(q3));
        for (QLineEdit* e : {QtdEditA, QtdEditB, QtdEditC}) e->setEnabled(true);
        QtdEditA->setFocus();
        QtdEditA->selectAll();
        if (ShowModal() != QDialog::Accepted) return false;
        // The three edits are parsed before any output is written, so text that fails here leaves
        // q1..q3 as they came. An empty edit counts as 0 from here on.
        const double a = ValorDe(QtdEditA, kCaptionA).value_or(0),
                     b = ValorDe(QtdEditB, kCaptionB).value_or(0),
                     c = ValorDe(QtdEditC, kCaptionC).value_or(0);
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
