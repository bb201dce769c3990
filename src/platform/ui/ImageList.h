#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kv::ui {

// The program's image lists: pictures are drawn, not shipped, so that every index has
// one. A picture is a coloured badge carrying a glyph.
class ImageList {
public:
    // The 16-pixel (small) or 32-pixel (large) picture of an index; a null icon for a
    // negative index.
    static QIcon icon(int index, int size = 16);
    // A badge with a glyph (one or two characters) on a colour, for items that carry no
    // index of their own.
    static QIcon glyphIcon(const QString& glyph, const QColor& colour, int size = 16);
    // A colour of a fixed palette chosen from a text, so that the same text always gets
    // the same colour.
    static QColor colourFor(const QString& text);
    // The glyph an index's picture carries.
    static QString glyphOf(int index);
};

} // namespace kv::ui
