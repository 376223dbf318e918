/*
 * Writes timestamp text into a decoded frame of 3-byte pixels in blue, green, red order. BurnText
 * clears a band across the bottom rows and sets each glyph pixel to white or black from
 * TimestampGlyph's row bits, clipping against the frame. TimestampText picks the string by frame
 * width, and BurnTimestamp right-aligns it. FillTextBand paints the same band grey for pictures
 * without a time.
 */
#include "player/BurnIn.h"

#include <algorithm>
#include <cstring>

#include "player/TimestampFont.h"

namespace ardeno {
namespace {

bool Drawable(const DecodedFrame& frame) {
    return frame.bits != nullptr && frame.width > 0 && frame.height > 0;
}

// Fills the pixels (never the padding) of the band's rows with one colour.
void FillBand(const DecodedFrame& frame, uint8_t blue, uint8_t green, uint8_t red) {
    // A frame shorter than the band has every row filled.
    int32_t first = std::max(frame.height - kTextBandRows, 0);
    for (int32_t y = first; y < frame.height; ++y) {
        uint8_t* p = frame.Row(y);
        for (int32_t x = 0; x < frame.width; ++x, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

}  // namespace

void BurnText(const DecodedFrame& frame, std::string_view text, int32_t x, int32_t y) {
    if (!Drawable(frame)) return;
    FillBand(frame, 0, 0, 0);

    // 64-bit positions: a long text or a far-off start cannot wrap around.
    int64_t left = std::max<int64_t>(x, kTextMinLeft);
    for (int r = 0; r < kGlyphHeight; ++r) {
        int64_t row = int64_t{y} + r;
        // Rows above or below the frame are skipped, so only the glyph rows that fit are drawn.
        if (row < 0 || row >= frame.height) continue;
        uint8_t* line = frame.Row(static_cast<int32_t>(row));
        int64_t glyphLeft = left;
        for (char c : text) {
            if (glyphLeft >= frame.width) break;
            uint8_t bits = TimestampGlyph(static_cast<unsigned char>(c))[r];
            int64_t end = std::min<int64_t>(glyphLeft + kGlyphWidth, frame.width);
            for (int64_t px = glyphLeft; px < end; ++px) {
                // Bit 0 of a glyph row is its leftmost column.
                uint8_t value = (bits >> (px - glyphLeft) & 1) ? 255 : 0;
                std::memset(line + px * 3, value, 3);
            }
            glyphLeft += kGlyphAdvance;
        }
    }
}

std::string TimestampText(int32_t frameWidth, std::string_view dateText, std::string_view timeText) {
    // A width of 160 gets the time alone; 161 gets the date and time.
    if (frameWidth <= 160) return std::string(timeText);
    std::string text(dateText);
    text += "  ";
    text += timeText;
    return text;
}

void BurnTimestamp(const DecodedFrame& frame, std::string_view text) {
    // Clamped only so the sum fits; any such x starts at the left margin.
    int64_t x = std::max<int64_t>(int64_t{frame.width} - kGlyphAdvance * static_cast<int64_t>(text.size()), INT32_MIN);
    BurnText(frame, text, static_cast<int32_t>(x), frame.height - kTextTopFromBottom);
}

void FillTextBand(const DecodedFrame& frame) {
    if (Drawable(frame)) FillBand(frame, 200, 208, 212);
}

}  // namespace ardeno
