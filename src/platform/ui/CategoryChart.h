#pragma once

// Figures by category as one of eight chart kinds, on Qt Charts: columns, bars, pie,
// lines, areas, stacked areas, stacked bars, stacked columns. A click on a category
// (a bar, a slice, a point) is reported by its index.

#include <QChartView>
#include <QStringList>
#include <QVector>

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
    void setTitle(const QString& title);

signals:
    void categoryClicked(int index);

private:
    void rebuild();
    int m_kind = Colunas;
    QStringList m_categorias;
    QVector<Serie> m_series;
};

} // namespace kv::ui
