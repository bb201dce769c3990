/*
 * Draws the same categories and series as columns, bars, stacked bars, a pie, lines or areas, from
 * data and options kept in members. Setters that change what is drawn call rebuild, which replaces
 * the whole QChart, while those for title, legend and font call configurar, which adjusts the
 * present one. Rebuild calls configurar as well, so the options carry over to each new chart.
 * Clicks on bars, slices and lines all pass through clicado, which emits categoryClicked with the
 * index of the category.
 */
#include "platform/ui/CategoryChart.h"

#include "platform/data/DataSet.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kv::ui {

TCategoryChart::TCategoryChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("CategoryChart"));
    setRenderHint(QPainter::Antialiasing);
    m_fonte = font();
    configurar();
}

// Needs no data and can run on any chart the view holds. Axis fonts reach only the axes present at
// the time, which is why rebuild calls it again once the axes exist.
void TCategoryChart::configurar() {
    QChart* c = chart();
    // Figures as Portuguese reads them: 1 234,5.
    c->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    c->setLocalizeNumbers(true);
    QFont titulo = m_fonte;
    titulo.setPointSize(m_fonte.pointSize() + 2);
    titulo.setBold(true);
    c->setTitleFont(titulo);
    // Position 1 means no title on the chart; m_titulo keeps the text, so title() still returns it
    // and another position brings it back.
    c->setTitle(m_posicaoTitulo == 1 ? QString() : m_titulo);
    QLegend* l = c->legend();
    l->setFont(m_fonte);
    l->setVisible(m_legenda != 1);
    // Legend positions are 1 hidden, 2 left, 3 top, 4 right and anything else bottom.
    switch (m_legenda) {
    case 2:
        l->setAlignment(Qt::AlignLeft);
        break;
    case 3:
        l->setAlignment(Qt::AlignTop);
        break;
    case 4:
        l->setAlignment(Qt::AlignRight);
        break;
    default:
        l->setAlignment(Qt::AlignBottom);
        break;
    }
    l->setBackgroundVisible(m_moldura);
    l->setPen(m_moldura ? QPen(Qt::darkGray) : QPen(Qt::NoPen));
    for (QAbstractAxis* a : c->axes()) a->setLabelsFont(m_fonte);
}

void TCategoryChart::setValueLabelsOutside(bool on) {
    m_rotulosFora = on;
    rebuild();
}

void TCategoryChart::setAxisTitles(const QString& categorias, const QString& valores) {
    m_eixoCategorias = categorias;
    m_eixoValores = valores;
    rebuild();
}

void TCategoryChart::setChartFont(const QFont& font) {
    m_fonte = font;
    configurar();
}

void TCategoryChart::setKind(int kind) {
    // A kind outside the known range is ignored and the present chart stays.
    if (kind < Colunas || kind > ColunasEmpilhadas) return;
    m_kind = kind;
    rebuild();
}

void TCategoryChart::setData(const QStringList& categorias, const QVector<Serie>& series) {
    m_categorias = categorias;
    m_series = series;
    rebuild();
}

// Only the pie uses these colours, matched to the categories by index.
void TCategoryChart::setCategoryColors(const QVector<QColor>& colors) {
    m_cores = colors;
    rebuild();
}

// Reads the colour from the drawn slice, so it also gives the one Qt picked when none was set. Any
// other kind of chart, or an index out of range, gives an invalid colour.
QColor TCategoryChart::sliceColor(int index) const {
    if (!chart()) return {};
    for (QAbstractSeries* s : chart()->series())
        if (auto* tarte = qobject_cast<QPieSeries*>(s))
            if (index >= 0 && index < tarte->count()) return tarte->slices().at(index)->color();
    return {};
}

void TCategoryChart::setTitle(const QString& title) {
    m_titulo = title;
    configurar();
}

QString TCategoryChart::title() const {
    return m_titulo;
}

void TCategoryChart::setTitlePosition(int position) {
    m_posicaoTitulo = position;
    setTitle(m_titulo);
}

void TCategoryChart::setLegendPosition(int position) {
    m_legenda = position;
    configurar();
}

void TCategoryChart::setLegendFrame(bool on) {
    m_moldura = on;
    configurar();
}

void TCategoryChart::clicado(int index) {
    // Said once the click is over: whoever hears it may draw the chart again, deleting
    // the item the click is still being delivered to.
    QMetaObject::invokeMethod(
        this, [this, index] { emit categoryClicked(index); }, Qt::QueuedConnection);
}

void TCategoryChart::setValueLabels(bool on) {
    m_rotulos = on;
    rebuild();
}

