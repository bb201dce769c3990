/*
 * Packs three colour parts into one integer and unpacks them again: 255, 128, 0 becomes 255 + 128
 * * 256 = 33023.
 */
#include "masterdata/tables/engine/StoredColors.h"

int StoredColorValue(const TStoredRgb& rgb) {
    return (rgb.red & 0xFF) | ((rgb.green & 0xFF) << 8) | ((rgb.blue & 0xFF) << 16);
}

TStoredRgb StoredColorRgb(int stored) {
    const auto bits = static_cast<unsigned>(stored);
    return TStoredRgb{static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                      static_cast<int>((bits >> 16) & 0xFF)};
}
