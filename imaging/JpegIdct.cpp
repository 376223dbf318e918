// A scaled 8-point IDCT: butterflies whose per-frequency output scale is folded into dequantisation
// (kScaleFactors), so four multipliers remain (0.7071, 0.3827, 0.5412, 1.3066), each made of shifts and adds.
#include "imaging/JpegIdct.h"

#include <cstring>

#include "imaging/JpegIdctOps.h"

namespace ardeno::jpeg {

// The plain path, and below it the choice of path (JpegSimd*.cpp hold the others).
void InverseDctPlain(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    if (last <= 0) {
        DcOnly(coef, out, stride, luma);
        return;
    }
    if (last > 63) last = 63;
    // in[c * 8 + r] holds row r, column c (IdctInputIndex).
    uint32_t in[64], rows[64];
    std::memcpy(in, coef, sizeof(in));
    std::memset(coef, 0, sizeof(in));
    const int lastRow = kMaxRowUpTo.v[last];
    for (int r = 0; r < 8; ++r) {
        uint32_t x[8];
        for (int c = 0; c < 8; ++c) x[c] = in[c * 8 + r];
        // A row that holds only x0 transforms to x0 everywhere.
        if (r > lastRow || (x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
            for (int i = 0; i < 8; ++i) rows[r * 8 + i] = x[0];
        } else {
            Transform(x, rows + r * 8);
        }
    }
    for (int c = 0; c < 8; ++c) {
        uint32_t x[8], y[8];
        for (int r = 0; r < 8; ++r) x[r] = rows[r * 8 + c];
        if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
            for (int i = 0; i < 8; ++i) y[i] = x[0];
        } else {
            Transform(x, y);
        }
        for (int i = 0; i < 8; ++i) out[i * stride + c] = StoreScalar(y[i], luma);
    }
}

Kernels SelectKernels(SimdLevel wanted) {
    const SimdLevel level = SupportedSimdLevel(wanted);
    Kernels k{SimdLevel::kPlain, InverseDctPlain, nullptr};
#if defined(__SSE2__)
    if (level >= SimdLevel::kSse2) k = {SimdLevel::kSse2, InverseDctSse2, ConvertPixelsSse2};
#endif
#if defined(ARDENO_HAVE_AVX2)
    if (level >= SimdLevel::kAvx2) k = {SimdLevel::kAvx2, InverseDctAvx2, ConvertPixelsSse2};
#endif
    (void)level;
    return k;
}

}  // namespace ardeno::jpeg
