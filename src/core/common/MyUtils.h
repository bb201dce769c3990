#pragma once

#include "core/common/StrUnit.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <stdexcept>

namespace kv {

// A text that does not hold the number it should.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbers and dates

// Rounds half away from zero on the value's shortest decimal form, so 1.005 gives
// 1.01 whatever its binary neighbour is; a value with at most `decimals` decimals
// comes back unchanged. Every stored or shown amount goes through here.
double RoundToDecimals(int decimals, double value);
QString DateToStrYMD(const QDate& date);         // yyyyMMdd
QString DateToISOStr(const QDate& date);         // yyyy-MM-dd, the form dates take in SQL
QString TimeToStrHMS(const QTime& time);         // HHmmss
QString TimeToISOStr(const QTime& time);         // HH:mm:ss
QString DateTimeToStampStr(const QDateTime& dt); // yyyy-MM-dd HH:mm:ss:zzz
int GetYear(const QDate& date);
// Replaces the list's lines with the locale's twelve long month names, January first.
void FillMonthNames(QStringList* list);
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

// Codes and lists

// Series codes: 1 to 3 characters, each "-", a digit or a capital letter A to Z.
bool IsSerieValida(const QString& serie);
// Branch codes: empty, or letters and digits only.
bool IsFilialValida(const QString& filial);

// The last level of a dotted tree code ("01.02.15" gives "15"); a code without dots is
// one level and comes back whole.
QString GetCodeLastLevel(const QString& code);
// The code without its last level ("01.02.03" gives "01.02"); empty for a top level.
QString GetParentCode(const QString& code);
// Part 0 is the code and part 1 the description of "code - description"; a text
// without " - " is both.
QString SplitCodeDesc(const QString& text, int part);
QString GetCodeFromCodeDesc(const QString& text);
QString GetDescFromCodeDesc(const QString& text);
// SplitCodeDesc of the list's line; empty for no list or an index outside it.
QString GetListItemCodeDescPart(const QStringList* list, int index, int part);
QString GetListItemCode(const QStringList* list, int index);
// Appends the pieces between delimiters, dropping empty ones.
void SplitToList(const QString& text, QChar delimiter, QStringList& list);
// The text after the last "\", "/" or ";".
QString ExtractFileNameAny(const QString& path);
QString ServerPathDelimiter(bool linuxServer);

// EAN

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

// Environment and files

QString GetTempDirectory(); // with a trailing "/"
// The host name without its domain, at most 15 characters, upper case.
QString GetComputerNameUpper();
// The program's version as four numbers ("10.0.0.0").
QString GetAppVersion();
// Appends the names (no folder) of the files and folders matching the mask, e.g.
// "/path/*.fr3", sorted by name; without extension each name loses its last ".xxx".
void ListFiles(QStringList& list, const QString& mask, bool withExtension);
// One value of an INI file; empty when the file or the key is absent.
QString ReadIniString(const QString& fileName, const QString& section, const QString& key);
// Writes one value and saves the file (created when missing; the folder must exist).
bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value);

} // namespace kv
