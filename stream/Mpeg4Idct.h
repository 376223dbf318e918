#pragma once
#include <cstddef>
#include <cstdint>

#include "imaging/SimdLevel.h"
#include "imaging/ZigZag.h"

namespace ardeno::mpeg4 {

// Default quantiser matrices, raster order.
inline constexpr uint8_t kIntraMatrix[64] = {
    8,  17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28, 20, 21, 22, 23, 24, 26,
    28, 30, 21, 22, 23, 24, 26, 28, 30, 32, 22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28,
    30, 32, 35, 38, 25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45,
};
inline constexpr uint8_t kInterMatrix[64] = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24, 18, 19, 20, 21, 22, 23,
    24, 25, 19, 20, 21, 22, 23, 24, 26, 27, 20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24,
    26, 27, 28, 30, 22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33,
};

// Weights and DC scalers of one quantiser value.
struct QuantTables {
    int32_t quant = -1;
    int32_t intraWeight[64] = {};
    int32_t interWeight[64] = {};
    int32_t lumaDcScaler = 8;
    int32_t chromaDcScaler = 8;
};

void ComputeQuantTables(int32_t quant, QuantTables& tables);

// Dequantised coefficient of one level (intra AC, and inter including DC).
// 64-bit products: a running quantiser pushed far by dquant makes large
// weights; the result is wrapped to 32 bits like every other overflow.
constexpr int32_t DequantIntra(int32_t level, int32_t weight) {
    return static_cast<int32_t>(static_cast<uint32_t>((2 * int64_t{level} * weight) >> 1));
}
constexpr int32_t DequantInter(int32_t level, int32_t weight) {
    const int64_t v = 2 * int64_t{level} + (level > 0) - (level < 0);
    return static_cast<int32_t>(static_cast<uint32_t>((v * weight) >> 1));
}

// The 16-bit inverse DCT. `in` holds F x 8 (wrapped to 16 bits) in raster
// order; `out` receives the samples, -256 ... 255.
using InverseDctFunction = void (*)(const int16_t* in, int16_t* out);
// The transform written straight into a picture: the samples (Put) or the
// prediction plus the samples (Add), clamped to 0..255. The row hints say
// which rows of `in` may hold a non-zero value (nzRows, bit r = row r) and
// which may hold one outside column 0 (acRows); they may claim more rows than
// there are, never fewer. Empty and DC-only rows take shortcuts with the same
// results.
using InverseDctPutFunction = void (*)(const int16_t* in, unsigned nzRows, unsigned acRows, uint8_t* dst,
                                       ptrdiff_t stride);
using InverseDctAddFunction = void (*)(const int16_t* in, unsigned nzRows, unsigned acRows, const uint8_t* pred,
                                       ptrdiff_t predStride, uint8_t* dst, ptrdiff_t stride);

// The transforms of one level (SSE2 or plain), chosen once per decoder; every
// level gives the same results.
struct IdctKernels {
    SimdLevel level;
    InverseDctFunction inverseDct;
    InverseDctPutFunction put;
    InverseDctAddFunction add;
};
IdctKernels SelectIdct(SimdLevel wanted);

// The plain transform, one value at a time.
void InverseDctReference(const int16_t* in, int16_t* out);
void InverseDctPutPlain(const int16_t* in, unsigned nzRows, unsigned acRows, uint8_t* dst, ptrdiff_t stride);
void InverseDctAddPlain(const int16_t* in, unsigned nzRows, unsigned acRows, const uint8_t* pred, ptrdiff_t predStride,
                        uint8_t* dst, ptrdiff_t stride);
#if defined(__SSE2__)
void InverseDctSse2(const int16_t* in, int16_t* out);
void InverseDctPutSse2(const int16_t* in, unsigned nzRows, unsigned acRows, uint8_t* dst, ptrdiff_t stride);
void InverseDctAddSse2(const int16_t* in, unsigned nzRows, unsigned acRows, const uint8_t* pred, ptrdiff_t predStride,
                       uint8_t* dst, ptrdiff_t stride);
#endif

// The row hints of a block, read from its values.
void RowHints(const int16_t* in, unsigned& nzRows, unsigned& acRows);

}  // namespace ardeno::mpeg4
