/*
 * Groups the rows of a data set by one or more fields and shows them as an outline in a flat table
 * model. TGridGrouping builds the group tree with its summaries and turns it into a list of
 * visible rows. TGroupedModel rebuilds that tree when rows come, go or are reordered, and maps its
 * own rows to those of the shown model. Expanding a group or changing the footers only lists the
 * rows again, from the tree already built. TGroupByBox shows the grouped columns as buttons and
 * hands drops and menu choices to the grid, from which it reads the columns back.
 */
#include "platform/ui/GridGrouping.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/RecordStore.h"

#include <QBrush>
#include <QDragEnterEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace kv::ui {

namespace {

// Only these two types follow the date grouping; a date kept as text, or a time alone, is grouped
// by its plain value.
bool isDateValue(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime;
}

QDate dateOf(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// The tests run from the latest days to the earliest, and each relies on those before it having
// failed. With today Wednesday the 15th, the week starts on Monday the 13th: the 13th gives 4, the
// 12th gives 5 (back to the 6th), the 5th gives 6, and a day of the month before gives 7.
int relativeBucket(const QDate& d, const QDate& today) {
    if (d > today.addDays(1)) return 0;
    if (d == today.addDays(1)) return 1;
    if (d == today) return 2;
    if (d == today.addDays(-1)) return 3;
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Sunday goes back six days.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    if (d >= weekStart) return 4;
    if (d >= weekStart.addDays(-7)) return 5;
    if (d.year() == today.year() && d.month() == today.month()) return 6;
    return 7;
}

// Indexed by the result of relativeBucket(), so the order here must follow its numbers.
const char* const kRelativos[] = {"Mais tarde",  "Amanhã",         "Hoje",     "Ontem",
                                  "Esta semana", "Semana passada", "Este mês", "Mais antigo"};

} // namespace

// Rows whose values reduce to the same result share a group. For the 15th of May 2024 at 14:37,
// Hour gives that day at 14:00, Month the 1st of May and Year the number 2024. Nulls and values
// that are not dates pass through unchanged.
QVariant GroupValue(const QVariant& value, DateGrouping grouping, const QDate& today) {
    if (value.isNull() || !value.isValid() || !isDateValue(value)) return value;
    const QDate d = dateOf(value);
    switch (grouping) {
    case DateGrouping::DateTime:
        return value;
    case DateGrouping::RelativeToToday:
        return relativeBucket(d, today);
    case DateGrouping::Hour: {
        // A date without a time falls in the hour 0 of its day.
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : QTime(0, 0);
        return QDateTime(d, QTime(t.hour(), 0));
    }
    case DateGrouping::Month:
        // The first day of the month stands for it, which keeps the years apart and sorts by time,
        // as a month name would not.
        return QDate(d.year(), d.month(), 1);
    case DateGrouping::Year:
        return d.year();
    case DateGrouping::Default:
    case DateGrouping::Date:
        return d;
    }
    return value;
}

// The sample is an original value of the group. It is needed because Year and RelativeToToday turn
// dates into plain integers, whose type no longer tells that they came from a date.
QString GroupCaption(const QVariant& groupValue, const QVariant& sample, DateGrouping grouping,
                     const QString& dateFormat) {
    const QString dia = dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : dateFormat;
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
        // Gives "Maio de 2024", in Portuguese whatever the language of the system.
        if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
        return nome + QStringLiteral(" de ") + QString::number(m.year());
    }
    case DateGrouping::Hour:
        return groupValue.toDateTime().toString(dia + QStringLiteral(" HH:00"));
    case DateGrouping::DateTime:
        // A field of plain dates has no time to show, even under this grouping.
        return groupValue.typeId() == QMetaType::QDateTime
                   ? groupValue.toDateTime().toString(dia + QStringLiteral(" HH:mm:ss"))
                   : groupValue.toDate().toString(dia);
    default:
        return groupValue.toDate().toString(dia);
    }
}

void TGridGrouping::clear() {
    m_groups.clear();
    m_roots.clear();
    m_totals.clear();
    m_flat.clear();
}

