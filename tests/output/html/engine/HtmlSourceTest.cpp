// The HTML editor's scan around Qt's text engine: the bounds checked before Qt parses,
// the pieces Qt cannot keep taken out and put back, the page's title and colours.
#include "output/html/engine/HtmlSource.h"

#include <gtest/gtest.h>

using namespace kv::html;

namespace {

QString repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// CheckHtml answers with an empty string when the source may be opened and with the message for
// the user when it may not. 256 nested levels pass and 300 do not, so the limit itself is still
// accepted; the other cases hold 300 or so tags that must not add up to depth.
TEST(HtmlSource, DepthAndSizeBounds) {
    const HtmlLimits limits;
    struct Case {
        const char* what;
        QString html;
        bool refused;
    } cases[] = {
        {"300 nested divs", repeat(QStringLiteral("<div>"), 300), true},
        {"256 nested divs", repeat(QStringLiteral("<div>"), 256), false},
        {"300 closed divs in a row", repeat(QStringLiteral("<div>x</div>"), 300), false},
        // Paragraphs and items close each other: a long list is not deep.
        {"300 unclosed paragraphs", repeat(QStringLiteral("<p>x"), 300), false},
        {"300 unclosed items", QStringLiteral("<ul>") + repeat(QStringLiteral("<li>x"), 300), false},
        {"300 line breaks", repeat(QStringLiteral("<br>"), 300), false},
        {"self-closed", repeat(QStringLiteral("<span/>"), 300), false},
        {"tags inside a comment", QStringLiteral("<!--") + repeat(QStringLiteral("<div>"), 300) + "-->", false},
        {"tags inside a script", QStringLiteral("<script>") + repeat(QStringLiteral("<b>"), 300) + "</script>",
         false},
        {"a stray end tag", QStringLiteral("</div>") + repeat(QStringLiteral("<b>"), 10), false},
        {"a lone '<'", QStringLiteral("1 < 2 <"), false},
    };
    // The exact message is compared too, because a refusal for size would also be non-empty and
    // would hide a depth count that had stopped working.
    for (const Case& c : cases) {
        const QString message = CheckHtml(c.html, limits);
        EXPECT_EQ(!message.isEmpty(), c.refused) << c.what;
        if (c.refused) {
            EXPECT_EQ(message,
                      QStringLiteral("O HTML tem mais de 256 níveis encadeados e não pode ser aberto."));
        }
    }
    // 9 × 1024 × 1024 one-byte letters are 9 MB against a bound of 8 MB. There is no tag in them,
    // so depth cannot be what refuses the text.
    const QString big(9 * 1024 * 1024, QLatin1Char('a'));
    EXPECT_EQ(CheckHtml(big), QStringLiteral("O HTML tem mais de 8 MB e não pode ser aberto."));
    // Counted in bytes: 5 M two-byte letters are 10 MB.
    EXPECT_FALSE(CheckHtml(QString(5 * 1024 * 1024, QChar(0xE9))).isEmpty());
}

// ExtractKept puts a picture named kvkept: and a number in place of each piece it takes out, and
// the number is the piece's index in kept. RestoreKept looks the piece up by that number, so it
// must be given the same vector in the same order.
TEST(HtmlSource, CommentsAndControlsComeBackVerbatim) {
    const QString source = QStringLiteral(
        "<p>Olá <!-- nota --> <input type=\"text\" name=\"X\"> e "
        "<SELECT name=\"s\"><option>um<option>dois</SELECT> <textarea name=t>a <b> c</textarea>"
        " <input type=hidden name=h></p>");
    std::vector<HtmlKept> kept;
    const QString parsed = ExtractKept(source, kept);
    // The comment, the text box, the select and the textarea; the hidden input stays in the text.
    // The test has to stop here on another count, since the lines below index up to 3.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].kind, HtmlKept::Comment);
    EXPECT_EQ(kept[0].html, QStringLiteral("<!-- nota -->"));
    // A comment's label is its text without the spaces around it, while a control's label is its
    // kind.
    EXPECT_EQ(kept[0].label, QStringLiteral("nota"));
    EXPECT_EQ(kept[1].label, QStringLiteral("TextBox"));
    // The piece runs from the start tag to the matching end tag and keeps its upper case and its
    // unclosed options, because nothing else could rebuild them.
    EXPECT_EQ(kept[2].html, QStringLiteral("<SELECT name=\"s\"><option>um<option>dois</SELECT>"));
    EXPECT_EQ(kept[2].label, QStringLiteral("DropdownBox"));
    // The content of a textarea is plain text, so the <b> inside it neither opens an element nor
    // ends the piece.
    EXPECT_EQ(kept[3].html, QStringLiteral("<textarea name=t>a <b> c</textarea>"));
    EXPECT_FALSE(parsed.contains(QStringLiteral("<option")));
    EXPECT_TRUE(parsed.contains(QStringLiteral("<input type=hidden name=h>"))) << "nothing to draw, Qt drops it";
    // Qt writes the pictures back with attributes of its own.
    QString written = parsed;
    // An added width changes the tag but not its number: RestoreKept has to read the src and
    // replace the whole tag, whatever other attributes stand in it.
    written.replace(QStringLiteral("<img src=\"kvkept:2\" />"), QStringLiteral("<img src=\"kvkept:2\" width=\"9\" />"));
    // The empty page adds no title and no colours, which is why the result can equal the source
    // exactly.
    EXPECT_EQ(RestoreKept(written, kept, {}), source);
    // A picture copied in the document brings its piece twice; an unknown number nothing.
    EXPECT_EQ(RestoreKept(QStringLiteral("<img src=\"kvkept:0\"/><img src=\"kvkept:0\"/><img src=\"kvkept:9\"/>"), kept, {}),
              QStringLiteral("<!-- nota --><!-- nota -->"));
}

// The kind is read from the start tag whatever its letter case or quoting. An input without a type
// is a text box, a select with a size of 4 or with multiple is a list box, and an empty answer
// means there is no control to draw.
TEST(HtmlSource, ControlKinds) {
    const std::pair<const char*, const char*> cases[] = {
        {"<input name=a>", "TextBox"},
        {"<input type=\"password\">", "TextBox"},
        {"<INPUT TYPE=CHECKBOX>", "CheckBox"},
        {"<input type='radio'>", "RadioButton"},
        {"<input type=submit>", "Button"},
        {"<button>x</button>", "Button"},
        {"<textarea></textarea>", "TextArea"},
        {"<select></select>", "DropdownBox"},
        {"<select size=\"4\"></select>", "ListBox"},
        {"<select multiple></select>", "ListBox"},
        {"<input type=hidden>", ""},
        {"<div>", ""},
    };
    for (const auto& [html, kind] : cases) EXPECT_EQ(ControlKind(QLatin1String(html)), QLatin1String(kind)) << html;
    // KeptControl goes the other way, from a kind and a name to HTML. Reading its result with
    // ControlKind shows that an inserted control is recognised when the page is loaded again.
    const HtmlKept b = KeptControl(QStringLiteral("Button"), QStringLiteral("Button2"));
    EXPECT_EQ(ControlKind(b.html), QStringLiteral("Button"));
    EXPECT_TRUE(b.html.contains(QStringLiteral("name=\"Button2\"")));
}

// A comment's text may itself hold an end mark. Written as it is, it would close the comment there
// and turn the script after it into markup of the page.
TEST(HtmlSource, ACommentCannotEndEarly) {
    const HtmlKept c = KeptComment(QStringLiteral("a --> <script>x</script> b-"));
    EXPECT_TRUE(c.html.startsWith(QStringLiteral("<!--")));
    // The first end mark found must be the last three characters; one left inside the text would
    // give a smaller index.
    EXPECT_EQ(c.html.indexOf(QStringLiteral("-->")), c.html.size() - 3) << c.html.toStdString();
    std::vector<HtmlKept> kept;
    // Only the pieces matter here. A comment that ended early would be kept shorter than what
    // KeptComment wrote.
    ExtractKept(c.html, kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].html, c.html);
}

