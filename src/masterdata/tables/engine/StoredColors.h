#pragma once

// Colours kept in integer columns (COR_FUNDO, COR_TEXTO …): red in the low byte, then
// green, then blue (0x00BBGGRR), as the rows written by earlier programs hold them, so
// white is 16777215 and pure red 255.

struct TStoredRgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const TStoredRgb&) const = default;
};

// The stored integer of a colour; each part is taken modulo 256.
int StoredColorValue(const TStoredRgb& rgb);
// The colour of a stored integer; bits above the blue byte are ignored.
TStoredRgb StoredColorRgb(int stored);
