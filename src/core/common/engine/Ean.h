#pragma once

// EAN bar codes.

#include <QString>

namespace kv {

// The digits followed by their GS1 check digit (12 digits make an EAN-13, 7 an
// EAN-8); empty when the text is empty or not all digits.
QString AddEANCheckDigit(const QString& digits);
// A new EAN-13 (length 13) or EAN-8 (any other length) from the prefix and the
// counter, which moves on by one. An empty prefix stands for an in-store code
// ("2111111" or "211"). Empty, with the counter untouched, when no code can be made
// (EANCodeProblem says why).
QString MakeEANCode(const QString& prefix, int& counter, int length = 13);
QString MakeEANCode(const QString& prefix, qint64& counter, int length = 13);
// Why MakeEANCode cannot make a code from the prefix and the counter (a prefix that
// is not all digits, a counter that is negative or no longer fits); empty when it can.
QString EANCodeProblem(const QString& prefix, qint64 counter, int length = 13);

} // namespace kv
