/*
 * Checks the reading and writing of RTF over QTextDocument, and its printing in a report. The
 * round trip builds a sample document, writes it, reads it back and compares both through looks(),
 * which flattens a document into paragraphs and runs of plain values. Further tests feed the
 * reader RTF written by hand: some it must understand, some it must refuse without touching the
 * document it was given. The last one takes rich text from a table field through a template to a
 * PDF and finds the printed words with pdftotext.
 */
#include "platform/report/RichText.h"

#include "TestSupport.h"
#include "platform/data/MemTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPdf.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// Qt's margins are in pixels, taken here at 96 to the inch, so a centimetre is about 37.8.
constexpr double kCm = 96.0 / 2.54; // document pixels in a centimetre

// What a reader of the document sees of one piece of text, resolved against the
// document's default font.
struct Look {
    QString text, family;
    double size = 0;
    bool bold = false, italic = false, underline = false, strike = false, prot = false;
    int vert = 0;
    // Stays invalid when the run sets no foreground, so a run with explicit black differs from one
    // that says nothing.
    QColor color;
    // Describes the picture by its pixels and not by its resource name, so two documents may name
    // the same picture differently and still compare equal.
    QString image;
    double imageW = 0, imageH = 0;
    // Compares every member exactly, the point size included; the tolerances of expectSameLooks()
    // apply to paragraph measures only.
    bool operator==(const Look&) const = default;
};

// GoogleTest finds this operator when it prints runs that differ; without it a failure would show
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Look& l) {
    return os << l.text.toStdString() << " [" << l.family.toStdString() << " " << l.size
              << (l.bold ? " b" : "") << (l.italic ? " i" : "") << (l.underline ? " u" : "")
              << (l.strike ? " s" : "") << (l.prot ? " prot" : "") << " v" << l.vert << " "
              << l.color.name().toStdString() << " " << l.imageW << "x" << l.imageH << "]";
}

// Has no equality of its own because its lengths need a tolerance. The meaning of line depends on
// lineType: 150 is a percentage under ProportionalHeight and a length under FixedHeight.
struct ParaLook {
    int align = 0;
    double left = 0, right = 0, indent = 0, before = 0, after = 0;
    int lineType = 0;
    double line = 0;
    bool bullet = false;
    std::vector<Look> runs;
};

// Walks the blocks in order and, in each, its fragments, which are stretches of text sharing one
// character format. An empty paragraph is kept, with no runs, so paragraph counts stay comparable.
std::vector<ParaLook> looks(const QTextDocument& doc) {
    std::vector<ParaLook> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        ParaLook p;
        p.align = int(bf.alignment() & Qt::AlignHorizontal_Mask);
        p.left = bf.leftMargin();
        p.right = bf.rightMargin();
        p.indent = bf.textIndent();
        p.before = bf.topMargin();
        p.after = bf.bottomMargin();
        p.lineType = bf.lineHeightType();
        p.line = bf.lineHeight();
        // Membership of any list counts as a bullet; the list's style is not looked at.
        p.bullet = b.textList() != nullptr;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            // Fills in from the default font what the run leaves unsaid, so a run that names the
            // default family and one that names none look alike.
            const QFont font = cf.font().resolve(doc.defaultFont());
            Look l;
            l.text = f.text();
            l.family = font.families().isEmpty() ? font.family() : font.families().first();
            // fontPointSize() gives 0 when the property is missing, so the default font's size
            // stands in for it.
            l.size = cf.hasProperty(QTextFormat::FontPointSize) ? cf.fontPointSize()
                                                                : doc.defaultFont().pointSizeF();
            // Weights above Medium count as bold, so DemiBold does too and Medium does not.
            l.bold = cf.fontWeight() > QFont::Medium;
            l.italic = cf.fontItalic();
            l.underline = cf.fontUnderline();
            l.strike = cf.fontStrikeOut();
            l.prot = cf.property(kRtfProtectedProperty).toBool();
            l.vert = cf.verticalAlignment();
            if (cf.hasProperty(QTextFormat::ForegroundBrush)) l.color = cf.foreground().color();
            if (cf.isImageFormat()) {
                // The text holds only the picture's name; the pixels come from the document's
                // resources. For testPicture() the result is "12x8 ff0a78c8": the stored size,
                // then the colour of pixel (1, 1).
                const QImage img = doc.resource(QTextDocument::ImageResource, QUrl(cf.toImageFormat().name()))
                                       .value<QImage>();
                l.image = QString::number(img.width()) + QLatin1Char('x') + QString::number(img.height()) +
                          QLatin1Char(' ') + QString::number(img.pixelColor(1, 1).rgb(), 16);
                // The size shown on the page, kept apart from the stored pixels: the sample shows
                // a 12x8 picture at 24x16.
                l.imageW = cf.toImageFormat().width();
                l.imageH = cf.toImageFormat().height();
            }
            p.runs.push_back(l);
        }
        out.push_back(p);
    }
    return out;
}

