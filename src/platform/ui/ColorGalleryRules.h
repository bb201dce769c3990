#pragma once

// The rules of the colour gallery, without widgets: the colour maps (themes), the
// brightness of a colour and its five shades, the standard colours and the caption of a
// colour entry. Colours are plain red, green and blue values.

#include <QString>
#include <array>
#include <vector>

namespace kv::ui {

struct TRgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};

// The captions of the gallery: the editors in Portuguese, the HTML editor in English.
enum class TColorCaptions { Portugues, Ingles };

struct TColorMapInfo {
    QString Name;
    std::array<TRgb, 10> Map; // [0] window background, [1] window text, then eight
};

// The six maps, in order; Map[0] and Map[1] are the given window colours.
std::vector<TColorMapInfo> ColorMaps(TColorCaptions captions, TRgb windowBackground, TRgb windowText);
const std::array<TRgb, 10>& StandardColors();

// (R + G + B) div 3.
int Brightness(TRgb c);
TRgb LightShade(TRgb c, int percent); // each channel 255 − p/100 × (255 − x), truncated
TRgb DarkShade(TRgb c, int percent);  // each channel p × x / 100, truncated
// The five shades of a colour, by its brightness: below 20 lighter ones, 230 and above
// darker ones, in between three lighter then two darker.
std::array<TRgb, 5> Shades(TRgb c);

// An entry's caption: the colour's lower-case web keyword when it has one, else "$" and
// the stored value (red in the low byte) in six hexadecimal digits.
QString ColorCaption(TRgb c);

struct TColorGalleryTexts {
    QString theme, standard, custom, noColor, moreColors;
};
TColorGalleryTexts GalleryTexts(TColorCaptions captions);

} // namespace kv::ui
