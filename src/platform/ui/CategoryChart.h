#pragma once

// Figures by category as one of eight chart kinds, on Qt Charts: columns, bars, pie,
// lines, areas, stacked areas, stacked bars, stacked columns. A click on a category
// (a bar, a slice, a point) is reported by its index once the click's events are over.

#include <QChartView>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QVector>

class QAbstractBarSeries;

namespace kv::ui {

class TCategoryChart : public QChartView {
    Q_OBJECT
public:
    enum Kind {
        Colunas = 1,
        Barras,
        Circular,
        Linhas,
        Areas,
        AreasEmpilhadas,
        BarrasEmpilhadas,
        ColunasEmpilhadas
    };
    struct Serie {
        QString nome;
        QVector<double> valores; // one per category
    };

    explicit TCategoryChart(QWidget* parent = nullptr);
    void setKind(int kind);
    int kind() const { return m_kind; }
    void setData(const QStringList& categorias, const QVector<Serie>& series);
    const QStringList& categories() const { return m_categorias; }
    // A pie slice's own colour, by category (an invalid or missing one: the theme's).
    void setCategoryColors(const QVector<QColor>& colors);
    QColor sliceColor(int index) const;
    void setTitle(const QString& title);
    QString title() const;
    // Where the legend stands: 0 as designed (bottom), 1 none, 2 left, 3 top, 4 right,
    // 5 bottom; and whether it has a frame.
    void setLegendPosition(int position);
    int legendPosition() const { return m_legenda; }
    void setLegendFrame(bool on);
    bool legendFrame() const { return m_moldura; }
    // The title's place: 1 hides it; any other keeps it over the chart.
    void setTitlePosition(int position);
    int titlePosition() const { return m_posicaoTitulo; }
    // The letters of the labels, axes and legend; the title a little larger, in bold.
    void setChartFont(const QFont& font);
    QFont chartFont() const { return m_fonte; }
    // Figures on the chart: columns and bars with their value inside the end, pie slices
    // with their value and share.
    void setValueLabels(bool on);
    bool valueLabels() const { return m_rotulos; }
    // Figures outside the column ends rather than inside.
    void setValueLabelsOutside(bool on);
    bool valueLabelsOutside() const { return m_rotulosFora; }
    // The titles of the category and value axes ("" none).
    void setAxisTitles(const QString& categorias, const QString& valores);
    QString categoryAxisTitle() const { return m_eixoCategorias; }
    QString valueAxisTitle() const { return m_eixoValores; }

signals:
    void categoryClicked(int index);

private:
    void rebuild();
    void RotularBarras(QChart* c, QAbstractBarSeries* barras, bool horizontal, bool empilhado);
    void clicado(int index);
    // The chart's title, legend and letters from the settings kept here.
    void configurar();
    int m_kind = Colunas;
    int m_legenda = 0;
    bool m_moldura = false;
    bool m_rotulos = false;
    bool m_rotulosFora = false;
    QString m_eixoCategorias, m_eixoValores;
    int m_posicaoTitulo = 0;
    QString m_titulo;
    QFont m_fonte;
    QStringList m_categorias;
    QVector<QColor> m_cores;
    QVector<Serie> m_series;
};

} // namespace kv::ui
