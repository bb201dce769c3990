#pragma once

#include <QString>
#include <QVariant>
#include <cmath>

namespace kv {

// Field types as the program's data sets know them.
enum class FieldType {
    Unknown,
    String,
    FixedChar,
    WideString,
    SmallInt,
    Integer,
    Word,
    LargeInt,
    AutoInc,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    TimeStamp,
    Bytes,
    VarBytes,
    Blob,
    Memo,
    FmtMemo,
    FixedWideChar,
    WideMemo,
    Graphic,
    Guid,
};

inline bool isTextType(FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::FixedWideChar:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::WideMemo:
    case FieldType::Guid:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(FieldType t); // AutoInc included

// Float, Currency, BCD
inline bool isFloatType(FieldType t) {
    return t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}

bool isDateTimeType(FieldType t);

// Describes a stored column of a data set.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for text
    int scale = 0; // decimals of BCD
    bool required = false;
    // Where a Firebird column comes from: "ALIAS.COLUMN", and the table and column apart.
    QString origin;
    QString relation;
    QString column;
};

// The column as a statement names it: alias and column from the origin ("E"."qtd"),
// or the field's own name when it has no origin; each part quoted when it needs it.
QString columnReference(const FieldDef& def);

// A float field holds a finite number no larger than this either way: money and
// quantities beyond it are typing or file faults, and sums of them would no longer round
// to the cent.
inline constexpr double kMaxFloatMagnitude = 1e15;

// Why a number does not suit a float field.
enum class FloatFault { None, NotFinite, TooLarge };
FloatFault floatFault(double d);
// The message for the fault, naming the field by its caption; empty for None.
QString floatFaultMessage(FloatFault fault, const QString& caption);
// The message for a number a float field with this caption would refuse; empty when it
// suits.
QString floatValueError(double d, const QString& caption);

// The value converted to the field type's own kind (QString, int, qlonglong, double,
// bool, QDate, QTime, QDateTime, QByteArray); ok false when it does not convert. An
// empty text gives null for every type that is not a text. A float type refuses a
// number that is not finite or is larger than kMaxFloatMagnitude (fault says which) and
// keeps no negative zero.
QVariant toFieldValue(const QVariant& v, FieldType type, bool* ok = nullptr, FloatFault* fault = nullptr);

// True when toFieldValue gives v itself, unconverted: nothing at all; a non-null text into
// a text; a finite double within kMaxFloatMagnitude, not -0, into a float; a non-null int
// into an Integer or AutoInc, qlonglong into a LargeInt, bool into a Boolean. Rows are
// copied value by value through here, most already of their field's kind.
inline bool keepsFieldValue(const QVariant& v, FieldType type) {
    // Read from the variant's own data (its kind and null flag) without a call per look;
    // none of these kinds is a pointer, so its null flag is what isNull() answers.
    const QVariant::DataPtr& d = v.data_ptr();
    if (!d.typeInterface()) return true;
    switch (d.typeId()) {
    case QMetaType::Double: {
        if (!isFloatType(type)) return false;
        const double x = *static_cast<const double*>(d.storage());
        // Not finite or too large fails the comparison.
        return x != 0 ? std::fabs(x) <= kMaxFloatMagnitude : !std::signbit(x);
    }
    case QMetaType::QString:
        return isTextType(type) && !d.is_null;
    case QMetaType::Int:
        return (type == FieldType::Integer || type == FieldType::AutoInc) && !d.is_null;
    case QMetaType::LongLong:
        return type == FieldType::LargeInt && !d.is_null;
    case QMetaType::Bool:
        return type == FieldType::Boolean && !d.is_null;
    default:
        return false;
    }
}

} // namespace kv