// Leaves the tree in m_groups, one flat vector in which parents, children and roots are indexes
// and a parent comes before its children. The day is a parameter, so one build judges all its
// relative dates against the same day.
void TGridGrouping::build(const DataSet& dataSet, const QVector<int>& groupFields,
                          const QVector<Summary>& summaries, DateGrouping dates, const QDate& today,
                          const QVector<int>& rowOrder, const QString& dateFormat) {
    clear();
    m_summaries = summaries;
    using Acumulados = QVector<TSummaryAccumulator>;
    // One empty accumulator per summary, in the same order, so a position means the same summary
    // in each of these vectors.
    const auto vazios = [&] {
        Acumulados a(summaries.size());
        for (int i = 0; i < summaries.size(); ++i) a[i].kind = summaries[i].kind;
        return a;
    };
    // Each row is summed once, in its last-level group; the groups above and the totals
    // take their parts' sums.
    const auto somarLinhas = [&](const QVector<int>& rows) {
        Acumulados a = vazios();
        for (int i = 0; i < summaries.size(); ++i)
            a[i].addRows(dataSet, summaries[i].field, int(rows.size()), rows.constData());
        return a;
    };
    // The accumulators are merged, not their results: a figure such as an average could not be
    // rebuilt from the averages of its parts.
    const auto juntar = [](Acumulados& a, const Acumulados& parte) {
        for (int i = 0; i < a.size(); ++i) a[i].merge(parte[i]);
    };
    const auto resultados = [](const Acumulados& a) {
        QVector<QVariant> out;
        out.reserve(a.size());
        for (const TSummaryAccumulator& x : a) out << x.result();
        return out;
    };
    QVector<int> all(dataSet.active() ? dataSet.recordCount() : 0);
    // An order whose length differs from the record count, such as one taken before an insert, is
    // dropped for the data set's own order.
    if (rowOrder.size() == all.size())
        all = rowOrder;
    else
        for (int r = 0; r < all.size(); ++r) all[r] = r;
    // With no group fields there is no tree: the rows go to m_flat and the totals are still worked
    // out.
    if (groupFields.isEmpty()) {
        m_totals = resultados(somarLinhas(all));
        m_flat = std::move(all);
        return;
    }

    // Level by level: the rows of a group split by the next field's group value.
    struct Parte {
        // The group value shared by the part, and the unreduced value of its first row, kept for
        // the caption.
        QVariant valor, amostra;
        QVector<int> linhas;
    };
    // Splits the rows by the field of this level, adds the groups to m_groups, puts their indexes
    // in `into` and returns the sum of all the rows it was given. It calls itself for the next
    // field, and only the last level reads the values to sum.
    const std::function<Acumulados(int, int, const QVector<int>&, QVector<int>&)> nivel =
        [&](int level, int parent, const QVector<int>& rows, QVector<int>& into) {
            const int field = groupFields[level];
            QVector<Parte> partes;
            // One part per group value, found by a key of its own kind: texts as they
            // are, whole numbers, days and instants as integers, other numbers as
            // doubles, anything else by its type and text.
            QHash<QString, int> porTexto, porOutro;
            QHash<qint64, int> porInteiro;
            QHash<double, int> porReal;
            int nulos = -1;
            // Answers the slot of the key, with -1 for a key not seen before, so one lookup both
            // finds a part and lets the caller register a new one.
            const auto em = [](auto& hash, const auto& key) -> int& {
                auto it = hash.find(key);
                if (it == hash.end()) it = hash.insert(key, -1);
                return it.value();
            };
            const auto parte = [&](const QVariant& g) -> int& {
                // Nulls of every type go to a single part.
                if (g.isNull() || !g.isValid()) return nulos;
                switch (g.typeId()) {
                case QMetaType::QString:
                    // Read in place, without copying the string for each row.
                    return em(porTexto, *static_cast<const QString*>(g.constData()));
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Short:
                case QMetaType::UInt:
                case QMetaType::ULongLong:
                case QMetaType::Bool:
                    return em(porInteiro, g.toLongLong());
                case QMetaType::QDate:
                    return em(porInteiro, g.toDate().toJulianDay());
                case QMetaType::QDateTime:
                    return em(porInteiro, g.toDateTime().toMSecsSinceEpoch());
                case QMetaType::Double:
                case QMetaType::Float:
                    return em(porReal, g.toDouble());
                default:
                    return em(porOutro, QString::number(g.typeId()) + QLatin1Char('|') + g.toString());
                }
            };
            for (int r : rows) {
                const QVariant v = dataSet.rowValue(r, field);
                const QVariant g = GroupValue(v, dates, today);
                // A reference into the hash: the index written below is what the next row with
                // this value finds. It must be used before another insertion, which may move the
                // slots.
                int& i = parte(g);
                if (i < 0) {
                    i = int(partes.size());
                    partes.push_back({g, v, {}});
                }
                partes[i].linhas << r;
            }
            // Parts that compare equal stay in order of first appearance, and the rows inside a
            // part keep the order they came in. Relative dates sort by bucket number, from "Mais
            // tarde" to "Mais antigo".
            std::stable_sort(partes.begin(), partes.end(), [](const Parte& a, const Parte& b) {
                return compareValues(a.valor, b.valor) < 0;
            });
            Acumulados total = vazios();
            for (Parte& p : partes) {
                TGridGroup g;
                g.level = level;
                g.field = field;
                g.value = p.valor;
                // Dates by their grouping; anything else as the column shows it.
                g.caption = isDateValue(p.amostra) || p.valor.isNull() || !p.valor.isValid()
                                ? GroupCaption(p.valor, p.amostra, dates, dateFormat)
                                : dataSet.field(field).displayText(p.valor);
                g.parent = parent;
                g.rowCount = int(p.linhas.size());
                const int index = int(m_groups.size());
                // Added before going down a level, so that the children can record this index as
                // their parent. The vector may be reallocated meanwhile, which is why the lines
                // below go through the index and not a reference.
                m_groups.push_back(g);
                into << index;
                Acumulados soma;
                if (level + 1 < groupFields.size()) {
                    QVector<int> filhos;
                    soma = nivel(level + 1, index, p.linhas, filhos);
                    m_groups[index].children = filhos;
                } else {
                    soma = somarLinhas(p.linhas);
                    // The row list is given away only here, after it was counted and summed.
                    m_groups[index].rows = std::move(p.linhas);
                }
                m_groups[index].summaries = resultados(soma);
                juntar(total, soma);
            }
            return total;
        };
    // The roots have parent -1, which is where groupPath() stops climbing.
    m_totals = resultados(nivel(0, -1, all, m_roots));
}

