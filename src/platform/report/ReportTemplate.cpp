/*
 * Reads report templates from XML and checks them before use. A path goes through a guarded file
 * read, then a pull parser that fills one template in document order, then a check of how the
 * bands fit together. Problems found on the way are thrown as ReportError, with text that names
 * the template and, where known, the line, band and object. The remaining functions answer
 * questions about a query's text, a band type's XML name and the data sets a template refers to.
 */
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::report {

// Keeps the text twice: as UTF-8 for what(), which is why a catcher must decode it with fromUtf8,
// and as the original QString.
ReportError::ReportError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

// Gives the first band of the type in template order. Group headers, group footers and masterData
// bands may repeat, so callers that need all of them must walk the list. The pointer goes stale
// when the list of bands changes or the template is destroyed.
const ReportBand* ReportTemplate::band(BandType type) const {
    for (const ReportBand& b : bands)
        if (b.type == type) return &b;
    return nullptr;
}

QString placeText(const QString& templateName, int line, const QString& band, const QString& object) {
    QStringList where;
    if (line > 0) where << QStringLiteral("linha %1").arg(line);
    if (!band.isEmpty()) where << QStringLiteral("banda \"%1\"").arg(band);
    if (!object.isEmpty()) where << QStringLiteral("objecto \"%1\"").arg(object);
    QString text = QStringLiteral("Modelo \"%1\"").arg(templateName);
    if (!where.isEmpty()) text += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

namespace {

struct BandName {
    const char* xml;
    BandType type;
};
// Serves both directions: readBand looks up the XML name and bandTypeName looks up the type, so a
// new band type needs its entry here.
const BandName kBands[] = {{"reportTitle", BandType::ReportTitle}, {"pageHeader", BandType::PageHeader},
                           {"groupHeader", BandType::GroupHeader}, {"masterData", BandType::MasterData},
                           {"detailData", BandType::DetailData},   {"groupFooter", BandType::GroupFooter},
                           {"pageFooter", BandType::PageFooter},   {"summary", BandType::Summary}};

// Parser for a single template. The reader moves only forward, so each read method must take what
// it needs from the current start tag and then leave the reader at that element's end tag. The
// names of the current band and object are kept alongside so that fail can say where it happened.
class TemplateReader {
public:
    TemplateReader(const QByteArray& xml, const QString& name) : m_xml(xml), m_name(name) {}

    ReportTemplate read() {
        m_t.name = m_name;
        if (!m_xml.readNextStartElement()) fail(QStringLiteral("não é um modelo de relatório"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("o elemento principal deve ser <report>, não <%1>").arg(m_xml.name()));
        m_t.title = attr(QStringLiteral("title"));
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page"))
                readPage();
            else if (n == QLatin1String("font")) {
                // Objects copy the report font when they are read, so a font element affects only
                // the bands that follow it. A second one builds on the first.
                m_t.font = readFont(m_t.font);
                m_xml.skipCurrentElement();
            } else if (n == QLatin1String("variable")) {
                const QString v = attr(QStringLiteral("name"));
                if (v.isEmpty()) fail(QStringLiteral("variável sem nome"));
                m_t.variables << v;
                // Names and values are parallel lists: append to both or the indexes no longer
                // match. A missing value is stored as an empty string.
                m_t.variableValues << attr(QStringLiteral("value"));
                m_xml.skipCurrentElement();
            } else if (n == QLatin1String("dataset")) {
                ReportQuery q;
                // Taken before the text is read, because that moves the reader to the end tag; a
                // long query would otherwise be reported at its last line.
                q.line = static_cast<int>(m_xml.lineNumber());
                q.name = attr(QStringLiteral("name"));
                if (q.name.isEmpty()) fail(QStringLiteral("conjunto de dados sem nome"));
                q.sql = m_xml.readElementText().trimmed();
                if (!IsSingleSelect(q.sql))
                    fail(QStringLiteral("o conjunto de dados \"%1\" só pode ser uma consulta SELECT")
                             .arg(q.name),
                         q.line);
                m_t.queries.push_back(q);
            } else if (n == QLatin1String("band"))
                readBand();
            else
                fail(QStringLiteral("elemento desconhecido <%1>").arg(n));
        }
        // The loop ends in the same way at the closing tag and on malformed XML, so without this
        // test a truncated file would pass as a shorter template.
        if (m_xml.hasError()) fail(m_xml.errorString());
        checkStructure();
        // Moves the result out, so a reader object can be used for one read only.
        return std::move(m_t);
    }

private:
    // Without an explicit line the reader's present position is reported; checks made after
    // parsing must pass the stored one. Being noreturn, it lets the methods that return a value
    // end in a call to it.
    [[noreturn]] void fail(const QString& what, int line = -1) const {
        throw ReportError(
            placeText(m_name, line >= 0 ? line : static_cast<int>(m_xml.lineNumber()), m_band, m_object) +
            QStringLiteral(": ") + what);
    }

    // Gives an empty string for a missing attribute as well as an empty one; use has() where that
    // matters. Attributes belong to the current start tag and are gone once the reader moves on.
    QString attr(const QString& name) const { return m_xml.attributes().value(name).toString(); }
    bool has(const QString& name) const { return m_xml.attributes().hasAttribute(name); }

    // The fallback covers only a missing attribute; one that is present but empty fails. Numbers
    // use a decimal point whatever the locale, so "12.5" is read and "12,5" is refused.
    double number(const QString& name, double fallback) const {
        if (!has(name)) return fallback;
        bool ok = false;
        const double v = attr(name).toDouble(&ok);
        if (!ok) fail(QStringLiteral("o atributo %1 não é um número: \"%2\"").arg(name, attr(name)));
        return v;
    }
    // Accepts true, false, 1 and 0 in any letter case; another word such as "yes" is an error and
    // does not take the fallback.
    bool flag(const QString& name, bool fallback) const {
        if (!has(name)) return fallback;
        const QString v = attr(name).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1")) return true;
        if (v == QLatin1String("false") || v == QLatin1String("0")) return false;
        fail(QStringLiteral("o atributo %1 deve ser true ou false: \"%2\"").arg(name, attr(name)));
    }
    // The fallback is returned unchecked, which lets background use an invalid QColor to mean that
    // none was given.
    QColor colour(const QString& name, const QColor& fallback) const {
        if (!has(name)) return fallback;
        const QColor c = QColor::fromString(attr(name));
        if (!c.isValid()) fail(QStringLiteral("cor inválida: \"%1\"").arg(attr(name)));
        return c;
    }
    // Turns a syntax error into a ReportError, so a bad expression is reported when the template
    // loads, with its place, and not when the report runs.
    Expr expression(const QString& text) const {
        try {
            return Expr::parse(text);
        } catch (const ExprError& e) {
            fail(QStringLiteral("expressão \"%1\": %2").arg(text, e.message()));
        }
    }

    // Starts from a copy of the font passed in and changes only the attributes present: a base of
    // size 10 with bold="1" gives size 10 bold. The resulting size must be above 0 and at most
    // 500.
    ReportFont readFont(ReportFont f) const {
        if (has(QStringLiteral("family"))) f.family = attr(QStringLiteral("family"));
        f.size = number(QStringLiteral("size"), f.size);
        if (f.size <= 0 || f.size > 500) fail(QStringLiteral("tamanho de letra inválido"));
        f.bold = flag(QStringLiteral("bold"), f.bold);
        f.italic = flag(QStringLiteral("italic"), f.italic);
        f.underline = flag(QStringLiteral("underline"), f.underline);
        return f;
    }

    void readPage() {
        const QString size = attr(QStringLiteral("size")).toUpper();
        if (size == QLatin1String("A4") || size.isEmpty())
            m_t.pageSize = {210, 297};
        else if (size == QLatin1String("A5"))
            m_t.pageSize = {148, 210};
        else if (size == QLatin1String("A3"))
            m_t.pageSize = {297, 420};
        else if (size == QLatin1String("LETTER"))
            m_t.pageSize = {215.9, 279.4};
        else
            fail(QStringLiteral("tamanho de página desconhecido: \"%1\"").arg(attr(QStringLiteral("size"))));
        // Explicit measures override the named size one at a time: size="A5" with height="100"
        // gives 148 by 100.
        m_t.pageSize.setWidth(number(QStringLiteral("width"), m_t.pageSize.width()));
        m_t.pageSize.setHeight(number(QStringLiteral("height"), m_t.pageSize.height()));
        const QString o = attr(QStringLiteral("orientation"));
        if (!o.isEmpty() && o != QLatin1String("portrait") && o != QLatin1String("landscape"))
            fail(QStringLiteral("orientação desconhecida: \"%1\"").arg(o));
        m_t.landscape = o == QLatin1String("landscape");
        m_t.marginLeft = number(QStringLiteral("left"), 10);
        m_t.marginTop = number(QStringLiteral("top"), 10);
        m_t.marginRight = number(QStringLiteral("right"), 10);
        m_t.marginBottom = number(QStringLiteral("bottom"), 10);
        m_t.printer = attr(QStringLiteral("printer"));
        // The margins are checked against the page as turned, so size, orientation and margins
        // must all be set by now. Equality fails too: on an upright A4, 105 left and 105 right
        // leave no width.
        const QSizeF s = m_t.orientedPageSize();
        if (s.width() <= m_t.marginLeft + m_t.marginRight || s.height() <= m_t.marginTop + m_t.marginBottom)
            fail(QStringLiteral("as margens não deixam espaço na página"));
        m_xml.skipCurrentElement();
    }

    void readBand() {
        ReportBand b;
        b.line = static_cast<int>(m_xml.lineNumber());
        const QString type = attr(QStringLiteral("type"));
        bool known = false;
        for (const BandName& n : kBands)
            if (type == QLatin1String(n.xml)) {
                b.type = n.type;
                known = true;
            }
        // The name is settled before an unknown type is refused, so that the message can say which
        // band it was.
        b.name = attr(QStringLiteral("name"));
        if (b.name.isEmpty()) b.name = type;
        m_band = b.name;
        if (!known) fail(QStringLiteral("tipo de banda desconhecido: \"%1\"").arg(type));
        b.height = number(QStringLiteral("height"), 0);
        if (b.height < 0) fail(QStringLiteral("altura negativa"));
        b.canShrink = flag(QStringLiteral("canShrink"), false);
        b.newPage = flag(QStringLiteral("newPage"), false);
        b.dataSet = attr(QStringLiteral("dataset"));
        const bool data = b.type == BandType::MasterData || b.type == BandType::DetailData;
        if (data && b.dataSet.isEmpty()) fail(QStringLiteral("banda de dados sem atributo dataset"));
        if (!data && !b.dataSet.isEmpty()) fail(QStringLiteral("só as bandas de dados têm dataset"));
        const QString link = attr(QStringLiteral("link"));
        if (!link.isEmpty()) {
            if (b.type != BandType::DetailData) fail(QStringLiteral("só a banda de detalhe tem link"));
            // Splits at the first "=": "CLIENTE = CODIGO" gives detail field CLIENTE and master
            // field CODIGO, both trimmed. Anything after a second "=" stays in the master field.
            b.linkDetailField = link.section(QLatin1Char('='), 0, 0).trimmed();
            b.linkMasterField = link.section(QLatin1Char('='), 1).trimmed();
            if (b.linkDetailField.isEmpty() || b.linkMasterField.isEmpty())
                fail(QStringLiteral("link deve ser CAMPO_DETALHE=CAMPO_MESTRE: \"%1\"").arg(link));
        }
        if (b.type == BandType::GroupHeader) {
            const QString c = attr(QStringLiteral("condition"));
            if (c.isEmpty()) fail(QStringLiteral("cabeçalho de grupo sem condition"));
            b.condition = expression(c);
        }
        while (m_xml.readNextStartElement()) b.objects.push_back(readObject());
        // Cleared so that an error in a later element of the report is not blamed on this band.
        m_band.clear();
        m_t.bands.push_back(std::move(b));
    }

    ReportObject readObject() {
        ReportObject o;
        o.line = static_cast<int>(m_xml.lineNumber());
        const auto n = m_xml.name().toString();
        o.name = attr(QStringLiteral("name"));
        // An unnamed object is called after its element and line, such as "text da linha 14", so
        // messages can still point to it.
        if (o.name.isEmpty()) o.name = QStringLiteral("%1 da linha %2").arg(n).arg(o.line);
        m_object = o.name;
        static const QHash<QString, ObjectType> types = {{QStringLiteral("text"), ObjectType::Text},
                                                         {QStringLiteral("field"), ObjectType::Text},
                                                         {QStringLiteral("image"), ObjectType::Image},
                                                         {QStringLiteral("line"), ObjectType::Line},
                                                         {QStringLiteral("rect"), ObjectType::Rect},
                                                         {QStringLiteral("barcode"), ObjectType::Barcode},
                                                         {QStringLiteral("richtext"), ObjectType::RichText}};
        if (!types.contains(n)) fail(QStringLiteral("objecto desconhecido <%1>").arg(n));
        o.type = types.value(n);
        if (o.type == ObjectType::Line) {
            const double x1 = number(QStringLiteral("x1"), 0), y1 = number(QStringLiteral("y1"), 0);
            // A missing end coordinate repeats the start, so leaving out x2 gives a vertical line.
            // The rectangle holds differences, and a line drawn from 10 to 5 has width -5; that is
            // why the test for negative sizes applies only to the other objects.
            o.rect =
                QRectF(x1, y1, number(QStringLiteral("x2"), x1) - x1, number(QStringLiteral("y2"), y1) - y1);
        } else {
            o.rect = QRectF(number(QStringLiteral("x"), 0), number(QStringLiteral("y"), 0),
                            number(QStringLiteral("w"), 0), number(QStringLiteral("h"), 0));
            if (o.rect.width() < 0 || o.rect.height() < 0) fail(QStringLiteral("largura ou altura negativa"));
        }
        // From here to the switch only attributes are read. This has to come first, because the
        // branches below move the reader past the start tag.
        o.font = readFont(m_t.font);
        o.format = attr(QStringLiteral("format"));
        o.wrap = flag(QStringLiteral("wrap"), true);
        o.canGrow = flag(QStringLiteral("canGrow"), false);
        o.canShrink = flag(QStringLiteral("canShrink"), false);
        o.color = colour(QStringLiteral("color"), Qt::black);
        o.background = colour(QStringLiteral("background"), QColor());
        o.border = number(QStringLiteral("border"), 0);
        o.borderColor = colour(QStringLiteral("borderColor"), Qt::black);
        o.lineWidth = number(QStringLiteral("width"), 0.2);
        o.keepAspect = flag(QStringLiteral("keepAspect"), true);
        o.showText = flag(QStringLiteral("showText"), true);
        o.align = alignment();
        if (has(QStringLiteral("expr"))) o.expr = expression(attr(QStringLiteral("expr")));

        // Each branch must finish the element, by reading its text or skipping it; otherwise the
        // loop in readBand would meet this object's own children or end tag.
        switch (o.type) {
        case ObjectType::Text:
            if (n == QLatin1String("field")) {
                if (o.expr.isEmpty()) fail(QStringLiteral("campo sem expr"));
                // A field becomes a text object with a single part that has an expression and no
                // literal text, so both kinds carry their content in parts.
                o.parts = {TextPart{QString(), o.expr}};
                m_xml.skipCurrentElement();
            } else {
                o.parts = textParts(m_xml.readElementText());
            }
            break;
        case ObjectType::RichText:
            o.parts = textParts(m_xml.readElementText());
            break;
        case ObjectType::Image:
            o.file = attr(QStringLiteral("file"));
            // The two tests are equal when both are missing or both are given, so exactly one
            // source must be present.
            if (o.file.isEmpty() == o.expr.isEmpty())
                fail(QStringLiteral("imagem com file ou expr (um deles)"));
            // Pictures sit beside the template: a bare file name, never a path.
            if (o.file.contains(QLatin1Char('/')) || o.file.contains(QLatin1Char('\\')) ||
                o.file == QLatin1String("..") || o.file == QLatin1String("."))
                fail(QStringLiteral("o ficheiro da imagem deve ser um nome simples: \"%1\"").arg(o.file));
            m_xml.skipCurrentElement();
            break;
        case ObjectType::Barcode:
            // Lower-cased before the comparison, so "EAN13" is accepted.
            o.barcodeType = attr(QStringLiteral("type")).toLower();
            if (o.barcodeType.isEmpty()) o.barcodeType = QStringLiteral("code128");
            if (o.barcodeType != QLatin1String("code128") && o.barcodeType != QLatin1String("ean13"))
                fail(QStringLiteral("código de barras desconhecido: \"%1\"").arg(o.barcodeType));
            if (o.expr.isEmpty()) fail(QStringLiteral("código de barras sem expr"));
            m_xml.skipCurrentElement();
            break;
        default:
            m_xml.skipCurrentElement();
        }
        m_object.clear();
        return o;
    }

    // Combines one horizontal and one vertical flag, left and top by default. The words are
    // matched in lower case only, and "center" is valid in both directions.
    Qt::Alignment alignment() const {
        Qt::Alignment a;
        const QString h = attr(QStringLiteral("align"));
        if (h.isEmpty() || h == QLatin1String("left"))
            a |= Qt::AlignLeft;
        else if (h == QLatin1String("center"))
            a |= Qt::AlignHCenter;
        else if (h == QLatin1String("right"))
            a |= Qt::AlignRight;
        else if (h == QLatin1String("justify"))
            a |= Qt::AlignJustify;
        else
            fail(QStringLiteral("alinhamento desconhecido: \"%1\"").arg(h));
        const QString v = attr(QStringLiteral("valign"));
        if (v.isEmpty() || v == QLatin1String("top"))
            a |= Qt::AlignTop;
        else if (v == QLatin1String("center"))
            a |= Qt::AlignVCenter;
        else if (v == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else
            fail(QStringLiteral("alinhamento vertical desconhecido: \"%1\"").arg(v));
        return a;
    }

    QVector<TextPart> textParts(const QString& text) {
        // The text was read by the caller just before this call; a nested element or broken XML
        // shows up only as an error on the reader, and has to be caught before partial text is
        // parsed.
        if (m_xml.hasError()) fail(m_xml.errorString());
        try {
            return parseTextParts(text);
        } catch (const ExprError& e) {
            fail(e.message());
        }
    }

    // Runs after the whole report is read, since a detail band or group header may stand before
    // the masterData band it needs. Messages use the stored band lines because the reader is
    // already at the end.
    void checkStructure() {
        // Indexed by the numeric value of BandType, so the array must grow if a type gets a value
        // of 8 or more. Group bands are counted apart and may repeat, as may masterData.
        int count[8] = {};
        int groupHeaders = 0, groupFooters = 0;
        const ReportBand* master = nullptr;
        for (const ReportBand& b : m_t.bands) {
            m_band = b.name;
            const int i = static_cast<int>(b.type);
            if (b.type == BandType::GroupHeader)
                ++groupHeaders;
            else if (b.type == BandType::GroupFooter)
                ++groupFooters;
            else if (++count[i] > 1 && b.type != BandType::MasterData)
                fail(QStringLiteral("só pode haver uma banda deste tipo"), b.line);
            // Later data bands print after the first, which the groups and details follow.
            if (b.type == BandType::MasterData && !master) master = &b;
        }
        for (const ReportBand& b : m_t.bands) {
            m_band = b.name;
            if ((b.type == BandType::DetailData || b.type == BandType::GroupHeader) && !master)
                fail(QStringLiteral("esta banda precisa de uma banda masterData"), b.line);
            // Headers without a footer are allowed, the reverse is not: two headers and one footer
            // pass, while one header and two footers fail, reported at the first footer.
            if (b.type == BandType::GroupFooter && groupFooters > groupHeaders)
                fail(QStringLiteral("rodapé de grupo sem cabeçalho de grupo"), b.line);
        }
        m_band.clear();
    }

    QXmlStreamReader m_xml;
    QString m_name;
    ReportTemplate m_t;
    // Empty outside a band or object, which makes placeText leave that part out.
    QString m_band, m_object;
};

} // namespace

bool IsSingleSelect(const QString& sql) {
    // Trailing semicolons are tolerated, so "SELECT 1;;" passes. One followed by a blank and
    // another semicolon is not fully stripped, and the scan below refuses it.
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s.chop(1);
    // One statement: no ";" outside quoted text.
    QChar quote;
    // Holds the quote character that is open, or null outside quotes. A doubled quote closes and
    // reopens at once, so the semicolon in 'a'';b' still counts as quoted.
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            return false;
        }
    }
    // The first word decides, in any letter case, and WITH is accepted for queries that begin with
    // common table expressions. Empty text has an empty first word and is refused.
    const QString first = s.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    return first == QLatin1String("SELECT") || first == QLatin1String("WITH");
}

// Gives an empty string for a type that has no entry in the table.
QString bandTypeName(BandType type) {
    for (const BandName& n : kBands)
        if (n.type == type) return QString::fromLatin1(n.xml);
    return {};
}

// The name is used for messages and stored in the template; it is not opened as a file. The folder
// is not set here, so callers with a file should use LoadReportTemplate.
ReportTemplate ParseReportTemplate(const QByteArray& xml, const QString& name) {
    return TemplateReader(xml, name).read();
}

QByteArray ReadReportTemplateFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Opened without waiting, so a FIFO named as a template is refused rather than waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw ReportError(
            QStringLiteral("Modelo \"%1\": o ficheiro não existe ou não pode ser lido").arg(name));
    QFile f;
    // Once this succeeds the QFile owns the descriptor and closes it on every later throw; until
    // then it has to be closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ReportError(
            QStringLiteral("Modelo \"%1\": o ficheiro não existe ou não pode ser lido").arg(name));
    }
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file checked is the one read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw ReportError(
            QStringLiteral("Modelo \"%1\": não é um ficheiro comum (é uma pasta, um dispositivo ou uma fila)")
                .arg(name));
    const auto tooLarge = [&] {
        return ReportError(QStringLiteral("Modelo \"%1\": o ficheiro é demasiado grande (mais de %2 MB)")
                               .arg(name)
                               .arg(kMaxTemplateBytes >> 20));
    };
    // Refuses by the reported size before reading anything; the second test, after the read,
    // covers growth since then.
    if (st.st_size > kMaxTemplateBytes) throw tooLarge();
    // Read no further than the bound even if the file grows meanwhile.
    QByteArray data = f.read(kMaxTemplateBytes + 1);
    // The read asked for one byte more than allowed: exactly the limit is accepted, and that extra
    // byte shows there was more.
    if (data.size() > kMaxTemplateBytes) throw tooLarge();
    // A failed read can return little or no data, so the error state tells it from a short file.
    // An empty file is returned as it is, and the parser then refuses it.
    if (f.error() != QFileDevice::NoError)
        throw ReportError(
            QStringLiteral("Modelo \"%1\": o ficheiro não pode ser lido (%2)").arg(name, f.errorString()));
    return data;
}