// Call it only after the series is in the chart with its axes attached, because the label
// positions are mapped through them. The items are children of the chart and are deleted with it.
void TCategoryChart::RotularBarras(QChart* c, QAbstractBarSeries* barras, bool horizontal, bool empilhado) {
    // Qt's own bar labels take no number mask: each bar's figure is an item of the chart,
    // "#,##0.00", inside the bar's end, placed again whenever the plot area changes.
    struct Rotulo {
        QGraphicsSimpleTextItem* item;
        QPointF fim;
        bool negativo;
    };
    // Shared because the placing function is copied into the signal connection and outlives this
    // call.
    auto rotulos = std::make_shared<QVector<Rotulo>>();
    const int n = int(m_series.size());
    const qreal largura = barras->barWidth();
    QVector<double> positivos(m_categorias.size(), 0.0), negativos(m_categorias.size(), 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m_categorias.size(); ++i) {
            const double v = m_series[j].valores.value(i);
            qreal centro = i, fim = v;
            // Stacked bars grow from the end of the previous one, with positive and negative
            // values in separate piles. Values 3, -1 and 2 in one category end at 3, -1 and 5, and
            // the labels go there.
            if (empilhado) {
                double& acumulado = v >= 0 ? positivos[i] : negativos[i];
                acumulado += v;
                fim = acumulado;
            } else {
                // Bars side by side share the width of the group around x = i. With two series and
                // a width of 0.5, category 0 has its bars centred at -0.125 and 0.125.
                centro = i - largura / 2 + (j + 0.5) * largura / n;
            }
            auto* item = new QGraphicsSimpleTextItem(kv::formatWithMask(v, QStringLiteral("#,##0.00")), c);
            item->setFont(m_fonte);
            item->setData(0, QStringLiteral("rotuloBarra"));
            item->setZValue(10);
            rotulos->append({item, horizontal ? QPointF(fim, centro) : QPointF(centro, fim), v < 0});
        }
    // In a stack, the space past a bar's end belongs to the next bar, so there the labels stay
    // inside.
    const bool fora = m_rotulosFora && !empilhado;
    const auto colocar = [c, barras, rotulos, horizontal, fora] {
        for (const Rotulo& r : std::as_const(*rotulos)) {
            const QPointF p = c->mapToPosition(r.fim, barras);
            const QRectF caixa = r.item->boundingRect();
            // Outside the end: on the far side of it, away from the axis.
            const bool depois = r.negativo != fora;
            if (horizontal)
                r.item->setPos(depois ? p.x() + 3 : p.x() - caixa.width() - 3, p.y() - caixa.height() / 2);
            else
                r.item->setPos(p.x() - caixa.width() / 2, depois ? p.y() - caixa.height() - 3 : p.y() + 3);
        }
    };
    // With the chart as context, the connection ends when the chart is deleted.
    connect(c, &QChart::plotAreaChanged, c, colocar);
    // The signal reports only later changes, so the first placing is done here.
    colocar();
}

