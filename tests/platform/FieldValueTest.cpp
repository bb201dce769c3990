/*
 * Feeds typed fields with values that fit, that just miss and that need converting, and checks
 * what is stored, what is refused and what a refusal leaves behind. The same conversion rules are
 * reached from several sides: toFieldValue on its own, single and whole-row writes to a MemTable,
 * and filters built against an open data set. Most tests walk a table of cases, and the text
 * streamed into each expectation tells which case failed. The last test turns to the helpers that
 * copy and assign variants, comparing them with QVariant's own copies and following how many
 * holders a shared text has.
 */
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kv;

namespace {

// One conversion and its expected result. Text, int, 64-bit and double literals all go into the
// same QVariant, so a row's literal also decides which kind of input is tried.
struct IntCase {
    FieldType type;
    QVariant in;
    QVariant out; // invalid: refused
};

} // namespace

// A number the column cannot hold is refused, from text and from numbers, at every
// width, instead of being wrapped round into another number.
TEST(FieldValue, IntegersOutOfRangeAreRefused) {
    // The lowest 64-bit value has no literal of its own, because the minus sign is applied to a
    // number already too large for the type. The int minimum is written as -2147483647 - 1 for the
    // same reason.
    const qlonglong i64max = std::numeric_limits<qlonglong>::max();
    const qlonglong i64min = std::numeric_limits<qlonglong>::min();
    // The refused values sit next to a limit or would wrap into something plausible: 4294967297 is
    // 2^32 + 1 and would become 1, 3000000000 would become -1294967296, and an unsigned 2^63 would
    // become the lowest signed 64-bit value. A fraction is rounded before the range counts, so
    // 2147483647.4 fits while 2147483648.0 does not. Text may use a decimal comma or an exponent,
    // and the same limits hold for it.
    const IntCase cases[] = {
        {FieldType::Integer, "4294967297", {}},
        {FieldType::Integer, 3000000000LL, {}},
        {FieldType::Integer, "-2147483649", {}},
        {FieldType::Integer, "2147483647", 2147483647},
        {FieldType::Integer, "-2147483648", int(-2147483647 - 1)},
        {FieldType::Integer, 2147483648.0, {}},
        {FieldType::Integer, 2147483647.4, 2147483647},
        {FieldType::Integer, "2147483648,0", {}},
        {FieldType::Integer, "12,0", 12},
        {FieldType::Integer, "1e3", 1000},
        {FieldType::Integer, "1e10", {}},
        {FieldType::Integer, QVariant::fromValue(quint64(4294967297ULL)), {}},
        {FieldType::AutoInc, 3000000000LL, {}},
        {FieldType::SmallInt, "32767", 32767},
        {FieldType::SmallInt, "32768", {}},
        {FieldType::SmallInt, -32769, {}},
        {FieldType::SmallInt, 70000, {}},
        {FieldType::Integer, int(-2147483647 - 1), int(-2147483647 - 1)},
        {FieldType::AutoInc, 7, 7},
        {FieldType::LargeInt, 7, 7},
        {FieldType::SmallInt, "-32768", -32768},
        {FieldType::Word, 65535, 65535},
        {FieldType::Word, -1, {}},
        {FieldType::Word, "65536", {}},
        {FieldType::LargeInt, "9223372036854775807", i64max},
        {FieldType::LargeInt, "-9223372036854775808", i64min},
        {FieldType::LargeInt, "9223372036854775808", {}},
        {FieldType::LargeInt, "-9223372036854775809", {}},
        {FieldType::LargeInt, 9.3e18, {}},
        {FieldType::LargeInt, -9.3e18, {}},
        {FieldType::LargeInt, std::numeric_limits<double>::infinity(), {}},
        {FieldType::LargeInt, std::numeric_limits<double>::quiet_NaN(), {}},
        {FieldType::LargeInt, QVariant::fromValue(quint64(9223372036854775808ULL)), {}},
        {FieldType::LargeInt, "4294967297", 4294967297LL},
        {FieldType::LargeInt, 3000000000LL, 3000000000LL},
    };
    for (const IntCase& c : cases) {
        // Starts as true, so a refusal has to write false itself; a flag left alone would fail the
        // refused rows.
        bool ok = true;
        const QVariant v = toFieldValue(c.in, c.type, &ok);
        const QString what = QStringLiteral("%1 as type %2").arg(c.in.toString()).arg(int(c.type));
        EXPECT_EQ(ok, c.out.isValid()) << what.toStdString();
        // Both sides are compared as 64-bit numbers, so int 7 and 64-bit 7 count as equal here.
        // The stored kind is checked in the row test below.
        if (c.out.isValid())
            EXPECT_EQ(v.toLongLong(), c.out.toLongLong()) << what.toStdString();
        else
            EXPECT_FALSE(v.isValid()) << what.toStdString();
    }
}

