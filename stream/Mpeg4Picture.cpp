/*
 * Converts decoded 4:2:0 planes into a 24-bit bitmap with fixed-point arithmetic. Five tables
 * built at compile time hold each sample's contribution, scaled by 1024. ConvertYuvToBitmap looks
 * up one luma value per column and one chroma pair per two columns. Pixel adds these terms and
 * divides the sums by 1024.
 */
#include "stream/Mpeg4Picture.h"

#include <algorithm>
#include <cstddef>

#include "imaging/RangeLimit.h"

namespace ardeno::mpeg4 {

namespace {

struct ColourTables {
    int32_t y[256];
    int32_t blueU[256];
    int32_t greenV[256];
    int32_t greenU[256];
    int32_t redV[256];
};

constexpr ColourTables BuildColourTables() {
    ColourTables t{};
    for (int i = 0; i < 256; ++i) {
        // Luma 16 gives 0, and 235 gives 1192 * 219 = 261048, which Pixel turns into 261048 / 1024
        // = 254.
        t.y[i] = 1192 * (i - 16);
        t.blueU[i] = 2065 * (i - 128);
        t.greenV[i] = 833 * (i - 128);
        t.greenU[i] = 401 * (i - 128);
        t.redV[i] = 1634 * (i - 128);
    }
    return t;
}

constexpr ColourTables kColour = BuildColourTables();

// Writes blue, green and red to dst[0], dst[1] and dst[2]; the green term is subtracted from yy.
inline void Pixel(uint8_t* dst, int32_t yy, int32_t blue, int32_t green, int32_t red) {
    // Divisions truncate toward zero.
    dst[0] = RangeLimit((yy + blue) / 1024);
    dst[1] = RangeLimit((yy - green) / 1024);
    dst[2] = RangeLimit((yy + red) / 1024);
}

}  // namespace

void ConvertYuvToBitmap(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width, int32_t height,
                        int32_t chromaWidth, int32_t chromaHeight, DecodedFrame& bitmap) {
    if (bitmap.bits == nullptr || y == nullptr) return;
    const int32_t rows = std::min(height, bitmap.height);
    const int32_t cols = std::min(width, bitmap.width);
    const bool grey = chromaWidth <= 0 || chromaHeight <= 0 || cb == nullptr || cr == nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        uint8_t* dst = bitmap.Row(i);
        const uint8_t* srcY = y + static_cast<size_t>(i) * width;
        if (grey) {
            for (int32_t j = 0; j < cols; ++j) Pixel(dst + 3 * j, kColour.y[srcY[j]], 0, 0, 0);
            continue;
        }
        // Row i / 2 is capped at the last chroma row, so an odd last luma row reuses it.
        const size_t crow = static_cast<size_t>(std::min(i / 2, chromaHeight - 1)) * chromaWidth;
        const uint8_t* u = cb + crow;
        const uint8_t* v = cr + crow;
        // Two samples share each chroma pair; the last odd column takes the last pair.
        int32_t pairs = std::min(cols / 2, chromaWidth);
        int32_t j = 0;
        for (int32_t k = 0; k < pairs; ++k, j += 2) {
            int32_t blue = kColour.blueU[u[k]], red = kColour.redV[v[k]];
            int32_t green = kColour.greenV[v[k]] + kColour.greenU[u[k]];
            Pixel(dst + 3 * j, kColour.y[srcY[j]], blue, green, red);
            Pixel(dst + 3 * j + 3, kColour.y[srcY[j + 1]], blue, green, red);
        }
        // With cols 7 and chromaWidth 4, the pair loop stops at j 6, and this loop fills column 6
        // with k = min(3, 3) = 3.
        for (; j < cols; ++j) {
            int32_t k = std::min(j / 2, chromaWidth - 1);
            Pixel(dst + 3 * j, kColour.y[srcY[j]], kColour.blueU[u[k]], kColour.greenV[v[k]] + kColour.greenU[u[k]],
                  kColour.redV[v[k]]);
        }
    }
}

}  // namespace ardeno::mpeg4
