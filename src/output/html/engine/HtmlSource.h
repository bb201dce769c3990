#pragma once

// The HTML editor's reading and writing around Qt's text engine. Qt keeps only its own
// subset of HTML; what the editor must not lose (comments, form controls, the page's
// title and colours) is taken out of the source before Qt parses it and put back into
// what Qt writes.

#include <QString>
#include <QStringList>
#include <vector>

namespace kv::html {

struct HtmlLimits {
    qsizetype maxBytes = 8 * 1024 * 1024;
    int maxDepth = 256;
};

// Empty when the source may be parsed; otherwise the message that refuses it.
QString CheckHtml(const QString& source, const HtmlLimits& limits = {});

// A piece of the source Qt cannot keep: a comment or a form control, verbatim.
struct HtmlKept {
    enum Kind { Comment, Control };
    Kind kind = Comment;
    QString html;
    // For a control: "TextBox", "TextArea", "CheckBox", "RadioButton", "DropdownBox",
    // "ListBox" or "Button"; for a comment its text.
    QString label;
};

// The page's own attributes, written back into <title> and <body>. Colours as written
// in the source ("#ff0000", "red"); empty when absent.
struct HtmlPage {
    QString title;
    QString text, link, vlink, alink;
    QString bgcolor, background;
};

// The picture address that stands for kept piece `index` in the text Qt parses.
QString KeptUrl(int index);
// The index of a kept piece's address; -1 when `url` is not one.
int KeptIndex(const QString& url);

// Replaces each comment and each form control of `source` by a picture whose address is
// KeptUrl(n), n its place in `kept` (appended to). Table captions, which Qt does not
// keep, are taken out too: `captions` gets one entry per table in the order of the
// source (empty for a table without one).
QString ExtractKept(const QString& source, std::vector<HtmlKept>& kept, QStringList* captions = nullptr);

// The comment or control as a kept piece (for the editor's insert commands).
HtmlKept KeptComment(const QString& text);
HtmlKept KeptControl(const QString& kind, const QString& name);
// The kind of control an element is ("" when it is none of the seven).
QString ControlKind(const QString& elementHtml);

// The title and body attributes of a source.
HtmlPage ReadPage(const QString& source);

// What Qt wrote, with every kept piece back in place, the page's title and body
// attributes set and each table's caption (by order, as ExtractKept lists them) back.
QString RestoreKept(const QString& qtHtml, const std::vector<HtmlKept>& kept, const HtmlPage& page,
                    const QStringList& captions = {});

} // namespace kv::html
