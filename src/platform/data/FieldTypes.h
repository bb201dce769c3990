#pragma once

#include <QString>
#include <QVariant>
#include <cmath>
#include <new>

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

namespace fieldvalue_int {
// The variant's own data is read and copied in place: its layout is fixed for a Qt major
// version (inline code of Qt's headers reads it), not across them.
static_assert(QT_VERSION_MAJOR == 6, "the variant's data layout is read as Qt 6 lays it out");
static_assert(sizeof(QString) <= sizeof(QVariant::Private::data), "a text held in the variant itself");
// How a value held in the variant itself is copied: numbers, flags and nothing bit for
// bit, a text through its own copy; anything else (Other) through QVariant.
enum class Held { Other, Bits, Text };
// The kind's number as the type's description holds it (0, a type not yet numbered, is
// none of those looked for here).
inline int kindId(const QtPrivate::QMetaTypeInterface* t) {
    return t->typeId.loadRelaxed();
}
inline Held heldKind(const QVariant::DataPtr& d) {
    if (d.is_shared) return Held::Other;
    const QtPrivate::QMetaTypeInterface* t = d.typeInterface();
    if (!t) return Held::Bits;
    switch (kindId(t)) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        return Held::Bits;
    case QMetaType::QString:
        return Held::Text;
    default:
        return Held::Other;
    }
}
inline QString& heldText(QVariant::DataPtr& d) {
    return *reinterpret_cast<QString*>(d.data.data);
}
inline const QString& heldText(const QVariant::DataPtr& d) {
    return *reinterpret_cast<const QString*>(d.data.data);
}

// Whether a field of this type keeps the value as it is (keepsFieldValue) and, when it
// does, how the value is copied; Converted when it is not kept.
enum class Kept { Converted, Bits, Text, Other };
inline Kept keptKind(const QVariant::DataPtr& d, FieldType type) {
    // Read from the variant's own data (its kind and null flag) without a call per look;
    // none of these kinds is a pointer, so its null flag is what isNull() answers.
    const QtPrivate::QMetaTypeInterface* t = d.typeInterface();
    if (!t) return Kept::Bits;
    Kept how = Kept::Bits;
    switch (kindId(t)) {
    case QMetaType::Double: {
        if (!isFloatType(type)) return Kept::Converted;
        const double x = *static_cast<const double*>(d.storage());
        // Not finite or too large fails the comparison.
        if (!(x != 0 ? std::fabs(x) <= kMaxFloatMagnitude : !std::signbit(x))) return Kept::Converted;
        break;
    }
    case QMetaType::QString:
        if (!isTextType(type) || d.is_null) return Kept::Converted;
        how = Kept::Text;
        break;
    case QMetaType::Int:
        if (!(type == FieldType::Integer || type == FieldType::AutoInc) || d.is_null) return Kept::Converted;
        break;
    case QMetaType::LongLong:
        if (type != FieldType::LargeInt || d.is_null) return Kept::Converted;
        break;
    case QMetaType::Bool:
        if (type != FieldType::Boolean || d.is_null) return Kept::Converted;
        break;
    default:
        return Kept::Converted;
    }
    return d.is_shared ? Kept::Other : how;
}

// to takes from's value, copied as `from` is held (Held::Other / Kept::Other: by QVariant).
inline void assignHeld(QVariant& to, const QVariant& from, bool fromBits, bool fromText) {
    QVariant::DataPtr& t = to.data_ptr();
    const QVariant::DataPtr& f = from.data_ptr();
    const Held old = heldKind(t);
    if ((!fromBits && !fromText) || old == Held::Other || &to == &from) {
        to = from;
        return;
    }
    if (old == Held::Text) heldText(t).~QString();
    t = f;
    if (fromText) new (t.data.data) QString(heldText(f));
}
} // namespace fieldvalue_int

// True when toFieldValue gives v itself, unconverted: nothing at all; a non-null text into
// a text; a finite double within kMaxFloatMagnitude, not -0, into a float; a non-null int
// into an Integer or AutoInc, qlonglong into a LargeInt, bool into a Boolean. Rows are
// copied value by value through here, most already of their field's kind.
inline bool keepsFieldValue(const QVariant& v, FieldType type) {
    return fieldvalue_int::keptKind(v.data_ptr(), type) != fieldvalue_int::Kept::Converted;
}

// The same as to = from, and a copy of v: rows are copied value by value (a line's tens of
// values at each write and read), most of them numbers and texts, which are copied here
// without the variant's calls through its type.
inline void assignValue(QVariant& to, const QVariant& from) {
    using namespace fieldvalue_int;
    const Held k = heldKind(from.data_ptr());
    assignHeld(to, from, k == Held::Bits, k == Held::Text);
}

// to = v when a field of this type keeps v as it is (keepsFieldValue), as assignValue
// copies it; false, and to untouched, when v would be converted.
inline bool assignKeptValue(QVariant& to, const QVariant& v, FieldType type) {
    using namespace fieldvalue_int;
    const Kept k = keptKind(v.data_ptr(), type);
    if (k == Kept::Converted) return false;
    assignHeld(to, v, k == Kept::Bits, k == Kept::Text);
    return true;
}

inline QVariant copyValue(const QVariant& v) {
    using namespace fieldvalue_int;
    const QVariant::DataPtr& f = v.data_ptr();
    // One object returned on every path: made in place, never moved and destroyed.
    QVariant out;
    const Held k = heldKind(f);
    if (k == Held::Other) {
        out = v;
    } else {
        QVariant::DataPtr& o = out.data_ptr();
        o = f;
        if (k == Held::Text) new (o.data.data) QString(heldText(f));
    }
    return out;
}

} // namespace kv
