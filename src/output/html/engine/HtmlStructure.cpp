#include "output/html/engine/HtmlStructure.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
#include <cstring>
#include <mutex>
#include <vector>

namespace kv::html {

namespace {

enum class Kind { Other, Table, TablePart, List, ListItem, Void, Script };

Kind KindOf(const char* n) {
    static const char* const parts[] = {"tr",    "td",      "th",  "tbody",   "thead",
                                        "tfoot", "caption", "col", "colgroup"};
    static const char* const lists[] = {"ul", "ol", "dl", "menu", "dir"};
    static const char* const items[] = {"li", "dt", "dd"};
    static const char* const voids[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    if (std::strcmp(n, "table") == 0) return Kind::Table;
    if (std::strcmp(n, "script") == 0) return Kind::Script;
    for (const char* v : voids)
        if (std::strcmp(n, v) == 0) return Kind::Void;
    for (const char* p : parts)
        if (std::strcmp(n, p) == 0) return Kind::TablePart;
    for (const char* l : lists)
        if (std::strcmp(n, l) == 0) return Kind::List;
    for (const char* i : items)
        if (std::strcmp(n, i) == 0) return Kind::ListItem;
    return Kind::Other;
}

// Elements whose end starts a new line: flattened, they leave a line break in their place.
bool EndsALine(const char* n) {
    static const char* const blocks[] = {
        "address", "article",  "aside",  "blockquote", "caption", "center", "dd", "div", "dl",
        "dt",      "fieldset", "figure", "footer",     "form",    "h1",     "h2", "h3",  "h4",
        "h5",      "h6",       "header", "li",         "main",    "nav",    "ol", "p",   "pre",
        "section", "table",    "tr",     "ul",         "menu",    "dir"};
    for (const char* b : blocks)
        if (std::strcmp(n, b) == 0) return true;
    return false;
}

struct Frame {
    Kind kind;
    bool emitted;
};

struct Writer {
    const StructureLimits& limits;
    xmlParserCtxtPtr ctxt = nullptr;
    QByteArray out;
    std::vector<Frame> stack;
    int depth = 0;          // elements written and open
    int maxTables;          // tables nested in this pass (the bound, or fewer)
    int tables = 0;         // tables open, written or not
    int tablesWritten = 0;  // tables open and written
    int deepestWritten = 0; // the most tables written one inside another
    int lists = 0;          // lists open, written or not
    qint64 cost = 0;        // what Qt's layout of what is written takes, in units
    int script = 0;         // inside a script: its text is left out
    bool textSinceBreak = false;
    bool flattened = false;
    bool tableFlattened = false;
    QString bound;
    bool refused = false;

    Writer(const StructureLimits& l, int tablesAllowed)
        : limits(l), maxTables(tablesAllowed), tables(l.outerTables), tablesWritten(l.outerTables),
          deepestWritten(l.outerTables) {}

    // Qt lays out what is inside nested tables again for every level above the first.
    void spend(qint64 units) {
        cost += units << std::min(30, std::max(0, tablesWritten - 1));
        if (cost > limits.elements) {
            refused = true;
            xmlStopParser(ctxt);
        }
    }

    void flatten(const char* which) {
        if (!flattened) bound = QLatin1String(which);
        flattened = true;
    }

    static void escape(QByteArray& to, const char* s, int len, bool attribute) {
        for (int i = 0; i < len; ++i) {
            const char c = s[i];
            switch (c) {
            case '&':
                to += "&amp;";
                break;
            case '<':
                to += "&lt;";
                break;
            case '>':
                to += "&gt;";
                break;
            case '"':
                if (attribute) {
                    to += "&quot;";
                    break;
                }
                to += c;
                break;
            default:
                to += c;
            }
        }
    }

    // The nearest open table or list; null when there is none.
    const Frame* enclosing(Kind container) const {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (it->kind == container) return &*it;
        return nullptr;
    }

    void lineBreak() {
        if (!textSinceBreak || refused) return;
        out += "<br>";
        textSinceBreak = false;
        spend(1);
    }

    void start(const char* name, const xmlChar** atts) {
        if (refused) return;
        const Kind kind = KindOf(name);
        bool write = true;
        switch (kind) {
        case Kind::Table:
            ++tables;
            // A table brings its body, row and cell with it.
            if (tables > maxTables) {
                write = false;
                tableFlattened = true;
                flatten("tables");
            } else if (depth + 4 > limits.depth) {
                write = false;
                flatten("depth");
            }
            break;
        case Kind::List:
            ++lists;
            if (lists > limits.lists) {
                write = false;
                flatten("lists");
            } else if (depth + 2 > limits.depth) {
                write = false;
                flatten("depth");
            }
            break;
        case Kind::TablePart:
        case Kind::ListItem:
            // Within its table or list it goes as they go; a stray one as any element.
            if (const Frame* c = enclosing(kind == Kind::TablePart ? Kind::Table : Kind::List)) {
                write = c->emitted;
            } else if (depth >= limits.depth) {
                write = false;
                flatten("depth");
            }
            break;
        case Kind::Script:
            ++script;
            write = false;
            break;
        case Kind::Void:
            if (std::strcmp(name, "col") == 0)
                if (const Frame* t = enclosing(Kind::Table)) write = t->emitted;
            break;
        case Kind::Other:
            if (depth >= limits.depth) {
                write = false;
                flatten("depth");
            }
            break;
        }
        if (kind != Kind::Void) stack.push_back({kind, write});
        if (!write) {
            if (EndsALine(name)) lineBreak();
            return;
        }
        const bool cell = std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0;
        spend(cell ? limits.cellWeight : 1);
        if (refused) return;
        if (kind == Kind::Table) deepestWritten = std::max(deepestWritten, ++tablesWritten);
        out += '<';
        out += name;
        for (const xmlChar** a = atts; a && a[0]; a += 2) {
            out += ' ';
            out += reinterpret_cast<const char*>(a[0]);
            if (!a[1]) continue;
            out += "=\"";
            const char* v = reinterpret_cast<const char*>(a[1]);
            escape(out, v, int(std::strlen(v)), true);
            out += '"';
        }
        out += '>';
        if (kind == Kind::Void) {
            if (std::strcmp(name, "br") == 0 || std::strcmp(name, "hr") == 0)
                textSinceBreak = false;
            else if (std::strcmp(name, "img") == 0)
                textSinceBreak = true;
            return;
        }
        ++depth;
        if (EndsALine(name)) textSinceBreak = false;
    }

    void end(const char* name) {
        if (refused) return;
        const Kind kind = KindOf(name);
        if (kind == Kind::Void || stack.empty()) return;
        const Frame f = stack.back();
        stack.pop_back();
        if (f.kind == Kind::Table) {
            --tables;
            if (f.emitted) --tablesWritten;
        }
        if (f.kind == Kind::List) --lists;
        if (f.kind == Kind::Script) {
            --script;
            return;
        }
        if (!f.emitted) {
            // Cells of a flattened row stay apart; rows and blocks end their line.
            if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0) {
                if (textSinceBreak) out += ' ';
            } else if (EndsALine(name)) {
                lineBreak();
            }
            return;
        }
        --depth;
        out += "</";
        out += name;
        out += '>';
        if (EndsALine(name)) textSinceBreak = false;
    }

    void text(const char* s, int len, bool raw) {
        if (refused || script > 0 || len <= 0) return;
        // A unit a line of text, about.
        spend(1 + len / 80);
        if (refused) return;
        if (raw)
            out.append(s, len);
        else
            escape(out, s, len, false);
        for (int i = 0; i < len && !textSinceBreak; ++i)
            if (s[i] != ' ' && s[i] != '\n' && s[i] != '\r' && s[i] != '\t') textSinceBreak = true;
    }
};

Writer* W(void* ctx) {
    return static_cast<Writer*>(ctx);
}

void OnStart(void* ctx, const xmlChar* name, const xmlChar** atts) {
    W(ctx)->start(reinterpret_cast<const char*>(name), atts);
}
void OnEnd(void* ctx, const xmlChar* name) {
    W(ctx)->end(reinterpret_cast<const char*>(name));
}
void OnText(void* ctx, const xmlChar* ch, int len) {
    W(ctx)->text(reinterpret_cast<const char*>(ch), len, false);
}
// The text of a style element, as written (a script's is left out).
void OnRaw(void* ctx, const xmlChar* ch, int len) {
    W(ctx)->text(reinterpret_cast<const char*>(ch), len, true);
}
void OnComment(void* ctx, const xmlChar* value) {
    Writer* w = W(ctx);
    if (w->refused || w->script > 0) return;
    w->out += "<!--";
    w->out += reinterpret_cast<const char*>(value);
    w->out += "-->";
}
void Quiet(void*, const char*, ...) {}

// Runs the HTML parser over the page with the writer's handlers; false when it cannot.
bool Parse(const QByteArray& bytes, Writer& w) {
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    sax.cdataBlock = OnRaw;
    sax.comment = OnComment;
    sax.warning = Quiet;
    sax.error = Quiet;
    sax.fatalError = Quiet;
    sax.initialized = 1;
    htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!ctxt) return false;
    if (ctxt->sax) xmlFree(ctxt->sax);
    ctxt->sax = static_cast<htmlSAXHandler*>(xmlMalloc(sizeof(htmlSAXHandler)));
    if (!ctxt->sax) {
        htmlFreeParserCtxt(ctxt);
        return false;
    }
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    ctxt->userData = &w;
    w.ctxt = ctxt;
    htmlCtxtUseOptions(ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                 HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD |
                                 HTML_PARSE_IGNORE_ENC);
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(ctxt);
    htmlFreeParserCtxt(ctxt);
    w.ctxt = nullptr;
    return true;
}

} // namespace

