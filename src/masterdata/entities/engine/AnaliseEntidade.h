#pragma once

// What the read-only pages of a customer or supplier show, computed from their rows:
// the ageing table of the current account and the series of the sales charts.

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kv {
class DataSet;
namespace db {
class Database;
class Query;
class Transaction;
} // namespace db

// The ageing row (VIEW_CC_CLI_STATS2 / _FOR_): what falls due and what is overdue by
// band ("até 8", "9 a 15", "16 a 30", "31 a 60", "61 a 90", "+ 90"), and the totals.
struct TResumoFinanceiro {
    static constexpr int kBandas = 6;
    double aVencer[kBandas] = {};
    double vencidos[kBandas] = {};

    double Banda(int i) const { return aVencer[i] + vencidos[i]; }
    double TAVencer() const;
    double TVencidos() const;
    double TGeral() const { return TAVencer() + TVencidos(); }
};
// The ageing row of one entity, read by a statement that takes it as ENTIDADE_ID and
// answers the VENCIDO_* and AVENCER_* columns (the record windows read it at every
// move: the statement stays prepared in a reading transaction of its own).
class TLeitorResumoFinanceiro {
public:
    TLeitorResumoFinanceiro(db::Database& db, const QString& sql);
    ~TLeitorResumoFinanceiro();
    // Zeros for no entity or nothing open.
    TResumoFinanceiro Ler(const QVariant& entidadeId);

private:
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_q;
};
// The band captions, in order.
const QStringList& BandasResumoFinanceiro();

// A chart's bars: label and value.
using TSerie = QVector<QPair<QString, double>>;
// The values summed by the month of a date field ("2026-03"), months in order.
TSerie SomaPorMes(DataSet& rows, const QString& dateField, const QString& valueField);
// The values summed by a key (labelled by another field), the largest `top` first and
// the rest together as "Outros".
TSerie SomaPorChave(DataSet& rows, const QString& keyField, const QString& labelField,
                    const QString& valueField, int top);

} // namespace kv
