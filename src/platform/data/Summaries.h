#pragma once

// Column summaries over a data set's rows: a sum, count, average, minimum or maximum,
// built value by value or from parts, and several at once on the server when the rows
// are a Firebird select's. Grid footers, group footers and charts add up this way.

#include <QVariant>
#include <QVector>

namespace kv {

class DataSet;

enum class GridSummary { None, Sum, Count, Average, Min, Max };
// Over every row of the data set (the rest of a select is read first). Null when there
// is nothing to summarise.
QVariant ComputeSummary(const DataSet& dataSet, int fieldIndex, GridSummary kind);
// A summary built up value by value (nulls count as rows only), or from the summaries of
// parts (a group's from its sub-groups').
struct TSummaryAccumulator {
    GridSummary kind = GridSummary::None;
    double sum = 0;
    int counted = 0, rows = 0;
    QVariant best;
    int scale = -1;   // an exact decimal column's scale: its values add up in units
    qint64 units = 0; // of 10^-scale
    void add(const QVariant& value);
    // count rows of the data set: those listed, or the first ones without a list.
    void addRows(const DataSet& dataSet, int fieldIndex, int count, const int* rows);
    void merge(const TSummaryAccumulator& part);
    QVariant result() const;
    double total() const;
};
// Several summaries at once. A Firebird data set's data fields are summarised on the
// server, in one statement over its select with its conditions and parameters, without
// reading its rows; not while a local filter or uncommitted writes make its rows differ
// from the server's. The rest, and a server that fails, go through ComputeSummary.
struct GridSummaryRequest {
    int fieldIndex;
    GridSummary kind;
};
QVector<QVariant> ComputeSummaries(DataSet& dataSet, const QVector<GridSummaryRequest>& requests);

} // namespace kv
