/*
 * Tests the report engine from an XML template to the finished page. A test typically writes a
 * template, opens it with data sets bound by name, exports a PDF, and inspects that with the
 * pdftotext, pdfinfo and similar tools, since layout faults show up in the output and not in the
 * engine's objects. Faulty templates are expected to yield a null report and one message, caught
 * by the Messages sink. The data sets are passed as plain pointers, so they are kept alive as long
 * as the report is used.
 */
#include "ReportTestSupport.h"
#include "TestSupport.h"

#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"
#include "platform/ui/ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

using namespace kv::report;
using kvtest::DocumentFixture;

namespace {

// As pdftotext gives it: the locale's group separator is a no-break space.
QString money(double v) {
    // Locale data may use either of two no-break spaces between groups, U+00A0 or the narrow
    // U+202F. Both become a plain space, so the expected text does not depend on which it is.
    return kv::formatWithMask(v, QStringLiteral("#,##0.00"))
        .replace(QChar(0xA0), QLatin1Char(' '))
        .replace(QChar(0x202F), QLatin1Char(' '));
}

// Collects what the engine tells the user.
struct Messages {
    // One entry for each message in order of arrival, so the size tells how many the user would
    // have seen. Declared before the sink, it is still there when the sink is removed.
    QStringList errors;
    // The callback captures this, so a Messages object must stay where it was made: a copy would
    // go on filling the first one's list.
    kv::ScopedMessageSink sink{[this](kv::MessageKind, const QString&, const QString& text) {
        errors << text;
        return 0;
    }};
};

// Replaces a file of the same name, so a loop can reuse one. The file is closed as the function
// returns, which puts its content on disk before OpenReport reads it.
QString writeTemplate(const kvtest::TempDir& dir, const QString& name, const QString& xml) {
    QFile f(dir.file(name));
    f.open(QIODevice::WriteOnly);
    f.write(xml.toUtf8());
    return f.fileName();
}

// The top of the first word equal to `word` in a PDF's first page (points), or -1.
double wordTop(const QString& pdf, const QString& word) {
    // With -bbox the tool gives each word with its box. The y values grow down the page, so a
    // larger result means lower on the paper.
    const QString html = kvtest::runTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>%1</word>")
                                    .arg(QRegularExpression::escape(word)));
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The names must be those used inside the stored template. The report gets pointers into the
// fixture, so the fixture has to outlive it.
std::unique_ptr<Report> openDocuments(DocumentFixture& fx) {
    return OpenReport(kvtest::reportData(QStringLiteral("documentos.xml")),
                      {{QStringLiteral("DBDocumentos"), fx.docs.get()},
                       {QStringLiteral("DBDocumentosLinhas"), fx.linhas.get()}});
}

} // namespace

// The full path on a stored template: three documents of 40 lines, two customers, totals for each
// and overall. It checks file properties, fonts, text, order and page breaks.
TEST(ReportEngine, DocumentsWithLinesGroupedByCustomerToPdf) {
    DocumentFixture fx(3, 40);
    kvtest::TempDir dir;
    auto report = openDocuments(fx);
    ASSERT_TRUE(report);
    // 257 mm between header and footer: 42 bands on the first page, 41 on the
    // second, the last 28 lines with both totals on the third.
    EXPECT_EQ(report->pageCount(), 3);
    const QString pdf = dir.file(QStringLiteral("documentos.pdf"));
    PdfProperties props;
    props.creator = QStringLiteral("Brontavic® - Kelvamar (https://exemplo.pt)");
    ASSERT_TRUE(ExportToPdf(*report, pdf, props));

    const QString info = kvtest::runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Documentos por Cliente"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Brontavic® - Kelvamar (https://exemplo.pt)")))
        << info.toStdString();
    const QString meta = kvtest::runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    EXPECT_TRUE(meta.contains(QStringLiteral("Brontavic PDF export"))) << meta.toStdString();
    const QString fonts = kvtest::runTool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();
    EXPECT_FALSE(
        fonts.contains(QRegularExpression(QStringLiteral("\\sno\\s+yes\\s+yes\\s")))); // every font embedded

    const QString text =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty());
    for (int d = 1; d <= 3; ++d) {
        EXPECT_TRUE(text.contains(QStringLiteral("Documento %1").arg(1000 + d))) << d;
        for (int i = 1; i <= 40; ++i)
            EXPECT_TRUE(text.contains(DocumentFixture::description(d, i))) << d << "/" << i;
    }
    // Line i of document d is worth 100 * d + i, so a document of 40 lines comes to 4000 * d +
    // 820. Customer A has documents 1 and 2: 4000 * 3 + 1640 = 13,640. Customer B has document 3:
    // 12,820.
    const double a = 4000 * 3 + 2 * 820, b = 4000 * 3 + 820;
    const qsizetype totalA = text.indexOf(QStringLiteral("Total do cliente: ") + money(a));
    const qsizetype headerB = text.indexOf(QStringLiteral("Cliente: Cliente B"));
    const qsizetype totalB = text.indexOf(QStringLiteral("Total do cliente: ") + money(b));
    EXPECT_GE(totalA, 0);
    // indexOf gives -1 for a missing text. As each position must be greater than the one before,
    // starting from 0, these comparisons prove presence as well as order.
    EXPECT_GT(headerB, totalA);
    EXPECT_GT(totalB, headerB);
    EXPECT_GT(text.indexOf(QStringLiteral("Total geral: ") + money(a + b)), totalB);
    for (int p = 1; p <= 3; ++p) EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de 3").arg(p))) << p;
    // Pages break between bands: page 2 starts with the 7th line of the second document.
    const QString page2 = kvtest::runTool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                           QStringLiteral("2"), pdf, QStringLiteral("-")});
    // Looking for the lines on both sides of the break pins it exactly: a band more or less on the
    // first page fails one of the two.
    EXPECT_FALSE(page2.contains(DocumentFixture::description(2, 6)));
    EXPECT_TRUE(page2.contains(DocumentFixture::description(2, 7)));
}

