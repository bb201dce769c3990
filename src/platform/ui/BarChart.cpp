#include "platform/ui/BarChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>
#include <algorithm>

namespace kv::ui {

TBarChart::TBarChart(const QString& title, QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    // Numbers on the axis as the user writes them.
    chart->setLocalizeNumbers(true);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}

void TBarChart::setValues(const QVector<QPair<QString, double>>& values) {
    m_values = values;
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    if (values.isEmpty()) return;
    auto* set = new QBarSet(c->title());
    QStringList labels;
    double low = 0, high = 0;
    for (const auto& [label, value] : values) {
        *set << value;
        labels << label;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    c->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    c->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(low, high > low ? high : low + 1);
    y->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

} // namespace kv::ui