void expectSameLooks(const QTextDocument& a, const QTextDocument& b) {
    const auto la = looks(a), lb = looks(b);
    // Must stop here when the counts differ, since the loop uses one index for both lists.
    ASSERT_EQ(la.size(), lb.size());
    for (size_t i = 0; i < la.size(); ++i) {
        SCOPED_TRACE("paragraph " + std::to_string(i));
        EXPECT_EQ(la[i].align, lb[i].align);
        // RTF counts lengths in twips, 1/1440 of an inch, and one twip is 0.067 pixels at 96 to
        // the inch. The tolerance of 0.07 lets a length move by that one step when it is rounded
        // to a whole twip.
        EXPECT_NEAR(la[i].left, lb[i].left, 0.07);
        EXPECT_NEAR(la[i].right, lb[i].right, 0.07);
        EXPECT_NEAR(la[i].indent, lb[i].indent, 0.07);
        EXPECT_NEAR(la[i].before, lb[i].before, 0.07);
        EXPECT_NEAR(la[i].after, lb[i].after, 0.07);
        EXPECT_EQ(la[i].lineType, lb[i].lineType);
        EXPECT_NEAR(la[i].line, lb[i].line, 0.5);
        EXPECT_EQ(la[i].bullet, lb[i].bullet);
        EXPECT_EQ(la[i].runs, lb[i].runs);
    }
}

// Only the corner (0, 0) is yellow, so pixel (1, 1), the one looks() reads, has the fill colour:
// 10, 120 and 200 are 0a, 78 and c8.
QImage testPicture() {
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor(10, 120, 200));
    img.setPixelColor(0, 0, Qt::yellow);
    return img;
}

