/*
 * Draws the program's icons at run time as rounded, shaded badges with a white glyph. An index is
 * turned into a glyph by glyphOf and into a colour by its place in the palette; glyphIcon paints
 * the two, and icon() keeps the result. Callers without an index go to glyphIcon directly, often
 * with a colour from colourFor, and get a newly drawn picture on each call. The cache has no lock
 * and pixmaps belong to the GUI thread, so call icon() from there.
 */
#include "platform/ui/ImageList.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kv::ui {

namespace {

// Entries are picked by remainder, so adding or removing one recolours most icons.
const QColor kPalette[] = {
    QColor(0x2f, 0x6d, 0xb5), QColor(0x3c, 0x9a, 0x5f), QColor(0xc2, 0x7c, 0x1c), QColor(0x9b, 0x3f, 0xa8),
    QColor(0xb8, 0x3b, 0x3b), QColor(0x1f, 0x8a, 0x94), QColor(0x5b, 0x6b, 0x7d), QColor(0x8a, 0x6d, 0x1f),
};

} // namespace

// Glyphs of the indexes the program uses most (DejaVu Sans has them all).
QString ImageList::glyphOf(int index) {
    static const QHash<int, QString> glyphs = {
        {1, QStringLiteral("\u2302")},   {3, QStringLiteral("\u21BB")},   {21, QStringLiteral("\u25F7")},
        {32, QStringLiteral("\u20AC")},  {40, QStringLiteral("\u2692")},  {68, QStringLiteral("\u2756")},
        {70, QStringLiteral("\u2699")},  {73, QStringLiteral("\u263A")},  {77, QStringLiteral("?")},
        {86, QStringLiteral("\u2713")},  {88, QStringLiteral("\u21C5")},  {96, QStringLiteral("\u2261")},
        {97, QStringLiteral("\u27A4")},  {98, QStringLiteral("\u20AC")},  {99, QStringLiteral("\u270E")},
        {100, QStringLiteral("\u2709")}, {102, QStringLiteral("\u25A6")}, {103, QStringLiteral("\u263A")},
        {104, QStringLiteral("\u2691")}, {105, QStringLiteral("\u25A3")}, {114, QStringLiteral("\u2630")},
        {116, QStringLiteral("\u25A4")}, {117, QStringLiteral("\u2617")}, {118, QStringLiteral("\u2699")},
        {120, QStringLiteral("\u25C9")}, {122, QStringLiteral("\u2699")}, {124, QStringLiteral("\u263B")},
        {126, QStringLiteral("\u2641")}, {129, QStringLiteral("\u270D")}, {131, QStringLiteral("\u2692")},
        {154, QStringLiteral("\u25A4")}, {158, QStringLiteral("\u2696")}, {159, QStringLiteral("\u2696")},
        {161, QStringLiteral("\u260E")}, {162, QStringLiteral("\u25A6")}, {174, QStringLiteral("\u2197")},
        {175, QStringLiteral("\u2199")}, {184, QStringLiteral("\u2302")},
    };
    // The remainder keeps the fallback to two digits, which still fit the badge: 155 shows "55"
    // and 205 shows "5".
    return glyphs.value(index, QString::number(index % 100));
}

QColor ImageList::colourFor(const QString& text) {
    const std::size_t n = std::size(kPalette);
    return kPalette[qHash(text) % n];
}

QIcon ImageList::glyphIcon(const QString& glyph, const QColor& colour, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels.
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(110));
    QPainterPath path;
    path.addRoundedRect(r, size / 5.0, size / 5.0);
    p.fillPath(path, g);
    p.setPen(colour.darker(140));
    p.drawPath(path);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Longer glyphs get a smaller font: at size 16, one character is 10 pixels high and two are 7.
    f.setPixelSize(glyph.size() > 1 ? size * 9 / 20 : size * 13 / 20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, glyph);
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

QIcon ImageList::icon(int index, int size) {
    if (index < 0) return {};
    static QHash<qint64, QIcon> cache;
    // Size fills the upper 32 bits and index the lower ones, so the two sizes of an index stay
    // apart. The negative check above matters here: a negative index would set the upper bits too.
    const qint64 key = (qint64(size) << 32) | index;
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    // Index 21 takes palette entry 21 % 8 = 5.
    const QIcon made = glyphIcon(glyphOf(index), kPalette[index % std::size(kPalette)], size);
    cache.insert(key, made);
    return made;
}

} // namespace kv::ui
