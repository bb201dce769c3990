#include "platform/ui/GridGrouping.h"

#include "platform/data/DataSet.h"
#include "platform/data/RecordStore.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace kv::ui {

namespace {

bool isDateValue(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime;
}

QDate dateOf(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

int relativeBucket(const QDate& d, const QDate& today) {
    if (d > today.addDays(1)) return 0;
    if (d == today.addDays(1)) return 1;
    if (d == today) return 2;
    if (d == today.addDays(-1)) return 3;
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    if (d >= weekStart) return 4;
    if (d >= weekStart.addDays(-7)) return 5;
    if (d.year() == today.year() && d.month() == today.month()) return 6;
    return 7;
}

const char* const kRelativos[] = {"Mais tarde",  "Amanhã",         "Hoje",     "Ontem",
                                  "Esta semana", "Semana passada", "Este mês", "Mais antigo"};

} // namespace

QVariant GroupValue(const QVariant& value, DateGrouping grouping, const QDate& today) {
    if (value.isNull() || !value.isValid() || !isDateValue(value)) return value;
    const QDate d = dateOf(value);
    switch (grouping) {
    case DateGrouping::DateTime:
        return value;
    case DateGrouping::RelativeToToday:
        return relativeBucket(d, today);
    case DateGrouping::Hour: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : QTime(0, 0);
        return QDateTime(d, QTime(t.hour(), 0));
    }
    case DateGrouping::Month:
        return QDate(d.year(), d.month(), 1);
    case DateGrouping::Year:
        return d.year();
    case DateGrouping::Default:
    case DateGrouping::Date:
        return d;
    }
    return value;
}

QString GroupCaption(const QVariant& groupValue, const QVariant& sample, DateGrouping grouping) {
    if (groupValue.isNull() || !groupValue.isValid()) return QStringLiteral("(vazio)");
    if (!isDateValue(sample)) return groupValue.toString();
    static const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    switch (grouping) {
    case DateGrouping::RelativeToToday: {
        const int b = groupValue.toInt();
        return b >= 0 && b < 8 ? QString::fromUtf8(kRelativos[b]) : QString::number(b);
    }
    case DateGrouping::Year:
        return QString::number(groupValue.toInt());
    case DateGrouping::Month: {
        const QDate m = groupValue.toDate();
        QString nome = pt.standaloneMonthName(m.month());
        if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
        return nome + QStringLiteral(" de ") + QString::number(m.year());
    }
    case DateGrouping::Hour:
        return groupValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:00"));
    case DateGrouping::DateTime:
        return groupValue.typeId() == QMetaType::QDateTime
                   ? groupValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   : groupValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return groupValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
}

void TGridGrouping::clear() {
    m_groups.clear();
    m_roots.clear();
    m_totals.clear();
}

void TGridGrouping::build(const DataSet& dataSet, const QVector<int>& groupFields,
                          const QVector<Summary>& summaries, DateGrouping dates, const QDate& today) {
    clear();
    m_summaries = summaries;
    const auto summarise = [&](const QVector<int>& rows) {
        QVector<QVariant> out;
        out.reserve(summaries.size());
        for (const Summary& s : summaries) out << ComputeSummary(dataSet, s.field, s.kind, rows);
        return out;
    };
    QVector<int> all(dataSet.active() ? dataSet.recordCount() : 0);
    for (int r = 0; r < all.size(); ++r) all[r] = r;
    m_totals = summarise(all);
    if (groupFields.isEmpty()) return;

    // Level by level: the rows of a group split by the next field's group value.
    struct Parte {
        QVariant valor, amostra;
        QVector<int> linhas;
    };
    const std::function<void(int, int, const QVector<int>&, QVector<int>&)> nivel =
        [&](int level, int parent, const QVector<int>& rows, QVector<int>& into) {
            const int field = groupFields[level];
            QVector<Parte> partes;
            QHash<QString, int> porChave; // the value's text and type: one part each
            for (int r : rows) {
                const QVariant v = dataSet.rowValue(r, field);
                const QVariant g = GroupValue(v, dates, today);
                const QString chave = g.isNull() || !g.isValid()
                                          ? QString()
                                          : QString::number(g.typeId()) + QLatin1Char('|') + g.toString();
                auto it = porChave.find(chave);
                if (it == porChave.end()) {
                    it = porChave.insert(chave, int(partes.size()));
                    partes.push_back({g, v, {}});
                }
                partes[*it].linhas << r;
            }
            std::stable_sort(partes.begin(), partes.end(), [](const Parte& a, const Parte& b) {
                return compareValues(a.valor, b.valor) < 0;
            });
            for (Parte& p : partes) {
                TGridGroup g;
                g.level = level;
                g.field = field;
                g.value = p.valor;
                g.caption = GroupCaption(p.valor, p.amostra, dates);
                g.parent = parent;
                g.rowCount = int(p.linhas.size());
                g.summaries = summarise(p.linhas);
                const int index = int(m_groups.size());
                m_groups.push_back(g);
                into << index;
                if (level + 1 < groupFields.size()) {
                    QVector<int> filhos;
                    nivel(level + 1, index, p.linhas, filhos);
                    m_groups[index].children = filhos;
                } else {
                    m_groups[index].rows = p.linhas;
                }
            }
        };
    nivel(0, -1, all, m_roots);
}

void TGridGrouping::setExpanded(int group, bool expanded) {
    if (group >= 0 && group < m_groups.size()) m_groups[group].expanded = expanded;
}

void TGridGrouping::setAllExpanded(bool expanded) {
    for (TGridGroup& g : m_groups) g.expanded = expanded;
}

void TGridGrouping::addRows(int group, GroupFooters footers, QVector<Row>& out) const {
    const TGridGroup& g = m_groups[group];
    out.push_back({RowKind::Group, group, g.level});
    if (g.expanded) {
        for (int c : g.children) addRows(c, footers, out);
        for (int r : g.rows) out.push_back({RowKind::Data, r, g.level + 1});
    }
    if (footers == GroupFooters::Always || (footers == GroupFooters::WhenExpanded && g.expanded))
        out.push_back({RowKind::Footer, group, g.level});
}

QVector<TGridGrouping::Row> TGridGrouping::visibleRows(GroupFooters footers) const {
    QVector<Row> out;
    for (int r : m_roots) addRows(r, footers, out);
    return out;
}

} // namespace kv::ui
