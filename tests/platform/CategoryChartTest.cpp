// The category chart: each kind draws its series over the categories, and changing kind
// leaves nothing of the last one behind (no stray axes under a pie).
#include "platform/ui/CategoryChart.h"

#include "ChartClicks.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <algorithm>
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

// Figures on bars in the program's number mask, one per bar, each over its own bar's end
// (grouped side by side, stacked at the running total), and none when switched off.
TEST(CategoryChart, BarFiguresTakeTheMaskAndSitOnTheirBars) {
    TCategoryChart c;
    c.resize(800, 500);
    c.setData({QStringLiteral("2023"), QStringLiteral("2024")},
              {{QStringLiteral("A"), {234.5, -20}}, {QStringLiteral("B"), {3, 4.125}}});
    const auto rotulos = [&] {
        QList<QGraphicsSimpleTextItem*> out;
        for (QGraphicsItem* i : c.chart()->childItems())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(i); t && t->data(0).toString() == "rotuloBarra")
                out << t;
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->pos().x() < b->pos().x(); });
        return out;
    };
    c.setValueLabels(true);
    c.show();
    QApplication::processEvents();
    for (int kind : {1, 8}) { // columns, stacked columns
        SCOPED_TRACE(kind);
        c.setKind(kind);
        QApplication::processEvents();
        const QList<QGraphicsSimpleTextItem*> r = rotulos();
        ASSERT_EQ(r.size(), 4);
        QStringList textos;
        for (auto* t : r) textos << t->text();
        textos.sort();
        EXPECT_EQ(textos, (QStringList{"-20,00", "234,50", "3,00", "4,13"}));
    }
    // Side by side: A and B of one year apart, in order; stacked: one column per year.
    c.setKind(1);
    QApplication::processEvents();
    QList<QGraphicsSimpleTextItem*> r = rotulos();
    EXPECT_EQ(r[0]->text(), QStringLiteral("234,50"));
    EXPECT_EQ(r[1]->text(), QStringLiteral("3,00"));
    c.setKind(8);
    QApplication::processEvents();
    r = rotulos();
    EXPECT_NEAR(r[0]->pos().x() + r[0]->boundingRect().width() / 2,
                r[1]->pos().x() + r[1]->boundingRect().width() / 2, 1.0);
    c.setValueLabels(false);
    EXPECT_TRUE(rotulos().isEmpty());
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
