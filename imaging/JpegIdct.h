#pragma once
#include <cstddef>
#include <cstdint>

// SSE2 paths on x86-64 (and on 32-bit x86 builds that enable SSE2);
// ARDENO_JPEG_NO_SIMD selects the plain ones anywhere.
#if defined(__SSE2__) && !defined(ARDENO_JPEG_NO_SIMD)
#define ARDENO_JPEG_SSE2 1
// With GCC or clang on x86 an AVX2 transform is added, chosen at run time
// when the processor has it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ARDENO_JPEG_AVX2 1
#endif
#endif

namespace ardeno::jpeg {

// Where the coefficient of natural index n (row * 8 + column) goes in the
// block handed to InverseDct: the vector transform wants it transposed.
constexpr int IdctInputIndex(int natural) {
#if defined(ARDENO_JPEG_SSE2)
    return (natural & 7) * 8 + (natural >> 3);
#else
    return natural;
#endif
}

// The decoder's multiplier-free inverse DCT on one block of dequantised
// coefficients (already multiplied by the scale factors, laid out by
// IdctInputIndex): rows, then columns, then an arithmetic shift right by 10.
// Arithmetic wraps modulo 2^32 so damaged data cannot overflow. Luma results
// get +128 and are clamped to 0...255; chroma results are stored as they are.
// `last` is the last zig-zag index that may be non-zero. `coef` is cleared on
// return, ready for the next block.
void InverseDct(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);

// The same transform without AVX2 (SSE2 or plain), for comparing the paths.
void InverseDctBaseline(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma);

}  // namespace ardeno::jpeg
