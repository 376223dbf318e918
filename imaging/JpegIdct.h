#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/SimdLevel.h"

namespace ardeno::jpeg {

// Where the coefficient of natural index n (row * 8 + column) goes in the
// block handed to the transform: transposed, as the vector paths want it
// (the plain path reads the same layout).
constexpr int IdctInputIndex(int natural) {
    return (natural & 7) * 8 + (natural >> 3);
}

// The decoder's multiplier-free inverse DCT on one block of dequantised
// coefficients (already multiplied by the scale factors, laid out by
// IdctInputIndex): rows, then columns, then an arithmetic shift right by 10.
// Arithmetic wraps modulo 2^32 so damaged data cannot overflow. Luma results
// get +128 and are clamped to 0...255; chroma results are stored as they are.
// `last` is the last zig-zag index that may be non-zero. `coef` is cleared on
// return, ready for the next block. Every path gives the same results.
using InverseDctFunction = void (*)(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);

// Colour conversion of whole groups of 16 pixels of one row, or of two rows
// that share their chroma row (`luma2`/`out2` null for one row). Returns the
// first column left for the plain conversion.
using ConvertPixelsFunction = int32_t (*)(const int32_t* luma, const int32_t* luma2, const int32_t* cb,
                                          const int32_t* cr, uint8_t* out, uint8_t* out2, int32_t width);

// The routines of one level (lowered to what the build and processor offer);
// convertPixels is null on the plain level.
struct Kernels {
    SimdLevel level;
    InverseDctFunction inverseDct;
    ConvertPixelsFunction convertPixels;
};
Kernels SelectKernels(SimdLevel wanted);

// The paths themselves, each in its own file.
void InverseDctPlain(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);
#if defined(__SSE2__)
void InverseDctSse2(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);
int32_t ConvertPixelsSse2(const int32_t* luma, const int32_t* luma2, const int32_t* cb, const int32_t* cr, uint8_t* out,
                          uint8_t* out2, int32_t width);
#endif
#if defined(ARDENO_HAVE_AVX2)
void InverseDctAvx2(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);
#endif

}  // namespace ardeno::jpeg
