#pragma once

// A chart's figures without the chart: the rows grouped by the field of the current data
// group, each category with the summaries of the series, in value order (nulls first).
// A category clicked is drilled into: the next data group over the rows of that
// category; going back returns to the level above.

#include "platform/data/Summaries.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace kv {
class DataSet;
}

struct TGrupoGrafico {
    // How a group's values read: as they are, as month names (1 to 12), as days of the
    // week (0 Sunday to 6) or as an equipment cost's kind (0 to 4); out of range, the number.
    enum class Nomes { Valor, Mes, DiaSemana, TipoCusto };
    QString campo;
    QString legenda;
    Nomes nomes = Nomes::Valor;
    bool oculto = false; // offered in "Personalizar Vista", left out until shown
    // A field the categories are ordered by instead of their own value ("" none): a
    // caption such as "2026, Fevereiro" does not sort as the month it names.
    QString ordem;
};

struct TSerieGrafico {
    QString campo;
    QString legenda;
    kv::GridSummary resumo = kv::GridSummary::Sum;
    bool oculta = false; // offered in "Personalizar Vista", left out until shown
};

struct TCategoriaGrafico {
    QVariant valor;
    QString legenda;
    QVector<double> valores; // one per series
    int linhas = 0;
};

// The caption of a group's value: a month's Portuguese name, a number out of range as it
// is, nothing for a null.
QString LegendaDoGrupo(const TGrupoGrafico& grupo, const QVariant& valor);

// Those of `todos` named by `campos`, in that order, as a saved view or the customiser
// chose them: names no longer offered are left out, and when none is left all are.
QVector<TGrupoGrafico> EscolherGrupos(const QVector<TGrupoGrafico>& todos, const QStringList& campos);
QVector<TSerieGrafico> EscolherSeries(const QVector<TSerieGrafico>& todos, const QStringList& campos);
// Those not hidden: what a chart opens with.
QVector<TGrupoGrafico> GruposVisiveis(const QVector<TGrupoGrafico>& todos);
QVector<TSerieGrafico> SeriesVisiveis(const QVector<TSerieGrafico>& todos);

class TAgregacaoGrafico {
public:
    TAgregacaoGrafico(QVector<TGrupoGrafico> grupos, QVector<TSerieGrafico> series);

    // The categories of the current level over the rows read (within the drilled ones).
    QVector<TCategoriaGrafico> Categorias(const kv::DataSet& dataSet) const;
    const QVector<TGrupoGrafico>& Grupos() const { return m_grupos; }
    const QVector<TSerieGrafico>& Series() const { return m_series; }
    int Nivel() const { return int(m_caminho.size()); }
    const TGrupoGrafico& GrupoActual() const { return m_grupos[Nivel()]; }
    // Into a category of the current level: false at the last data group.
    bool Entrar(const QVariant& valor);
    // Back one level: false at the first.
    bool Voltar();
    // The categories drilled into, as their captions ("2024 › Janeiro").
    QString Caminho() const;

private:
    QVector<TGrupoGrafico> m_grupos;
    QVector<TSerieGrafico> m_series;
    QVector<QVariant> m_caminho;
};
