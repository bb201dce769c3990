#pragma once

#include <QString>
#include <QVariant>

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

bool isTextType(FieldType t);
bool isIntegerType(FieldType t); // AutoInc included
bool isFloatType(FieldType t);   // Float, Currency, BCD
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

} // namespace kv