// The document every round trip starts from: what the editor's commands can make.
void buildSample(QTextDocument& doc) {
    QTextCursor c(&doc);
    // Starts each run from a fresh format, so nothing carries over from the run before. The
    // optional function adds the one property under test; it is empty by default and must be
    // tested before the call.
    const auto fmt = [](const QString& family, double size,
                        const std::function<void(QTextCharFormat&)>& more = {}) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        f.setFontPointSize(size);
        if (more) more(f);
        return f;
    };
    // A new document already has one empty paragraph, which this text fills. With the six blocks
    // inserted below, the sample has seven paragraphs.
    c.insertText(QStringLiteral("Normal "), fmt(QStringLiteral("Arial"), 9));
    c.insertText(QStringLiteral("grande"), fmt(QStringLiteral("Times New Roman"), 14));
    c.insertText(QStringLiteral(" vermelho"),
                 fmt(QStringLiteral("Arial"), 9, [](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
    c.insertText(QStringLiteral(" negrito"),
                 fmt(QStringLiteral("Arial"), 9, [](auto& f) { f.setFontWeight(QFont::Bold); }));
    c.insertText(QStringLiteral(" itálico"),
                 fmt(QStringLiteral("Arial"), 9, [](auto& f) { f.setFontItalic(true); }));
    c.insertText(QStringLiteral(" sublinhado"),
                 fmt(QStringLiteral("Arial"), 9, [](auto& f) { f.setFontUnderline(true); }));
    c.insertText(QStringLiteral(" rasurado"),
                 fmt(QStringLiteral("Arial"), 9, [](auto& f) { f.setFontStrikeOut(true); }));
    c.insertText(QStringLiteral("2"), fmt(QStringLiteral("Arial"), 9, [](auto& f) {
                     f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                 }));
    c.insertText(QStringLiteral("i"), fmt(QStringLiteral("Arial"), 9, [](auto& f) {
                     f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
                 }));
    // Mixes the characters a writer must treat differently: the euro and per mille signs have a
    // byte in Windows-1252, the snowman has none, and braces and backslash are RTF's own syntax
    // and need escaping.
    c.insertText(QStringLiteral(" € ‰ ☃ {x} \\ fim"), fmt(QStringLiteral("Arial"), 9));

    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(QStringLiteral("Centrado"), fmt(QStringLiteral("Arial"), 9));

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("À direita\tcom tab"), fmt(QStringLiteral("Arial"), 9));

    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignLeft);
    indented.setLeftMargin(1 * kCm);
    // A negative indent makes the first line hang: with the margin at 1 cm it starts at 0.5 cm and
    // the following lines at 1 cm.
    indented.setTextIndent(-0.5 * kCm);
    indented.setTopMargin(6);
    indented.setBottomMargin(12);
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    c.insertBlock(indented);
    c.insertText(QStringLiteral("Recuado, espaçado, palavra "), fmt(QStringLiteral("Arial"), 9));
    c.insertText(QStringLiteral("protegida"), fmt(QStringLiteral("Arial"), 9, [](auto& f) {
                     f.setProperty(kRtfProtectedProperty, true);
                 }));

    QTextBlockFormat plain;
    plain.setAlignment(Qt::AlignLeft);
    // Passing a format replaces the one in force, so the margins and line height of the indented
    // paragraph end here.
    c.insertBlock(plain);
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    // Makes the current, still empty paragraph the first item of a new list.
    c.createList(lf);
    c.insertText(QStringLiteral("Primeiro"), fmt(QStringLiteral("Arial"), 9));
    // Without a format argument the new paragraph copies the current one, list membership
    // included, which makes "Segundo" the second item.
    c.insertBlock();
    c.insertText(QStringLiteral("Segundo"), fmt(QStringLiteral("Arial"), 9));

    // The plain format belongs to no list, so the bullets stop before the picture.
    c.insertBlock(plain);
    // The resource name must be the one given to the image format below; looks() finds the pixels
    // by it.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("amostra")), testPicture());
    QTextImageFormat img;
    img.setName(QStringLiteral("amostra"));
    // Twice the stored pixels, so a reader that confused the shown size with the stored one would
    // be noticed.
    img.setWidth(24);
    img.setHeight(16);
    c.insertText(QStringLiteral("Imagem: "), fmt(QStringLiteral("Arial"), 9));
    c.insertImage(img);
}

// Goes from document to bytes, to document and to bytes again. The two documents must look alike
// and the two byte strings must be equal, so a second save changes nothing.
TEST(RichText, WrittenAndReadBackKeepsEveryFormatAndTheSameBytes) {
    QTextDocument original;
    buildSample(original);
    const QByteArray first = WriteRtf(original);
    ASSERT_TRUE(IsRtf(first));
    // Windows-1252 bytes only: what other programs read.
    for (char b : first) EXPECT_NE(b, '\0');
    // Windows-1252 has the euro at byte 80 hexadecimal.
    EXPECT_TRUE(first.contains("\\'80")) << "the euro sign is a byte of the code page";
    // The snowman is U+2603, 9731 in decimal; the question mark is the fallback for readers that
    // do not know the Unicode escape.
    EXPECT_TRUE(first.contains("\\u9731?")) << "a character outside the code page";

    QTextDocument back;
    const RtfStatus st = ReadRtf(first, back);
    ASSERT_TRUE(st.ok) << st.message().toStdString();
    expectSameLooks(original, back);
    // Lengths rounded by the first writing must round to the same values the second time.
    EXPECT_EQ(WriteRtf(back), first);

    const auto l = looks(back);
    // Fixed expectations, beside the comparison: a format missing from both documents would pass
    // expectSameLooks() but not these lines.
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[1].align, int(Qt::AlignHCenter));
    EXPECT_EQ(l[2].align, int(Qt::AlignRight));
    EXPECT_NEAR(l[3].left, kCm, 0.07);
    EXPECT_NEAR(l[3].indent, -0.5 * kCm, 0.07);
    EXPECT_TRUE(l[4].bullet && l[5].bullet);
    EXPECT_FALSE(l[6].bullet);
    // The text "Imagem: " is a run of its own, so the picture is the last run of the last
    // paragraph.
    EXPECT_EQ(l[6].runs.back().image, QStringLiteral("12x8 ff0a78c8"));
}

