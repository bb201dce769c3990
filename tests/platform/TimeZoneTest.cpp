#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs a block in a time zone of the machine, put back afterwards.
class Zone {
public:
    explicit Zone(const char* name) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", name);
        tzset();
    }
    ~Zone() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The Portuguese zones; their spring gaps are 01:00-01:59 on the mainland and in
// Madeira and 00:00-00:59 in the Azores, and their autumn folds repeat those hours.
const char* const kZones[] = {"Europe/Lisbon", "Atlantic/Madeira", "Atlantic/Azores"};

// Wall-clock moments around the 2024 changes, as written into the database.
const QDateTime kMoments[] = {
    QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::UTC),
    QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC),
    QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC),
    QDateTime(QDate(2024, 3, 31), QTime(1, 30, 15, 250), Qt::UTC),
    QDateTime(QDate(2024, 3, 31), QTime(2, 0), Qt::UTC),
    QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC),
    QDateTime(QDate(2024, 10, 27), QTime(1, 30), Qt::UTC),
    QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 999), Qt::UTC),
};

bool sameWallClock(const QDateTime& a, const QDateTime& b) {
    return a.date() == b.date() && a.time() == b.time();
}

class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.exec(QStringLiteral("CREATE TABLE MOMENTOS (ID INTEGER NOT NULL PRIMARY KEY, MOMENTO TIMESTAMP);"));
    }
    kvtest::ScratchDatabase s;
};

} // namespace

// Bound as a local date-time of the program (invalid inside a gap), as plain text and
// as a plain value, every moment reads back as written.
TEST_F(TimeZoneTest, TimestampsReadBackAsWrittenInEveryZone) {
    for (const char* zone : kZones) {
        Zone z(zone);
        db::Transaction tr(s.db());
        db::Query del(tr, QStringLiteral("DELETE FROM MOMENTOS"));
        del.execute();
        db::Query ins(tr, QStringLiteral("INSERT INTO MOMENTOS (ID, MOMENTO) VALUES (:ID, :M)"));
        int id = 0;
        for (const QDateTime& m : kMoments) {
            const QVariant forms[] = {QDateTime(m.date(), m.time()), m.toString("yyyy-MM-dd HH:mm:ss.zzz"),
                                      m.toString("yyyy-MM-ddTHH:mm:ss.zzz"), m};
            for (const QVariant& v : forms) {
                ins.setParam("ID", ++id);
                ins.setParam("M", v);
                EXPECT_NO_THROW(ins.execute()) << zone << ' ' << v.toString().toStdString();
            }
        }
        db::Query q(tr, QStringLiteral("SELECT ID, MOMENTO FROM MOMENTOS ORDER BY ID"));
        q.execute();
        int rows = 0;
        while (q.next()) {
            const QDateTime want = kMoments[(q.value(0).toInt() - 1) / 4];
            const QDateTime got = q.value(1).toDateTime();
            EXPECT_TRUE(got.isValid()) << zone << ' ' << want.toString().toStdString();
            EXPECT_TRUE(sameWallClock(got, want)) << zone << ": " << got.toString().toStdString();
            ++rows;
        }
        EXPECT_EQ(rows, 4 * int(std::size(kMoments))) << zone;
        tr.rollback();
    }
}