// Sums at three levels run at once here, by document, by customer and by page. Each must start
// again at its own boundary without disturbing the others.
TEST(ReportEngine, NestedGroupsAndPageTotalsResetWhereTheyBelong) {
    DocumentFixture fx(3, 40);
    kvtest::TempDir dir;
    // The customer group encloses the document group, and the footers close them from the inside
    // out, so the first footer written belongs to the document. The master band has no height: it
    // prints nothing and serves to step through D, with the lines of L joined by DOC_ID=ID.
    const QString file = writeTemplate(dir, QStringLiteral("grupos.xml"), QStringLiteral(R"xml(
<report>
  <band type="groupHeader" name="Cliente" condition="D.CLIENTE" height="8" newPage="true">
    <text x="0" y="0" w="190" h="6">Cliente: [D.CLIENTE]</text>
  </band>
  <band type="groupHeader" name="Doc" condition="D.ID" height="6"><text x="0" y="0" w="190" h="5">Doc [D.NUMERO]</text></band>
  <band type="masterData" name="Mestre" dataset="D" height="0"/>
  <band type="detailData" name="Linhas" dataset="L" link="DOC_ID=ID" height="5">
    <field x="0" y="0" w="100" h="5" expr="L.DESCRICAO"/><field x="100" y="0" w="40" h="5" expr="Line"/>
  </band>
  <band type="groupFooter" height="6">
    <text x="0" y="0" w="190" h="5">Doc [D.NUMERO]: [COUNT()] linhas, [FORMATFLOAT('0.00', SUM(L.VALOR))]</text>
  </band>
  <band type="groupFooter" height="6">
    <text x="0" y="0" w="190" h="5">Total [D.CLIENTE]: [FORMATFLOAT('0.00', SUM(L.VALOR))]</text>
  </band>
  <band type="pageFooter" height="6">
    <text x="0" y="0" w="190" h="5">Soma da pagina [Page]: [FORMATFLOAT('0.00', SUM(L.VALOR))]</text>
  </band>
</report>)xml"));
    auto report =
        OpenReport(file, {{QStringLiteral("D"), fx.docs.get()}, {QStringLiteral("L"), fx.linhas.get()}});
    ASSERT_TRUE(report);
    const QString pdf = dir.file(QStringLiteral("grupos.pdf"));
    ASSERT_TRUE(ExportToPdf(*report, pdf));
    const QString text =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (int d = 1; d <= 3; ++d)
        EXPECT_TRUE(
            text.contains(QStringLiteral("Doc %1: 40 linhas, %2,00").arg(1000 + d).arg(4000 * d + 820)))
            << d;
    // Documents 1 and 2 together, 4820 + 8820. A sum not reset by the customer group would carry
    // this into customer B's 12,820.
    EXPECT_TRUE(text.contains(QStringLiteral("Total Cliente A: 13640,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total Cliente B: 12820,00")));
    // Line numbers restart with each document.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Artigo 3-01\\s+1\\n"))));
    // The page sums add up to the whole, so each counts its own page only.
    double pages = 0;
    const QRegularExpression sum(QStringLiteral("Soma da pagina \\d+: ([0-9,]+)"));
    for (auto it = sum.globalMatch(text); it.hasNext();)
        pages += it.next().captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    EXPECT_DOUBLE_EQ(pages, 26460.0) << text.toStdString();
    // The second customer starts a page of its own.
    for (int p = 1; p <= report->pageCount(); ++p) {
        const QString page = kvtest::runTool(QStringLiteral("pdftotext"),
                                             {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                              QString::number(p), pdf, QStringLiteral("-")});
        // Document 2 is the last of customer A, so none of its lines may share a page with the
        // heading of customer B. This is the work of newPage on the group header.
        if (page.contains(QStringLiteral("Cliente: Cliente B"))) {
            EXPECT_FALSE(page.contains(QStringLiteral("Artigo 2-"))) << p;
        }
    }
}

// Two master bands stand one after the other, neither inside the other. The first must run through
// all its records before the second begins.
TEST(ReportEngine, LaterDataBandsPrintInTheOrderWrittenWithTheirOwnTotals) {
    DocumentFixture fx(3, 2);
    kvtest::TempDir dir;
    // COUNT takes a band name in the summary because there is more than one data band to count.
    const QString file = writeTemplate(dir, QStringLiteral("bandas.xml"), QStringLiteral(R"xml(
<report>
  <band type="masterData" name="Docs" dataset="D" height="6"><text x="0" y="0" w="190" h="5">Doc [D.NUMERO] n.[Line]</text></band>
  <band type="masterData" name="Linhas" dataset="L" height="6">
    <text x="0" y="0" w="190" h="5">Linha [L.DESCRICAO] n.[Line] [FORMATFLOAT('0.00', L.VALOR)]</text>
  </band>
  <band type="summary" height="6">
    <text x="0" y="0" w="190" h="5">Fim [COUNT("Docs")] docs, [COUNT("Linhas")] linhas, [FORMATFLOAT('0.00', SUM(L.VALOR))]</text>
  </band>
</report>)xml"));
    auto report =
        OpenReport(file, {{QStringLiteral("D"), fx.docs.get()}, {QStringLiteral("L"), fx.linhas.get()}});
    ASSERT_TRUE(report);
    const QString pdf = dir.file(QStringLiteral("bandas.pdf"));
    ASSERT_TRUE(ExportToPdf(*report, pdf));
    // Blank lines are dropped and runs of spaces shortened, because -layout pads the text to
    // imitate the page.
    QStringList lines;
    for (const QString& l :
         kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
             .split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty()) lines << l.simplified();
    // Compares the complete output, so a line too many fails too. The second band has no link to
    // the first: its numbers run from 1 to 6 across the documents, and the sum covers all six
    // amounts, 101 + 102 + 201 + 202 + 301 + 302 = 1209.
    EXPECT_EQ(lines, QStringList({QStringLiteral("Doc 1001 n.1"), QStringLiteral("Doc 1002 n.2"),
                                  QStringLiteral("Doc 1003 n.3"), QStringLiteral("Linha Artigo 1-01 n.1 101,00"),
                                  QStringLiteral("Linha Artigo 1-02 n.2 102,00"),
                                  QStringLiteral("Linha Artigo 2-01 n.3 201,00"),
                                  QStringLiteral("Linha Artigo 2-02 n.4 202,00"),
                                  QStringLiteral("Linha Artigo 3-01 n.5 301,00"),
                                  QStringLiteral("Linha Artigo 3-02 n.6 302,00"),
                                  QStringLiteral("Fim 3 docs, 6 linhas, 1209,00")}));
}

TEST(ReportEngine, PagesPaintInAnyOrderAlike) {
    DocumentFixture fx(3, 40);
    auto report = openDocuments(fx);
    ASSERT_TRUE(report);
    const auto render = [&](int page) {
        // At 25.4 dots per inch one pixel is one millimetre, so 210 x 297 pixels hold a whole A4
        // page.
        QImage img(210, 297, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintPageOn(*report, page, p, 25.4, 25.4);
        return img;
    };
    const QImage third = render(2);
    // Another page is painted in between, so anything it left behind in the report would show in
    // the second painting of page 3. Page indexes start at 0.
    render(0);
    EXPECT_EQ(render(2), third);
    // Without this, the test would also pass if every page came out blank.
    EXPECT_NE(render(1), third);
}

TEST(ReportEngine, CanGrowTextWrapsAndPushesWhatFollows) {
    kvtest::TempDir dir;
    // Prints one record with the given text and returns the PDF's path. Both calls write the same
    // files, so the positions in the first PDF have to be measured before the second call replaces
    // it.
    const auto run = [&](const QString& description) {
        kv::MemTable t;
        t.addField(QStringLiteral("TEXTO"), kv::FieldType::String, 2000);
        t.open();
        t.append();
        t.setValue(QStringLiteral("TEXTO"), description);
        t.post();
        const QString file = writeTemplate(dir, QStringLiteral("cresce.xml"), QStringLiteral(R"(
<report>
  <band type="masterData" dataset="T" height="10">
    <field x="0" y="0" w="60" h="5" canGrow="true" expr="T.TEXTO"/>
    <text x="0" y="6" w="60" h="4">Abaixo</text>
  </band>
  <band type="summary" height="10"><text x="0" y="0" w="60" h="5">Marcador</text></band>
</report>)"));
        auto report = OpenReport(file, {{QStringLiteral("T"), &t}});
        const QString pdf = dir.file(QStringLiteral("cresce.pdf"));
        // Tests the pointer first, so a template that does not open is a failed expectation and
        // not a crash.
        EXPECT_TRUE(report && ExportToPdf(*report, pdf));
        return pdf;
    };
    QString pdf = run(QStringLiteral("Curto"));
    const double belowShort = wordTop(pdf, QStringLiteral("Abaixo"));
    const double markerShort = wordTop(pdf, QStringLiteral("Marcador"));
    // Over 300 characters in a field 60 mm wide, which cannot fit on its single line of 5 mm.
    pdf =
        run(QStringLiteral("Primeira ") + QStringLiteral("palavra ").repeated(40) + QStringLiteral("Ultima"));
    const double first = wordTop(pdf, QStringLiteral("Primeira"));
    const double last = wordTop(pdf, QStringLiteral("Ultima"));
    const double belowLong = wordTop(pdf, QStringLiteral("Abaixo"));
    const double markerLong = wordTop(pdf, QStringLiteral("Marcador"));
    // wordTop gives -1 for a word it cannot find, and the comparisons below would mean nothing
    // with that.
    ASSERT_GT(first, 0);
    EXPECT_GT(last, first + 20); // wrapped over several lines
    EXPECT_GT(belowLong, last);  // the object below moved under the grown text
    // Compares how far each moved and not where each stands: the next band must shift by the same
    // growth as the object inside the band.
    EXPECT_NEAR(markerLong - markerShort, belowLong - belowShort, 0.5); // and the next band with it
    EXPECT_GT(markerLong, markerShort + 20);
}

// A text taller than a page goes on over the next pages, under their headers and cut
// between lines: every word prints once, in order, and what follows it comes after.
TEST(ReportEngine, CanGrowTextTallerThanAPageGoesOnOverThePages) {
    kvtest::TempDir dir;
    kv::MemTable t;
    t.addField(QStringLiteral("TEXTO"), kv::FieldType::Memo);
    t.open();
    t.append();
    QStringList words;
    // The words are numbered p1 to p4000, so a lost, repeated or misplaced one can be named. No
    // other text of the template has this form.
    const int count = 4000;
    for (int i = 1; i <= count; ++i) words << QStringLiteral("p%1").arg(i);
    t.setValue(QStringLiteral("TEXTO"), words.join(QLatin1Char(' ')));
    t.post();
    // The growing field has one text above it and one below it in the same band, and a further
    // band follows. This covers a start part-way down the page as well as what comes after the
    // end.
    const QString file = writeTemplate(dir, QStringLiteral("longo.xml"), QStringLiteral(R"(
<report>
  <band type="pageHeader" height="10"><text x="0" y="0" w="60" h="5">Cabecalho</text></band>
  <band type="masterData" dataset="T" height="12">
    <text x="0" y="0" w="60" h="5">Nota:</text>
    <field x="0" y="6" w="120" h="5" canGrow="true" expr="T.TEXTO"/>
    <text x="0" y="12" w="60" h="5">Abaixo</text>
  </band>
  <band type="summary" height="10"><text x="0" y="0" w="60" h="5">Marcador</text></band>
  <band type="pageFooter" height="10"><text x="0" y="0" w="60" h="5">Rodape</text></band>
</report>)"));
    auto report = OpenReport(file, {{QStringLiteral("T"), &t}});
    ASSERT_TRUE(report);
    // More than three pages, so some in the middle hold neither the start nor the end of the text.
    ASSERT_GT(report->pageCount(), 3);
    const QString pdf = dir.file(QStringLiteral("longo.pdf"));
    ASSERT_TRUE(ExportToPdf(*report, pdf));
    const QString text = kvtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed; the empty piece after the last one is skipped.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), report->pageCount());
    // The next word expected. It is not reset between pages, so the sequence is checked across the
    // breaks as well.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Cabecalho")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Rodape")));
        const int first = next;
        for (const QString& w :
             pages[p].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (w.startsWith(QLatin1Char('p')) && w.mid(1).toInt() > 0) {
                // Stops at the first word out of place: going on would report every later word
                // too.
                ASSERT_EQ(w, QStringLiteral("p%1").arg(next));
                ++next;
            }
        // The last page is left out because it may hold just the objects that follow the text.
        if (p + 1 < pages.size()) {
            EXPECT_GT(next, first) << "a page without words";
        }
    }
    EXPECT_EQ(next, count + 1);
    // If "Abaixo" were missing from the last page its position would be -1, which is greater than
    // no other position, so this also proves that it is there.
    EXPECT_GT(pages.last().indexOf(QStringLiteral("Abaixo")),
              pages.last().indexOf(QStringLiteral("p%1").arg(count)));
    EXPECT_GT(pages.last().indexOf(QStringLiteral("Marcador")),
              pages.last().indexOf(QStringLiteral("Abaixo")));
}

// The same over the pages for a text in a title, a summary or a group band: a title of
// 30,000 words prints them all, in order, the page header on every page.
TEST(ReportEngine, CanGrowTextInEveryKindOfBandGoesOnOverThePages) {
    struct Case {
        const char* band;
        int words;
    };
    const Case cases[] = {
        {"reportTitle", 30000}, {"summary", 3000}, {"groupHeader", 3000}, {"groupFooter", 3000}};
    kvtest::TempDir dir;
    // One record makes one group and one data line, so any repeated group band or line must come
    // from the page breaks.
    kv::MemTable t;
    t.addField(QStringLiteral("G"), kv::FieldType::Integer);
    t.open();
    t.append();
    t.setValue(QStringLiteral("G"), 1);
    t.post();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        QStringList words;
        for (int i = 1; i <= c.words; ++i) words << QStringLiteral("p%1").arg(i);
        const QString band = QString::fromUtf8(c.band);
        // The long text comes from a variable because a title or summary stands outside the data
        // rows. Just the group header needs a condition, so the second argument is empty for the
        // other kinds.
        const QString grown =
            QStringLiteral("<band type=\"%1\" height=\"12\"%2>\n"
                           "  <field x=\"0\" y=\"0\" w=\"120\" h=\"5\" canGrow=\"true\" expr=\"Texto\"/>\n"
                           "  <text x=\"0\" y=\"6\" w=\"60\" h=\"5\">Abaixo</text>\n</band>\n")
                .arg(band,
                     band == QLatin1String("groupHeader") ? QStringLiteral(" condition=\"T.G\"") : QString());
        // A group footer needs a group to close. This header opens one and prints nothing.
        const QString header =
            QStringLiteral("<band type=\"groupHeader\" condition=\"T.G\" height=\"5\"/>\n");
        QString xml = QStringLiteral("<report>\n<variable name=\"Texto\"/>\n"
                                     "<band type=\"pageHeader\" height=\"10\"><text x=\"0\" y=\"0\" w=\"60\" "
                                     "h=\"5\">Cabecalho</text></band>\n");
        // Bands are written in the order they print: title and group header before the data,
        // footer and summary after it.
        if (band == QLatin1String("reportTitle") || band == QLatin1String("groupHeader")) xml += grown;
        if (band == QLatin1String("groupFooter")) xml += header;
        xml += QStringLiteral(
            "<band type=\"masterData\" dataset=\"T\" height=\"6\"><text x=\"0\" y=\"0\" w=\"60\" "
            "h=\"5\">Linha</text></band>\n");
        if (band == QLatin1String("summary") || band == QLatin1String("groupFooter")) xml += grown;
        xml += QStringLiteral("<band type=\"pageFooter\" height=\"10\"><text x=\"0\" y=\"0\" w=\"60\" "
                              "h=\"5\">Rodape</text></band>\n</report>\n");
        const QString file = writeTemplate(dir, QStringLiteral("bandas.xml"), xml);
        // Made anew for each case, so the reason printed when a template does not open is that
        // case's own.
        Messages messages;
        auto report = OpenReport(file, {{QStringLiteral("T"), &t}},
                                 {{QStringLiteral("Texto"), words.join(QLatin1Char(' '))}});
        ASSERT_TRUE(report) << messages.errors.join(QLatin1Char('|')).toStdString();
        ASSERT_GT(report->pageCount(), 2);
        const QString pdf = dir.file(QStringLiteral("bandas.pdf"));
        ASSERT_TRUE(ExportToPdf(*report, pdf));
        const QString text = kvtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_EQ(pages.size(), report->pageCount());
        int next = 1;
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Cabecalho")));
            EXPECT_TRUE(pages[p].contains(QStringLiteral("Rodape")));
            for (const QString& w :
                 pages[p].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (w.startsWith(QLatin1Char('p')) && w.mid(1).toInt() > 0) {
                    // The same walk as in the test before, one sequence over all the pages, with
                    // the header and footer required on each.
                    ASSERT_EQ(w, QStringLiteral("p%1").arg(next));
                    ++next;
                }
        }
        EXPECT_EQ(next, c.words + 1);
        // The fixed text of a band that is split belongs to its end and must not be repeated on
        // the pages it runs over.
        EXPECT_EQ(text.count(QStringLiteral("Abaixo")), 1);
        EXPECT_GT(pages.last().indexOf(QStringLiteral("Abaixo")),
                  pages.last().indexOf(QStringLiteral("p%1").arg(c.words)));
        EXPECT_EQ(text.count(QStringLiteral("Linha")), 1);
    }
}

// The set-up chosen for a printer ("Configurar") is the one its prints use: the A4
// page goes on the A5 landscape paper set up, scaled to fit; without a set-up, on paper
// of its own size.
TEST(ReportEngine, APrintersSetUpReachesItsPrints) {
    kvtest::TempDir dir;
    const QString file = writeTemplate(dir, QStringLiteral("simples.xml"), QStringLiteral(R"(
<report>
  <band type="summary" height="10"><text x="0" y="0" w="60" h="5">Impresso</text></band>
</report>)"));
    auto report = OpenReport(file, {});
    ASSERT_TRUE(report);
    // Reads the paper size in points. If the tool's output has no size, the default QSizeF has a
    // width and height of -1, and the comparisons fail.
    const auto pageSize = [](const QString& pdf) {
        const QString info = kvtest::runTool(QStringLiteral("pdfinfo"), {pdf});
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    };

    const QString plain = dir.file(QStringLiteral("a4.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(plain);
    ASSERT_TRUE(kv::ui::PrintReport(*report, printer));
    // A4 is 210 x 297 mm, which is 595 x 842 points.
    EXPECT_NEAR(pageSize(plain).width(), 595, 1);
    EXPECT_NEAR(pageSize(plain).height(), 842, 1);

    const QString name = QStringLiteral("Impressora de teste");
    // Asked before PrinterSetup is called for this name. Set-ups are held outside the test, so the
    // name must be one that no other test uses.
    EXPECT_FALSE(kv::ui::HasPrinterSetup(name));
    const QString setUp = dir.file(QStringLiteral("a5.pdf"));
    QPrinter& held = kv::ui::PrinterSetup(name);
    held.setOutputFormat(QPrinter::PdfFormat);
    held.setOutputFileName(setUp);
    held.setPageSize(QPageSize(QPageSize::A5));
    held.setPageOrientation(QPageLayout::Landscape);
    // The name is found whatever its case, and the very same printer object comes back, not a copy
    // of its settings.
    EXPECT_EQ(&kv::ui::PrinterSetup(name.toUpper()), &held);
    // Only the name is passed. Output format, file and paper all come from the set-up held under
    // it, which is why the result lands in a5.pdf.
    ASSERT_TRUE(kv::ui::PrintReport(*report, name, 1));
    EXPECT_NEAR(pageSize(setUp).width(), 595, 1);
    // A5 on its side is 210 x 148 mm, or 595 x 420 points. The width equals that of upright A4, so
    // it is the height that tells the two apart.
    EXPECT_NEAR(pageSize(setUp).height(), 420, 1);
    EXPECT_TRUE(kvtest::runTool(QStringLiteral("pdftotext"), {setUp, QStringLiteral("-")})
                    .contains(QStringLiteral("Impresso")));
}

// Compares the third page with a stored picture, to catch changes of layout that a search of the
// text would miss.
TEST(ReportEngine, RenderedPageMatchesGoldenImage) {
    DocumentFixture fx(3, 40);
    kvtest::TempDir dir;
    auto report = openDocuments(fx);
    ASSERT_TRUE(report);
    const QString pdf = dir.file(QStringLiteral("g.pdf"));
    ASSERT_TRUE(ExportToPdf(*report, pdf));
    const QString prefix = dir.file(QStringLiteral("g"));
    // With -singlefile one page is drawn, starting at -f 3, and no page number is added to the
    // name, so the result is exactly g.png.
    kvtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                     QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("3"),
                     QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    const QString goldenFile = kvtest::reportData(QStringLiteral("documentos-p3.png"));
    // Setting this variable replaces the stored picture with the page just drawn, and the
    // comparison below then passes by itself. Look at the new picture before keeping it.
    if (qEnvironmentVariableIsSet("KV_UPDATE_GOLDEN")) page.save(goldenFile);
    const QImage golden(goldenFile);
    // Equal sizes are required because the loops use one pair of coordinates for both pictures.
    ASSERT_EQ(page.size(), golden.size());
    // Mean difference of the grey levels, and how many pixels differ visibly.
    double sum = 0;
    int far = 0;
    const QImage a = page.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = golden.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::abs(a.pixelColor(x, y).value() - b.pixelColor(x, y).value());
            sum += d;
            // On a scale of 0 to 255, a difference above 96 is a mark that is there in one picture
            // and absent or much fainter in the other.
            if (d > 96) ++far;
        }
    // Two limits, since each misses something: small differences in smoothing stay under a mean of
    // one level, and a missing word hardly moves the mean but adds many strongly different pixels.
    // The second allows one pixel in 500.
    EXPECT_LT(sum / (a.width() * a.height()), 1.0);
    EXPECT_LT(far, a.width() * a.height() / 500);
}

// Pictures in rich text come only by a bare name from beside the template, as picture
// objects do: a path elsewhere on the computer shows nothing.
TEST(ReportEngine, RichTextPicturesComeOnlyFromBesideTheTemplate) {
    kvtest::TempDir dir, elsewhere;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.file(QStringLiteral("logo.png"))));
    // A real, readable picture outside the template's folder, so its absence from the PDF is due
    // to the rule and not to a missing file.
    ASSERT_TRUE(red.save(elsewhere.file(QStringLiteral("segredo.png"))));
    // The forbidden picture is tried as a full path and as a file URL, since a check that knew one
    // form could let the other through.
    const struct {
        QString source;
        int images;
    } cases[] = {{QStringLiteral("logo.png"), 1},
                 {elsewhere.file(QStringLiteral("segredo.png")), 0},
                 {QUrl::fromLocalFile(elsewhere.file(QStringLiteral("segredo.png"))).toString(), 0},
                 {QStringLiteral("../logo.png"), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // The element holds HTML as text, so its tags are written as entities. The source is
        // escaped too, or a quote or ampersand in a path would break the XML.
        const QString file = writeTemplate(
            dir, QStringLiteral("rico.xml"),
            QStringLiteral(
                "<report><band type=\"summary\" height=\"30\"><richtext x=\"0\" y=\"0\" w=\"80\" "
                "h=\"25\">&lt;p&gt;Logo &lt;img src=\"%1\"/&gt;&lt;/p&gt;</richtext></band></report>")
                .arg(c.source.toHtmlEscaped()));
        Messages messages;
        auto report = OpenReport(file, {});
        // A picture that is not allowed is left out, but the report itself still opens.
        ASSERT_TRUE(report) << messages.errors.join(QLatin1Char('\n')).toStdString();
        const QString pdf = dir.file(QStringLiteral("rico.pdf"));
        ASSERT_TRUE(ExportToPdf(*report, pdf));
        const QStringList list = kvtest::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // If the tool gave no output the result would be -2, so a failed run does not pass for a
        // PDF without pictures.
        EXPECT_EQ(list.size() - 2, c.images); // two heading lines
    }
}

// Each faulty template must be refused on opening, with a message that lets its author find the
// place: line, band and object where they are known.
TEST(ReportEngine, BrokenTemplateOrMissingNameGivesItsMessageAndNoOutput) {
    struct Case {
        const char* what;
        const char* xml;
        const char* expected; // parts the message must hold
    };
    // Expressions of a few kilobytes nested or chained beyond what the evaluation may recurse.
    const auto summary = [](const std::string& expr) {
        return "<report><band type=\"summary\" height=\"5\"><text name=\"X\">[" + expr +
               "]</text></band></report>";
    };
    // These strings need names of their own: the cases keep nothing but pointers from c_str(),
    // which are valid while the strings live.
    const std::string brackets = summary(std::string(20000, '(') + "1" + std::string(20000, ')'));
    const std::string signs = summary(std::string(200000, '-') + "1");
    std::string nots;
    for (int i = 0; i < 20000; ++i) nots += "NOT ";
    nots = summary(nots + "1 = 1");
    // A chain of additions has no brackets, yet each + takes the whole sum before it as an
    // operand, so 100,000 of them nest as deeply as brackets do.
    std::string chain = "1";
    for (int i = 0; i < 100000; ++i) chain += "+1";
    chain = summary(chain);
    // The long chain appears twice because the message shortens the expression: one case checks
    // how the quoted part begins, the other what follows the three dots.
    const Case cases[] = {
        {"nested brackets", brackets.c_str(), "demasiados níveis"},
        {"repeated signs", signs.c_str(), "demasiados níveis"},
        {"repeated NOT", nots.c_str(), "demasiados níveis"},
        {"a long chain", chain.c_str(), "objecto \"X\"): [1+1+1"},
        {"a long chain's reason", chain.c_str(), "...]: expressão com demasiados níveis"},
        {"xml", "<report>\n<band type=\"summary\" height=\"5\">\n<text x=\"0\">a</band>\n</report>",
         "Modelo \"t.xml\" (linha 3"},
        {"band type", "<report>\n<band type=\"rodape\" height=\"5\"/>\n</report>",
         "linha 2, banda \"rodape\""},
        {"expression",
         "<report>\n<band type=\"summary\" name=\"Fim\" height=\"5\">\n<text name=\"Soma\">[1 "
         "+]</text>\n</band>\n</report>",
         "banda \"Fim\", objecto \"Soma\""},
        {"function",
         "<report><band type=\"summary\" height=\"5\"><text name=\"X\">[CORRE(1)]</text></band></report>",
         "função desconhecida: CORRE"},
        {"data set",
         "<report><band type=\"masterData\" name=\"M\" dataset=\"DBFalta\" height=\"5\"/></report>",
         "banda \"M\"): o conjunto de dados \"DBFalta\" não existe"},
        {"field",
         "<report>\n<band type=\"masterData\" name=\"Docs\" dataset=\"DBDocumentos\" height=\"5\">\n"
         "<field name=\"Num\" expr=\"DBDocumentos.NUMERO_X\"/>\n</band>\n</report>",
         "(linha 3, banda \"Docs\", objecto \"Num\"): o campo \"DBDocumentos.NUMERO_X\" não existe"},
        {"variable",
         "<report><band type=\"summary\" height=\"5\"><text name=\"V\">[Desconhecida]</text></band></report>",
         "a variável \"Desconhecida\" não existe"},
        {"picture path",
         "<report><band type=\"summary\" height=\"5\"><image file=\"../x.png\"/></band></report>",
         "nome simples"},
    };
    DocumentFixture fx(1, 1);
    kvtest::TempDir dir;
    for (const Case& c : cases) {
        Messages messages;
        const QString file = writeTemplate(dir, QStringLiteral("t.xml"), QString::fromUtf8(c.xml));
        // DBDocumentos is bound and DBFalta is not, so the case with the unknown data set stops
        // there, while the one with the unknown field gets as far as looking for NUMERO_X.
        auto report = OpenReport(file, {{QStringLiteral("DBDocumentos"), fx.docs.get()}});
        EXPECT_FALSE(report) << c.what;
        // One mistake, one message. An assertion, because the entry is read on the next line.
        ASSERT_EQ(messages.errors.size(), 1) << c.what;
        EXPECT_TRUE(messages.errors[0].contains(QString::fromUtf8(c.expected)))
            << c.what << ": " << messages.errors[0].toStdString();
    }
    Messages messages;
    EXPECT_FALSE(OpenReport(dir.file(QStringLiteral("nao_existe.xml")), {}));
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_TRUE(messages.errors[0].contains(QStringLiteral("nao_existe.xml")));
}

// Files named as templates that are none: a device never ends, a FIFO waits for a
// writer and a huge file would be read whole. Each is refused by name, before any read (a
// read of the device or the FIFO would never return, nor this test).
TEST(ReportEngine, TemplateThatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    kvtest::TempDir dir;
    // A link, so the name looks like an ordinary template and what it leads to has to be examined.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.file(QStringLiteral("zero.xml"))));
    // Nothing ever opens this queue for writing, so a plain open for reading would wait without
    // end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("fila.xml"))).constData(), 0600), 0);
    {
        QFile big(dir.file(QStringLiteral("grande.xml")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("<report>");
        // 20 << 20 is 20 MiB, over the limit of 16, made by setting the length and not by writing
        // all the bytes. The scope closes the file before it is offered as a template.
        ASSERT_TRUE(big.resize(20 << 20));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta.xml")));
    struct Case {
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"zero.xml", "não é um ficheiro comum"},
        {"fila.xml", "não é um ficheiro comum"},
        {"pasta.xml", "não é um ficheiro comum"},
        {"grande.xml", "demasiado grande (mais de 16 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Messages messages;
        EXPECT_FALSE(OpenReport(dir.file(QString::fromUtf8(c.file)), {}));
        ASSERT_EQ(messages.errors.size(), 1);
        // The message gives the bare file name, without its folder.
        EXPECT_TRUE(
            messages.errors[0].startsWith(QStringLiteral("Modelo \"%1\"").arg(QString::fromUtf8(c.file))))
            << messages.errors[0].toStdString();
        EXPECT_TRUE(messages.errors[0].contains(QString::fromUtf8(c.expected)))
            << messages.errors[0].toStdString();
    }
    // At the bound it is still read.
    const QString atBound = writeTemplate(dir, QStringLiteral("limite.xml"), QStringLiteral("<report/>"));
    {
        QFile f(atBound);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Pads "<report/>", 9 bytes, with kMaxTemplateBytes - 9 spaces to reach the limit exactly.
        // XML allows blanks after the root element, so the document stays valid and its size alone
        // is tested.
        f.write(QByteArray(int(kMaxTemplateBytes - f.size()), ' '));
    }
    Messages messages;
    EXPECT_TRUE(OpenReport(atBound, {})) << messages.errors.join(QLatin1Char('|')).toStdString();
}

// A failed export must say so in its result and its error text, and leave nothing that could be
// taken for a finished document.
TEST(ReportEngine, FailedExportLeavesNoFileBehind) {
    kvtest::TempDir dir;
    const QString file = writeTemplate(
        dir, QStringLiteral("t.xml"),
        QStringLiteral("<report><band type=\"summary\" height=\"5\"><text>x</text></band></report>"));
    auto report = OpenReport(file, {});
    ASSERT_TRUE(report);
    QString error;
    // The folder "falta" is never made, so the output file cannot be created there.
    EXPECT_FALSE(ExportToPdf(*report, dir.file(QStringLiteral("falta/x.pdf")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("falta/x.pdf"))));
}
