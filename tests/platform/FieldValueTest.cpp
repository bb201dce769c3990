#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kv;

namespace {

struct IntCase {
    FieldType type;
    QVariant in;
    QVariant out; // invalid: refused
};

} // namespace

// A number the column cannot hold is refused, from text and from numbers, at every
// width, instead of being wrapped round into another number.
TEST(FieldValue, IntegersOutOfRangeAreRefused) {
    const qlonglong i64max = std::numeric_limits<qlonglong>::max();
    const qlonglong i64min = std::numeric_limits<qlonglong>::min();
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
        bool ok = true;
        const QVariant v = toFieldValue(c.in, c.type, &ok);
        const QString what = QStringLiteral("%1 as type %2").arg(c.in.toString()).arg(int(c.type));
        EXPECT_EQ(ok, c.out.isValid()) << what.toStdString();
        if (c.out.isValid())
            EXPECT_EQ(v.toLongLong(), c.out.toLongLong()) << what.toStdString();
        else
            EXPECT_FALSE(v.isValid()) << what.toStdString();
    }
}

TEST(FieldValue, SetValueNamesTheFieldAndKeepsTheOldValue) {
    MemTable t;
    t.addField("QTD", FieldType::Integer);
    t.addField("NIVEL", FieldType::SmallInt);
    t.open();
    t.append();
    t.setValue("QTD", 1);
    for (const auto& [field, value] :
         {std::pair<const char*, QVariant>{"QTD", "4294967297"}, {"QTD", 3000000000LL}, {"NIVEL", 40000}}) {
        try {
            t.setValue(field, value);
            ADD_FAILURE() << field << " took " << value.toString().toStdString();
        } catch (const DataSetError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(field))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(t.value("QTD").toInt(), 1);
    EXPECT_TRUE(t.fieldByName("NIVEL").isNull());
}

// The grid's filter row and stored criteria refuse the number too, instead of
// finding the row where the wrapped number happens to be.
TEST(FieldValue, FiltersRefuseNumbersTheColumnCannotHold) {
    kvtest::ScratchDatabase s;
    s.exec(QStringLiteral("CREATE TABLE STOCK (ID INTEGER NOT NULL PRIMARY KEY, QTD INTEGER, NIVEL SMALLINT);"
                          "COMMIT;"
                          "INSERT INTO STOCK VALUES (1, 1, -1);"
                          "INSERT INTO STOCK VALUES (2, 4, 2);"));
    FibDataSet ds(s.db());
    ds.setSelectSql(QStringLiteral("SELECT S.ID, S.QTD, S.NIVEL FROM STOCK S"));
    ds.open();
    for (const auto& [field, text] : {std::pair<const char*, const char*>{"QTD", "= 4294967297"},
                                      {"QTD", "4294967297"},
                                      {"QTD", "<> -2147483649"},
                                      {"NIVEL", "65535"}})
        EXPECT_THROW(ui::FilterRowItems(ds.fieldByName(field), text), FilterCriteriaError) << text;
    EXPECT_EQ(ui::FilterRowItems(ds.fieldByName("QTD"), "= 4").size(), 1u);

    FilterCriteria c;
    c.root.addItem("QTD", FilterOperator::Equal, 4294967297LL);
    EXPECT_THROW(filterCriteriaToSql(c, ds), FilterCriteriaError);
    FilterCriteria in;
    in.root.addItem("QTD", FilterOperator::InList, QVariantList{4, 4294967297LL});
    EXPECT_THROW(filterCriteriaToSql(in, ds), FilterCriteriaError);
}
