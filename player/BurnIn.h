#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/DecodedFrame.h"

namespace ardeno {

// The time text sits in a band at the bottom of the frame; its top row lies
// 14 rows above the bottom edge and it never starts left of pixel 8.
inline constexpr int32_t kTextBandRows = 16;
inline constexpr int32_t kTextTopFromBottom = 14;
inline constexpr int32_t kTextMinLeft = 8;

// Clears the band to black and writes `text` there in white, its top left
// pixel at (x, y). Everything is clipped to the frame: a frame smaller than
// the band or the text is drawn in part, and the row padding is never written.
void BurnText(const DecodedFrame& frame, std::string_view text, int32_t x, int32_t y);

// The text burnt into a frame: the time alone on frames 160 pixels wide or
// less, else the date, two spaces and the time.
std::string TimestampText(int32_t frameWidth, std::string_view dateText, std::string_view timeText);

// `text` at the frame's bottom right: x = width - 10 x length, y = height - 14.
void BurnTimestamp(const DecodedFrame& frame, std::string_view text);

// A picture that carries no time gets the band in light grey instead.
void FillTextBand(const DecodedFrame& frame);

}  // namespace ardeno
