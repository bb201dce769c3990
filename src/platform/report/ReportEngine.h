#pragma once

#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QSizeF>
#include <QVariant>
#include <functional>
#include <memory>

class QPainter;

namespace kv {
class DataSet;
namespace db {
class Database;
class Transaction;
}
} // namespace kv

namespace kv::report {

// Pages that can be painted one at a time, in any order: the PDF writer, the printer
// and the preview all read a report through this.
class PageSource {
public:
    virtual ~PageSource() = default;
    // Painter units: 1/720 inch from the page's top left corner.
    static constexpr double kUnitsPerInch = 720.0;
    static constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;
    virtual int pageCount() const = 0;
    // Millimetres, as the page is printed (landscape pages are wider than tall).
    virtual QSizeF pageSizeMm() const = 0;
    virtual bool landscape() const = 0;
    virtual QString title() const = 0;
    // Paints page `index` (from 0) with the painter in the units above.
    virtual void paintPage(int index, QPainter& painter) = 0;
};

// Scales the painter from the page units to a device of `dpiX` by `dpiY` and paints.
void PaintPageOn(PageSource& source, int index, QPainter& painter, double dpiX, double dpiY);

// Whether a template's query may run, asked in the read-only transaction it would run
// in: empty when it may, else why not.
using QueryCheck = std::function<QString(kv::db::Transaction& readOnly, const QString& sql)>;
// The rows a template's query may bring: a report of more is no report to read.
inline constexpr int kReportMaxRows = 200000;

// A template bound to data sets and variables. prepare() checks everything the
// template names and counts the pages; then any page can be painted. Only a small
// resume point is kept per page, so memory does not grow with the report's length.
class Report : public PageSource {
public:
    explicit Report(const ReportTemplate& reportTemplate);
    ~Report() override;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const ReportTemplate& reportTemplate() const;
    // Data sets by the user name the template uses (case-insensitive); open ones.
    void setDataSet(const QString& name, kv::DataSet* dataSet);
    kv::DataSet* dataSet(const QString& name) const;
    // Values are data, never read as expressions.
    void setVariable(const QString& name, const QVariant& value);
    QVariant variable(const QString& name) const;

    // Opens the template's own queries on `db` in a read-only transaction (those not
    // given by setDataSet), each first put to `check` when given, and each read whole
    // up to `maxRows`. Throws ReportError when one is refused, fails or holds more.
    void openQueries(kv::db::Database& db, const QueryCheck& check = {}, int maxRows = kReportMaxRows);

    // Throws ReportError naming the template and the place of what is wrong.
    void prepare();
    bool prepared() const;

    int pageCount() const override;
    QSizeF pageSizeMm() const override;
    bool landscape() const override;
    QString title() const override;
    void paintPage(int index, QPainter& painter) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Loads a template file, binds it and prepares it. On failure the message (naming the
// template and the place) goes to the user and nothing is returned, so nothing prints.
std::unique_ptr<Report> OpenReport(const QString& templatePath, const QHash<QString, kv::DataSet*>& dataSets,
                                   const QVariantHash& variables = {}, kv::db::Database* queries = nullptr,
                                   const QueryCheck& check = {});

} // namespace kv::report
