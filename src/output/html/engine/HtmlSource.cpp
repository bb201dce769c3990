/*
 * Scans HTML text tag by tag, without building a tree, to check its size and nesting and to carry
 * comments, form controls, captions and page settings around an edit. ExtractKept swaps comments
 * and controls for placeholder images numbered by their place in a list, and collects captions by
 * table order; RestoreKept reverses this and writes back what ReadPage found. The list and the
 * captions must therefore reach RestoreKept in the order they were collected. The scanning loops
 * share one pattern: find a less-than sign, let readTag decide, and move on one character if it
 * was only text.
 */
#include "output/html/engine/HtmlSource.h"

#include <QRegularExpression>
#include <QStringView>

namespace kv::html {

namespace {

// These elements have no content or end tag. CheckHtml must not count them as open levels, and
// elementEnd must not search for an end that will not come.
bool isVoid(QStringView name) {
    static const char* const names[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Elements whose end tag may be left out: a new one closes the open one.
bool closesItsSibling(QStringView name) {
    // With this, CheckHtml counts a run of unclosed list items as one level instead of one level
    // per item.
    static const char* const names[] = {"p", "li", "td", "th", "tr", "option", "dt", "dd"};
    for (const char* n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The content of these elements is text, so a less-than sign in it opens nothing; CheckHtml jumps
// over it.
bool isRawText(QStringView name) {
    return name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("textarea"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0;
}

// The colon keeps a prefixed name whole: "a:b" would otherwise be read as the element "a".
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('_');
}

// One tag of the source.
struct Tag {
    qsizetype begin = 0, end = 0; // [begin, end) covers "<" … ">"
    QString name;                 // lower case
    // A tag marked comment or other has an empty name, so the scanning loops test these two before
    // they look at the name.
    bool closing = false, selfClosing = false, comment = false, other = false;
};

// The tag starting at `at` ("<"); false when what follows is text, not a tag.
bool readTag(const QString& s, qsizetype at, Tag& t) {
    t = Tag{};
    t.begin = at;
    const qsizetype n = s.size();
    // Must come before the test for "!", which would also accept a comment but end it at the first
    // greater-than sign inside it.
    if (s.mid(at, 4) == QLatin1String("<!--")) {
        const qsizetype e = s.indexOf(QLatin1String("-->"), at + 4);
        // An unterminated comment runs to the end of the source, which also ends the caller's
        // scan.
        t.end = e < 0 ? n : e + 3;
        t.comment = true;
        return true;
    }
    qsizetype i = at + 1;
    if (i < n && (s[i] == QLatin1Char('!') || s[i] == QLatin1Char('?'))) {
        const qsizetype e = s.indexOf(QLatin1Char('>'), i);
        t.end = e < 0 ? n : e + 1;
        t.other = true;
        return true;
    }
    if (i < n && s[i] == QLatin1Char('/')) {
        t.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && isNameChar(s[i])) ++i;
    // Text such as "a < b" or "<3" ends here. The first test also protects the index when the
    // source stops right after the sign.
    if (i == nameStart || !s[nameStart].isLetter()) return false;
    t.name = s.mid(nameStart, i - nameStart).toLower();
    // Holds the quote character that is open, or null. A greater-than sign inside a quoted value,
    // as in alt="a>b", does not end the tag.
    QChar quote;
    for (; i < n; ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            break;
        }
    }
    t.end = i < n ? i + 1 : n;
    // Looks at the character before the closing sign: a five-character br tag with a slash,
    // starting at 0, ends at 5 and has the slash at 3.
    t.selfClosing = t.end - 2 > t.begin && s[t.end - 2] == QLatin1Char('/');
    return true;
}

// Where the element opened by `t` ends: after its end tag, or after the tag itself when
// it has none.
qsizetype elementEnd(const QString& s, const Tag& t) {
    if (t.selfClosing || isVoid(t.name)) return t.end;
    // Takes the first matching end tag and counts no nesting, which is enough for elements that do
    // not contain their own kind.
    const qsizetype e = s.indexOf(QLatin1String("</") + t.name, t.end, Qt::CaseInsensitive);
    // Without an end tag only the opening tag is covered, so an unclosed element does not swallow
    // the rest of the page.
    if (e < 0) return t.end;
    const qsizetype gt = s.indexOf(QLatin1Char('>'), e);
    return gt < 0 ? s.size() : gt + 1;
}

// Returns the raw value, entities still encoded; a missing attribute and an empty one both give an
// empty string. The whitespace required before the name keeps "type" from matching inside
// "data-type".
QString attribute(const QString& tagHtml, const QString& name) {
    const QRegularExpression re(
        QStringLiteral("\\s%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>\"']+))").arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(tagHtml);
    if (!m.hasMatch()) return {};
    // Double-quoted, single-quoted and bare values each have their own group. Only one takes part
    // in a match; the others report a start of -1.
    for (int g = 1; g <= 3; ++g)
        if (m.capturedStart(g) >= 0) return m.captured(g);
    return {};
}

// Also finds attributes without a value, such as multiple. Something must follow the name, so the
// text passed has to include the end of the tag.
bool hasAttribute(const QString& tagHtml, const QString& name) {
    const QRegularExpression re(QStringLiteral("\\s%1(\\s|=|/|>)").arg(QRegularExpression::escape(name)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(tagHtml).hasMatch();
}

// The ampersand must be decoded last: "&amp;lt;" stands for the text "&lt;", and decoding it first
// would turn that into a less-than sign. Entities other than these five stay as written.
QString decodeEntities(QString s) {
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// Single quotes are not escaped by this, so the result belongs between double quotes, as in the
// templates below.
QString escapeAttribute(const QString& s) {
    return s.toHtmlEscaped();
}

} // namespace

// An empty result means the source is accepted; otherwise it is the message for the user.
QString CheckHtml(const QString& source, const HtmlLimits& limits) {
    const auto megabytes = limits.maxBytes / (1024 * 1024);
    // The cheap count goes first: UTF-8 never takes fewer bytes than there are UTF-16 units, so a
    // source over the limit here needs no conversion.
    if (source.size() > limits.maxBytes || source.toUtf8().size() > limits.maxBytes)
        return QStringLiteral("O HTML tem mais de %1 MB e não pode ser aberto.").arg(megabytes);
    std::vector<QString> open;
    const qsizetype n = source.size();
    Tag t;
    for (qsizetype i = source.indexOf(QLatin1Char('<')); i >= 0 && i < n;
         i = source.indexOf(QLatin1Char('<'), i)) {
        if (!readTag(source, i, t)) {
            ++i;
            continue;
        }
        i = t.end;
        if (t.comment || t.other) continue;
        if (t.closing) {
            // An end tag closes the nearest open element of its name and all that was opened
            // inside it: with div, b, i open, the end of b leaves div. A stray end tag changes
            // nothing. The countdown form avoids wrapping the unsigned index below zero.
            for (auto k = open.size(); k-- > 0;)
                if (open[k] == t.name) {
                    open.resize(k);
                    break;
                }
            continue;
        }
        if (t.selfClosing || isVoid(t.name)) continue;
        if (isRawText(t.name)) {
            i = elementEnd(source, t);
            continue;
        }
        // The search goes outwards and stops at a list, table or select, since an item in a nested
        // list does not close the item around it: ul, li, ul, li stays four levels deep.
        if (closesItsSibling(t.name))
            for (auto k = open.size(); k-- > 0;) {
                // Whatever was open inside the sibling goes too: with table, tr, td open, a new tr
                // cuts back to table and is then pushed as level 2.
                if (open[k] == t.name) {
                    open.resize(k);
                    break;
                }
                if (open[k] == QLatin1String("table") || open[k] == QLatin1String("ul") ||
                    open[k] == QLatin1String("ol") || open[k] == QLatin1String("select"))
                    break;
            }
        open.push_back(t.name);
        // Tested after the push, so a limit of 3 accepts the third level and refuses the fourth.
        if (static_cast<qsizetype>(open.size()) > limits.maxDepth)
            return QStringLiteral("O HTML tem mais de %1 níveis encadeados e não pode ser aberto.")
                .arg(limits.maxDepth);
    }
    return {};
}

// KeptIndex and the image pattern in RestoreKept both spell out this form; the three must change
// together.
QString KeptUrl(int index) {
    return QStringLiteral("kvkept:%1").arg(index);
}

// Skips the 7 characters of the prefix: "kvkept:12" gives 12, while "kvkept:x", a negative number
// or another address gives -1.
int KeptIndex(const QString& url) {
    if (!url.startsWith(QLatin1String("kvkept:"))) return -1;
    bool ok = false;
    const int n = url.mid(7).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// Gives an empty string for whatever is not to be shown as a control, hidden inputs included;
// ExtractKept then leaves the element in the text. The names returned are those KeptControl
// accepts.
QString ControlKind(const QString& elementHtml) {
    Tag t;
    if (!readTag(elementHtml, 0, t) || t.closing) return {};
    // Only the opening tag is searched, so attributes of the options inside a select are not taken
    // for its own.
    const QString open = elementHtml.left(t.end);
    if (t.name == QLatin1String("textarea")) return QStringLiteral("TextArea");
    if (t.name == QLatin1String("button")) return QStringLiteral("Button");
    if (t.name == QLatin1String("select")) {
        // A missing size converts to 0, so no size and size 1 both mean a dropdown, and 2 or more
        // a list.
        const bool list = hasAttribute(open, QStringLiteral("multiple")) ||
                          attribute(open, QStringLiteral("size")).toInt() > 1;
        return list ? QStringLiteral("ListBox") : QStringLiteral("DropdownBox");
    }
    if (t.name != QLatin1String("input")) return {};
    const QString type = attribute(open, QStringLiteral("type")).toLower();
    if (type == QLatin1String("checkbox")) return QStringLiteral("CheckBox");
    if (type == QLatin1String("radio")) return QStringLiteral("RadioButton");
    if (type == QLatin1String("button") || type == QLatin1String("submit") || type == QLatin1String("reset"))
        return QStringLiteral("Button");
    if (type == QLatin1String("hidden")) return {};
    // An input with no type, or one not handled above such as "date", counts as a text box.
    return QStringLiteral("TextBox");
}

// Appends to kept, so numbering goes on from what the list already holds. captions may be null;
// the caption elements are removed all the same.
QString ExtractKept(const QString& source, std::vector<HtmlKept>& kept, QStringList* captions) {
    QString out;
    out.reserve(source.size());
    qsizetype copied = 0;
    // copied marks how much of the source has been dealt with. For a piece at [2, 12), the first
    // two characters are copied, the placeholder is added and copied becomes 12.
    const auto keep = [&](qsizetype begin, qsizetype end, HtmlKept piece) {
        out += QStringView(source).mid(copied, begin - copied);
        piece.html = source.mid(begin, end - begin);
        // The size is read before the push, which makes the number the piece's own index.
        out += QStringLiteral("<img src=\"%1\" />").arg(KeptUrl(static_cast<int>(kept.size())));
        kept.push_back(std::move(piece));
        copied = end;
    };
    Tag t;
    for (qsizetype i = source.indexOf(QLatin1Char('<')); i >= 0 && i < source.size();
         i = source.indexOf(QLatin1Char('<'), i)) {
        if (!readTag(source, i, t)) {
            ++i;
            continue;
        }
        i = t.end;
        if (t.comment) {
            HtmlKept c;
            c.kind = HtmlKept::Comment;
            // Drops the 4 opening and 3 closing characters: a 12-character comment leaves 5 for
            // the label.
            c.label = source.mid(t.begin + 4, t.end - t.begin - 7).trimmed();
            keep(t.begin, t.end, std::move(c));
            continue;
        }
        if (t.closing || t.other) continue;
        if (t.name == QLatin1String("table")) {
            // Each table gets an entry, even without a caption, so that an entry's position is the
            // table's number when RestoreKept pairs them.
            if (captions) captions->append(QString());
            continue;
        }
        if (t.name == QLatin1String("caption")) {
            const qsizetype end = elementEnd(source, t);
            // Finds the caption's own end tag. When there is none, end equals the end of the
            // opening tag and the match falls before it, so the test below fails and the text
            // stays in the page.
            const qsizetype close = source.lastIndexOf(QLatin1String("</"), end - 1);
            if (captions && !captions->isEmpty() && close >= t.end) {
                static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
                // Markup is stripped before decoding, so an encoded less-than sign is not mistaken
                // for a tag. The caption goes to the table opened last.
                captions->last() = decodeEntities(source.mid(t.end, close - t.end).remove(markup)).trimmed();
            }
            // Cut without a placeholder: the text before it is copied and the mark jumps past it.
            out += QStringView(source).mid(copied, t.begin - copied);
            copied = end;
            i = end;
            continue;
        }
        if (t.name == QLatin1String("script") || t.name == QLatin1String("style") ||
            t.name == QLatin1String("title")) {
            // Only the scan moves, not copied, so the element stays in the output while nothing
            // inside it is taken for a comment or control.
            i = elementEnd(source, t);
            continue;
        }
        const bool control = t.name == QLatin1String("input") || t.name == QLatin1String("textarea") ||
                             t.name == QLatin1String("select") || t.name == QLatin1String("button");
        if (!control) continue;
        const qsizetype end = elementEnd(source, t);
        const QString kind = ControlKind(source.mid(t.begin, end - t.begin));
        if (kind.isEmpty()) continue;
        // The whole element is stored, options and inner text included, and the scan resumes after
        // it.
        keep(t.begin, end, HtmlKept{HtmlKept::Control, {}, kind});
        i = end;
    }
    out += QStringView(source).mid(copied);
    return out;
}

HtmlKept KeptComment(const QString& text) {
    // "--" would end the comment early and let the rest be read as markup.
    QString safe = text;
    while (safe.contains(QLatin1String("--"))) safe.replace(QLatin1String("--"), QLatin1String("- -"));
    // A final hyphen would run into the terminator. The loop above repeats because one pass can
    // leave a pair: "---" becomes "- --" and then "- - -". The label keeps the text as given.
    if (safe.endsWith(QLatin1Char('-'))) safe += QLatin1Char(' ');
    return HtmlKept{HtmlKept::Comment, QStringLiteral("<!--") + safe + QStringLiteral("-->"), text};
}

// ControlKind reads each of these back as the same kind, which is why the list box has size 2. An
// unknown kind becomes a text box.
HtmlKept KeptControl(const QString& kind, const QString& name) {
    QString html;
    if (kind == QLatin1String("TextArea"))
        html = QStringLiteral("<textarea name=\"%1\"></textarea>");
    else if (kind == QLatin1String("CheckBox"))
        html = QStringLiteral("<input type=\"checkbox\" name=\"%1\">");
    else if (kind == QLatin1String("RadioButton"))
        html = QStringLiteral("<input type=\"radio\" name=\"%1\">");
    else if (kind == QLatin1String("DropdownBox"))
        html = QStringLiteral("<select name=\"%1\"></select>");
    else if (kind == QLatin1String("ListBox"))
        html = QStringLiteral("<select name=\"%1\" size=\"2\"></select>");
    else if (kind == QLatin1String("Button"))
        html = QStringLiteral("<input type=\"button\" name=\"%1\" value=\"%1\">");
    else
        html = QStringLiteral("<input type=\"text\" name=\"%1\">");
    return HtmlKept{HtmlKept::Control, html.arg(escapeAttribute(name)), kind};
}

// Values are stored decoded; RestoreKept escapes them again when writing.
HtmlPage ReadPage(const QString& source) {
    HtmlPage page;
    Tag t;
    for (qsizetype i = source.indexOf(QLatin1Char('<')); i >= 0 && i < source.size();
         i = source.indexOf(QLatin1Char('<'), i)) {
        if (!readTag(source, i, t)) {
            ++i;
            continue;
        }
        i = t.end;
        if (t.closing || t.comment || t.other) continue;
        if (t.name == QLatin1String("title") && page.title.isEmpty()) {
            // The text runs up to the end tag, or to the end of the source when there is none.
            const qsizetype e = source.indexOf(QLatin1String("</title"), t.end, Qt::CaseInsensitive);
            page.title = decodeEntities(source.mid(t.end, (e < 0 ? source.size() : e) - t.end)).trimmed();
            i = elementEnd(source, t);
        } else if (t.name == QLatin1String("body")) {
            const QString tag = source.mid(t.begin, t.end - t.begin);
            page.text = decodeEntities(attribute(tag, QStringLiteral("text")));
            page.link = decodeEntities(attribute(tag, QStringLiteral("link")));
            page.vlink = decodeEntities(attribute(tag, QStringLiteral("vlink")));
            page.alink = decodeEntities(attribute(tag, QStringLiteral("alink")));
            page.bgcolor = decodeEntities(attribute(tag, QStringLiteral("bgcolor")));
            page.background = decodeEntities(attribute(tag, QStringLiteral("background")));
            // The title is looked for only before the body tag, so nothing further on is read.
            break;
        }
    }
    return page;
}

QString RestoreKept(const QString& qtHtml, const std::vector<HtmlKept>& kept, const HtmlPage& page,
                    const QStringList& captions) {
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*\\bsrc=\"kvkept:(\\d+)\"[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(qtHtml.size());
    qsizetype copied = 0;
    for (auto it = img.globalMatch(qtHtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(qtHtml).mid(copied, m.capturedStart() - copied);
        const int n = m.captured(1).toInt();
        // A placeholder whose number is not in the list is removed with nothing in its place. One
        // deleted in the edit loses its piece, and one copied twice brings it back twice.
        if (n >= 0 && n < static_cast<int>(kept.size())) out += kept[static_cast<size_t>(n)].html;
        copied = m.capturedEnd();
    }
    out += QStringView(qtHtml).mid(copied);

    if (!captions.isEmpty()) {
        static const QRegularExpression table(QStringLiteral("<table\\b[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
        QString withCaptions;
        qsizetype from = 0;
        int n = 0;
        for (auto it = table.globalMatch(out); it.hasNext(); ++n) {
            const QRegularExpressionMatch m = it.next();
            // Copies up to and including the table's opening tag, so the caption becomes its first
            // child. Tables beyond the end of the list get none.
            withCaptions += QStringView(out).mid(from, m.capturedEnd() - from);
            from = m.capturedEnd();
            if (n < captions.size() && !captions[n].isEmpty())
                withCaptions += QStringLiteral("<caption>") + captions[n].toHtmlEscaped() + QStringLiteral("</caption>");
        }
        withCaptions += QStringView(out).mid(from);
        out = withCaptions;
    }

    static const QRegularExpression title(QStringLiteral("<title>.*?</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // Removed even when the page has no title, so one already in the edited HTML does not survive.
    out.remove(title);
    if (!page.title.isEmpty()) {
        const QString t = QStringLiteral("<title>") + page.title.toHtmlEscaped() + QStringLiteral("</title>");
        // When found, the title goes right after the 6 characters of the head tag; otherwise a
        // head is put in front of everything.
        const qsizetype head = out.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
        if (head >= 0)
            out.insert(head + 6, t);
        else
            out.prepend(QStringLiteral("<head>") + t + QStringLiteral("</head>"));
    }

    static const QRegularExpression body(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch b = body.match(out);
    if (b.hasMatch()) {
        QString tag = b.captured();
        static const QRegularExpression own(
            QStringLiteral("\\s(?:text|link|vlink|alink|bgcolor|background)\\s*=\\s*(?:\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
            QRegularExpression::CaseInsensitiveOption);
        // Taken out first so that none appears twice. One that is empty in page is thus dropped,
        // while others, such as style, stay.
        tag.remove(own);
        QString attrs;
        const auto add = [&attrs](const char* name, const QString& value) {
            if (!value.isEmpty())
                attrs += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), escapeAttribute(value));
        };
        add("text", page.text);
        add("link", page.link);
        add("vlink", page.vlink);
        add("alink", page.alink);
        add("bgcolor", page.bgcolor);
        add("background", page.background);
        // Position 5 is just after the tag's name; each added attribute brings its own leading
        // space.
        tag.insert(5, attrs);
        // The offsets of the match still hold because out has not changed since it was made.
        out.replace(b.capturedStart(), b.capturedLength(), tag);
    }
    return out;
}

} // namespace kv::html
