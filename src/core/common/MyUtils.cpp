/*
 * Stateless helpers that convert numbers, dates, codes and file names between text forms, build
 * EAN barcodes, list files and read or write single INI values. Whatever changes lives in the
 * caller's arguments, such as the list being filled or the barcode counter, which the caller has
 * to store after use. Month names and CleanStrToFloat follow the default locale, while the date,
 * time and number writers give the same text everywhere. For barcodes, EANCodeProblem and
 * MakeEANCode share one prefix rule, so a refusal and its explanation agree.
 */
#include "core/common/MyUtils.h"

#include "core/session/CoreVersion.h"
#include <algorithm>
#include "platform/data/MyIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <charconv>
#include <cmath>
#include <string>

namespace kv {

// Numbers and dates

double RoundToDecimals(int decimals, double value) {
    // NaN and the infinities have no digits to round and come back as they are.
    if (!std::isfinite(value)) return value;
    // The shortest decimal text that reads back as this double is the number the
    // user typed or the sum produced; rounding that text avoids binary artefacts.
    char buf[400];
    // Fixed notation keeps exponents out of the digit handling below. The buffer has room for the
    // longest results: the largest doubles have 309 integer digits and the smallest need over 320
    // characters.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc()) return value;
    const std::string text(buf, end);
    const auto point = text.find('.');
    // The digits are held without the point and intLen remembers its place: 1.005 becomes "1005"
    // with intLen 1, so for 2 decimals keep is 3.
    std::string digits = point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
    long intLen = static_cast<long>(point == std::string::npos ? text.size() : point);
    const long keep = intLen + decimals;
    if (keep >= static_cast<long>(digits.size())) return value;
    // The rounding place lies beyond the first digit: 7 to hundreds has keep -1 and gives 0. With
    // keep 0 (7 to tens) the first digit still decides, and the result is 10.
    if (keep < 0) return 0.0;

    // Only the first dropped digit matters. In "1005" with keep 3 it is the last 5, so "100" goes
    // up to "101" and reads as 1.01.
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        long i = keep - 1;
        for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // Every kept digit was a 9, so the number grows by one integer digit: 9.995 to 2
            // decimals goes from "999" to "000" to "1000" with intLen 2, which is 10.00.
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
    // from_chars takes "." as the decimal point whatever the locale, matching the text built
    // above.
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), result);
    if (result == 0.0) return 0.0; // no "-0"
    return value < 0 ? -result : result;
}

// An invalid date gives an empty text, here and in DateToISOStr.
QString DateToStrYMD(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString DateToISOStr(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeToStrHMS(const QTime& time) {
    return time.toString(QStringLiteral("HHmmss"));
}

QString TimeToISOStr(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeToStampStr(const QDateTime& dt) {
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
}

int GetYear(const QDate& date) {
    return date.year();
}

void FillMonthNames(QStringList* list) {
    if (!list) return;
    list->clear();
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) *list << locale.monthName(m, QLocale::LongFormat);
}

QString CommaToDot(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 gives "0.3". Values from 1E15 up come
// out in exponent form.
QString FloatToStrDot(double value) {
    return QString::number(value, 'g', 15);
}

// With a decimal comma, "1.234,56 EUR" keeps "1234,56" and gives 1234.56. Grouping marks are
// dropped like any other character, so their positions are not checked.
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
            // The separator is a string in the locale, so it is compared and skipped as a whole.
            kept += decimal;
            i += decimal.size() - 1;
        } else if (!digitSeen && (c == QLatin1Char('-') || QString(c) == locale.negativeSign())) {
            negative = true;
        }
    }
    bool ok = false;
    // Without a digit ok stays false, so an empty text throws rather than giving 0. Two decimal
    // separators, as in "1,2,3", also fail here.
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

// Codes and lists

QString GetCodeLastLevel(const QString& code) {
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? code : code.mid(dot + 1);
}

QString GetParentCode(const QString& code) {
    const qsizetype dot = code.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : code.left(dot);
}

// Only the first " - " splits: "01 - A - B" gives "01" and "A - B". A hyphen without spaces around
// it belongs to the code, and any part other than 0 means the description.
QString SplitCodeDesc(const QString& text, int part) {
    static const QString separator = QStringLiteral(" - ");
    const qsizetype at = text.indexOf(separator);
    if (at < 0) return text;
    return part == 0 ? text.left(at) : text.mid(at + separator.size());
}

QString GetCodeFromCodeDesc(const QString& text) {
    return SplitCodeDesc(text, 0);
}

QString GetDescFromCodeDesc(const QString& text) {
    return SplitCodeDesc(text, 1);
}

QString GetListItemCodeDescPart(const QStringList* list, int index, int part) {
    if (!list || index < 0 || index >= list->size()) return {};
    return SplitCodeDesc(list->at(index), part);
}

QString GetListItemCode(const QStringList* list, int index) {
    return GetListItemCodeDescPart(list, index, 0);
}

void SplitToList(const QString& text, QChar delimiter, QStringList& list) {
    list << text.split(delimiter, Qt::SkipEmptyParts);
}

// Both slashes count on every platform, so a path saved on Windows is also cut correctly on Linux.
// With no separator, at stays -1 and the whole text is returned.
QString ExtractFileNameAny(const QString& path) {
    qsizetype at = -1;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(';')})
        at = std::max(at, path.lastIndexOf(c));
    return path.mid(at + 1);
}

