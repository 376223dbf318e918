#pragma once
#include <cstddef>
#include <cstdint>

namespace ardeno {

// The frame bitmap every decoder draws into: 24 bits per pixel, bytes blue,
// green, red, rows addressed from the top, each row padded to a multiple of
// 4 bytes. The owner (the player's DIB section, or a plain buffer in the CLI)
// may make it taller than the recording, for the time-text band.
struct DecodedFrame {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;  // bytes per row

    uint8_t* Row(int32_t y) const { return bits + y * stride; }
    static ptrdiff_t StrideFor(int32_t width) { return (static_cast<ptrdiff_t>(width) * 3 + 3) & ~ptrdiff_t{3}; }
};

}  // namespace ardeno