void TGridGrouping::setExpanded(int group, bool expanded) {
    if (group >= 0 && group < m_groups.size()) m_groups[group].expanded = expanded;
}

void TGridGrouping::setAllExpanded(bool expanded) {
    for (TGridGroup& g : m_groups) g.expanded = expanded;
}

// Lists the group's header, then its contents if expanded, then its footer. A group has either
// child groups or rows, so at most one of the two loops adds anything. With two group fields the
// headers are at levels 0 and 1 and the data rows at level 2.
void TGridGrouping::addRows(int group, GroupFooters footers, QVector<Row>& out) const {
    const TGridGroup& g = m_groups[group];
    out.push_back({RowKind::Group, group, g.level});
    if (g.expanded) {
        for (int c : g.children) addRows(c, footers, out);
        for (int r : g.rows) out.push_back({RowKind::Data, r, g.level + 1});
    }
    // With Always, a collapsed group shows its footer too, right under its header.
    if (footers == GroupFooters::Always || (footers == GroupFooters::WhenExpanded && g.expanded))
        out.push_back({RowKind::Footer, group, g.level});
}

// The index in a row means a data set row for Data, and a position in groups() for Group and
// Footer.
QVector<TGridGrouping::Row> TGridGrouping::visibleRows(GroupFooters footers) const {
    QVector<Row> out;
    if (m_roots.isEmpty()) {
        out.reserve(m_flat.size());
        for (int r : m_flat) out.push_back({RowKind::Data, r, 0});
    }
    for (int r : m_roots) addRows(r, footers, out);
    return out;
}

