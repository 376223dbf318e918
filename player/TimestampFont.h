#pragma once
#include <array>
#include <cstdint>

namespace ardeno {

// The font of the time text burnt into frames: 8 x 12 pixels, one byte per
// row from the top, bit 0 the leftmost pixel; the zero is slashed.
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 12;
inline constexpr int kGlyphAdvance = 10;  // 8 pixels of glyph, 2 of spacing

using Glyph = std::array<uint8_t, kGlyphHeight>;

// Every one of the 256 characters has a glyph: those the time texts use,
// '-', '.' and the capitals, and a hollow box for the rest, so a character
// that should never appear shows as such instead of vanishing.
const Glyph& TimestampGlyph(unsigned char c);

}  // namespace ardeno