TEST(RichText, EmptyDocumentAndEmptyParagraphsSurvive) {
    QTextDocument empty;
    QTextDocument back;
    // Text already in the document shows that reading replaces the contents, even with an empty
    // document.
    back.setPlainText(QStringLiteral("antes"));
    ASSERT_TRUE(ReadRtf(WriteRtf(empty), back).ok);
    EXPECT_EQ(back.toPlainText(), QString());

    QTextDocument lines;
    // Four paragraphs: "a", an empty one, "b" and an empty last one, which must come back as well.
    lines.setPlainText(QStringLiteral("a\n\nb\n"));
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(WriteRtf(lines), again).ok);
    EXPECT_EQ(again.toPlainText(), QStringLiteral("a\n\nb\n"));
}

// RTF as other word processors write it, by hand.
struct ForeignCase {
    const char* name;
    const char* rtf;
    // Expected text of the whole document, where a newline stands for a paragraph separator.
    const char* text; // UTF-8
    // Further checks on formats; null where the text alone settles the case.
    std::function<void(const QTextDocument&)> check;
};

// Gives the character format of the first occurrence of a word. The const_cast is needed because
// QTextCursor takes a non-const document; the cursor only reads here.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& word) {
    const QTextCursor found = doc.find(word);
    EXPECT_FALSE(found.isNull()) << word.toStdString();
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // A cursor reports the format of the character before it, so it goes one past the word's first
    // letter; at the start itself it would give the format of the preceding run.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

