/*
 * Sorts field types into families and turns loose values (typed text, JSON, database variants)
 * into the one kind a field of a given type holds. toFieldValue is the way in: it lets a value
 * already of the right kind through, then picks a branch by type, which reads text with the
 * parsers here and checks the result against the type's range. A value that does not fit comes
 * back as null with ok false. The functions keep no state between calls.
 */
#include "platform/data/FieldTypes.h"

#include "platform/db/PlainDateTime.h"
#include "platform/db/SqlText.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>

namespace kv {

bool isIntegerType(FieldType t) {
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime ||
           t == FieldType::TimeStamp;
}

QString columnReference(const FieldDef& def) {
    // The split is at the first dot, and def.column, when set, wins over the part after it. An
    // origin without a dot counts as none, so the field's own name is used.
    const int dot = def.origin.indexOf(QLatin1Char('.'));
    if (def.origin.isEmpty() || dot < 0) return db::quoteIdentifier(def.name);
    const QString col = def.column.isEmpty() ? def.origin.mid(dot + 1) : def.column;
    return db::quoteIdentifier(def.origin.left(dot)) + QLatin1Char('.') + db::quoteIdentifier(col);
}

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QDate parseDate(const QString& s) {
    // The whole text must match a format, and the day comes before the month: "03/04/2024" is 3
    // April.
    for (const char* f : {"yyyy-MM-dd", "dd-MM-yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return {};
}

QTime parseTime(const QString& s) {
    for (const char* f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid()) return t;
    }
    return {};
}

QDateTime parseDateTime(const QString& s) {
    QString t = s;
    // A 'T' is looked for before a blank. "2024-03-05 14:30" splits at 10 into a date and "14:30";
    // without a separator the text must be a date alone. If either half is unreadable the result
    // is invalid, never a date with a guessed time.
    const int sep =
        t.indexOf(QLatin1Char('T')) > 0 ? t.indexOf(QLatin1Char('T')) : t.indexOf(QLatin1Char(' '));
    if (sep < 0) {
        const QDate d = parseDate(t);
        return d.isValid() ? db::plainDateTime(d) : QDateTime();
    }
    const QDate d = parseDate(t.left(sep));
    const QTime tm = parseTime(t.mid(sep + 1).trimmed());
    return d.isValid() && tm.isValid() ? db::plainDateTime(d, tm) : QDateTime();
}

struct IntegerRange {
    qlonglong low;
    qlonglong high;
};

IntegerRange integerRange(FieldType t) {
    switch (t) {
    case FieldType::SmallInt:
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case FieldType::Word:
        return {0, std::numeric_limits<quint16>::max()};
    case FieldType::LargeInt:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    // Integer and AutoInc share the 32-bit range.
    default:
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    }
}

// 2^63 is the first double past the 64-bit range; -2^63 itself fits.
bool fitsInt64(double d) {
    return std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

// Numbers as typed here ("50.000,00", "12,5", "1.000.000", "1 000,5") and as programs
// write them ("12.5"): with both marks the last one is the decimal mark and the other
// groups the thousands; a lone comma is the decimal mark, and so is a lone point. Blanks
// group thousands only between groups of three digits (this locale writes them so).
double parseDouble(const QString& s, bool* ok) {
    static const QRegularExpression grupos(
        QStringLiteral("^[+-]?[0-9]{1,3}(?:[ \\x{00A0}\\x{202F}][0-9]{3})+(?:[.,][0-9]*)?$"));
    QString t = s;
    if (grupos.match(t).hasMatch()) t.remove(QRegularExpression(QStringLiteral("[ \\x{00A0}\\x{202F}]")));
    // "50.000,00" has its last comma after its last point, so the points go and the comma becomes
    // one: 50000.00. "1.000.000" loses both points, but a single point is a decimal mark, so
    // "1.000" reads as 1.
    const qsizetype comma = t.lastIndexOf(QLatin1Char(',')), point = t.lastIndexOf(QLatin1Char('.'));
    if (comma >= 0 && point >= 0)
        t.remove(comma > point ? QLatin1Char('.') : QLatin1Char(','));
    else if (point >= 0 && t.count(QLatin1Char('.')) > 1)
        t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.toDouble(ok);
}

} // namespace

FloatFault floatFault(double d) {
    // Must come first: a NaN compares false with the limit and would pass as None.
    if (!std::isfinite(d)) return FloatFault::NotFinite;
    if (std::fabs(d) > kMaxFloatMagnitude) return FloatFault::TooLarge;
    return FloatFault::None;
}

QString floatFaultMessage(FloatFault fault, const QString& caption) {
    switch (fault) {
    case FloatFault::NotFinite:
        return QStringLiteral("O valor de \"%1\" não é um número válido.").arg(caption);
    case FloatFault::TooLarge:
        return QStringLiteral("O valor de \"%1\" está fora dos limites (de -1 000 000 000 000 000 a "
                              "1 000 000 000 000 000).")
            .arg(caption);
    case FloatFault::None:
        break;
    }
    return {};
}

QString floatValueError(double d, const QString& caption) {
    return floatFaultMessage(floatFault(d), caption);
}

QVariant toFieldValue(const QVariant& v, FieldType type, bool* ok, FloatFault* fault) {
    if (fault) *fault = FloatFault::None;
    // A value already of the field's kind stays as it is (rows loaded column by column
    // come here by the thousand).
    if (keepsFieldValue(v, type)) {
        if (ok) *ok = true;
        return v;
    }
    // Nothing stays nothing; a whole number into a flag or a float, converted.
    if (v.isNull()) {
        if (ok) *ok = true;
        return QVariant();
    }
    const int id = v.typeId();
    // An int needs no range check on its way to a float: the largest is far below
    // kMaxFloatMagnitude.
    if (id == QMetaType::Int) {
        if (type == FieldType::Boolean) {
            if (ok) *ok = true;
            return QVariant(v.toInt() != 0);
        }
        if (isFloatType(type)) {
            if (ok) *ok = true;
            return QVariant(static_cast<double>(v.toInt()));
        }
    }
    bool good = true;
    QVariant out;
    const bool null = !v.isValid() || v.isNull();
    const bool text = v.typeId() == QMetaType::QString;
    const QString s = text ? v.toString().trimmed() : QString();
    if (null) {
        out = QVariant();
    } else if (isTextType(type)) {
        // The text is stored with its blanks; the trimmed s serves the other types.
        out = v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    } else if (text && s.isEmpty()) {
        out = QVariant();
    } else if (isIntegerType(type)) {
        qlonglong x = 0;
        if (text) {
            // Tried before any double, since this reading is exact over the 64 bits and a double
            // is exact only up to 2^53.
            x = s.toLongLong(&good);
            // Whole digits that do not convert are out of range, however close a double comes.
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!good && !digits.match(s).hasMatch()) {
                // Reached by text such as "1.000,00", which gives 1000. "12,5" differs from its
                // floor and is refused.
                const double d = parseDouble(s, &good);
                good = good && d == std::floor(d) && fitsInt64(d);
                if (good) x = static_cast<qlonglong>(d);
            }
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            // A number is rounded where the same text is refused: 2.5 becomes 3. A caller that
            // must not accept a fraction has to check first, as the filters do.
            const double d = std::round(v.toDouble());
            good = fitsInt64(d);
            if (good) x = static_cast<qlonglong>(d);
        } else if (v.typeId() == QMetaType::ULongLong) {
            // Above the signed maximum the cast would come out negative.
            good = v.toULongLong() <= static_cast<qulonglong>(std::numeric_limits<qlonglong>::max());
            x = static_cast<qlonglong>(v.toULongLong());
        } else if (isNumber(v)) {
            x = v.toLongLong();
        } else {
            x = v.toLongLong(&good);
        }
        // A number the column cannot hold is refused, never wrapped round.
        const IntegerRange r = integerRange(type);
        // 40000 fits a Word but not a SmallInt. Those two types come through here even when given
        // an int, as keepsFieldValue does not vouch for their range.
        good = good && x >= r.low && x <= r.high;
        if (type == FieldType::LargeInt)
            out = x;
        else
            out = static_cast<int>(x);
    } else if (isFloatType(type)) {
        double d = text ? parseDouble(s, &good) : v.toDouble(&good);
        // "1e400" is a number, only too large for a double.
        if (!good && text && std::isinf(d) && fault) *fault = FloatFault::TooLarge;
        // The parser can succeed on a number no float field may hold, so a good result is still
        // checked.
        if (good) {
            const FloatFault f = floatFault(d);
            if (f != FloatFault::None) {
                good = false;
                if (fault) *fault = f;
            }
        }
        // -0 would show as "-0,00" and compare apart in text.
        if (d == 0) d = 0;
        out = d;
    } else if (type == FieldType::Boolean) {
        if (text) {
            const QString u = s.toUpper();
            if (u == QLatin1String("1") || u == QLatin1String("TRUE") || u == QLatin1String("T") ||
                u == QLatin1String("S") || u == QLatin1String("SIM"))
                out = true;
            else if (u == QLatin1String("0") || u == QLatin1String("FALSE") || u == QLatin1String("F") ||
                     u == QLatin1String("N") || u == u"NÃO" || u == QLatin1String("NAO"))
                out = false;
            else
                good = false;
        } else {
            out = v.toBool();
        }
    } else if (type == FieldType::Date) {
        // A date-time loses its time part; of a text the first ten characters are read, so
        // "2024-03-05 14:30" gives the date.
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (text)
            d = parseDate(s.left(10));
        good = d.isValid();
        out = d;
    } else if (type == FieldType::Time) {
        QTime t;
        if (v.typeId() == QMetaType::QTime)
            t = v.toTime();
        else if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (text)
            t = parseTime(s);
        // A value of another kind, such as a number, leaves t invalid and is refused here.
        good = t.isValid();
        out = t;
    } else if (type == FieldType::DateTime || type == FieldType::TimeStamp) {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = db::toPlainDateTime(v.toDateTime());
        else if (v.typeId() == QMetaType::QDate)
            dt = db::plainDateTime(v.toDate());
        else if (text)
            dt = parseDateTime(s);
        good = dt.isValid();
        out = dt;
    } else if (type == FieldType::Unknown) {
        out = v;
    } else {
        // What remains are the binary types: Bytes, VarBytes, Blob and Graphic.
        out = v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toByteArray());
    }
    if (ok) *ok = good;
    // Null stands both for "no value" and for "refused"; ok tells them apart.
    return good ? out : QVariant();
}

} // namespace kv
