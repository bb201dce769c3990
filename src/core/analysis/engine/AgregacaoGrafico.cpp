/*
 * Turns the rows of a dataset into chart categories, one per distinct value of the current group
 * field, each with one number per series. Entrar and Voltar lengthen and shorten a path of chosen
 * values; Categorias keeps only the rows that match this path and groups them by the next field.
 * Nothing is cached, so Categorias must be called again after each change of path or data. The
 * free functions give values readable captions and pick which groups and series take part.
 */
#include "core/analysis/engine/AgregacaoGrafico.h"

#include "platform/data/DataSet.h"
#include "platform/data/RecordStore.h"

#include <QLocale>
#include <algorithm>
#include <map>

QString LegendaDoGrupo(const TGrupoGrafico& grupo, const QVariant& valor) {
    if (valor.isNull() || !valor.isValid()) return {};
    if (grupo.nomes == TGrupoGrafico::Nomes::Mes) {
        bool ok = false;
        // Month 3 gives "Março", with the first letter raised. A value outside 1 to 12, or one
        // that is not a number, falls through to its plain text, so 13 is shown as "13".
        const int mes = valor.toInt(&ok);
        if (ok && mes >= 1 && mes <= 12) {
            // Fixed to Portuguese, so the captions do not follow the locale of the machine.
            static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
            QString nome = pt.standaloneMonthName(mes, QLocale::LongFormat);
            if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
            return nome;
        }
    }
    if (grupo.nomes == TGrupoGrafico::Nomes::DiaSemana || grupo.nomes == TGrupoGrafico::Nomes::TipoCusto) {
        static const char* const dias[] = {"Domingo", "Segunda", "Terça", "Quarta",
                                           "Quinta",  "Sexta",   "Sábado"};
        static const char* const custos[] = {"Consumos", "Manutenções", "Seguros", "Aquisição", "Outros"};
        const bool diaSemana = grupo.nomes == TGrupoGrafico::Nomes::DiaSemana;
        bool ok = false;
        const int n = valor.toInt(&ok);
        // Both lists count from 0, and the bound keeps the index inside the table in use: 5 is
        // "Sexta" as a weekday but has no cost name and is shown as "5".
        if (ok && n >= 0 && n < (diaSemana ? 7 : 5))
            return QString::fromUtf8(diaSemana ? dias[n] : custos[n]);
    }
    return valor.toString();
}

namespace {

template <typename T> QVector<T> escolherPorCampo(const QVector<T>& todos, const QStringList& campos) {
    QVector<T> escolhidos;
    for (const QString& c : campos)
        for (const T& t : todos)
            if (t.campo.compare(c, Qt::CaseInsensitive) == 0) {
                escolhidos << t;
                break;
            }
    return escolhidos.isEmpty() ? todos : escolhidos;
}

} // namespace

QVector<TGrupoGrafico> EscolherGrupos(const QVector<TGrupoGrafico>& todos, const QStringList& campos) {
    return escolherPorCampo(todos, campos);
}

QVector<TSerieGrafico> EscolherSeries(const QVector<TSerieGrafico>& todos, const QStringList& campos) {
    return escolherPorCampo(todos, campos);
}

TAgregacaoGrafico::TAgregacaoGrafico(QVector<TGrupoGrafico> grupos, QVector<TSerieGrafico> series)
    : m_grupos(std::move(grupos)), m_series(std::move(series)) {}

