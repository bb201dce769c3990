#pragma once

#include "platform/report/ReportExpr.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <stdexcept>
#include <vector>

namespace kv::report {

// A template that cannot be read or run: the message names the template and the
// place (line, band, object).
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

enum class BandType {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    DetailData,
    GroupFooter,
    PageFooter,
    Summary
};
enum class ObjectType { Text, Image, Line, Rect, Barcode, RichText };

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Geometry in millimetres from the band's top left corner.
struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;
    int line = 0;
    QRectF rect;
    // text, field and rich text
    QVector<TextPart> parts;
    QString format;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = true;
    bool canGrow = false;
    bool canShrink = false;
    ReportFont font;
    QColor color = Qt::black;
    QColor background; // invalid: none
    double border = 0; // mm, 0: none
    QColor borderColor = Qt::black;
    // image (a file beside the template, or an expression giving the picture's bytes)
    QString file;
    bool keepAspect = true;
    // image and bar code
    Expr expr;
    // line and rectangle
    double lineWidth = 0.2;
    // bar code: "code128" or "ean13"
    QString barcodeType;
    bool showText = true;
};

struct ReportBand {
    BandType type = BandType::MasterData;
    QString name;
    int line = 0;
    double height = 0; // mm
    bool canShrink = false;
    bool newPage = false;                     // starts on a fresh page (not the first band of the report)
    QString dataSet;                          // data bands
    QString linkDetailField, linkMasterField; // detail band: DETAIL=MASTER
    Expr condition;                           // group header
    std::vector<ReportObject> objects;
};

// A data set the template brings itself: a SELECT run in a read-only transaction.
struct ReportQuery {
    QString name;
    QString sql;
    int line = 0;
};

struct ReportTemplate {
    QString name;   // as the messages name it (the file name)
    QString folder; // where pictures named by file are looked for
    QSizeF pageSize{210, 297};
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool landscape = false;
    QString printer; // "Default" or a printer's name
    QString title;
    ReportFont font;
    QStringList variables; // declared report variables (their default values below)
    QStringList variableValues;
    std::vector<ReportBand> bands;
    std::vector<ReportQuery> queries;

    const ReportBand* band(BandType type) const;
    QSizeF orientedPageSize() const {
        return landscape ? QSizeF(pageSize.height(), pageSize.width()) : pageSize;
    }
};

// Reads a template from its XML text; `name` is what messages call it.
ReportTemplate ParseReportTemplate(const QByteArray& xml, const QString& name);
// A template is a page or two of text; a file far larger is none.
inline constexpr qint64 kMaxTemplateBytes = qint64(16) << 20;
// The bytes of a template file: a regular file of at most kMaxTemplateBytes, read
// without waiting on devices or FIFOs; throws ReportError ("Modelo ...") otherwise.
QByteArray ReadReportTemplateFile(const QString& path);
// Reads a template file; throws ReportError when it is missing or does not parse.
ReportTemplate LoadReportTemplate(const QString& path);

// "Modelo \"x\" (linha 3, banda \"Linhas\", objecto \"Total\"): ..."
QString placeText(const QString& templateName, int line, const QString& band, const QString& object);

QString bandTypeName(BandType type);

// One SELECT (or WITH … SELECT) statement and nothing after it.
bool IsSingleSelect(const QString& sql);

// The data sets a template binds to: its data bands' and those its expressions read
// fields of, each once, in the order first met (its own queries among them).
QStringList DataSetsNamed(const ReportTemplate& t);

} // namespace kv::report