QString TooComplexPage() {
    return QStringLiteral("A página é demasiado complexa para ser mostrada.");
}

BoundedHtml BoundStructure(const QString& source, const StructureLimits& limits) {
    BoundedHtml r;
    QString text = source;
    // A NUL would end the parser's input there.
    text.replace(QChar(0), QChar(0xFFFD));
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return r;
    // libxml2 sets itself up once, before any thread parses.
    static std::once_flag prepared;
    std::call_once(prepared, [] { xmlInitParser(); });

    // What lies inside nested tables costs more for every level, so a page over the bound
    // is written again with fewer levels of tables, down to none; only a page that is too
    // much even then is refused.
    const int outer = std::max(0, limits.outerTables);
    for (int tables = std::max(limits.tables, outer); tables >= outer;) {
        Writer w(limits, tables);
        if (!Parse(bytes, w)) break;
        if (!w.refused) {
            r.html = QString::fromUtf8(w.out);
            r.flattened = w.flattened;
            r.bound = tables < limits.tables && w.tableFlattened ? QStringLiteral("complexity") : w.bound;
            return r;
        }
        // Fewer levels than the page had written so far; none left to take: refused.
        if (w.deepestWritten <= outer) break;
        tables = std::min(tables, w.deepestWritten) - 1;
    }
    r.refused = TooComplexPage();
    return r;
}

QString EditorStructureRefusal(const BoundedHtml& b, const StructureLimits& limits) {
    if (!b.refused.isEmpty() || b.bound == QLatin1String("complexity"))
        return QStringLiteral("O HTML é demasiado complexo para ser aberto.");
    if (!b.flattened) return {};
    if (b.bound == QLatin1String("tables"))
        return QStringLiteral("O HTML tem tabelas encadeadas em mais de %1 níveis e não pode ser aberto.")
            .arg(limits.tables);
    if (b.bound == QLatin1String("lists"))
        return QStringLiteral("O HTML tem listas encadeadas em mais de %1 níveis e não pode ser aberto.")
            .arg(limits.lists);
    return QStringLiteral("O HTML tem mais de %1 níveis encadeados e não pode ser aberto.").arg(limits.depth);
}

} // namespace kv::html