QString ServerPathDelimiter(bool linuxServer) {
    return linuxServer ? QStringLiteral("/") : QStringLiteral("\\");
}

// EAN

QString AddEANCheckDigit(const QString& digits) {
    if (digits.isEmpty()) return {};
    int sum = 0;
    int weight = 3; // the rightmost digit weighs 3
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
        sum += (c.unicode() - '0') * weight;
        // Alternates between 3 and 1.
        weight = 4 - weight;
    }
    // For "211111100001" the sum is 17, so the check digit is 3. The outer remainder turns the 10
    // of a sum ending in 0 into 0.
    return digits + QChar('0' + (10 - sum % 10) % 10);
}

namespace {

// The prefix a code of the length starts with, and the digits it has before the check digit.
QString eanPrefix(const QString& prefix, int length, int* bodyLen) {
    const bool ean13 = length == 13;
    const int prefixLen = ean13 ? 7 : 3;
    *bodyLen = ean13 ? 12 : 7;
    // A longer prefix is cut to 7 or 3 digits. A shorter one is kept, which leaves more digits for
    // the counter.
    const QString code = prefix.left(prefixLen);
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
    // Tested before the length, where the minus sign would count as a digit.
    if (counter < 0) return QStringLiteral("O contador do código de barras (%1) é negativo.").arg(counter);
    // A 7-digit prefix leaves 5 of the 12 digits of an EAN-13, so 99999 still fits and 100000 does
    // not.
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
    // Moves on only once the code is certain, so a refused call uses up no number.
    ++counter;
    return AddEANCheckDigit(code + number.rightJustified(bodyLen - code.size(), QLatin1Char('0')));
}

// Works on a wider copy to share the rules above; after a refusal the copy is unchanged and so is
// the counter.
QString MakeEANCode(const QString& prefix, int& counter, int length) {
    qint64 n = counter;
    const QString code = MakeEANCode(prefix, n, length);
    counter = static_cast<int>(n);
    return code;
}

// Environment and files

QString GetTempDirectory() {
    return QDir::tempPath() + QLatin1Char('/');
}

QString GetComputerNameUpper() {
    const QString host = QSysInfo::machineHostName();
    return host.section(QLatin1Char('.'), 0, 0).left(15).toUpper();
}

QString GetAppVersion() {
    const QStringList parts = QString::fromLatin1(kvVersion()).split(QLatin1Char('.'));
    QStringList numbers;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || numbers.size() == 4) return {};
        numbers << QString::number(n);
    }
    while (numbers.size() < 4) numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

void ListFiles(QStringList& list, const QString& mask, bool withExtension) {
    const QFileInfo info(mask);
    // A mask ending in "/" names a folder alone and lists everything in it.
    const QString pattern = info.fileName().isEmpty() ? QStringLiteral("*") : info.fileName();
    const QStringList names =
        QDir(info.path()).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot in first place does not start an extension, so ".profile" keeps its name while
        // "a.tar.gz" becomes "a.tar".
        list << (withExtension || dot <= 0 ? name : name.left(dot));
    }
}

// INI files

QString ReadIniString(const QString& fileName, const QString& section, const QString& key) {
    return TMyIniFile(fileName).ReadString(section, key);
}

bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value) {
    TMyIniFile ini(fileName);
    ini.WriteString(section, key, value);
    return ini.UpdateFile();
}

// The ranges are spelled out because QChar's own letter tests would also accept accented capitals.
bool IsSerieValida(const QString& serie) {
    if (serie.isEmpty() || serie.size() > 3) return false;
    return std::all_of(serie.begin(), serie.end(), [](QChar c) {
        return c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

// An empty text passes because all_of holds for an empty range; accented letters pass too, unlike
// in IsSerieValida.
bool IsFilialValida(const QString& filial) {
    return std::all_of(filial.begin(), filial.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace kv