// A refused write throws DataSetError and must leave both a held value and a null as they were.
TEST(FieldValue, SetValueNamesTheFieldAndKeepsTheOldValue) {
    MemTable t;
    t.addField("QTD", FieldType::Integer);
    t.addField("NIVEL", FieldType::SmallInt);
    t.open();
    t.append();
    t.setValue("QTD", 1);
    // The first element spells out the pair type so that the braced ones after it can be read as
    // the same type.
    for (const auto& [field, value] :
         {std::pair<const char*, QVariant>{"QTD", "4294967297"}, {"QTD", 3000000000LL}, {"NIVEL", 40000}}) {
        try {
            t.setValue(field, value);
            // 4294967297 would wrap to the very 1 the field already holds, so the value alone
            // could not show that it was taken; reaching this line does. The failure is not fatal,
            // and the remaining values are still tried.
            ADD_FAILURE() << field << " took " << value.toString().toStdString();
        } catch (const DataSetError& e) {
            // Neither field was given a display label, so the message is searched for the field
            // name.
            EXPECT_TRUE(e.message().contains(QLatin1String(field))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(t.value("QTD").toInt(), 1);
    // NIVEL was never written before the refused 40000, so it must still be null and not the
    // -25536 that 16 bits would make of it.
    EXPECT_TRUE(t.fieldByName("NIVEL").isNull());
}

// The grid's filter row and stored criteria refuse the number too, instead of
// finding the row where the wrapped number happens to be.
TEST(FieldValue, FiltersRefuseNumbersTheColumnCannotHold) {
    // Row 1 holds what wrapping would produce: 4294967297 becomes 1 in QTD and 65535 becomes -1 in
    // NIVEL. A filter that wrapped its number would therefore find a real row and look as if it
    // worked.
    kvtest::ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE STOCK (ID INTEGER NOT NULL PRIMARY KEY, QTD INTEGER, NIVEL SMALLINT);"
                          "COMMIT;"
                          "INSERT INTO STOCK VALUES (1, 1, -1);"
                          "INSERT INTO STOCK VALUES (2, 4, 2);"));
    FibDataSet ds(s.db());
    ds.setSelectSql(QStringLiteral("SELECT S.ID, S.QTD, S.NIVEL FROM STOCK S"));
    ds.open();
    // The number is refused with an operator in front, with none, and under <>, where a wrapped
    // value would let both rows through.
    for (const auto& [field, text] : {std::pair<const char*, const char*>{"QTD", "= 4294967297"},
                                      {"QTD", "4294967297"},
                                      {"QTD", "<> -2147483649"},
                                      {"NIVEL", "65535"}})
        EXPECT_THROW(ui::FilterRowItems(ds.fieldByName(field), text), FilterCriteriaError) << text;
    EXPECT_EQ(ui::FilterRowItems(ds.fieldByName("QTD"), "= 4").size(), 1u);

    // Criteria built in code skip the parsing of filter text. The item itself is accepted, and the
    // refusal comes when the SQL is made, where the data set supplies the field's type.
    FilterCriteria c;
    c.root.addItem("QTD", FilterOperator::Equal, 4294967297LL);
    EXPECT_THROW(filterCriteriaToSql(c, ds), FilterCriteriaError);
    FilterCriteria in;
    // One member out of range refuses the whole list, although 4 would fit.
    in.root.addItem("QTD", FilterOperator::InList, QVariantList{4, 4294967297LL});
    EXPECT_THROW(filterCriteriaToSql(in, ds), FilterCriteriaError);
}

// Hostile numbers into a float field, from text (a file, a grid cell) and from numbers
// (a formula's result): what is no number, or too large for money and quantities, is
// refused naming the field by its caption and the field keeps what it had; the rest is
// stored as the plain number it is.
TEST(FieldValue, FloatFieldsTakeOnlyFiniteNumbersWithinBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString invalido = QStringLiteral("O valor de \"Qtd.\" não é um número válido.");
    const QString limites = QStringLiteral(
        "O valor de \"Qtd.\" está fora dos limites (de -1 000 000 000 000 000 a 1 000 000 000 000 000).");
    // The two kinds of refusal are kept apart: 1e400 is beyond what a double can hold, yet it must
    // be reported as out of bounds and not as an invalid number. The bound itself is accepted and
    // one unit past it is not; both are whole numbers a double holds exactly. Text that cannot be
    // read, such as 0x10, gets a third message that quotes it.
    struct Case {
        QVariant in;
        QString refused; // the message; empty when stored
        double stored;
    } cases[] = {
        {QStringLiteral("nan"), invalido, 0},
        {QStringLiteral("NaN"), invalido, 0},
        {QStringLiteral("inf"), invalido, 0},
        {QStringLiteral("-inf"), invalido, 0},
        {QStringLiteral("1e20"), limites, 0},
        {QStringLiteral("1e308"), limites, 0},
        {QStringLiteral("1e400"), limites, 0},
        {QStringLiteral("99999999999999999999"), limites, 0},
        {QStringLiteral("-1000000000000001"), limites, 0},
        {QStringLiteral("0x10"), QStringLiteral("Valor inválido em \"Qtd.\": 0x10"), 0},
        {QStringLiteral("-0"), {}, 0},
        {QStringLiteral("1 000,5"), {}, 1000.5},
        {QString::fromUtf8("1\u00A0000,5"), {}, 1000.5},
        {QStringLiteral("12,5"), {}, 12.5},
        {QStringLiteral("1000000000000000"), {}, 1e15},
        {nan, invalido, 0},
        {inf, invalido, 0},
        {-inf, invalido, 0},
        {1e20, limites, 0},
        {-0.0, {}, 0},
        {0.0, {}, 0},
        {-3, {}, -3},
        {-1e15, {}, -1e15},
    };
    MemTable t;
    t.addField("QTD", FieldType::Float).setDisplayLabel(QStringLiteral("Qtd."));
    t.open();
    t.append();
    for (const Case& c : cases) {
        const std::string what = c.in.toString().toStdString();
        // Every case starts again from 7, a value no row expects to store, so the handler below
        // can tell that a refused write left the field alone.
        t.setValue("QTD", 7.0);
        try {
            t.setValue("QTD", c.in);
            EXPECT_TRUE(c.refused.isEmpty()) << what << " was taken";
            const double v = t.value("QTD").toDouble();
            EXPECT_EQ(v, c.stored) << what;
            // Minus zero equals zero, so the comparison above cannot see the sign. Both "-0" and
            // -0.0 have to be stored as plain 0.
            if (c.stored == 0) {
                EXPECT_FALSE(std::signbit(v)) << what << " kept its sign";
            }
        } catch (const DataSetError& e) {
            EXPECT_EQ(e.message(), c.refused) << what;
            EXPECT_EQ(t.value("QTD").toDouble(), 7.0) << what;
        }
        // The same inputs go through the bare conversion as Currency, which must accept and refuse
        // exactly the same rows; here a refusal shows in the flag and an invalid result instead of
        // an exception.
        bool ok = true;
        const QVariant v = toFieldValue(c.in, FieldType::Currency, &ok);
        EXPECT_EQ(ok, c.refused.isEmpty()) << what;
        if (!ok) {
            EXPECT_FALSE(v.isValid()) << what;
        }
    }
    // An empty text means the number is acceptable; otherwise the text is the finished message
    // with the given caption in it.
    EXPECT_EQ(floatValueError(2.5, QStringLiteral("Preço")), QString());
    EXPECT_EQ(floatValueError(nan, QStringLiteral("Preço")),
              QStringLiteral("O valor de \"Preço\" não é um número válido."));
}

// A row written in one step keeps a value already of its field's kind as it is and
// converts or refuses every other one as a single value would be: the stored kind, nulls
// and the upper-case fields included.
TEST(FieldValue, RowValuesOfTheFieldsKindAreStoredAsTheyCome) {
    // The nearest double above the limit, so the refused case misses by the smallest possible
    // step.
    const double justOver = std::nextafter(kMaxFloatMagnitude, 2 * kMaxFloatMagnitude);
    // Refusal needs its own flag because an invalid stored value already stands for null: an empty
    // variant into QTD is accepted and stored as null, while "talvez" into FLAG is refused. A null
    // int also loses its type and is stored as an invalid variant, whereas a null QString stays a
    // text.
    struct Case {
        const char* field;
        QVariant in;
        QVariant stored; // invalid: stored null
        bool refused;
    } cases[] = {
        {"NOME", QStringLiteral(" Rua "), QStringLiteral(" Rua "), false},
        {"NOME", QString(), QString(), false},
        {"NOME", 12, QStringLiteral("12"), false},
        {"CODIGO", QStringLiteral("ab1"), QStringLiteral("AB1"), false},
        {"QTD", 2.5, 2.5, false},
        {"QTD", kMaxFloatMagnitude, kMaxFloatMagnitude, false},
        {"QTD", -kMaxFloatMagnitude, -kMaxFloatMagnitude, false},
        {"QTD", justOver, {}, true},
        {"QTD", 3, 3.0, false},
        {"QTD", QVariant(QMetaType::fromType<int>()), {}, false},
        {"N", 7, 7, false},
        {"N", 7LL, 7, false},
        {"N", QStringLiteral("8"), 8, false},
        {"N", 2.6, 3, false},
        {"N", QVariant(QMetaType::fromType<int>()), {}, false},
        {"GRANDE", 7LL, 7LL, false},
        {"GRANDE", 7, 7LL, false},
        {"FLAG", true, true, false},
        {"FLAG", 2, true, false},
        {"FLAG", QStringLiteral("n"), false, false},
        {"FLAG", QStringLiteral("não"), false, false},
        {"FLAG", QStringLiteral("Sim"), true, false},
        {"FLAG", QStringLiteral("talvez"), {}, true},
        {"QTD", QVariant(), {}, false},
    };
    MemTable t;
    t.addField("NOME", FieldType::String, 20);
    t.addField("CODIGO", FieldType::String, 20).setUpperCase(true);
    t.addField("QTD", FieldType::Float);
    t.addField("N", FieldType::Integer);
    t.addField("GRANDE", FieldType::LargeInt);
    t.addField("FLAG", FieldType::Boolean);
    t.open();
    t.append();
    for (const Case& c : cases) {
        const std::string what = std::string(c.field) + " <- " + c.in.toString().toStdString();
        const int index = t.fieldByName(c.field).index();
        try {
            // All cases write to the one appended row, so a field still holds its previous case's
            // value. The null written to N after 2.6 was stored as 3 must therefore really replace
            // it.
            t.setValues({{index, c.in}});
            EXPECT_FALSE(c.refused) << what << " was taken";
            const QVariant v = t.value(index);
            // QVariant compares numbers across kinds, so 7 and 7LL would pass as equal; the type
            // has to be compared separately to show that N holds an int and GRANDE a 64-bit
            // number.
            EXPECT_EQ(v.metaType(), c.stored.metaType()) << what;
            EXPECT_EQ(v, c.stored) << what;
        } catch (const DataSetError& e) {
            EXPECT_TRUE(c.refused) << what << ": " << e.message().toStdString();
        }
    }
}

// Rows are copied value by value without the variant's own calls for numbers, flags and
// texts: every kind, written over every kind, must come out as QVariant's copy gives it,
// and a text must stay shared exactly as many times as it is held.
TEST(FieldValue, ValuesCopyAndAssignAsTheVariantDoes) {
    // The order matters, since kinds[8] is used below as the text to be overwritten. That text is
    // made at run time so that it has a counted buffer, which a QStringLiteral does not. Typed
    // nulls, a null text and an empty text are separate entries because each must keep its own
    // state.
    const QVariant kinds[] = {
        QVariant(),
        QVariant(QMetaType::fromType<double>()),
        QVariant(2.5),
        QVariant(-0.0),
        QVariant(7),
        QVariant(QMetaType::fromType<int>()),
        QVariant(qlonglong(1) << 40),
        QVariant(true),
        QVariant(QString::number(123456)),
        QVariant(QString()),
        QVariant(QString(QLatin1String(""))),
        QVariant(QDate(2026, 12, 18)),
        QVariant(QByteArray("bytes")),
        QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
    };
    // Equality alone would let a changed number type or a lost minus sign pass, so type, nullness
    // and the sign of doubles are compared as well.
    auto same = [](const QVariant& got, const QVariant& want, const std::string& what) {
        EXPECT_EQ(got.metaType(), want.metaType()) << what;
        EXPECT_EQ(got.isNull(), want.isNull()) << what;
        EXPECT_EQ(got, want) << what;
        if (want.typeId() == QMetaType::Double)
            EXPECT_EQ(std::signbit(got.toDouble()), std::signbit(want.toDouble())) << what;
    };
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const std::string from = "from #" + std::to_string(i);
        same(copyValue(kinds[i]), kinds[i], from + " copied");
        // Each kind is written over each of the 14, itself included, so the old content must be
        // let go correctly whatever it was.
        for (size_t j = 0; j < std::size(kinds); ++j) {
            QVariant to = kinds[j];
            assignValue(to, kinds[i]);
            same(to, kinds[i], from + " over #" + std::to_string(j));
        }
        // Assigning a variant to itself must not release the text before it has been taken over.
        QVariant self = kinds[i];
        assignValue(self, self);
        same(self, kinds[i], from + " over itself");
        // Written to a field: taken as it is only when the conversion would give it back.
        for (FieldType type : {FieldType::String, FieldType::Float, FieldType::Integer, FieldType::LargeInt,
                               FieldType::Boolean, FieldType::Date}) {
            const std::string what = from + " into type " + std::to_string(int(type));
            // Starts from a text so that a declined assignment can be seen to have left the target
            // untouched.
            QVariant to = kinds[8];
            const bool kept = assignKeptValue(to, kinds[i], type);
            EXPECT_EQ(kept, keepsFieldValue(kinds[i], type)) << what;
            same(to, kept ? kinds[i] : kinds[8], what);
            // Keeping a value is a shortcut past the conversion and must give the same result.
            // Minus zero shows the need: a float field stores it as plain 0, so it may not be kept
            // as it came.
            if (kept) same(toFieldValue(kinds[i], type), kinds[i], what + " converted");
        }
    }

    // Made at run time, so its buffer counts its holders. Counting this variable too, there are
    // five once kept, held, copied and assigned exist, and four after held is cleared.
    const QString text = QString::number(42);
    {
        // Holds the text to the end of the block. After copied and assigned have moved on to other
        // values, two holders remain, so one release too many would make the text look detached.
        const QVariant kept = copyValue(QVariant(text));
        QVariant held(text);
        QVariant copied = copyValue(held);
        QVariant assigned(1.5);
        assignValue(assigned, held);
        held = QVariant();
        EXPECT_FALSE(text.isDetached());
        EXPECT_EQ(copied.toString(), text);
        EXPECT_EQ(assigned.toString(), text);
        // A text written over a text lets go of the one it held.
        assignValue(assigned, QVariant(2));
        assignValue(copied, QVariant(QString::number(7)));
        EXPECT_EQ(copied.toString(), QStringLiteral("7"));
        EXPECT_FALSE(text.isDetached());
        EXPECT_EQ(kept.toString(), text);
    }
    // With the block's variants gone, this variable must be the last holder; a reference that was
    // never released would still show the text as shared.
    EXPECT_TRUE(text.isDetached());
}
