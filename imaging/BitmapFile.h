#pragma once
#include <cstdint>
#include <vector>

#include "imaging/DecodedFrame.h"

namespace ardeno {

// A Windows bitmap file (BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up 24-bit
// rows padded to 4 bytes) of the top `height` rows of `frame`.
std::vector<uint8_t> EncodeBitmapFile(const DecodedFrame& frame, int32_t height);

}  // namespace ardeno
