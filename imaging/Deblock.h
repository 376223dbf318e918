#pragma once
#include <cstdint>

namespace ardeno {

// Post-filter of stream pictures, in place on 8-bit planes stored row after
// row without padding: luma width x height, chroma (width/2) x (height/2).
// method 0: none; 1: buffer-wide low-pass filter; 2: block-edge filter whose
// strength follows the picture's quantiser.
void DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int32_t width, int32_t height, int method, int32_t quantiser);

}  // namespace ardeno
