/*
 * Turns a paginated report into a PDF by letting a page source paint each of its pages through one
 * painter onto a PDF writer. The bytes go to a temporary save file, and the target name changes
 * hands only at the final commit, after painter and writer are finished. Failures, including
 * exceptions thrown while a page is painted, come back as false with a Portuguese message for the
 * caller.
 */
#include "platform/report/ReportPdf.h"

#include "platform/report/ReportEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace kv::report {

namespace {

QString xmlEscaped(const QString& s) {
    return s.toHtmlEscaped();
}

QByteArray xmpMetadata(const PdfProperties& p) {
    // The four values go into one arg call, which fills all places in a single pass, so a title
    // that itself holds "%2" is not filled in again. Each is escaped because "&" or "<" would
    // break the XML.
    const QString xmp =
        QStringLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                       "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                       "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                       "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt>"
                       "</dc:description>\n"
                       "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
                       "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>")
            .arg(xmlEscaped(p.title), xmlEscaped(p.author), xmlEscaped(p.subject), xmlEscaped(p.creator));
    return xmp.toUtf8();
}

} // namespace

bool ExportToPdf(PageSource& source, const QString& path, const PdfProperties& properties, QString* error) {
    // The error pointer may be null; returning false here lets each failure be a single return
    // statement.
    const auto failWith = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // Tested before the save file is opened, so an empty report leaves an existing file at the
    // path untouched.
    if (source.pageCount() <= 0) return failWith(QStringLiteral("O relatório não tem páginas."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failWith(QStringLiteral("Não foi possível criar o ficheiro \"%1\".").arg(path));
    {
        // The inner block makes the writer end before commit, while the file it writes to is still
        // open.
        QPdfWriter writer(&file);
        // One painter unit then equals one unit of the page source, so pages paint without
        // scaling.
        writer.setResolution(static_cast<int>(PageSource::kUnitsPerInch));
        writer.setPageSize(QPageSize(source.pageSizeMm(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(properties.title.isEmpty() ? source.title() : properties.title);
        writer.setCreator(properties.creator);
        // This copy carries the title fallback into the metadata packet, which must agree with the
        // title set on the writer. Author and subject reach the PDF only through that packet.
        PdfProperties p = properties;
        if (p.title.isEmpty()) p.title = source.title();
        writer.setDocumentXmpMetadata(xmpMetadata(p));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            return failWith(QStringLiteral("Não foi possível escrever o ficheiro \"%1\".").arg(path));
        }
        const int n = source.pageCount();
        try {
            for (int i = 0; i < n; ++i) {
                // Beginning the painter already opened the first page; a break before it would
                // leave a blank sheet in front.
                if (i > 0) writer.newPage();
                source.paintPage(i, painter);
            }
        } catch (const std::exception& e) {
            // A data set closed or changed under the report: no half-written file.
            painter.end();
            file.cancelWriting();
            return failWith(QString::fromUtf8(e.what()));
        }
        painter.end();
    }
    if (!file.commit())
        return failWith(QStringLiteral("Não foi possível gravar o ficheiro \"%1\".").arg(path));
    return true;
}

} // namespace kv::report