TEST(RichText, ReadsWhatOtherWordProcessorsWrite) {
    // The uc number says how many fallback characters follow each Unicode escape: with uc1 the
    // question mark after 8364 is dropped, with uc2 both bytes after 8482 are, and with uc0 none
    // is. In the last case bin3 takes three closing braces as data, so only the fourth one closes
    // the group and the letter c is still text.
    const std::vector<ForeignCase> cases = {
        {"skipped destinations",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman\fcharset0{\*\panose 02020603050405020304}Times New Roman;}{\f1\fswiss Arial;}}
{\colortbl;\red0\green0\blue255;}
{\stylesheet{\s0 Normal;}{\s1 heading 1;}}
{\info{\title Um titulo}{\author Ninguem}}
{\*\listtable{\list\listtemplateid1{\listlevel{\leveltext\'01\u-3913 ?;}}}}
{\*\generator Escritor 1.0;}
\pard\plain\f1\fs20 Ol\'e1 {\*\x desconhecido} {\cf1 azul}\par
})",
         "Olá  azul",
         [](const QTextDocument& d) {
             // The colour table opens with an empty entry, number 0, so cf1 is the blue that
             // follows it.
             EXPECT_EQ(formatAt(d, QStringLiteral("azul")).foreground().color(), QColor(0, 0, 255));
             // The text selects f1 itself, which must win over the default font f0, Times New
             // Roman.
             EXPECT_EQ(formatAt(d, QStringLiteral("Olá")).fontFamilies().toStringList(),
                       QStringList{QStringLiteral("Arial")});
             // RTF gives font sizes in half points: fs20 is 10 points.
             EXPECT_DOUBLE_EQ(formatAt(d, QStringLiteral("Olá")).fontPointSize(), 10.0);
         }},
        {"code page and unicode",
         R"({\rtf1\ansi\ansicpg1252\uc1 \'80 e \u8364? e \'e9 e {\uc2\u8482\'99\'99} fim\par})",
         "€ e € e é e ™ fim", nullptr},
        {"unicode with no fallback and named specials",
         R"({\rtf1\ansi{\uc0\u945\u946} \emdash\endash\bullet\lquote x\rquote\ldblquote y\rdblquote\tab z\line w\~v\par})",
         "αβ —–•‘x’“y”\tz\u2028w\u00a0v", nullptr},
        {"field result only",
         R"({\rtf1\ansi Ver {\field{\*\fldinst HYPERLINK "http://exemplo"}{\fldrslt {\ul ligacao}}} aqui\par})",
         "Ver ligacao aqui",
         [](const QTextDocument& d) { EXPECT_TRUE(formatAt(d, QStringLiteral("ligacao")).fontUnderline()); }},
        {"table rows as tab-separated paragraphs",
         R"({\rtf1\ansi\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row\trowd\cellx1000\cellx2000\pard\intbl C\cell D\cell\row\pard fim\par})",
         "A\tB\nC\tD\nfim", nullptr},
        {"bullets by numbering group and by list",
         R"({\rtf1\ansi{\pntext\f0\'b7\tab}{\*\pn\pnlvlblt\pnindent0{\pntxtb\'b7}}\fi-360\li720 um\par{\pntext\'b7\tab}dois\par\pard\ls1 tres\par\pard nada\par})",
         "um\ndois\ntres\nnada",
         [](const QTextDocument& d) {
             std::vector<bool> bullets;
             for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
                 bullets.push_back(b.textList() != nullptr);
             // The first two bullets come from the old numbering groups and the third from ls1;
             // the last paragraph follows a pard with no list, which ends them.
             EXPECT_EQ(bullets, (std::vector<bool>{true, true, true, false}));
             // 720 twips are half an inch, 48 pixels; the first line's -360 are -24.
             EXPECT_NEAR(d.begin().blockFormat().leftMargin(), 48.0, 0.01);
             EXPECT_NEAR(d.begin().blockFormat().textIndent(), -24.0, 0.01);
         }},
        {"styles switched off and spacing",
         R"({\rtf1\ansi\pard\qj\sb120\sa240\sl-360\slmult0{\b\i\strike\super x\b0\i0\strike0\nosupersub y}\ul z\ulnone w\par})",
         "xyzw",
         [](const QTextDocument& d) {
             // x and y share one group, so what y has lost was switched off by the control words
             // between them and not by the group's end.
             const QTextCharFormat y = formatAt(d, QStringLiteral("y"));
             EXPECT_FALSE(y.fontWeight() > QFont::Medium || y.fontItalic() || y.fontStrikeOut());
             EXPECT_EQ(y.verticalAlignment(), QTextCharFormat::AlignNormal);
             EXPECT_TRUE(formatAt(d, QStringLiteral("x")).fontStrikeOut());
             EXPECT_FALSE(formatAt(d, QStringLiteral("w")).fontUnderline());
             const QTextBlockFormat b = d.begin().blockFormat();
             EXPECT_EQ(b.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
             // 120 twips are 6 points, 8 pixels.
             EXPECT_NEAR(b.topMargin(), 8.0, 0.01);
             // A negative sl, here with slmult0, asks for an exact line height rather than a
             // minimum.
             EXPECT_EQ(b.lineHeightType(), int(QTextBlockFormat::FixedHeight));
         }},
        {"other picture kinds leave a mark; binary data skipped",
         R"({\rtf1\ansi a{\pict\wmetafile8\picw100\pich100 0102030405}b{\*\blob\bin3 }}}}c\par})",
         "a[imagem]bc", nullptr},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const RtfStatus st = ReadRtf(QByteArray(c.rtf), doc);
        ASSERT_TRUE(st.ok) << st.message().toStdString();
        // The raw text keeps the line separator and the no-break space that toPlainText() would
        // turn into a newline and a space. The final par must not add an empty paragraph.
        EXPECT_EQ(doc.toRawText(),
                  QString::fromUtf8(c.text).replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
        if (c.check) c.check(doc);
    }
}

TEST(RichText, PlainTextIsReadAsAFileOfOthers) {
    QTextDocument doc;
    // The byte e9 alone is not valid UTF-8, so the expected é shows it was read by the code page.
    ASSERT_TRUE(ReadRichOrPlainText(QByteArray("linha 1\ncaf\xe9"), doc).ok);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("linha 1\ncafé"));
    // The mark must open the data, with only white space before it; found further on, it does not
    // count.
    EXPECT_FALSE(IsRtf("rtf1 {\\rtf"));
    EXPECT_TRUE(IsRtf("\r\n {\\rtf1}"));
}

// RTF carries a picture as hexadecimal text, so the PNG is returned as two digits per byte, ready
// to put inside a pict group.
QByteArray pngBytes() {
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    testPicture().save(&b, "PNG");
    return png.toHex();
}

TEST(RichText, HostileInputIsRefusedWithItsReasonAndTheDocumentKept) {
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* reason;
    };
    // Each input breaks one rule. The nested braces are all closed, 10,001 with the outer one, so
    // depth alone is at fault. The oversized picture holds a real 12x8 PNG, so its declared width
    // of 100,000 is what gets it refused.
    const std::vector<Case> cases = {
        {"10,000 nested braces", "{\\rtf1 " + QByteArray(10000, '{') + "x" + QByteArray(10001, '}'),
         "tem mais de 128 grupos encaixados"},
        {"binary data beyond the end", "{\\rtf1 {\\pict\\pngblip\\bin999999999 abc}}", "dados binários"},
        {"a group never closed", "{\\rtf1\\ansi {\\b negrito\\par", "um grupo não foi fechado"},
        {"a 40-letter control word", "{\\rtf1 \\" + QByteArray(40, 'a') + " x}", "mais de 32 letras"},
        {"a parameter beyond 32 bits", "{\\rtf1 \\fs99999999999 x}", "parâmetro fora dos limites"},
        {"a picture declaring 100,000 pixels",
         "{\\rtf1 {\\pict\\pngblip\\picw100000\\pich10 " + pngBytes() + "}}", "10000 × 10000 pixels"},
        // A hexadecimal byte without its two digits: the text after it is not lost unsaid.
        {"an escape of no hexadecimal digit", "{\\rtf1 antes \\'zz \\'4 depois}",
         "dois dígitos hexadecimais"},
        {"an escape of one hexadecimal digit", "{\\rtf1 antes \\'4 depois}", "dois dígitos hexadecimais"},
        {"an escape at the very end", "{\\rtf1 antes \\'", "dois dígitos hexadecimais"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // This text must still be there after the refusal: a failed read leaves the document as it
        // was, even when valid text came before the fault.
        doc.setPlainText(QStringLiteral("o que estava"));
        const RtfStatus st = ReadRtf(c.rtf, doc);
        EXPECT_FALSE(st.ok);
        // message() opens with the same sentence for each case, while reason holds the part that
        // tells them apart.
        EXPECT_TRUE(st.message().startsWith(QStringLiteral("O texto RTF não pode ser lido: ")));
        EXPECT_TRUE(st.reason.contains(QString::fromUtf8(c.reason))) << st.reason.toStdString();
        EXPECT_EQ(doc.toPlainText(), QStringLiteral("o que estava"));
    }
}

TEST(RichText, HexadecimalBytesReadAsTheirCharacters) {
    QTextDocument doc;
    // Digits may be in either case. An escape takes exactly two, so the f of "fim", a hexadecimal
    // digit too, stays text; the zero byte leaves no character.
    ASSERT_TRUE(ReadRtf("{\\rtf1\\ansi a\\'e7\\'E3o \\'00fim}", doc).ok);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("ação fim"));
}

