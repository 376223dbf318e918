#pragma once
#include <cstdint>

#include "imaging/DecodedFrame.h"

namespace ardeno::mpeg4 {

// Converts 4:2:0 planes (rows without padding) into the 24-bit bitmap
// through the five product tables: rows and columns beyond either size are
// left alone; an odd last row or column uses the last chroma sample, and
// pictures without chroma samples convert as grey.
void ConvertYuvToBitmap(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width, int32_t height,
                        int32_t chromaWidth, int32_t chromaHeight, DecodedFrame& bitmap);

}  // namespace ardeno::mpeg4
