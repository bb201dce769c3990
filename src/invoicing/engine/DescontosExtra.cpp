/*
 * Combines successive discounts by multiplying what each one leaves, so 10 and 20 leave 0.9 x 0.8
 * = 0.72 and give 28, and formats percentages as text.
 */
#include "invoicing/engine/DescontosExtra.h"

#include <QLocale>

double DescontoCombinado(const QList<double>& descontos) {
    double resto = 1;
    for (double d : descontos) resto *= 1 - d / 100;
    return (1 - resto) * 100;
}

QString TextoPercentagem(double percentagem) {
    return QLocale().toString(percentagem, 'f', 2) + QLatin1Char('%');
}

QString TextoDesconto(double percentagem, bool primeiro) {
    return (primeiro ? QStringLiteral(" ") : QStringLiteral("+")) +
           TextoPercentagem(percentagem).rightJustified(11, QLatin1Char(' '));
}
