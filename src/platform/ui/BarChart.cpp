/*
 * Draws labelled bars on a value axis that includes zero, either as one plain series through
 * setValues or as several named ones with a legend through setSeries. Each call first strips the
 * series and axes of the call before, collects the extremes while filling the bar sets, and hands
 * both to fit, which puts series and axes on the chart. Names switched off are remembered in
 * m_hidden, apart from the drawn bars.
 */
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

// The series goes into the chart before the axes, and each axis before it is attached, since Qt
// attaches only an axis that belongs to the same chart. Both callers start low and high at zero,
// so values 3 and 8 give an axis from 0 to 8. All zeros would give an empty range, hence 0 to 1.
void TBarChart::fit(const QStringList& categorias, double low, double high, QAbstractBarSeries* series) {
    QChart* c = chart();
    c->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categorias);
    c->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setRange(low, high > low ? high : low + 1);
    y->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

void TBarChart::setValues(const QVector<QPair<QString, double>>& values) {
    m_values = values;
    QChart* c = chart();
    // The chart deletes the series it removes, but removeAxis gives the axis back to the caller,
    // who must delete it.
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    c->legend()->hide();
    if (values.isEmpty()) return;
    // The single set takes the chart title as its label, which is what seriesNames then returns.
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
    fit(labels, low, high, series);
}

void TBarChart::setSeries(const QStringList& categorias, const QVector<Serie>& series) {
    // values() answers only for setValues, so it is empty once several series are shown.
    m_values.clear();
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    if (categorias.isEmpty()) return;
    auto* barras = new QBarSeries;
    barras->setLabelsVisible(true);
    barras->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    double low = 0, high = 0;
    for (const Serie& s : series) {
        auto* set = new QBarSet(s.nome);
        for (double v : s.valores) {
            *set << v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        barras->append(set);
    }
    c->legend()->setAlignment(Qt::AlignBottom);
    c->legend()->show();
    fit(categorias, low, high, barras);
    for (const QString& nome : std::as_const(m_hidden)) setSeriesVisible(nome, false);
}

QStringList TBarChart::seriesNames() const {
    QStringList out;
    for (QAbstractSeries* s : chart()->series())
        if (auto* b = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : b->barSets()) out << set->label();
    return out;
}

void TBarChart::setSeriesVisible(const QString& nome, bool visible) {
    // Removing the name first keeps it in the list at most once, however often it is hidden.
    m_hidden.removeAll(nome);
    if (!visible) m_hidden << nome;
    // A hidden series keeps its place and shows no bars.
    for (QAbstractSeries* s : chart()->series())
        if (auto* b = qobject_cast<QBarSeries*>(s))
            for (QBarSet* set : b->barSets())
                if (set->label() == nome) {
                    // Only the alpha changes, so the colour itself survives hiding and returns
                    // when shown. The figures have a colour of their own and must be made
                    // transparent separately.
                    QColor cor = set->color();
                    cor.setAlpha(visible ? 255 : 0);
                    set->setColor(cor);
                    set->setLabelColor(visible ? QColor(Qt::black) : QColor(Qt::transparent));
                }
}

// Answers from the remembered names, so a name the chart does not hold counts as visible.
bool TBarChart::isSeriesVisible(const QString& nome) const {
    return !m_hidden.contains(nome);
}

} // namespace kv::ui
