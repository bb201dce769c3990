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

// The value converted to the field type's own kind (QString, int, qlonglong, double,
// bool, QDate, QTime, QDateTime, QByteArray); ok false when it does not convert. An
// empty text gives null for every type that is not a text.
QVariant toFieldValue(const QVariant& v, FieldType type, bool* ok = nullptr);

} // namespace kv
