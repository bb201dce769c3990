// The category chart: each kind draws its series over the categories, and changing kind
// leaves nothing of the last one behind (no stray axes under a pie).
#include "platform/ui/CategoryChart.h"

#include "ChartClicks.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QTest>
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

// A click on a bar, a point or a slice says its category once the click is over, so a
// listener that draws the chart again at once (a drill-down) leaves the program alive.
TEST(CategoryChart, AClickSaysItsCategoryAndSurvivesARebuildByTheListener) {
    TCategoryChart c;
    c.resize(800, 500);
    c.setData({QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025")},
              {{QStringLiteral("A"), {10, 20, 30}}, {QStringLiteral("B"), {5, 5, 5}}});
    c.show();
    QList<int> clicados;
    QObject::connect(&c, &TCategoryChart::categoryClicked, &c, [&](int i) {
        clicados << i;
        c.setData({QStringLiteral("Jan"), QStringLiteral("Fev")},
                  {{QStringLiteral("A"), {7, 8}}, {QStringLiteral("B"), {1, 2}}});
    });
    for (int kind : {TCategoryChart::Colunas, TCategoryChart::Barras, TCategoryChart::ColunasEmpilhadas,
                     TCategoryChart::BarrasEmpilhadas, TCategoryChart::Linhas, TCategoryChart::Circular}) {
        SCOPED_TRACE(kind);
        c.setData({QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("2025")},
                  {{QStringLiteral("A"), {10, 20, 30}}, {QStringLiteral("B"), {5, 5, 5}}});
        c.setKind(kind);
        QApplication::processEvents();
        clicados.clear();
        const QPoint onde = kvtest::PontoDaCategoria(c, 1);
        QTest::mouseClick(c.viewport(), Qt::LeftButton, {}, onde);
        QApplication::processEvents();
        ASSERT_EQ(clicados, QList<int>{1});
        EXPECT_EQ(c.categories().size(), 2);
    }
}
