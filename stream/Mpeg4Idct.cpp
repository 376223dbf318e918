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

constexpr int16_t Wrap(int32_t v) {
    return static_cast<int16_t>(v);
}
constexpr int16_t Round14(int32_t p) {
    return Wrap((p + 8192) >> 14);
}

constexpr void Transform1d(const int16_t* x, int16_t* y) {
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

struct MismatchRows {
    int16_t v[8][8];
};

// The column pass of a block whose only value is F[63] = 1 (x = 8): what a
// DC-only block with the mismatch bit adds to its repeated DC, row by row.
constexpr MismatchRows BuildMismatchRows() {
    int16_t row7[8] = {0, 0, 0, 0, 0, 0, 0, 8};
    int16_t pattern[8] = {};
    Transform1d(row7, pattern);
    MismatchRows m{};
    for (int c = 0; c < 8; ++c) {
        int16_t col[8] = {0, 0, 0, 0, 0, 0, 0, pattern[c]};
        int16_t y[8] = {};
        Transform1d(col, y);
        for (int r = 0; r < 8; ++r) m.v[r][c] = y[r];
    }
    return m;
}

alignas(16) constexpr MismatchRows kMismatchRows = BuildMismatchRows();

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

// ((y >> 1) + 16) >> 5 is (y + 32) >> 6 without 16-bit overflow.
inline __m128i Descale(__m128i y) {
    return _mm_srai_epi16(_mm_add_epi16(_mm_srai_epi16(y, 1), _mm_set1_epi16(16)), 5);
}

// The samples of one block (-1024 ... 1023, not yet clamped), row by row.
inline void Transform(const int16_t* in, unsigned nz, unsigned ac, __m128i y[8]) {
    const __m128i zero = _mm_setzero_si128();
    __m128i x[8];
    if (ac == 0) {
        if ((nz & 0xFEu) == 0) {
            // DC only: every sample is the same.
            __m128i v = Descale(_mm_set1_epi16(in[0]));
            for (int r = 0; r < 8; ++r) y[r] = v;
            return;
        }
        // Empty and DC-only rows: the row pass repeats the DC.
        for (int r = 0; r < 8; ++r) x[r] = ((nz >> r) & 1) != 0 ? _mm_set1_epi16(in[8 * r]) : zero;
    } else if (ac == 0x80u && (nz & 0x7Eu) == 0 && in[56] == 0 && in[57] == 0 && in[58] == 0 && in[59] == 0 &&
               in[60] == 0 && in[61] == 0 && in[62] == 0 && in[63] == 8) {
        // A DC and the mismatch bit F[63] = 1, the usual flat block.
        __m128i v = _mm_set1_epi16(in[0]);
        for (int r = 0; r < 8; ++r)
            y[r] = Descale(_mm_add_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(kMismatchRows.v[r]))));
        return;
    } else if (const unsigned rest = ac & (ac - 1); (rest & (rest - 1)) == 0) {
        // Few rows with AC values: those through the plain row transform.
        for (int r = 0; r < 8; ++r) {
            if (((ac >> r) & 1) != 0) {
                alignas(16) int16_t t[8];
                Transform1d(in + 8 * r, t);
                x[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
            } else {
                x[r] = ((nz >> r) & 1) != 0 ? _mm_set1_epi16(in[8 * r]) : zero;
            }
        }
    } else {
        for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
        // Rows: lanes are rows after the transpose; then back, for the columns.
        Transpose(x);
        Transform8(x);
        Transpose(x);
    }
    Transform8(x);
    for (int r = 0; r < 8; ++r) y[r] = Descale(x[r]);
}

#endif

}  // namespace

void RowHints(const int16_t* in, unsigned& nzRows, unsigned& acRows) {
    nzRows = acRows = 0;
    for (int i = 0; i < 64; ++i) {
        if (in[i] == 0) continue;
        nzRows |= 1u << (i >> 3);
        if ((i & 7) != 0) acRows |= 1u << (i >> 3);
    }
}

void InverseDctPut(const int16_t* in, unsigned nzRows, unsigned acRows, uint8_t* dst, ptrdiff_t stride) {
#if defined(ARDENO_MPEG4_SSE2)
    __m128i y[8];
    Transform(in, nzRows, acRows, y);
    // The samples lie within -1024 ... 1023: the saturating pack is the clamp to 0 ... 255.
    for (int r = 0; r < 8; r += 2) {
        __m128i p = _mm_packus_epi16(y[r], y[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (r + 1) * stride), _mm_unpackhi_epi64(p, p));
    }
#else
    (void)nzRows;
    (void)acRows;
    int16_t out[64];
    InverseDctReference(in, out);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) dst[r * stride + c] = static_cast<uint8_t>(std::clamp<int>(out[8 * r + c], 0, 255));
#endif
}

void InverseDctAdd(const int16_t* in, unsigned nzRows, unsigned acRows, const uint8_t* pred, ptrdiff_t predStride,
                   uint8_t* dst, ptrdiff_t stride) {
#if defined(ARDENO_MPEG4_SSE2)
    __m128i y[8];
    Transform(in, nzRows, acRows, y);
    const __m128i zero = _mm_setzero_si128();
    // With the prediction in 0 ... 255, clamping the samples to -256 ... 255
    // first changes nothing after the final clamp.
    for (int r = 0; r < 8; r += 2) {
        __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + r * predStride));
        __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + (r + 1) * predStride));
        __m128i s0 = _mm_add_epi16(y[r], _mm_unpacklo_epi8(p0, zero));
        __m128i s1 = _mm_add_epi16(y[r + 1], _mm_unpacklo_epi8(p1, zero));
        __m128i p = _mm_packus_epi16(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (r + 1) * stride), _mm_unpackhi_epi64(p, p));
    }
#else
    (void)nzRows;
    (void)acRows;
    int16_t out[64];
    InverseDctReference(in, out);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            dst[r * stride + c] =
                static_cast<uint8_t>(std::clamp<int>(pred[r * predStride + c] + out[8 * r + c], 0, 255));
#endif
}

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
    unsigned nz, ac;
    RowHints(in, nz, ac);
    __m128i y[8];
    Transform(in, nz, ac, y);
    const __m128i lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    for (int r = 0; r < 8; ++r) {
        __m128i v = _mm_min_epi16(_mm_max_epi16(y[r], lo), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * r), v);
    }
#else
    InverseDctReference(in, out);
#endif
}

}  // namespace ardeno::mpeg4
