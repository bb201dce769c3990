#pragma once

// A bound on the structure of HTML before Qt's text engine lays it out. Qt's layout of
// nested tables takes time that doubles with every level, deep nesting of any kind
// slows its parser and can exhaust its stack, so what reaches it is read first by
// libxml2's HTML parser (which walks hostile markup without recursion) and written back
// with every element closed: tables, lists and other elements nested past the bounds
// are flattened (their text stays, their structure goes), and a page with more elements
// than the bound is refused.

#include <QString>

namespace kv::html {

// What Qt's text browser takes, measured: a unit is about 10 µs of its layout; an
// element is one, a table cell four, 80 characters of text one, and all of it counts
// twice for every level of tables it is in past the first (Qt lays a table's content out
// again for each level above it). Nested tables past `tables` are flattened; a page over
// `elements` is written again with fewer levels of tables, down to none, and refused only
// when it is over even then.
struct StructureLimits {
    int tables = 8;       // tables inside tables
    int lists = 16;       // lists inside lists
    int depth = 256;      // elements inside elements
    int elements = 40000; // the cost of what is laid out, in units: about 0.4 s
    int cellWeight = 4;
    // Tables already around the place a piece of HTML goes into (a paste into a cell).
    int outerTables = 0;
};

struct BoundedHtml {
    // What may be laid out: the source written back with every element closed and the
    // levels past the bounds flattened. Empty when refused.
    QString html;
    bool flattened = false;
    // Which bound flattened something: "tables", "lists" or "depth" (the first one met),
    // or "complexity" when tables were flattened to keep the cost within its bound.
    QString bound;
    // Set when the page is refused (over the cost even without tables); html is then
    // empty. Counting stops at the bound, so a page of millions of elements costs no more.
    QString refused;
};

// The refusal of a page that cannot be shown.
QString TooComplexPage();

BoundedHtml BoundStructure(const QString& source, const StructureLimits& limits = {});

// The editor's reason for refusing a document the bound would change; empty when the
// document is within the bounds.
QString EditorStructureRefusal(const BoundedHtml& bounded, const StructureLimits& limits = {});

} // namespace kv::html
