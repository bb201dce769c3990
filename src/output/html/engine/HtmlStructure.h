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

struct StructureLimits {
    int tables = 8;          // tables inside tables
    int lists = 16;          // lists inside lists
    int depth = 64;          // elements inside elements
    int elements = 100000;   // elements kept in all
};

struct BoundedHtml {
    // What may be laid out: the source written back with every element closed and the
    // levels past the bounds flattened. Empty when refused.
    QString html;
    bool flattened = false;
    // Which bound flattened something: "tables", "lists" or "depth" (the first one met).
    QString bound;
    // Set when the page is refused (more elements than the bound); html is then empty.
    QString refused;
};

// The refusal of a page that cannot be shown.
QString TooComplexPage();

BoundedHtml BoundStructure(const QString& source, const StructureLimits& limits = {});

// The editor's reason for refusing a document the bound would change; empty when the
// document is within the bounds.
QString EditorStructureRefusal(const BoundedHtml& bounded, const StructureLimits& limits = {});

} // namespace kv::html