// Through a data set: posted, read again, compared and located by their date and time.
TEST_F(TimeZoneTest, DataSetsKeepAndFindMomentsInTheGap) {
    for (const char* zone : kZones) {
        Zone z(zone);
        s.exec(QStringLiteral("DELETE FROM MOMENTOS;"));
        FibDataSet ds(s.db());
        ds.setSelectSql(QStringLiteral("SELECT M.ID, M.MOMENTO FROM MOMENTOS M ORDER BY M.ID"));
        ds.setUpdateTableName("MOMENTOS");
        ds.open();
        ds.generateModifySql();
        int id = 0;
        for (const QDateTime& m : kMoments) {
            ds.append();
            ds.setValue("ID", ++id);
            ds.setValue("MOMENTO", QDateTime(m.date(), m.time()));
            ASSERT_NO_THROW(ds.post()) << zone;
        }
        ds.close();
        ds.open();
        for (int i = 0; i < int(std::size(kMoments)); ++i) {
            const QDateTime m = kMoments[i];
            ASSERT_TRUE(ds.locate("MOMENTO", QDateTime(m.date(), m.time()))) << zone << ' ' << i;
            EXPECT_EQ(ds.value("ID").toInt(), i + 1) << zone;
            EXPECT_TRUE(sameWallClock(ds.fieldByName("MOMENTO").asDateTime(), m)) << zone;
            EXPECT_EQ(ds.fieldByName("MOMENTO").asString(), m.toString("yyyy-MM-dd HH:mm:ss")) << zone;
        }
        MemTable t;
        t.addField("MOMENTO", FieldType::DateTime);
        t.open();
        t.append();
        t.setValue("MOMENTO", "2024-03-31 00:30");
        t.post();
        EXPECT_TRUE(t.locate("MOMENTO", QDateTime(QDate(2024, 3, 31), QTime(0, 30)))) << zone;
    }
}

// "Today" on the day the clocks go forward: the day's range starts at a midnight that
// does not exist in the Azores, and the filters still run and find the day's rows.
TEST_F(TimeZoneTest, DateFiltersOnTheDayTheClocksChange) {
    s.exec(QStringLiteral("INSERT INTO MOMENTOS VALUES (1, '2024-03-30 23:59:59');"
                          "INSERT INTO MOMENTOS VALUES (2, '2024-03-31 00:00:00');"
                          "INSERT INTO MOMENTOS VALUES (3, '2024-03-31 00:30:00');"
                          "INSERT INTO MOMENTOS VALUES (4, '2024-03-31 01:30:00');"
                          "INSERT INTO MOMENTOS VALUES (5, '2024-04-01 00:00:00');"));
    const QDate today(2024, 3, 31);
    for (const char* zone : kZones) {
        Zone z(zone);
        FibDataSet ds(s.db());
        ds.setSelectSql(QStringLiteral("SELECT M.ID, M.MOMENTO FROM MOMENTOS M ORDER BY M.ID"));
        ds.open();
        auto ids = [&] {
            QList<int> out;
            for (ds.first(); !ds.eof(); ds.next()) out << ds.value("ID").toInt();
            return out;
        };
        FilterCriteria c;
        c.root.addItem("MOMENTO", FilterOperator::Today);
        ASSERT_NO_THROW(applyFilterCriteria(ds, c, kGridFilterCondition, today)) << zone;
        EXPECT_EQ(ids(), (QList<int>{2, 3, 4})) << zone;
        FilterCriteria y;
        y.root.addItem("MOMENTO", FilterOperator::Yesterday);
        ASSERT_NO_THROW(applyFilterCriteria(ds, y, kGridFilterCondition, QDate(2024, 4, 1))) << zone;
        EXPECT_EQ(ids(), (QList<int>{2, 3, 4})) << zone;

        // The filter row's whole day of a timestamp column.
        FilterCriteria row;
        for (const FilterCriteriaItem& it : ui::FilterRowItems(ds.fieldByName("MOMENTO"), "2024-03-31"))
            row.root.addItem(it.field, it.op, it.value);
        ASSERT_NO_THROW(applyFilterCriteria(ds, row)) << zone;
        EXPECT_EQ(ids(), (QList<int>{2, 3, 4})) << zone;
        FilterCriteria at;
        for (const FilterCriteriaItem& it :
             ui::FilterRowItems(ds.fieldByName("MOMENTO"), "= 2024-03-31 00:30"))
            at.root.addItem(it.field, it.op, it.value);
        ASSERT_NO_THROW(applyFilterCriteria(ds, at)) << zone;
        EXPECT_EQ(ids(), (QList<int>{3})) << zone;

        // A stored filter with a moment in the gap reads back.
        FilterCriteria stored;
        stored.root.addItem("MOMENTO", FilterOperator::GreaterEqual, QDateTime(today, QTime(0, 30)));
        const FilterCriteria back = FilterCriteria::fromData(stored.toData());
        ASSERT_NO_THROW(applyFilterCriteria(ds, back)) << zone;
        EXPECT_EQ(ids(), (QList<int>{3, 4, 5})) << zone;
    }
}
