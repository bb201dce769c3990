/*
 * Prepares an entity's figures for display: amounts due and overdue by age band, and sums of data
 * set rows by month or by key. TLeitorResumoFinanceiro keeps one read transaction and one query,
 * which Ler runs again for each entity. The two sum functions work on a data set that is already
 * open and return label and value pairs; a closed one gives an empty series.
 */
#include "masterdata/entities/engine/AnaliseEntidade.h"

#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <algorithm>

namespace kv {

namespace {
// The position links everything: entry i completes the column names, indexes aVencer and vencidos,
// and matches caption i of BandasResumoFinanceiro(). Index 0 is ATE08 and "até 8", index 5 is
// MAIS90 and "+ 90".
const char* const kSufixos[TResumoFinanceiro::kBandas] = {"ATE08", "ATE15", "ATE30",
                                                          "ATE60", "ATE90", "MAIS90"};
} // namespace

double TResumoFinanceiro::TAVencer() const {
    double t = 0;
    for (double v : aVencer) t += v;
    return t;
}

double TResumoFinanceiro::TVencidos() const {
    double t = 0;
    for (double v : vencidos) t += v;
    return t;
}

TLeitorResumoFinanceiro::TLeitorResumoFinanceiro(db::Database& db, const QString& sql)
    : m_tr(std::make_unique<db::Transaction>(db, db::TransactionOptions::reading())),
      m_q(std::make_unique<db::Query>(*m_tr, sql)) {}

TLeitorResumoFinanceiro::~TLeitorResumoFinanceiro() = default;

TResumoFinanceiro TLeitorResumoFinanceiro::Ler(const QVariant& entidadeId) {
    TResumoFinanceiro r;
    // Without an entity the query is not run and the default result is returned, as it is when no
    // row is found.
    if (entidadeId.isNull()) return r;
    m_q->setParam(QStringLiteral("ENTIDADE_ID"), entidadeId);
    m_q->execute();
    if (m_q->next())
        for (int i = 0; i < TResumoFinanceiro::kBandas; ++i) {
            const QString s = QString::fromLatin1(kSufixos[i]);
            r.aVencer[i] = m_q->value(QStringLiteral("AVENCER_") + s).toDouble();
            r.vencidos[i] = m_q->value(QStringLiteral("VENCIDO_") + s).toDouble();
        }
    // Closed after reading so that the next call can run the same query with another entity.
    m_q->close();
    return r;
}

const QStringList& BandasResumoFinanceiro() {
    static const QStringList bandas{QStringLiteral("até 8"),   QStringLiteral("9 a 15"),
                                    QStringLiteral("16 a 30"), QStringLiteral("31 a 60"),
                                    QStringLiteral("61 a 90"), QStringLiteral("+ 90")};
    return bandas;
}

TSerie SomaPorMes(DataSet& rows, const QString& dateField, const QString& valueField) {
    QMap<QString, double> meses;
    if (!rows.active()) return {};
    rows.fetchAll();
    const int d = rows.fieldByName(dateField).index();
    const int v = rows.fieldByName(valueField).index();
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QDate data = rows.rowValue(i, d).toDate();
        if (!data.isValid()) continue;
        // Year-first keys make the map's text order chronological. Two January rows of 10 and 5
        // and a March row of 7 give the points 15 and 7; February gets no point.
        meses[data.toString(QStringLiteral("yyyy-MM"))] += rows.rowValue(i, v).toDouble();
    }
    TSerie out;
    for (auto it = meses.cbegin(); it != meses.cend(); ++it) out.append({it.key(), it.value()});
    return out;
}

TSerie SomaPorChave(DataSet& rows, const QString& keyField, const QString& labelField,
                    const QString& valueField, int top) {
    if (!rows.active()) return {};
    rows.fetchAll();
    const int k = rows.fieldByName(keyField).index();
    const int l = rows.fieldByName(labelField).index();
    const int v = rows.fieldByName(valueField).index();
    QHash<QString, QPair<QString, double>> somas;
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QString chave = rows.rowValue(i, k).toString();
        auto& s = somas[chave];
        // The first row of a key settles its label: a blank one is replaced by the key at once,
        // and later rows change it only if the key is empty too.
        if (s.first.isEmpty()) s.first = rows.rowValue(i, l).toString().trimmed();
        if (s.first.isEmpty()) s.first = chave;
        s.second += rows.rowValue(i, v).toDouble();
    }
    TSerie todas;
    for (const auto& s : std::as_const(somas)) todas.append(s);
    std::sort(todas.begin(), todas.end(), [](const auto& a, const auto& b) {
        // Largest sum first. Equal sums are ordered by label, because the hash yields its entries
        // in no fixed order.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // With top 2, sums of 50, 30, 20 and 10 become 50, 30 and "Outros" 30, so the result can have
    // top + 1 entries. "Outros" stays last whatever its size, and a top of 0 or less keeps every
    // key.
    if (top > 0 && todas.size() > top) {
        double resto = 0;
        for (int i = top; i < todas.size(); ++i) resto += todas[i].second;
        todas.resize(top);
        todas.append({QStringLiteral("Outros"), resto});
    }
    return todas;
}

} // namespace kv