void TCategoryChart::rebuild() {
    // A new chart each time: axes taken off a shown chart leave their labels behind.
    // The old chart goes later: a rebuild may run inside the click of one of its items,
    // which Qt goes on handling after the click's signal.
    QChart* antigo = chart();
    auto* c = new QChart;
    setChart(c);
    // setChart gives up ownership of the previous chart, so it has to be deleted here.
    antigo->deleteLater();
    configurar();
    // Without data the new chart stays empty but already has its title and legend settings.
    if (m_categorias.isEmpty() || m_series.isEmpty()) return;
    // Starting from zero keeps the zero line in the range even when all values have the same sign.
    double low = 0, high = 0;
    for (const Serie& s : std::as_const(m_series))
        for (double v : s.valores) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // Expects the series to be in the chart already, since attachAxis needs series and axis in the
    // same one.
    const auto eixos = [&](QAbstractSeries* serie, bool horizontal, bool empilhado) {
        auto* categorias = new QBarCategoryAxis;
        categorias->append(m_categorias);
        auto* valores = new QValueAxis;
        double topo = high, fundo = low;
        // A stack reaches the sum of its parts, so the extremes of single values are not enough.
        // For 4, -1 and 3 in one category the sums are 7 and -1, and the axis runs from -1 to
        // 7.35.
        if (empilhado) {
            topo = 0;
            fundo = 0;
            for (int i = 0; i < m_categorias.size(); ++i) {
                double pos = 0, neg = 0;
                for (const Serie& s : std::as_const(m_series))
                    (s.valores.value(i) >= 0 ? pos : neg) += s.valores.value(i);
                topo = std::max(topo, pos);
                fundo = std::min(fundo, neg);
            }
        }
        // Five per cent of room is left above the top; when everything is zero the axis runs from
        // 0 to 1.
        valores->setRange(fundo, topo > fundo ? topo * 1.05 : fundo + 1);
        categorias->setTitleText(m_eixoCategorias);
        valores->setTitleText(m_eixoValores);
        c->addAxis(categorias, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
        c->addAxis(valores, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        serie->attachAxis(categorias);
        serie->attachAxis(valores);
    };
    switch (m_kind) {
    case Colunas:
    case Barras:
    case BarrasEmpilhadas:
    case ColunasEmpilhadas: {
        // The casts give the conditional a common base type, as sibling series classes do not
        // convert to one another.
        QAbstractBarSeries* barras = m_kind == Colunas  ? static_cast<QAbstractBarSeries*>(new QBarSeries)
                                     : m_kind == Barras ? new QHorizontalBarSeries
                                     : m_kind == BarrasEmpilhadas
                                         ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                                         : new QStackedBarSeries;
        for (const Serie& s : std::as_const(m_series)) {
            auto* conjunto = new QBarSet(s.nome);
            // value(i) gives 0 past the end of a short series, so every set has one bar per
            // category and the index in the click signal is the category's.
            for (int i = 0; i < m_categorias.size(); ++i) *conjunto << s.valores.value(i);
            connect(conjunto, &QBarSet::clicked, this, &TCategoryChart::clicado);
            barras->append(conjunto);
        }
        const bool horizontal = m_kind == Barras || m_kind == BarrasEmpilhadas;
        const bool empilhado = m_kind == BarrasEmpilhadas || m_kind == ColunasEmpilhadas;
        c->addSeries(barras);
        eixos(barras, horizontal, empilhado);
        if (m_rotulos) RotularBarras(c, barras, horizontal, empilhado);
        break;
    }
    case Circular: {
        // A pie shows the first series.
        auto* tarte = new QPieSeries;
        // A slice cannot be negative, so negative values count as zero in the total too. Values
        // 30, 10 and -5 make a total of 40 and shares of 75, 25 and 0 per cent.
        double total = 0;
        for (int i = 0; i < m_categorias.size(); ++i)
            total += std::max(0.0, m_series.front().valores.value(i));
        for (int i = 0; i < m_categorias.size(); ++i) {
            const double v = std::max(0.0, m_series.front().valores.value(i));
            QPieSlice* fatia = tarte->append(m_categorias[i], v);
            // A category without a valid colour of its own keeps the one Qt assigns.
            if (m_cores.value(i).isValid()) fatia->setColor(m_cores.value(i));
            if (m_rotulos) {
                fatia->setLabel(
                    QStringLiteral("%1: %2 (%3 %)")
                        .arg(m_categorias[i], kv::formatWithMask(v, QStringLiteral("#,##0.00")),
                             kv::formatWithMask(total > 0 ? 100.0 * v / total : 0.0, QStringLiteral("0.0"))));
                fatia->setLabelVisible(true);
            }
            // The slice's signal carries no index, so each connection captures its own.
            connect(fatia, &QPieSlice::clicked, this, [this, i] { clicado(i); });
        }
        c->addSeries(tarte);
        break;
    }
    case Linhas:
    case Areas:
    case AreasEmpilhadas: {
        // Holds the running top of the stack for each category. With series of 2 and then 3, the
        // first area spans 0 to 2 and the second 2 to 5. The other kinds leave it at zero.
        QVector<double> base(m_categorias.size(), 0.0);
        for (const Serie& s : std::as_const(m_series)) {
            auto* linha = new QLineSeries;
            linha->setName(s.nome);
            QLineSeries* baixo = nullptr;
            if (m_kind == AreasEmpilhadas) baixo = new QLineSeries;
            for (int i = 0; i < m_categorias.size(); ++i) {
                const double v = s.valores.value(i) + (m_kind == AreasEmpilhadas ? base[i] : 0.0);
                // A category axis puts category i at x = i.
                linha->append(i, v);
                if (baixo) baixo->append(i, base[i]);
                // Must follow the lower line's point, which needs the top of the series before
                // this one.
                if (m_kind == AreasEmpilhadas) base[i] = v;
            }
            QAbstractSeries* serie = linha;
            if (m_kind != Linhas) {
                auto* area = new QAreaSeries(linha, baixo);
                area->setName(s.nome);
                serie = area;
            }
            connect(linha, &QLineSeries::clicked, this, [this](const QPointF& p) {
                // A click may fall between two points, so x is rounded to the nearest category:
                // 1.6 gives 2. The range is checked before the index is passed on.
                const int i = qRound(p.x());
                if (i >= 0 && i < m_categorias.size()) clicado(i);
            });
            c->addSeries(serie);
            auto* categorias = new QBarCategoryAxis;
            categorias->append(m_categorias);
            // The first series creates the axes and later ones attach to the same pair, so all
            // share one scale. The category axis made for a later series was never given to the
            // chart and is deleted here.
            if (c->axes(Qt::Horizontal).isEmpty()) {
                auto* valores = new QValueAxis;
                double topo = high;
                // Stacked areas need the highest sum of a category rather than the highest single
                // value: 2 and 3 give 5, and an axis up to 5.25.
                if (m_kind == AreasEmpilhadas)
                    for (int i = 0; i < m_categorias.size(); ++i) {
                        double t = 0;
                        for (const Serie& x : std::as_const(m_series)) t += x.valores.value(i);
                        topo = std::max(topo, t);
                    }
                valores->setRange(std::min(0.0, low), topo > low ? topo * 1.05 : low + 1);
                categorias->setTitleText(m_eixoCategorias);
                valores->setTitleText(m_eixoValores);
                c->addAxis(categorias, Qt::AlignBottom);
                c->addAxis(valores, Qt::AlignLeft);
            } else {
                delete categorias;
            }
            serie->attachAxis(c->axes(Qt::Horizontal).front());
            serie->attachAxis(c->axes(Qt::Vertical).front());
        }
        break;
    }
    default:
        break;
    }
    // Repeated because the axes made above did not exist at the first call and still lack the
    // chosen font.
    configurar();
}

} // namespace kv::ui