TGroupedModel::TGroupedModel(DataSetModel* rows, QAbstractItemModel* shown, QObject* parent)
    : QAbstractProxyModel(parent), m_source(rows) {
    QAbstractProxyModel::setSourceModel(shown);
    // The row model tells when to group again, while the shown model supplies the cells. Both must
    // number the rows as the data set does, since a row number of one is used directly in the
    // other.
    connect(rows, &QAbstractItemModel::modelReset, this, &TGroupedModel::regroup);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &TGroupedModel::regroup);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &TGroupedModel::regroup);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &TGroupedModel::regroup);
    connect(shown, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Neighbouring rows of the source may lie in different groups here, so each is
                // mapped and announced by itself; rows in collapsed groups are skipped. The row
                // stays in its group until the next regroup().
                for (int r = from.row(); r <= to.row(); ++r) {
                    const QModelIndex a = mapFromSource(sourceModel()->index(r, from.column()));
                    if (a.isValid()) emit dataChanged(a, index(a.row(), to.column()));
                }
            });
    connect(shown, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

// Everything is stored first, so the tree is built once. An empty field list still counts as
// active and shows the plain rows.
void TGroupedModel::setGrouping(const QVector<int>& fields, const QVector<TGridGrouping::Summary>& summaries,
                                DateGrouping dates, const QString& dateFormat, const QVector<int>& rowOrder) {
    m_order = rowOrder;
    m_fields = fields;
    m_summaries = summaries;
    m_dates = dates;
    m_dateFormat = dateFormat;
    m_active = true;
    regroup();
}

// An inactive model has no rows at all, as regroup() then clears the tree.
void TGroupedModel::setInactive() {
    if (!m_active) return;
    m_active = false;
    m_order.clear();
    regroup();
}

void TGroupedModel::setRowOrder(const QVector<int>& rows) {
    m_order = rows;
    regroup();
}

// The summaries are already in the tree, so only the row list changes.
void TGroupedModel::setFooters(GroupFooters footers) {
    m_footers = footers;
    relayout();
}

// Names a group by the captions from its root down, since indexes change from one build to the
// next. The separator after each caption keeps "A", "BC" apart from "AB", "C".
QString TGroupedModel::groupPath(int group) const {
    QString path;
    for (int g = group; g >= 0; g = m_grouping.groups()[g].parent)
        path.prepend(m_grouping.groups()[g].caption + QChar(0x1f));
    return path;
}

void TGroupedModel::regroup() {
    // Reading the rest of the rows announces them: that is this regrouping already.
    if (m_regrouping) return;
    const QScopedValueRollback<bool> busy(m_regrouping, true);
    DataSet* ds = m_source->dataSet();
    // Closed groups stay closed when their rows are grouped again.
    QSet<QString> fechados;
    // Has to be gathered before build(), which throws the old groups away.
    for (int g = 0; g < m_grouping.groups().size(); ++g)
        if (!m_grouping.groups()[g].expanded) fechados.insert(groupPath(g));
    if (ds && ds->active() && m_active) {
        // Must come before build(), which takes the record count once, at its start.
        ds->fetchAll();
        m_grouping.build(*ds, m_fields, m_summaries, m_dates, QDate::currentDate(), m_order, m_dateFormat);
        for (int g = 0; g < m_grouping.groups().size(); ++g)
            if (fechados.contains(groupPath(g))) m_grouping.setExpanded(g, false);
    } else {
        // A closed data set ends here too, and which groups were closed is then forgotten.
        m_grouping.clear();
    }
    relayout();
}

// Makes the visible list and its inverse again inside one model reset, so no view sees one without
// the other. If the list is a header, data row 4 and data row 1, then m_rowOfSource[4] is 1 and
// m_rowOfSource[1] is 2; a row hidden in a collapsed group keeps -1. Views lose their current
// index and selection in a reset.
void TGroupedModel::relayout() {
    beginResetModel();
    m_rows = m_grouping.visibleRows(m_footers);
    m_rowOfSource.fill(-1, sourceModel()->rowCount());
    // The bound matters when the shown model has fewer rows than the data set.
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].kind == TGridGrouping::RowKind::Data && m_rows[r].index < m_rowOfSource.size())
            m_rowOfSource[m_rows[r].index] = r;
    endResetModel();
    emit groupRowsChanged();
}

