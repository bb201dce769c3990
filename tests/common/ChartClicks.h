#pragma once

// Where a category of a chart is drawn, in its view's viewport, so that a test clicks it
// as the user does: the middle of its first bar, its point on the first line, the middle
// of its slice.
#include "platform/ui/CategoryChart.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPieSeries>
#include <QtMath>
#include <algorithm>

namespace kvtest {

inline QPoint PontoDaCategoria(kv::ui::TCategoryChart& view, int index) {
    QChart* c = view.chart();
    QAbstractSeries* s = c->series().value(0);
    if (!s) return {};
    QPointF p;
    switch (s->type()) {
    case QAbstractSeries::SeriesTypePie: {
        auto* tarte = static_cast<QPieSeries*>(s);
        const QPieSlice* fatia = tarte->slices().value(index);
        if (!fatia) return {};
        const double a = qDegreesToRadians(fatia->startAngle() + fatia->angleSpan() / 2);
        const QRectF area = c->plotArea();
        const double raio = std::min(area.width(), area.height()) * tarte->pieSize() / 4;
        const QPointF centro(area.left() + area.width() * tarte->horizontalPosition(),
                             area.top() + area.height() * tarte->verticalPosition());
        p = centro + QPointF(raio * std::sin(a), -raio * std::cos(a));
        break;
    }
    case QAbstractSeries::SeriesTypeBar:
    case QAbstractSeries::SeriesTypeHorizontalBar:
    case QAbstractSeries::SeriesTypeStackedBar:
    case QAbstractSeries::SeriesTypeHorizontalStackedBar: {
        auto* barras = static_cast<QAbstractBarSeries*>(s);
        const double v = barras->barSets().front()->at(index) / 2;
        // Side by side, the first set's bar lies left of (under) the category's middle.
        double x = index;
        if (s->type() == QAbstractSeries::SeriesTypeBar ||
            s->type() == QAbstractSeries::SeriesTypeHorizontalBar) {
            const double largura = barras->barWidth() / barras->count();
            x = index - barras->barWidth() / 2 + largura / 2;
        }
        const bool deitado = s->type() == QAbstractSeries::SeriesTypeHorizontalBar ||
                             s->type() == QAbstractSeries::SeriesTypeHorizontalStackedBar;
        p = c->mapToPosition(deitado ? QPointF(v, x) : QPointF(x, v), s);
        break;
    }
    case QAbstractSeries::SeriesTypeLine:
        p = c->mapToPosition(static_cast<QLineSeries*>(s)->at(index), s);
        break;
    case QAbstractSeries::SeriesTypeArea:
        p = c->mapToPosition(static_cast<QAreaSeries*>(s)->upperSeries()->at(index), s);
        break;
    default:
        return {};
    }
    return view.mapFromScene(c->mapToScene(p));
}

} // namespace kvtest
