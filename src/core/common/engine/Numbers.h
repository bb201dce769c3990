#pragma once

// Numbers and yes/no values as the program writes and reads them.

#include "platform/data/Rounding.h"

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace kv {

// A text that does not hold the number it should.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString CommaToDot(const QString& text);
// The number with a "." decimal point and no grouping, whatever the locale.
QString FloatToStrDot(double value);
// Keeps the digits, the locale's decimal separator and a minus sign before the
// first digit, and reads the rest by the locale; throws EConvertError when no number
// is left.
double CleanStrToFloat(const QString& text);
QString BoolToSimNao(bool value); // "Sim" / "Não"
int BoolToInt(bool value);
// S, SIM, Y, YES, 1, -1, T, TRUE in any case.
bool TextIsTrue(const QString& text);
QVariant IifVariant(bool flag, const QVariant& a, const QVariant& b);

} // namespace kv
