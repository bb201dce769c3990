/*
 * Adds up column values into sums, counts, averages, minimums and maximums, either from rows held
 * here or by asking the server. An accumulator takes values one at a time or whole parts through
 * merge, and result turns its running state into the answer for its kind. ComputeSummaries sends
 * what it can to the server in one request and passes the rest to ComputeSummary, which feeds a
 * fresh accumulator from the data set's rows.
 */
#include "platform/data/Summaries.h"

#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/RecordStore.h"

#include <cmath>

namespace kv {

// Nulls raise rows but not counted. With a scale, each value is rounded to whole units: 12.34 at
// scale 2 adds 1234. For a minimum or maximum, a tie keeps the value found first.
void TSummaryAccumulator::add(const QVariant& v) {
    ++rows;
    if (v.isNull() || !v.isValid()) return;
    ++counted;
    if (kind == GridSummary::Sum || kind == GridSummary::Average) {
        if (scale >= 0)
            units += std::llround(v.toDouble() * std::pow(10.0, scale));
        else
            sum += v.toDouble();
    } else if ((kind == GridSummary::Min || kind == GridSummary::Max) &&
               (!best.isValid() ||
                (kind == GridSummary::Min ? compareValues(v, best) < 0 : compareValues(v, best) > 0)))
        best = v;
}

void TSummaryAccumulator::addRows(const DataSet& dataSet, int fieldIndex, int count, const int* rowList) {
    // A count needs no values.
    if (kind == GridSummary::Count || kind == GridSummary::None || fieldIndex < 0) {
        rows += count;
        return;
    }
    // Exact decimals add up in their smallest unit, so a sum is right to the cent.
    const Field& f = dataSet.field(fieldIndex);
    // The scale is fixed once, by the first scaled column added: changing it later would give the
    // units already gathered another meaning.
    if (f.scale() > 0 && f.type() != FieldType::Float && units == 0 && scale < 0) scale = f.scale();
    for (int i = 0; i < count; ++i) add(dataSet.rowValue(rowList ? rowList[i] : i, fieldIndex));
}

// The kind of this accumulator, not the part's, decides which best value wins. A part with no
// scale has its values in sum alone; 250 units of scale 2 merged into another scale go into sum as
// 2.5.
void TSummaryAccumulator::merge(const TSummaryAccumulator& o) {
    rows += o.rows;
    counted += o.counted;
    sum += o.sum;
    if (o.scale >= 0) {
        if (scale < 0) scale = o.scale;
        // Parts of one column share their scale; another one is added as it reads.
        if (o.scale == scale)
            units += o.units;
        else
            sum += double(o.units) / std::pow(10.0, o.scale);
    }
    if (o.best.isValid() && (!best.isValid() || (kind == GridSummary::Min ? compareValues(o.best, best) < 0
                                                                          : compareValues(o.best, best) > 0)))
        best = o.best;
}

QVariant TSummaryAccumulator::result() const {
    switch (kind) {
    case GridSummary::None:
        return {};
    case GridSummary::Count:
        return rows;
    case GridSummary::Sum:
        return total();
    // Divides by the non-null values, so nulls do not pull the average down, and gives null when
    // there were none.
    case GridSummary::Average:
        return counted ? QVariant(total() / counted) : QVariant();
    default:
        return best;
    }
}

// Both stores count: values added without a scale, or merged from another one, are in sum beside
// the units.
double TSummaryAccumulator::total() const {
    return scale >= 0 ? sum + double(units) / std::pow(10.0, scale) : sum;
}

QVariant ComputeSummary(const DataSet& dataSet, int fieldIndex, GridSummary kind) {
    if (kind == GridSummary::None || !dataSet.active() || fieldIndex < 0) return {};
    TSummaryAccumulator a{kind};
    a.addRows(dataSet, fieldIndex, dataSet.recordCount(), nullptr);
    return a.result();
}

// Results keep the order of the requests; one with no kind or an unknown field stays null.
QVector<QVariant> ComputeSummaries(DataSet& dataSet, const QVector<GridSummaryRequest>& requests) {
    QVector<QVariant> out(requests.size());
    QVector<int> local;
    auto* fib = qobject_cast<FibDataSet*>(&dataSet);
    const bool server = fib && dataSet.active() && !dataSet.filtered() && fib->pendingWrites() == 0;
    QVector<FibDataSet::AggregateRequest> asked;
    QVector<int> askedFor;
    for (int i = 0; i < requests.size(); ++i) {
        const GridSummaryRequest& r = requests[i];
        if (r.kind == GridSummary::None || r.fieldIndex < 0 || r.fieldIndex >= dataSet.fieldCount()) continue;
        const Field& f = dataSet.field(r.fieldIndex);
        if (!server || !f.isData()) {
            local << i;
            continue;
        }
        // Sum is what the default branch leaves, since None was skipped above.
        FibDataSet::Aggregate kind = FibDataSet::Aggregate::Sum;
        switch (r.kind) {
        case GridSummary::Count:
            kind = FibDataSet::Aggregate::Count;
            break;
        case GridSummary::Average:
            kind = FibDataSet::Aggregate::Average;
            break;
        case GridSummary::Min:
            kind = FibDataSet::Aggregate::Min;
            break;
        case GridSummary::Max:
            kind = FibDataSet::Aggregate::Max;
            break;
        default:
            break;
        }
        asked.append({f.name(), kind});
        askedFor << i;
    }
    if (!asked.isEmpty()) {
        try {
            const QVector<QVariant> values = fib->serverAggregates(asked);
            for (int k = 0; k < askedFor.size(); ++k) out[askedFor[k]] = values.value(k);
        } catch (const std::exception&) {
            // A failed request gives no partial results, so the whole batch is calculated from the
            // rows.
            local << askedFor;
        }
    }
    for (int i : local) out[i] = ComputeSummary(dataSet, requests[i].fieldIndex, requests[i].kind);
    return out;
}

} // namespace kv
