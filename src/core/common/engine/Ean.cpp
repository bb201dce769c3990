/*
 * Builds EAN codes as prefix, counter padded with zeros, and check digit. EANCodeProblem and
 * MakeEANCode both take the prefix and its room from eanPrefix, so the check and the code made
 * always agree on how many digits the counter may use.
 */
#include "core/common/engine/Ean.h"

namespace kv {

QString AddEANCheckDigit(const QString& digits) {
    if (digits.isEmpty()) return {};
    int sum = 0;
    int weight = 3; // the rightmost digit weighs 3
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        sum += (c.unicode() - '0') * weight;
        // Swaps the weight between 3 and 1. For "2110001", from the right: 3+0+0+0+3+1+6 = 13, so
        // the check digit is 7.
        weight = 4 - weight;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of 10.
    return digits + QChar('0' + (10 - sum % 10) % 10);
}

namespace {

// The prefix a code of the length starts with, and the digits it has before the check digit.
QString eanPrefix(const QString& prefix, int length, int* bodyLen) {
    const bool ean13 = length == 13;
    const int prefixLen = ean13 ? 7 : 3;
    *bodyLen = ean13 ? 12 : 7;
    const QString code = prefix.left(prefixLen);
    // A prefix that is too long is cut, but a shorter one is not filled up; it leaves more digits
    // to the counter.
    return code.isEmpty() ? QStringLiteral("2").leftJustified(prefixLen, QLatin1Char('1')) : code;
}

} // namespace

QString EANCodeProblem(const QString& prefix, qint64 counter, int length) {
    int bodyLen = 0;
    const QString code = eanPrefix(prefix, length, &bodyLen);
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral(
                       "O prefixo do código de barras \"%1\" tem caracteres que não são algarismos.")
                .arg(code);
    if (counter < 0) return QStringLiteral("O contador do código de barras (%1) é negativo.").arg(counter);
    // A 7-digit prefix leaves 5 of the 12 digits, so 99999 still fits and 100000 is refused.
    if (code.size() + QString::number(counter).size() > bodyLen)
        return QStringLiteral(
                   "O contador do código de barras (%1) já não cabe nos %2 algarismos que o prefixo "
                   "\"%3\" deixa livres.")
            .arg(counter)
            .arg(bodyLen - code.size())
            .arg(code);
    return {};
}

QString MakeEANCode(const QString& prefix, qint64& counter, int length) {
    if (!EANCodeProblem(prefix, counter, length).isEmpty()) return {};
    int bodyLen = 0;
    const QString code = eanPrefix(prefix, length, &bodyLen);
    const QString number = QString::number(counter);
    // Moves on only after the check has passed, so a refused call uses up no number.
    ++counter;
    return AddEANCheckDigit(code + number.rightJustified(bodyLen - code.size(), QLatin1Char('0')));
}

QString MakeEANCode(const QString& prefix, int& counter, int length) {
    qint64 n = counter;
    const QString code = MakeEANCode(prefix, n, length);
    counter = static_cast<int>(n);
    return code;
}

} // namespace kv
