#pragma once

// A bar chart of labelled values (the sales of an entity by month or by article), on
// Qt Charts: the bars, their labels on the axis, and the value axis fitted to them.

#include <QChartView>
#include <QPair>
#include <QString>
#include <QVector>

namespace kv::ui {

class TBarChart : public QChartView {
    Q_OBJECT
public:
    explicit TBarChart(const QString& title = {}, QWidget* parent = nullptr);

    void setValues(const QVector<QPair<QString, double>>& values);
    const QVector<QPair<QString, double>>& values() const { return m_values; }

private:
    QVector<QPair<QString, double>> m_values;
};

} // namespace kv::ui
