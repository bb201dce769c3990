/*
 * Builds the template for printing a grid in memory. One pass over the columns gives the caption,
 * the field's value and the optional footer text the same left edge and width in three separate
 * bands, which join the template afterwards. Measures are in millimetres, with the column widths
 * scaled to fill the page.
 */
#include "platform/report/GridReport.h"

#include <numeric>

namespace kv::report {

namespace {

// Widths at the screen's 96 dots per inch, in millimetres.
constexpr double kPixelMm = 25.4 / 96.0;
constexpr double kRowMm = 5;

// The text is a literal; callers that print a value replace `parts` afterwards. Wrapping is off,
// so a long text keeps to one line of the row.
ReportObject textObject(const QRectF& rect, const QString& text, double size, bool bold,
                        Qt::Alignment align) {
    ReportObject o;
    o.type = ObjectType::Text;
    o.rect = rect;
    o.parts = {TextPart{text, {}}};
    o.font.size = size;
    o.font.bold = bold;
    o.align = align | Qt::AlignVCenter;
    o.wrap = false;
    return o;
}

ReportBand band(BandType type, const QString& name, double height) {
    ReportBand b;
    b.type = type;
    b.name = name;
    b.height = height;
    return b;
}

ReportObject line(double x1, double y, double x2) {
    ReportObject o;
    o.type = ObjectType::Line;
    o.rect = QRectF(x1, y, x2 - x1, 0);
    o.lineWidth = 0.2;
    return o;
}

} // namespace

ReportTemplate GridReportTemplate(const QVector<GridPrintColumn>& columns, const QString& dataSet,
                                  const QString& title, const QString& header, const QString& company) {
    ReportTemplate t;
    t.name = title.isEmpty() ? QStringLiteral("Grelha") : title;
    t.title = t.name;
    t.font.size = 8;
    // Negative widths count as zero here and in the loop below, so that the scaled columns still
    // add up to the usable width.
    const double natural =
        std::accumulate(columns.begin(), columns.end(), 0.0,
                        [](double s, const GridPrintColumn& c) { return s + std::max(0.0, c.width); });
    const double portraitWidth = t.pageSize.width() - t.marginLeft - t.marginRight;
    // Here the widths are read as pixels: 960 of them are 254 mm, and the page turns when that
    // exceeds the portrait width.
    t.landscape = natural * kPixelMm > portraitWidth;
    const double usable = t.orientedPageSize().width() - t.marginLeft - t.marginRight;
    // With 190 mm usable and widths of 100 and 280 the scale is 0.5, giving 50 and 140 mm. Without
    // any width it is 0, which avoids a division by zero.
    const double scale = natural > 0 ? usable / natural : 0;

    ReportBand titleBand = band(BandType::ReportTitle, QStringLiteral("Titulo"), 18);
    titleBand.objects.push_back(textObject(QRectF(0, 0, usable / 2, 5), company, 8, false, Qt::AlignLeft));
    titleBand.objects.push_back(
        textObject(QRectF(usable / 4, 0, usable / 2, 5), header, 9, true, Qt::AlignHCenter));
    titleBand.objects.push_back(textObject(QRectF(0, 7, usable, 8), title, 12, true, Qt::AlignHCenter));
    t.bands.push_back(std::move(titleBand));

    ReportBand captions = band(BandType::PageHeader, QStringLiteral("Colunas"), kRowMm + 1);
    ReportBand rows = band(BandType::MasterData, QStringLiteral("Linhas"), kRowMm);
    rows.dataSet = dataSet;
    ReportBand footer = band(BandType::Summary, QStringLiteral("Totais"), kRowMm + 1);
    double x = 0;
    bool anyFooter = false;
    for (const GridPrintColumn& c : columns) {
        const double w = std::max(0.0, c.width) * scale;
        captions.objects.push_back(textObject(QRectF(x, 0, w, kRowMm), c.caption, 8, true, c.align));
        ReportObject value = textObject(QRectF(x, 0, w, kRowMm), QString(), 8, false, c.align);
        value.name = c.field;
        try {
            value.parts = {TextPart{QString(), Expr::parse(dataSet + QLatin1Char('.') + c.field)}};
        } catch (const ExprError&) {
            value.parts = {}; // a name the expressions cannot spell stays empty
        }
        rows.objects.push_back(std::move(value));
        // The band is added only if some column has a footer text; otherwise no empty band or
        // stray line follows the last row.
        if (!c.footer.isEmpty()) {
            anyFooter = true;
            footer.objects.push_back(textObject(QRectF(x, 1, w, kRowMm), c.footer, 8, true, c.align));
        }
        x += w;
    }
    captions.objects.push_back(line(0, kRowMm + 0.5, usable));
    t.bands.push_back(std::move(captions));
    t.bands.push_back(std::move(rows));
    if (anyFooter) {
        footer.objects.push_back(line(0, 0.5, usable));
        t.bands.push_back(std::move(footer));
    }
    ReportBand pageFooter = band(BandType::PageFooter, QStringLiteral("Rodape"), 8);
    ReportObject date = textObject(QRectF(0, 2, usable / 2, 5), QString(), 8, false, Qt::AlignLeft);
    date.parts = {TextPart{QString(), Expr::parse(QStringLiteral("Date"))}};
    date.format = QStringLiteral("dd-MM-yyyy");
    pageFooter.objects.push_back(date);
    ReportObject page = textObject(QRectF(usable / 2, 2, usable / 2, 5), QString(), 8, false, Qt::AlignRight);
    // The bracketed names are expressions, worked out anew for each page.
    page.parts = parseTextParts(QStringLiteral("Página [Page] de [TotalPages]"));
    pageFooter.objects.push_back(page);
    t.bands.push_back(std::move(pageFooter));
    return t;
}

} // namespace kv::report
