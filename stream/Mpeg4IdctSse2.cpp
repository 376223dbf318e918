// The SSE2 paths of the stream decoder's inverse DCT: the 1-D pass of
// Mpeg4IdctOps.h on eight 16-bit lanes, with shortcuts for sparse blocks.
#if defined(__SSE2__)
#include <emmintrin.h>

#include "stream/Mpeg4Idct.h"
#include "stream/Mpeg4IdctOps.h"

namespace ardeno::mpeg4 {
namespace {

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

inline __m128i Pair(int32_t k0, int32_t k1) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(k0)) |
                          static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(k1)) << 16));
}

// One 1-D pass over eight lanes at once: x[k] holds input k of every lane.
inline void Transform8(__m128i x[8]) {
    const __m128i kA = Pair(kQ14_0_5412, -kQ14_1_3066), kB = Pair(kQ14_1_3066, kQ14_0_5412);
    const __m128i kC = Pair(kQ14_0_7071, -kQ14_0_7071), kD = Pair(kQ14_0_7071, kQ14_0_7071);
    const __m128i kH0 = Pair(kQ14_1_1759, -kQ14_0_7857), kH1 = Pair(kQ14_0_7857, kQ14_1_1759);
    const __m128i kH2 = Pair(kQ14_1_3870, -kQ14_0_2759), kH3 = Pair(kQ14_0_2759, kQ14_1_3870);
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

}  // namespace

void InverseDctPutSse2(const int16_t* in, unsigned nzRows, unsigned acRows, uint8_t* dst, ptrdiff_t stride) {
    __m128i y[8];
    Transform(in, nzRows, acRows, y);
    // The samples lie within -1024 ... 1023: the saturating pack is the clamp to 0 ... 255.
    for (int r = 0; r < 8; r += 2) {
        __m128i p = _mm_packus_epi16(y[r], y[r + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + r * stride), p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (r + 1) * stride), _mm_unpackhi_epi64(p, p));
    }
}

void InverseDctAddSse2(const int16_t* in, unsigned nzRows, unsigned acRows, const uint8_t* pred, ptrdiff_t predStride,
                       uint8_t* dst, ptrdiff_t stride) {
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
}

void InverseDctSse2(const int16_t* in, int16_t* out) {
    unsigned nz, ac;
    RowHints(in, nz, ac);
    __m128i y[8];
    Transform(in, nz, ac, y);
    const __m128i lo = _mm_set1_epi16(-256), hi = _mm_set1_epi16(255);
    for (int r = 0; r < 8; ++r) {
        __m128i v = _mm_min_epi16(_mm_max_epi16(y[r], lo), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * r), v);
    }
}

}  // namespace ardeno::mpeg4

#endif
