// The ageing row a record window reads for one entity is the ageing views' row for it,
// band by band, on both sides; and the sales charts' series.
#include "SystemFixture.h"

#include "core/common/engine/FibDataSets.h"
#include "masterdata/entities/engine/AnaliseEntidade.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kv;

// Both readings cover the same stored rows: TLeitorResumoFinanceiro goes through the
// CC_..._ATRASOS procedure for one entity, the plain query through the ageing view. A change to
// the band limits of one must be made in the other, or a band here differs.
TEST(AnaliseEntidade, TheAgeingRowOfOneEntityIsTheViewsRowBandByBand) {
    kvtest::SystemFixture sys;
    db::Database& db = sys.company();
    // Every band edge, a credit, a settled item, an item without due date (its date counts)
    // and another entity's items.
    const int dias[] = {-200, -91, -90, -61, -60, -31, -30, -16, -15, -9, -8, 0,
                        1,    8,   9,   15,  16,  30,  31,  60,  61,  90, 91, 400};
    QString script;
    for (const char* lado : {"CLI", "FOR"}) {
        // Restarting per side gives both tables the same totals, 11 to 34 in the order of the
        // offsets, so a misplaced item shifts its band by a recognisable amount.
        int i = 0;
        // The offset is subtracted from today: -200 falls due 200 days ahead, 400 has been overdue
        // for 400 days.
        for (int d : dias)
            script +=
                QStringLiteral("INSERT INTO CONTAS_CORRENTES_%1 (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) "
                               "VALUES (CURRENT_DATE - 500, 7, CURRENT_DATE - %2, %3);")
                    .arg(QLatin1String(lado))
                    .arg(d)
                    .arg(10 + ++i);
        // One arg() call fills all three %1 marks. The credit has no due date, so its own date, 12
        // days back, places it. The settled item nets 1000 - 1000 = 0, and the 777 belongs to
        // entity 8; either would spoil the totals below if it were counted.
        script += QStringLiteral(
                      "INSERT INTO CONTAS_CORRENTES_%1 (DATA, ENTIDADE_ID, TOTAL) VALUES "
                      "(CURRENT_DATE - 12, 7, -5.5);"
                      "INSERT INTO CONTAS_CORRENTES_%1 (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL, "
                      "TOTAL_LIQUIDADO) VALUES (CURRENT_DATE, 7, CURRENT_DATE - 3, 1000, 1000);"
                      "INSERT INTO CONTAS_CORRENTES_%1 (DATA, ENTIDADE_ID, DATA_VENCIMENTO, TOTAL) VALUES "
                      "(CURRENT_DATE, 8, CURRENT_DATE - 3, 777);")
                      .arg(QLatin1String(lado));
    }
    kvtest::SystemFixture::exec(db, script);
    for (const char* lado : {"CLI", "FOR"}) {
        SCOPED_TRACE(lado);
        TLeitorResumoFinanceiro leitor(
            db, QStringLiteral("SELECT * FROM CC_%1_ATRASOS(:ENTIDADE_ID)").arg(QLatin1String(lado)));
        const TResumoFinanceiro r = leitor.Ler(7);
        db::Transaction tr(db, db::TransactionOptions::reading());
        db::Query q(
            tr,
            QStringLiteral("SELECT * FROM VIEW_CC_%1_STATS2 WHERE ENTIDADE_ID = 7").arg(QLatin1String(lado)));
        q.execute();
        ASSERT_TRUE(q.next());
        // The order is that of the band indexes: entry i names the view's columns for vencidos[i]
        // and aVencer[i], so a new band needs its suffix at the same place.
        const char* sufixos[] = {"ATE08", "ATE15", "ATE30", "ATE60", "ATE90", "MAIS90"};
        double total = 0;
        for (int i = 0; i < TResumoFinanceiro::kBandas; ++i) {
            EXPECT_DOUBLE_EQ(r.vencidos[i],
                             q.value(QStringLiteral("VENCIDO_") + QLatin1String(sufixos[i])).toDouble())
                << sufixos[i];
            EXPECT_DOUBLE_EQ(r.aVencer[i],
                             q.value(QStringLiteral("AVENCER_") + QLatin1String(sufixos[i])).toDouble())
                << sufixos[i];
            total += r.Banda(i);
        }
        // The grand total must agree with the sum of the bands, and then with the inserted
        // figures: 45 * 24 / 2 = 540, less the credit of 5.5, is 534.5.
        EXPECT_DOUBLE_EQ(r.TGeral(), total);
        // 24 items of 11..34 and the credit.
        EXPECT_DOUBLE_EQ(r.TGeral(), (11 + 34) * 24 / 2 - 5.5);
        // Nothing open: zeros.
        EXPECT_DOUBLE_EQ(leitor.Ler(99).TGeral(), 0);
        // A null key, as when there is no current entity, reads as zeros just like an unknown one.
        EXPECT_DOUBLE_EQ(leitor.Ler(QVariant()).TGeral(), 0);
    }
}

TEST(AnaliseEntidade, ChartSeriesByMonthAndByKeyWithTheRestTogether) {
    kvtest::SystemFixture sys;
    // It has no owner, so the unique_ptr alone deletes it.
    std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, sys.company()));
    ds->setSelectSql(QStringLiteral(
        "SELECT CAST(D AS DATE) AS DATA, C AS CODIGO, N AS NOME, V AS TOTAL FROM (SELECT '2026-03-02' AS D, "
        "'A' AS C, "
        "'Areia' AS N, 10 AS V FROM RDB$DATABASE UNION ALL SELECT '2026-01-05', 'B', 'Brita', 5 FROM "
        "RDB$DATABASE "
        "UNION ALL SELECT '2026-03-20', 'A', 'Areia', -4 FROM RDB$DATABASE UNION ALL SELECT '2026-02-01', "
        "'C', '', "
        "7 FROM RDB$DATABASE UNION ALL SELECT '2026-02-01', 'D', 'Dura', 1 FROM RDB$DATABASE)"));
    ds->open();
    // The rows come unsorted, yet the months come out ascending: 7 + 1 = 8 in February, 10 - 4 = 6
    // in March.
    const TSerie meses = SomaPorMes(*ds, QStringLiteral("DATA"), QStringLiteral("TOTAL"));
    EXPECT_EQ(meses, (TSerie{{"2026-01", 5}, {"2026-02", 8}, {"2026-03", 6}}));
    // The two largest, then the rest; a key without a name shows the key.
    const TSerie artigos =
        SomaPorChave(*ds, QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("TOTAL"), 2);
    // Areia is 10 - 4 = 6; Brita's 5 and Dura's 1 make up the 6 of "Outros". The same data set was
    // already walked for the months, so the sum can't depend on where the cursor was left.
    EXPECT_EQ(artigos, (TSerie{{"C", 7}, {"Areia", 6}, {"Outros", 6}}));
}
