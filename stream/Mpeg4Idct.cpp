// A factorised 8-point IDCT: the even half one rotation by pi/8, the odd half butterflies by cos(pi/4) and
// rotations by 3pi/16 and pi/16, the factors sqrt(2) cos and sin in Q14, each product rounded to 16 bits.
#include "stream/Mpeg4Idct.h"

#include <algorithm>

#include "stream/Mpeg4IdctOps.h"

namespace ardeno::mpeg4 {

void ComputeQuantTables(int32_t quant, QuantTables& tables) {
    tables.quant = quant;
    for (int i = 0; i < 64; ++i) {
        tables.intraWeight[i] = kIntraMatrix[i] * quant * 100 / 800;
        tables.interWeight[i] = kInterMatrix[i] * quant * 100 / 800;
    }
    // Below 1 is not a valid quantiser; it takes the scalers of 1 so the DC
    // predictor never divides by zero.
    if (quant <= 4) {
        tables.lumaDcScaler = 8;
        tables.chromaDcScaler = 8;
    } else if (quant <= 8) {
        tables.lumaDcScaler = 2 * quant;
        tables.chromaDcScaler = (quant + 13) / 2;
    } else if (quant <= 24) {
        tables.lumaDcScaler = quant + 8;
        tables.chromaDcScaler = (quant + 13) / 2;
    } else {
        tables.lumaDcScaler = 2 * quant - 16;
        tables.chromaDcScaler = quant - 6;
    }
}

void RowHints(const int16_t* in, unsigned& nzRows, unsigned& acRows) {
    nzRows = acRows = 0;
    for (int i = 0; i < 64; ++i) {
        if (in[i] == 0) continue;
        nzRows |= 1u << (i >> 3);
        if ((i & 7) != 0) acRows |= 1u << (i >> 3);
    }
}

// The plain path, and below it the choice of path (Mpeg4IdctSse2.cpp holds the other).
void InverseDctReference(const int16_t* in, int16_t* out) {
    int16_t tmp[64];
    for (int r = 0; r < 8; ++r) Transform1d(in + 8 * r, tmp + 8 * r);
    for (int c = 0; c < 8; ++c) {
        int16_t col[8], y[8];
        for (int r = 0; r < 8; ++r) col[r] = tmp[8 * r + c];
        Transform1d(col, y);
        for (int r = 0; r < 8; ++r) {
            // The final rounding is not wrapped: it yields the sample.
            int32_t v = (static_cast<int32_t>(y[r]) + 32) >> 6;
            out[8 * r + c] = static_cast<int16_t>(std::clamp(v, -256, 255));
        }
    }
}

void InverseDctPutPlain(const int16_t* in, unsigned, unsigned, uint8_t* dst, ptrdiff_t stride) {
    int16_t out[64];
    InverseDctReference(in, out);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) dst[r * stride + c] = static_cast<uint8_t>(std::clamp<int>(out[8 * r + c], 0, 255));
}

void InverseDctAddPlain(const int16_t* in, unsigned, unsigned, const uint8_t* pred, ptrdiff_t predStride, uint8_t* dst,
                        ptrdiff_t stride) {
    int16_t out[64];
    InverseDctReference(in, out);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            dst[r * stride + c] =
                static_cast<uint8_t>(std::clamp<int>(pred[r * predStride + c] + out[8 * r + c], 0, 255));
}

IdctKernels SelectIdct(SimdLevel wanted) {
    IdctKernels k{SimdLevel::kPlain, InverseDctReference, InverseDctPutPlain, InverseDctAddPlain};
#if defined(__SSE2__)
    if (SupportedSimdLevel(wanted) >= SimdLevel::kSse2)
        k = {SimdLevel::kSse2, InverseDctSse2, InverseDctPutSse2, InverseDctAddSse2};
#else
    (void)wanted;
#endif
    return k;
}

}  // namespace ardeno::mpeg4
