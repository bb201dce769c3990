// The category chart: each kind draws its series over the categories, and changing kind
// leaves nothing of the last one behind (no stray axes under a pie).
#include "platform/ui/CategoryChart.h"

#include <QAbstractAxis>
#include <QChart>
#include <gtest/gtest.h>

using namespace kv::ui;

TEST(CategoryChart, EachKindDrawsItsSeriesAndLeavesNothingOfTheLast) {
    TCategoryChart c;
    c.setData({QStringLiteral("2023"), QStringLiteral("2024")},
              {{QStringLiteral("A"), {1, 2}}, {QStringLiteral("B"), {3, 4}}});
    struct Caso {
        int kind;
        int series;
        int axes;
    };
    for (const Caso& k :
         {Caso{1, 1, 2}, Caso{3, 1, 0}, Caso{4, 2, 2}, Caso{6, 2, 2}, Caso{3, 1, 0}, Caso{8, 1, 2}}) {
        SCOPED_TRACE(k.kind);
        c.setKind(k.kind);
        EXPECT_EQ(c.chart()->series().size(), k.series);
        EXPECT_EQ(c.chart()->axes().size(), k.axes);
    }
    c.setLegendPosition(1);
    EXPECT_FALSE(c.chart()->legend()->isVisible());
    c.setTitle(QStringLiteral("Contas"));
    c.setTitlePosition(1);
    EXPECT_TRUE(c.chart()->title().isEmpty());
    EXPECT_EQ(c.title(), QStringLiteral("Contas"));
}
