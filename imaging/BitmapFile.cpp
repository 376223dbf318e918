/*
 * Serialises a decoded frame into an uncompressed 24-bit Windows bitmap in memory: the two fixed
 * headers, then the rows written bottom-up.
 */
#include "imaging/BitmapFile.h"

#include <cstring>

namespace ardeno {
namespace {

// Little-endian: value 0x1234 with bytes 2 stores 0x34, then 0x12.
void PutLE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeBitmapFile(const DecodedFrame& frame, int32_t height) {
    const ptrdiff_t rowBytes = DecodedFrame::StrideFor(frame.width);
    const size_t headerSize = 14 + 40;
    const size_t imageSize = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    // Zero-filled, so compression at offset 30, the palette counts and any row padding stay 0.
    std::vector<uint8_t> out(headerSize + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE(out, 2, static_cast<uint32_t>(out.size()), 4);
    PutLE(out, 10, static_cast<uint32_t>(headerSize), 4);
    PutLE(out, 14, 40, 4);
    PutLE(out, 18, static_cast<uint32_t>(frame.width), 4);
    // A positive height marks the rows as bottom-up.
    PutLE(out, 22, static_cast<uint32_t>(height), 4);
    PutLE(out, 26, 1, 2);
    PutLE(out, 28, 24, 2);
    PutLE(out, 34, static_cast<uint32_t>(imageSize), 4);
    PutLE(out, 38, 2835, 4);  // 72 dpi
    PutLE(out, 42, 2835, 4);
    for (int32_t y = 0; y < height; ++y) {
        // Frame row y lands at file row height-1-y; only width*3 bytes of each row are copied, and
        // height must not exceed the frame's rows.
        std::memcpy(out.data() + headerSize + static_cast<size_t>(height - 1 - y) * rowBytes, frame.Row(y),
                    static_cast<size_t>(frame.width) * 3);
    }
    return out;
}

}  // namespace ardeno
