#include "core/common/engine/Numbers.h"

#include <QLocale>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <string>

namespace kv {

double RoundToDecimals(int decimals, double value) {
    if (!std::isfinite(value)) return value;
    // A whole number has no places to drop (its text has no point): as it is, without the text.
    if (decimals >= 0 && std::trunc(value) == value) return value;
    // The shortest decimal text that reads back as this double is the number the
    // user typed or the sum produced; rounding that text avoids binary artefacts.
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc()) return value;
    const std::string text(buf, end);
    const auto point = text.find('.');
    std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
    long intLen = static_cast<long>(point == std::string::npos ? text.size() : point);
    const long keep = intLen + decimals;
    if (keep >= static_cast<long>(digits.size())) return value;
    if (keep < 0) return 0.0;

    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        long i = keep - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++intLen;
        }
    }
    // Negative decimals round to tens, hundreds...: the dropped places become zeros.
    if (static_cast<long>(digits.size()) < intLen) digits.append(intLen - digits.size(), '0');
    std::string rounded = digits.substr(0, intLen);
    if (rounded.empty()) rounded = "0";
    if (static_cast<long>(digits.size()) > intLen) rounded += '.' + digits.substr(intLen);

    double result = 0.0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    if (result == 0.0) return 0.0; // no "-0"
    return value < 0 ? -result : result;
}

QString CommaToDot(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

QString FloatToStrDot(double value) {
    return QString::number(value, 'g', 15);
}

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