TEST(HtmlSource, PageTitleColoursAndCaptions) {
    // The attributes come in double quotes, single quotes, no quotes and upper case, and the
    // title's &amp; is read as a plain &.
    const HtmlPage read = ReadPage(QStringLiteral(
        "<html><head><title>Obra &amp; Cia</title></head><body text=\"#000080\" LINK=red vlink='#800080' "
        "alink=\"lime\" bgcolor=\"#ffffff\" background=\"file:///tmp/f.png\"><p>x</p></body></html>"));
    EXPECT_EQ(read.title, QStringLiteral("Obra & Cia"));
    EXPECT_EQ(read.text, QStringLiteral("#000080"));
    EXPECT_EQ(read.link, QStringLiteral("red"));
    EXPECT_EQ(read.vlink, QStringLiteral("#800080"));
    EXPECT_EQ(read.alink, QStringLiteral("lime"));
    EXPECT_EQ(read.bgcolor, QStringLiteral("#ffffff"));
    EXPECT_EQ(read.background, QStringLiteral("file:///tmp/f.png"));

    // What Qt writes: its own title and background colour give way to the page's.
    const QString qt = QStringLiteral(
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><title>velho</title></head>"
        "<body style=\" font-size:9pt;\" bgcolor=\"#123456\"><table border=\"1\"><tr><td>a</td></tr></table>"
        "<table><tr><td>b</td></tr></table></body></html>");
    // Fields left empty are not written. Here bgcolor stays empty, so the #123456 that Qt wrote
    // disappears instead of being kept.
    HtmlPage page;
    page.title = QStringLiteral("Título <novo>");
    page.text = QStringLiteral("#010203");
    page.alink = QStringLiteral("\"x");
    // Captions go to tables by position: the empty first entry leaves the first table alone and
    // the second entry goes to the second table.
    const QString out = RestoreKept(qt, {}, page, {QString(), QStringLiteral("Preços")});
    EXPECT_TRUE(out.contains(QStringLiteral("<head><title>Título &lt;novo&gt;</title><meta"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("velho")));
    // The page's attributes come first and Qt's own style stays after them. The quote in alink
    // becomes &quot;, as a bare one would end the attribute.
    EXPECT_TRUE(out.contains(QStringLiteral("<body text=\"#010203\" alink=\"&quot;x\" style=\" font-size:9pt;\">")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("<table border=\"1\"><tr>")));
    // The caption goes straight after the table's start tag, the place HTML gives it.
    EXPECT_TRUE(out.contains(QStringLiteral("<table><caption>Preços</caption><tr><td>b")));

    QStringList captions;
    std::vector<HtmlKept> kept;
    const QString parsed = ExtractKept(
        QStringLiteral("<table><caption><b>Um</b></caption><tr><td><table><tr><td></td></tr></table></td></tr></table>"),
        kept, &captions);
    // One entry for each table in the order the tables open, with the caption's inner tags
    // dropped. The nested table has no caption but still gets an empty entry, otherwise the
    // captions of later tables would move up by one.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Um"), QString()}));
    EXPECT_FALSE(parsed.contains(QStringLiteral("caption")));
}

} // namespace
