/*
 * Works out what the colour gallery shows, on plain integer channels that are expected to lie
 * between 0 and 255. The fixed table gives eight colours per map, and ColorMaps puts the caller's
 * two window colours in front of them. Shades picks its percentages from the average brightness of
 * a colour and leaves the arithmetic to LightShade and DarkShade. Only constant tables are kept
 * between calls, so the functions can be called in any order.
 */
#include "platform/ui/ColorGalleryRules.h"

#include <QColor>
#include <QHash>

namespace kv::ui {

namespace {
struct MapaFixo {
    const char* pt;
    const char* en;
    std::array<TRgb, 8> cores;
};
// clang-format off
const MapaFixo kMapas[] = {
    {"Predefinido", "Default", {{{140, 180, 210}, {139, 0, 0}, {255, 0, 0}, {0, 0, 255}, {47, 107, 85}, {128, 0, 128}, {0, 255, 255}, {0, 165, 255}}}},
    {"Tema1", "Theme1", {{{31, 73, 125}, {238, 236, 225}, {79, 129, 189}, {192, 80, 77}, {155, 187, 89}, {128, 100, 162}, {75, 172, 198}, {247, 150, 70}}}},
    {"Tema2", "Theme2", {{{105, 103, 109}, {201, 194, 209}, {206, 185, 102}, {156, 176, 132}, {107, 177, 201}, {101, 133, 207}, {126, 107, 201}, {163, 121, 187}}}},
    {"Tema3", "Theme3", {{{50, 50, 50}, {227, 222, 209}, {240, 127, 9}, {159, 41, 54}, {27, 88, 124}, {78, 133, 66}, {96, 72, 120}, {193, 152, 89}}}},
    {"Tema4", "Theme4", {{{100, 107, 134}, {197, 209, 215}, {209, 99, 73}, {204, 180, 0}, {140, 173, 174}, {140, 123, 112}, {143, 176, 140}, {209, 144, 73}}}},
    {"Tema5", "Theme5", {{{70, 70, 70}, {222, 245, 250}, {45, 162, 191}, {218, 31, 40}, {235, 100, 27}, {57, 99, 157}, {71, 75, 120}, {125, 60, 74}}}},
};
// clang-format on
} // namespace

std::vector<TColorMapInfo> ColorMaps(TColorCaptions captions, TRgb windowBackground, TRgb windowText) {
    std::vector<TColorMapInfo> r;
    for (const MapaFixo& m : kMapas) {
        TColorMapInfo info;
        info.Name = QString::fromLatin1(captions == TColorCaptions::Ingles ? m.en : m.pt);
        info.Map[0] = windowBackground;
        info.Map[1] = windowText;
        // The fixed colours fill slots 2 to 9, behind the two window colours.
        for (int i = 0; i < 8; ++i) info.Map[size_t(i + 2)] = m.cores[size_t(i)];
        r.push_back(info);
    }
    return r;
}

const std::array<TRgb, 10>& StandardColors() {
    static const std::array<TRgb, 10> c{{{192, 0, 0}, {255, 0, 0}, {255, 192, 0}, {255, 255, 0}, {146, 208, 80},
                                         {0, 176, 80}, {0, 176, 240}, {0, 112, 192}, {0, 32, 96}, {112, 48, 160}}};
    return c;
}

int Brightness(TRgb c) {
    return (c.r + c.g + c.b) / 3;
}

TRgb LightShade(TRgb c, int p) {
    // The percentage is how much of the distance to white is kept, so a smaller p gives a lighter
    // colour. With p = 80 and x = 100: (25500 - 80 × 155) / 100 = 131.
    const auto f = [p](int x) { return (25500 - p * (255 - x)) / 100; };
    return {f(c.r), f(c.g), f(c.b)};
}

TRgb DarkShade(TRgb c, int p) {
    const auto f = [p](int x) { return p * x / 100; };
    return {f(c.r), f(c.g), f(c.b)};
}

std::array<TRgb, 5> Shades(TRgb c) {
    // For {79, 129, 189} the brightness is 397 / 3 = 132, so the middle set applies.
    const int b = Brightness(c);
    if (b < 20)
        return {LightShade(c, 50), LightShade(c, 35), LightShade(c, 25), LightShade(c, 15), LightShade(c, 5)};
    if (b < 230)
        return {LightShade(c, 80), LightShade(c, 60), LightShade(c, 40), DarkShade(c, 75), DarkShade(c, 50)};
    return {DarkShade(c, 90), DarkShade(c, 75), DarkShade(c, 50), DarkShade(c, 25), DarkShade(c, 10)};
}

QString ColorCaption(TRgb c) {
    // The first keyword of each colour, as the platform's table lists them.
    static const QHash<QRgb, QString> nomes = [] {
        QHash<QRgb, QString> h;
        for (const QString& n : QColor::colorNames()) {
            const QColor q = QColor::fromString(n);
            // Names that share a colour keep the first one listed, so "aqua" wins over "cyan". The
            // alpha test leaves out "transparent", whose channels are those of black.
            if (q.isValid() && q.alpha() == 255 && !h.contains(q.rgb())) h.insert(q.rgb(), n.toLower());
        }
        return h;
    }();
    const QRgb v = qRgb(c.r, c.g, c.b);
    if (auto it = nomes.constFind(v); it != nomes.constEnd()) return it.value();
    // Red goes into the low byte, so {79, 129, 189} without a keyword reads "$BD814F".
    const uint guardado = uint(c.r) | (uint(c.g) << 8) | (uint(c.b) << 16);
    return QLatin1Char('$') + QStringLiteral("%1").arg(guardado, 6, 16, QLatin1Char('0')).toUpper();
}

TColorGalleryTexts GalleryTexts(TColorCaptions captions) {
    if (captions == TColorCaptions::Ingles)
        return {QStringLiteral("Theme Colors"), QStringLiteral("Standard Colors"), QStringLiteral("Custom Colors"),
                QStringLiteral("&No Color"), QStringLiteral("&More Colors...")};
    return {QStringLiteral("Temas de Cor"), QStringLiteral("Cores Standard"), QStringLiteral("Cores Personalizadas"),
            QStringLiteral("&Sem Cor"), QStringLiteral("&Mais Cores...")};
}

} // namespace kv::ui
