/*
 * Converts numbers and yes/no values to and from text; the functions stand alone and keep no
 * state. FloatToStrDot writes without the locale while CleanStrToFloat reads by the default one,
 * so text from the first need not read back through the second.
 */
#include "core/common/engine/Numbers.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace kv {

QString CommaToDot(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString FloatToStrDot(double value) {
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3"; from 1e15 up the
    // text takes an exponent.
    return QString::number(value, 'g', 15);
}

// Where the decimal separator is a comma, "-1.234,5 €" is kept as "1234,5" and gives -1234.5,
// while "12.5" gives 125; "1,2,3" keeps both separators and throws.
double CleanStrToFloat(const QString& text) {
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    QString kept;
    bool negative = false;
    bool digitSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            kept += c;
            digitSeen = true;
        } else if (text.mid(i, decimal.size()) == decimal) {
            kept += decimal;
            i += decimal.size() - 1;
        } else if (!digitSeen && (c == QLatin1Char('-') || QString(c) == locale.negativeSign())) {
            negative = true;
        }
    }
    bool ok = false;
    const double value = digitSeen ? locale.toDouble(kept, &ok) : 0.0;
    if (!ok) throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(text).toStdString());
    return negative ? -value : value;
}

QString BoolToSimNao(bool value) {
    return value ? QStringLiteral("Sim") : QString::fromUtf8("Não");
}

int BoolToInt(bool value) {
    return value ? 1 : 0;
}

bool TextIsTrue(const QString& text) {
    static const QStringList yes = {QStringLiteral("S"),   QStringLiteral("SIM"), QStringLiteral("Y"),
                                    QStringLiteral("YES"), QStringLiteral("1"),   QStringLiteral("-1"),
                                    QStringLiteral("T"),   QStringLiteral("TRUE")};
    return yes.contains(text.trimmed().toUpper());
}

QVariant IifVariant(bool flag, const QVariant& a, const QVariant& b) {
    return flag ? a : b;
}

} // namespace kv
