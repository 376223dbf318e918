#include "stream/Mpeg4Idct.h"

#include <algorithm>

#if defined(ARDENO_MPEG4_SSE2)
#include <emmintrin.h>
#endif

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

namespace {

inline int16_t Wrap(int32_t v) {
    return static_cast<int16_t>(v);
}
inline int16_t Round14(int32_t p) {
    return Wrap((p + 8192) >> 14);
}

void Transform1d(const int16_t* x, int16_t* y) {
    int16_t e0 = Wrap(x[0] + x[4]);
    int16_t e1 = Wrap(x[0] - x[4]);
    int16_t a = Round14(8866 * x[2] - 21406 * x[6]);
    int16_t b = Round14(21406 * x[2] + 8866 * x[6]);
    int16_t c = Round14(11585 * x[1] - 11585 * x[7]);
    int16_t d = Round14(11585 * x[1] + 11585 * x[7]);
    int16_t f0 = Wrap(e0 + b);
    int16_t f3 = Wrap(e0 - b);
    int16_t f1 = Wrap(e1 + a);
    int16_t f2 = Wrap(e1 - a);
    int16_t g0 = Wrap(c + x[5]);
    int16_t g1 = Wrap(c - x[5]);
    int16_t g2 = Wrap(d + x[3]);
    int16_t g3 = Wrap(d - x[3]);
    int16_t h0 = Round14(19265 * g0 - 12872 * g2);
    int16_t h1 = Round14(12872 * g0 + 19265 * g2);
    int16_t h2 = Round14(22725 * g3 - 4520 * g1);
    int16_t h3 = Round14(4520 * g3 + 22725 * g1);
    y[0] = Wrap(f0 + h1);
    y[1] = Wrap(f1 + h3);
    y[2] = Wrap(f2 + h2);
    y[3] = Wrap(f3 + h0);
    y[4] = Wrap(f3 - h0);
    y[5] = Wrap(f2 - h2);
    y[6] = Wrap(f1 - h3);
    y[7] = Wrap(f0 - h1);
}

#if defined(ARDENO_MPEG4_SSE2)

inline void Transpose(__m128i r[8]) {
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
    __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
    __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
    __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
    __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// R(u * k0 + v * k1) for eight lanes, wrapped to 16 bits.
inline __m128i Rotate(__m128i u, __m128i v, __m128i k) {
    const __m128i round = _mm_set1_epi32(8192);
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(u, v), k);
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(u, v), k);
    lo = _mm_srai_epi32(_mm_add_epi32(lo, round), 14);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, round), 14);
    // Keep the low 16 bits of each result: sign-extend them, then pack.
    lo = _mm_srai_epi32(_mm_slli_epi32(lo, 16), 16);
    hi = _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

inline __m128i Pair(int16_t k0, int16_t k1) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(k0)) |
                          static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(k1)) << 16));
}

// One 1-D pass over eight lanes at once: x[k] holds input k of every lane.
inline void Transform8(__m128i x[8]) {
    const __m128i kA = Pair(8866, -21406), kB = Pair(21406, 8866);
    const __m128i kC = Pair(11585, -11585), kD = Pair(11585, 11585);
    const __m128i kH0 = Pair(19265, -12872), kH1 = Pair(12872, 19265);
    const __m128i kH2 = Pair(22725, -4520), kH3 = Pair(4520, 22725);
    __m128i e0 = _mm_add_epi16(x[0], x[4]);
    __m128i e1 = _mm_sub_epi16(x[0], x[4]);
    __m128i a = Rotate(x[2], x[6], kA);
    __m128i b = Rotate(x[2], x[6], kB);
    __m128i c = Rotate(x[1], x[7], kC);
    __m128i d = Rotate(x[1], x[7], kD);
    __m128i f0 = _mm_add_epi16(e0, b);
    __m128i f3 = _mm_sub_epi16(e0, b);
    __m128i f1 = _mm_add_epi16(e1, a);
    __m128i f2 = _mm_sub_epi16(e1, a);
    __m128i g0 = _mm_add_epi16(c, x[5]);
    __m128i g1 = _mm_sub_epi16(c, x[5]);
    __m128i g2 = _mm_add_epi16(d, x[3]);
    __m128i g3 = _mm_sub_epi16(d, x[3]);
    __m128i h0 = Rotate(g0, g2, kH0);
    __m128i h1 = Rotate(g0, g2, kH1);
    __m128i h2 = Rotate(g3, g1, kH2);
    __m128i h3 = Rotate(g3, g1, kH3);
    x[0] = _mm_add_epi16(f0, h1);
    x[1] = _mm_add_epi16(f1, h3);
    x[2] = _mm_add_epi16(f2, h2);
    x[3] = _mm_add_epi16(f3, h0);
    x[4] = _mm_sub_epi16(f3, h0);
    x[5] = _mm_sub_epi16(f2, h2);
    x[6] = _mm_sub_epi16(f1, h3);
    x[7] = _mm_sub_epi16(f0, h1);
}

#endif

}  // namespace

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

void InverseDct(const int16_t* in, int16_t* out) {
#if defined(ARDENO_MPEG4_SSE2)
    __m128i x[8];
    for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
    // Rows: lanes are rows after the transpose; then back, for the columns.
    Transpose(x);
    Transform8(x);
    Transpose(x);
    Transform8(x);
    const __m128i bias = _mm_set1_epi16(16);
    const __m128i lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    for (int r = 0; r < 8; ++r) {
        // (y + 32) >> 6 without 16-bit overflow: ((y >> 1) + 16) >> 5 is the same.
        __m128i v = _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(x[r], 1), bias), 5);
        v = _mm_min_epi16(_mm_max_epi16(v, lo), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * r), v);
    }
#else
    InverseDctReference(in, out);
#endif
}

}  // namespace ardeno::mpeg4