QVector<TCategoriaGrafico> TAgregacaoGrafico::Categorias(const kv::DataSet& ds) const {
    QVector<TCategoriaGrafico> out;
    if (m_grupos.isEmpty() || !ds.active()) return out;
    // The drilled categories' fields, and the current group's.
    QVector<int> filtros;
    // A missing field of the path ends with no categories; going on without its filter would add
    // up rows from outside the chosen category.
    for (int n = 0; n < Nivel(); ++n) {
        const kv::Field* f = ds.findField(m_grupos[n].campo);
        if (!f) return out;
        filtros << f->index();
    }
    const kv::Field* campo = ds.findField(GrupoActual().campo);
    if (!campo) return out;
    QVector<int> series;
    for (const TSerieGrafico& s : m_series) {
        const kv::Field* f = ds.findField(s.campo);
        // A series whose field is missing keeps its place with -1, because the loop below uses the
        // same index for series and m_series.
        series << (f ? f->index() : -1);
    }
    // The categories in value order, found by value.
    struct Menor {
        bool operator()(const QVariant& a, const QVariant& b) const { return kv::compareValues(a, b) < 0; }
    };
    std::map<QVariant, QVector<int>, Menor> partes;
    for (int r = 0; r < ds.recordCount(); ++r) {
        bool dentro = true;
        for (int n = 0; n < filtros.size() && dentro; ++n)
            dentro = kv::compareValues(ds.rowValue(r, filtros[n]), m_caminho[n]) == 0;
        if (!dentro) continue;
        partes[ds.rowValue(r, campo->index())] << r;
    }
    const kv::Field* ordem = GrupoActual().ordem.isEmpty() ? nullptr : ds.findField(GrupoActual().ordem);
    QVector<QVariant> chaves;
    for (const auto& [valor, linhas] : partes) {
        // The sort key is taken from the first row of each category and stored at the same
        // position as the category in out.
        if (ordem) chaves << ds.rowValue(linhas.front(), ordem->index());
        TCategoriaGrafico c;
        c.valor = valor;
        c.legenda = LegendaDoGrupo(GrupoActual(), valor);
        c.linhas = int(linhas.size());
        for (int i = 0; i < m_series.size(); ++i) {
            kv::TSummaryAccumulator a{m_series[i].resumo};
            a.addRows(ds, series[i], int(linhas.size()), linhas.constData());
            const QVariant v = a.result();
            // A summary without a result is charted as 0, so valores has an entry for every
            // series.
            c.valores << (v.isValid() && !v.isNull() ? v.toDouble() : 0.0);
        }
        out << c;
    }
    if (ordem) {
        // Positions are sorted instead of the categories, since the keys sit in a separate list.
        // Keys 3, 1, 1 give the order 1, 2, 0; the stable sort leaves equal keys in value order.
        QVector<int> idx(out.size());
        for (int i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(),
                         [&](int a, int b) { return kv::compareValues(chaves[a], chaves[b]) < 0; });
        QVector<TCategoriaGrafico> ordenadas;
        for (int i : idx) ordenadas << out[i];
        out = ordenadas;
    }
    return out;
}

bool TAgregacaoGrafico::Entrar(const QVariant& valor) {
    // The last group cannot be entered, as there is no further field to group by. With three
    // groups, two values can be chosen and the third call returns false.
    if (Nivel() + 1 >= m_grupos.size()) return false;
    m_caminho << valor;
    return true;
}

bool TAgregacaoGrafico::Voltar() {
    if (m_caminho.isEmpty()) return false;
    m_caminho.removeLast();
    return true;
}

QString TAgregacaoGrafico::Caminho() const {
    QStringList partes;
    // Each value is captioned by the group of its own level, so a year followed by a month reads
    // "2024 › Março".
    for (int n = 0; n < m_caminho.size(); ++n) partes << LegendaDoGrupo(m_grupos[n], m_caminho[n]);
    return partes.join(QStringLiteral(" › "));
}

// Unlike EscolherGrupos there is no fallback: if every group is hidden the list is empty, and
// Categorias then returns nothing.
QVector<TGrupoGrafico> GruposVisiveis(const QVector<TGrupoGrafico>& todos) {
    QVector<TGrupoGrafico> out;
    for (const TGrupoGrafico& g : todos)
        if (!g.oculto) out << g;
    return out;
}

QVector<TSerieGrafico> SeriesVisiveis(const QVector<TSerieGrafico>& todos) {
    QVector<TSerieGrafico> out;
    for (const TSerieGrafico& s : todos)
        if (!s.oculta) out << s;
    return out;
}