TEST(RichText, SizeAndCharacterLimitsAreKept) {
    RtfLimits small;
    small.maxInputBytes = 64;
    small.maxCharacters = 10;
    QTextDocument doc;
    // 88 bytes in all, over the limit of 64.
    EXPECT_FALSE(ReadRtf("{\\rtf1 " + QByteArray(80, 'x') + "}", doc, small).ok);
    // Only 21 bytes, but 13 characters of text against the 10 allowed: the two limits work
    // separately.
    EXPECT_FALSE(ReadRtf("{\\rtf1 0123456789abc}", doc, small).ok);
    // Plain text obeys the character limit as well.
    EXPECT_FALSE(ReadRichOrPlainText(QByteArray(20, 'x'), doc, small).ok);
    EXPECT_TRUE(ReadRtf("{\\rtf1 0123}", doc, small).ok);
}

// A template's rich text from a field: RTF or plain text, and an empty one giving its room
// to what lies below it.
TEST(RichText, ATemplatePrintsARichTextField) {
    kv::MemTable notas;
    notas.addField(QStringLiteral("SIMPLES"), kv::FieldType::String, 100);
    notas.addField(QStringLiteral("RICO"), kv::FieldType::Blob);
    // Never given a value below, so the first rich text of the template prints from an empty
    // field.
    notas.addField(QStringLiteral("VAZIO"), kv::FieldType::Blob);
    notas.open();
    notas.append();
    notas.setValue(QStringLiteral("SIMPLES"), QStringLiteral("Texto simples do campo"));
    notas.setValue(QStringLiteral("RICO"),
                   QByteArray("{\\rtf1\\ansi\\pard\\qc{\\b Cabe\\'e7alho rico}\\par}"));
    notas.post();
    kvtest::TempDir dir;
    const QString xml = dir.file(QStringLiteral("notas.xml"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Vazio and Rico both start at the top of the band. Vazio has no height and may shrink, so any
    // room it took would push Rico down, which the position check at the end would notice.
    f.write(
        "<report><band type=\"summary\" height=\"40\">"
        "<richtext name=\"Vazio\" x=\"0\" y=\"0\" w=\"180\" h=\"0\" canGrow=\"true\" canShrink=\"true\" "
        "expr=\"DBNotas.VAZIO\"/>"
        "<richtext name=\"Rico\" x=\"0\" y=\"0\" w=\"180\" h=\"8\" canGrow=\"true\" expr=\"DBNotas.RICO\"/>"
        "<richtext name=\"Simples\" x=\"0\" y=\"10\" w=\"180\" h=\"8\" expr=\"DBNotas.SIMPLES\"/>"
        "</band></report>");
    // Closing writes out what is still buffered; the report is opened from the file by its path
    // next.
    f.close();
    auto report = OpenReport(xml, {{QStringLiteral("DBNotas"), &notas}});
    ASSERT_TRUE(report);
    const QString pdf = dir.file(QStringLiteral("notas.pdf"));
    ASSERT_TRUE(ExportToPdf(*report, pdf));
    const QString text = kvtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Cabeçalho rico"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Texto simples do campo"))) << text.toStdString();
    // The empty text took no room: the rich one starts at the band's top, less than a line
    // below the page's top margin (10 mm, 28.3 points).
    const QString bbox =
        kvtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The bbox output gives each word an element of its own, so only the first word of the heading
    // is searched for.
    const qsizetype at = bbox.indexOf(QStringLiteral(">Cabeçalho<"));
    ASSERT_GE(at, 0) << bbox.toStdString();
    // The coordinates stand before the word in its element, so the nearest yMin backwards is the
    // word's own.
    const qsizetype yMin = bbox.lastIndexOf(QStringLiteral("yMin=\""), at);
    // Skips the six characters of yMin=" and reads up to the closing quote. The limit of 36 points
    // leaves 7.7 below the margin.
    EXPECT_LT(bbox.mid(yMin + 6, 10).section(QLatin1Char('"'), 0, 0).toDouble(), 36.0);
}

} // namespace
