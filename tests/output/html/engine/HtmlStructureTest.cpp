// The bound on HTML's structure before Qt lays it out: nested tables, lists and elements
// flattened past their bounds with their text kept, every element closed, and a page of
// too many elements refused.
#include "output/html/engine/HtmlStructure.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kv::html;

namespace {

// The reserve avoids repeated growth, as some callers ask for 100,000 copies. An n of 0 gives an
// empty string.
QString Repeat(const QString& s, int n) {
    QString r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Tables nested n deep, each cell holding the next one and a word of its level.
QString NestedTables(int n) {
    // For n = 2 this gives two openings with an x each, then fundo in the inner cell, then two
    // closings. None of the table tags has an x in it, so counting x over the whole result counts
    // the levels whose text survived.
    return Repeat(QStringLiteral("<table><tr><td>x"), n) + QStringLiteral("fundo") +
           Repeat(QStringLiteral("</td></tr></table>"), n);
}

// The name must be followed by a space or by >, so a longer name that starts the same way is not
// counted: li does not match link. End tags do not match because of their slash.
int Count(const QString& html, const QString& tag) {
    return int(html.count(QRegularExpression(QStringLiteral("<%1[\\s>]").arg(tag))));
}

// The deepest nesting of the written elements, counted from their tags.
int Depth(const QString& html) {
    // Comments and the doctype do not match, since their names would start with an exclamation
    // mark. Names are expected in lower case.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)[^>]*>"));
    // These elements have no end tag. Counting one would add a level that nothing takes off again.
    static const QStringList voids = {QStringLiteral("br"),    QStringLiteral("img"),  QStringLiteral("hr"),
                                      QStringLiteral("input"), QStringLiteral("meta"), QStringLiteral("col")};
    int depth = 0, most = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (voids.contains(m.captured(2))) continue;
        // A start tag adds a level and an end tag removes one: <div><p></p></div> goes 1, 2, 1, 0
        // and the answer is 2. This measures real nesting only when the elements are closed in the
        // text.
        depth += m.captured(1).isEmpty() ? 1 : -1;
        most = std::max(most, depth);
    }
    return most;
}

// BoundStructure has two separate answers: refused carries a message when the page cannot be
// shown, while flattened with bound says that it can, but with levels removed, and names the limit
// that caused it.
TEST(HtmlStructure, NestedTablesPastTheBoundAreFlattenedWithTheirText) {
    const StructureLimits limits;
    struct Case {
        int levels;
        bool flattened;
        const char* bound;
    };
    // limits.tables itself is the last depth left as it is. At 3,000 levels the cost is what
    // decides, so the bound named changes from tables to complexity.
    for (const Case c : {Case{1, false, ""}, Case{limits.tables, false, ""}, Case{10, true, "tables"},
                         Case{30, true, "tables"}, Case{3000, true, "complexity"}}) {
        SCOPED_TRACE(c.levels);
        const BoundedHtml b = BoundStructure(NestedTables(c.levels));
        EXPECT_TRUE(b.refused.isEmpty());
        EXPECT_EQ(b.flattened, c.flattened);
        EXPECT_EQ(b.bound, QLatin1String(c.bound));
        // 3,000 levels' text inside them makes even eight tables too costly: fewer stay.
        const int kept = Count(b.html, QStringLiteral("table"));
        // With a bound of 8 the tables left are 1, 8, 8 and 8 for 1, 8, 10 and 30 levels.
        if (c.levels <= 30)
            EXPECT_EQ(kept, std::min(c.levels, limits.tables));
        else
            EXPECT_TRUE(kept >= 1 && kept < limits.tables) << kept;
        // One cell for each table left: the cells of a flattened table go with it, since a td
        // outside a table means nothing.
        EXPECT_EQ(Count(b.html, QStringLiteral("td")), kept);
        // Every level's text is still there, in order.
        EXPECT_EQ(b.html.count(QStringLiteral("x")), c.levels);
        EXPECT_TRUE(b.html.contains(QStringLiteral("fundo")));
        // Every element written is closed.
        EXPECT_EQ(kept, b.html.count(QStringLiteral("</table>")));
    }
}

TEST(HtmlStructure, DeepBlocksAndListsStopAtTheirBounds) {
    const StructureLimits limits;
    const BoundedHtml divs = BoundStructure(Repeat(QStringLiteral("<div>"), 100000) + QStringLiteral("meio") +
                                            Repeat(QStringLiteral("</div>"), 100000));
    EXPECT_TRUE(divs.refused.isEmpty());
    EXPECT_TRUE(divs.flattened);
    EXPECT_EQ(divs.bound, QStringLiteral("depth"));
    // Exactly the limit, not merely below it: the levels that fit are kept and only what lies
    // beyond them is flattened.
    EXPECT_EQ(Depth(divs.html), limits.depth);
    EXPECT_TRUE(divs.html.contains(QStringLiteral("meio")));
    // A kept level costs the 11 characters of its two tags, so 12 a level leaves little room. A
    // line break for each of the many flattened blocks would go far past it.
    EXPECT_LT(divs.html.size(), 12 * limits.depth) << "nested empty blocks leave no line breaks behind";

    // Unclosed, as a hostile page would leave them.
    const BoundedHtml unclosed = BoundStructure(Repeat(QStringLiteral("<blockquote>a"), 5000));
    EXPECT_LE(Depth(unclosed.html), limits.depth);
    // The tag blockquote has no letter a, so this counts the text alone: one letter from each of
    // the 5,000 levels, those past the bound included.
    EXPECT_EQ(unclosed.html.count(QLatin1Char('a')), 5000);

    const BoundedHtml lists =
        BoundStructure(Repeat(QStringLiteral("<ul><li>item"), 40) + Repeat(QStringLiteral("</li></ul>"), 40));
    EXPECT_EQ(lists.bound, QStringLiteral("lists"));
    EXPECT_EQ(Count(lists.html, QStringLiteral("ul")), limits.lists);
    // Each list left keeps its own item. Past the bound both the ul and its li go, and only the
    // word item remains from them.
    EXPECT_EQ(Count(lists.html, QStringLiteral("li")), limits.lists);
    EXPECT_EQ(lists.html.count(QStringLiteral("item")), 40);
}

TEST(HtmlStructure, APageOverTheCostLosesLevelsOfTablesThenIsRefused) {
    StructureLimits limits;
    // A low bound lets small pages reach it. A paragraph costs 2, so 500 of them come to exactly
    // 1,000 and pass, while 501 come to 1,002 and are refused.
    limits.elements = 1000;
    // Paragraphs: an element and a line each.
    EXPECT_TRUE(BoundStructure(Repeat(QStringLiteral("<p>a</p>"), 500), limits).refused.isEmpty());
    const BoundedHtml many = BoundStructure(Repeat(QStringLiteral("<p>a</p>"), 501), limits);
    EXPECT_EQ(many.refused, QStringLiteral("A página é demasiado complexa para ser mostrada."));
    // A refused page carries no HTML at all, so a caller that shows html without looking at
    // refused shows nothing.
    EXPECT_TRUE(many.html.isEmpty());
    EXPECT_EQ(EditorStructureRefusal(many, limits),
              QStringLiteral("O HTML é demasiado complexo para ser aberto."));
    // A cell weighs more than a paragraph; a long table is flattened rather than refused.
    const QString rows = Repeat(QStringLiteral("<tr><td>a</td></tr>"), 250);
    // 250 rows cost too much and 100 rows, further down, do not. Once the table is gone its text
    // fits the bound, so the page is flattened and not refused.
    const BoundedHtml table =
        BoundStructure(QStringLiteral("<table>") + rows + QStringLiteral("</table>"), limits);
    EXPECT_EQ(table.bound, QStringLiteral("complexity"));
    EXPECT_EQ(Count(table.html, QStringLiteral("table")), 0);
    // This also depends on the table being gone, because the word table has an a of its own.
    EXPECT_EQ(table.html.count(QLatin1Char('a')), 250);
    // The viewer may show the flattened text, but for the editor the same result is a refusal:
    // saving it would lose the table.
    EXPECT_EQ(EditorStructureRefusal(table, limits),
              QStringLiteral("O HTML é demasiado complexo para ser aberto."));
    EXPECT_FALSE(BoundStructure(QStringLiteral("<table>") +
                                    Repeat(QStringLiteral("<tr><td>a</td></tr>"), 100) +
                                    QStringLiteral("</table>"),
                                limits)
                     .flattened);
    // Text deep in nested tables costs twice a level: the tables go before the text does.
    const QString deep = Repeat(QStringLiteral("<table><tr><td>"), 8) +
                         Repeat(QStringLiteral("linha<br>"), 100) +
                         Repeat(QStringLiteral("</td></tr></table>"), 8);
    // Eight levels are within the bound on nested tables, so only the cost can take one away.
    // Between one and seven must be left, which shows that levels go a few at a time and not all
    // at once.
    const BoundedHtml cut = BoundStructure(deep, limits);
    EXPECT_TRUE(cut.refused.isEmpty());
    EXPECT_LT(Count(cut.html, QStringLiteral("table")), 8);
    EXPECT_GE(Count(cut.html, QStringLiteral("table")), 1);
    EXPECT_EQ(cut.html.count(QStringLiteral("linha")), 100);
}

// A page within the bounds is still written anew from its elements, so this compares fragments and
// not the whole text: entities, attributes without a value, comments and styles must come through.
TEST(HtmlStructure, AnOrdinaryPageKeepsWhatItSays) {
    const QString page = QStringLiteral("<html><head><title>T &amp; C</title><style>p { color: red }</style>"
                                        "<script>document.write('<table>')</script></head>"
                                        "<body bgcolor=\"#ffffff\"><!-- nota --><p class=\"a\">Olá "
                                        "&lt;mundo&gt; &amp; \"amigos\"<br>linha</p>"
                                        "<table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>"
                                        "<form><input type=\"checkbox\" checked name=\"c\"><select "
                                        "name=\"s\"><option>um</option></select></form>"
                                        "<img src=\"a.png\" alt='\"x\"'></body></html>");
    const BoundedHtml b = BoundStructure(page);
    EXPECT_FALSE(b.flattened);
    EXPECT_TRUE(b.refused.isEmpty());
    // The list is in UTF-8 because of the accents, hence fromUtf8. The alt text came in single
    // quotes and is written in double ones, so the quotes inside it turn into &quot;.
    for (const char* kept : {"<title>T &amp; C</title>", "<style>p { color: red }</style>", "<!-- nota -->",
                             "<p class=\"a\">Olá &lt;mundo&gt; &amp; \"amigos\"<br>linha</p>",
                             "<td colspan=\"2\">c</td>", "<input type=\"checkbox\" checked name=\"c\">",
                             "<option>um</option>", "alt=\"&quot;x&quot;\"", "<body bgcolor=\"#ffffff\">"})
        EXPECT_TRUE(b.html.contains(QString::fromUtf8(kept))) << kept << "\n" << b.html.toStdString();
    EXPECT_FALSE(b.html.contains(QStringLiteral("document.write"))) << "scripts are never shown";
    // A charset named in the page does not change how the text already decoded reads.
    const BoundedHtml meta = BoundStructure(QStringLiteral("<meta charset=\"iso-8859-1\"><p>Árvore €</p>"));
    // The text is already Unicode when it gets here, so there is nothing left for the charset to
    // decode.
    EXPECT_TRUE(meta.html.contains(QStringLiteral("Árvore €")));
    EXPECT_TRUE(BoundStructure(QString()).html.isEmpty());
    // The length is given because a C string would stop at the zero character. What follows that
    // character must not be lost.
    EXPECT_TRUE(BoundStructure(QString::fromUtf8("a\0b", 3)).html.contains(QStringLiteral("b")));
}

// EditorStructureRefusal turns the bound that was hit into the editor's message, and gives an
// empty string when nothing was flattened or refused. The editor saves what it loads, so it cannot
// accept a page with levels removed.
TEST(HtmlStructure, TheEditorRefusesWhatTheBoundWouldChange) {
    const StructureLimits limits;
    EXPECT_TRUE(EditorStructureRefusal(BoundStructure(NestedTables(limits.tables))).isEmpty());
    EXPECT_EQ(EditorStructureRefusal(BoundStructure(NestedTables(30))),
              QStringLiteral("O HTML tem tabelas encadeadas em mais de 8 níveis e não pode ser aberto."));
    // 20 lists against a bound of 16, left unclosed: the count goes by the start tags and does not
    // wait for an end.
    EXPECT_EQ(EditorStructureRefusal(BoundStructure(Repeat(QStringLiteral("<ol><li>"), 20))),
              QStringLiteral("O HTML tem listas encadeadas em mais de 16 níveis e não pode ser aberto."));
}

} // namespace
