#pragma once

// A bar chart of labelled values (the sales of an entity by month or by article), on
// Qt Charts: the bars, their labels on the axis, and the value axis fitted to them.

#include <QAbstractBarSeries>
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
    // Several series over the same categories, a legend at the bottom; a series is
    // shown or hidden by its name.
    struct Serie {
        QString nome;
        QVector<double> valores;
    };
    void setSeries(const QStringList& categorias, const QVector<Serie>& series);
    QStringList seriesNames() const;
    void setSeriesVisible(const QString& nome, bool visible);
    bool isSeriesVisible(const QString& nome) const;

private:
    void fit(const QStringList& categorias, double low, double high, QAbstractBarSeries* series);

    QVector<QPair<QString, double>> m_values;
    QStringList m_hidden;
};

} // namespace kv::ui