ReportTemplate LoadReportTemplate(const QString& path) {
    const QFileInfo info(path);
    ReportTemplate t = ParseReportTemplate(ReadReportTemplateFile(path), info.fileName());
    // Stored as an absolute path, so it stays right if the working directory changes after
    // loading.
    t.folder = info.absolutePath();
    return t;
}

// Collects the names used by bands and expressions in template order, not the queries the template
// defines, so an unused query is not listed. Names differing only in case count as one and the
// first spelling is kept: "Clientes" then "CLIENTES" gives "Clientes".
QStringList DataSetsNamed(const ReportTemplate& t) {
    QStringList out;
    const auto nome = [&out](const QString& n) {
        if (!n.isEmpty() && !out.contains(n, Qt::CaseInsensitive)) out << n;
    };
    const auto campos = [&nome](const Expr& e) {
        e.visit([&nome](const ExprNode& n) {
            if (n.kind == ExprNode::Field) nome(n.name);
        });
    };
    for (const ReportBand& b : t.bands) {
        nome(b.dataSet);
        // Only group headers have a condition, so other bands pass an empty expression to visit.
        campos(b.condition);
        for (const ReportObject& o : b.objects) {
            // A field object holds the same expression here and in its single part; the duplicate
            // test in nome absorbs the second visit.
            campos(o.expr);
            for (const TextPart& p : o.parts) campos(p.expr);
        }
    }
    return out;
}

} // namespace kv::report