// Takes a row of this model, not a group index, and ignores data and footer rows.
void TGroupedModel::setExpanded(int row, bool expanded) {
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != TGridGrouping::RowKind::Group) return;
    m_grouping.setExpanded(m_rows[row].index, expanded);
    relayout();
}

void TGroupedModel::setAllExpanded(bool expanded) {
    m_grouping.setAllExpanded(expanded);
    relayout();
}

QModelIndex TGroupedModel::mapToSource(const QModelIndex& proxy) const {
    if (!proxy.isValid() || proxy.row() >= m_rows.size()) return {};
    const TGridGrouping::Row& r = m_rows[proxy.row()];
    // Headers and footers exist only in this model, so they map to nothing.
    if (r.kind != TGridGrouping::RowKind::Data) return {};
    return sourceModel()->index(r.index, proxy.column());
}

QModelIndex TGroupedModel::mapFromSource(const QModelIndex& source) const {
    if (!source.isValid() || source.row() >= m_rowOfSource.size()) return {};
    const int row = m_rowOfSource[source.row()];
    return row < 0 ? QModelIndex() : index(row, source.column());
}

QModelIndex TGroupedModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int TGroupedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TGroupedModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : sourceModel()->columnCount();
}

// Data rows pass straight to the shown model; headers and footers are made up here from the group.
QVariant TGroupedModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= m_rows.size()) return {};
    const TGridGrouping::Row& r = m_rows[idx.row()];
    if (r.kind == TGridGrouping::RowKind::Data) return sourceModel()->data(mapToSource(idx), role);
    const TGridGroup& g = m_grouping.groups()[r.index];
    if (role == Qt::FontRole && r.kind == TGridGrouping::RowKind::Group) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::BackgroundRole)
        return QBrush(r.kind == TGridGrouping::RowKind::Group ? QColor(0xe4, 0xec, 0xf7)
                                                              : QColor(0xf3, 0xf3, 0xf3));
    if (r.kind == TGridGrouping::RowKind::Group) {
        // The whole header text sits in the first column, as in "    ▾ Cidade: Lisboa (3)" for an
        // expanded group at level 1 with three rows.
        if (role != Qt::DisplayRole || idx.column() != 0) return {};
        const Field* f = m_source->dataSet() ? &m_source->dataSet()->field(g.field) : nullptr;
        const QString campo = f ? f->displayLabel() : QString();
        return QString(r.level * 4, QLatin1Char(' ')) +
               (g.expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + campo + QStringLiteral(": ") +
               g.caption + QStringLiteral(" (%1)").arg(g.rowCount);
    }
    // A footer: each column's summary of the group.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    const Field* f = m_source->fieldAt(idx.column());
    if (!f) return {};
    for (int i = 0; i < m_summaries.size(); ++i) {
        // When a field has several summaries, the first one in the list decides what its column
        // shows.
        if (m_summaries[i].field != f->index()) continue;
        const QVariant v = g.summaries.value(i);
        if (!v.isValid() || v.isNull()) return {};
        // A count is a plain number, which the field's own format, a date for instance, would
        // distort.
        return m_summaries[i].kind == GridSummary::Count ? v.toString() : f->displayText(v);
    }
    return {};
}

Qt::ItemFlags TGroupedModel::flags(const QModelIndex& idx) const {
    if (!idx.isValid() || idx.row() >= m_rows.size()) return Qt::NoItemFlags;
    if (m_rows[idx.row()].kind == TGridGrouping::RowKind::Data)
        return sourceModel()->flags(mapToSource(idx)) & ~Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TGroupedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // No vertical headers: the source's row numbers would not match the rows of the outline.
    if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
    return {};
}

// ---- group-by box

TGroupByBox::TGroupByBox(TDBGrid* grid) : QWidget(grid), m_grid(grid) {
    setObjectName(QStringLiteral("GroupByBox"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Mid).lighter(150));
    setPalette(p);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setSpacing(4);
    m_hint =
        new QLabel(QString::fromUtf8("Arraste para aqui o cabeçalho de uma coluna para agrupar por ela"));
    m_hint->setObjectName(QStringLiteral("GroupByHint"));
    m_hint->setEnabled(false);
    m_layout->addWidget(m_hint);
    // The stretch must stay the last item, as refresh() inserts each button just before it.
    m_layout->addStretch(1);
}

QSize TGroupByBox::sizeHint() const {
    return QSize(200, std::max(fontMetrics().height() + 16, QWidget::sizeHint().height()));
}

// Builds the buttons anew from the grid's columns, so it has to be called after these change.
// Deleting a button also takes it out of the layout and deletes its menu.
void TGroupByBox::refresh() {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const QStringList campos = m_grid->groupColumns();
    m_hint->setVisible(campos.isEmpty());
    for (int i = 0; i < campos.size(); ++i) {
        const QString campo = campos[i];
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("Grupo_") + campo);
        b->setText((i > 0 ? QStringLiteral("› ") : QString()) + m_grid->columnCaption(campo));
        b->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(b);
        QAction* esquerda = menu->addAction(QStringLiteral("Mover para a esquerda"));
        esquerda->setEnabled(i > 0);
        connect(esquerda, &QAction::triggered, m_grid,
                [g = m_grid, campo, i] { g->groupByColumn(campo, i - 1); });
        QAction* direita = menu->addAction(QStringLiteral("Mover para a direita"));
        direita->setEnabled(i + 1 < campos.size());
        // The target is a gap counted with the column still in its old place, as positionAt()
        // counts: in A, B, C, moving A to the right asks for 2, the gap before C.
        connect(direita, &QAction::triggered, m_grid,
                [g = m_grid, campo, i] { g->groupByColumn(campo, i + 2); });
        menu->addSeparator();
        QAction* tirar = menu->addAction(QStringLiteral("Desagrupar"));
        tirar->setObjectName(QStringLiteral("Desagrupar"));
        connect(tirar, &QAction::triggered, m_grid, [g = m_grid, campo] { g->ungroupColumn(campo); });
        b->setMenu(menu);
        m_layout->insertWidget(m_layout->count() - 1, b);
        m_buttons << b;
    }
}

// The middle of each button decides. With centres at 50 and 150, an x of 40 gives 0, 100 gives 1
// and 200 gives 2, after the last button.
int TGroupByBox::positionAt(int x) const {
    for (int i = 0; i < m_buttons.size(); ++i)
        if (x < m_buttons[i]->geometry().center().x()) return i;
    return int(m_buttons.size());
}

void TGroupByBox::dragEnterEvent(QDragEnterEvent* e) {
    // A drag of another kind is not accepted, so Qt delivers no drop for it.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kMime))) e->acceptProposedAction();
}

void TGroupByBox::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasFormat(QString::fromLatin1(kMime))) e->acceptProposedAction();
}

void TGroupByBox::dropEvent(QDropEvent* e) {
    if (dropField(QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kMime))),
                  e->position().toPoint().x()))
        e->acceptProposedAction();
}

// A field this grid has no column for is refused, and the grouping stays as it was.
bool TGroupByBox::dropField(const QString& field, int x) {
    if (field.isEmpty() || m_grid->columnOf(field) < 0) return false;
    m_grid->groupByColumn(field, positionAt(x));
    return true;
}

} // namespace kv::ui
