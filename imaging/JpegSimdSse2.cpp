// The SSE2 paths of the frame decoder: the inverse DCT four lanes at a
// time (JpegIdctOps.h instantiated on SSE2 lanes) and the colour conversion.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/JpegIdct.h"
#include "imaging/JpegIdctOps.h"
#include "imaging/JpegTables.h"

namespace ardeno::jpeg {
namespace {

// Four transforms side by side, one per 32-bit lane (adds wrap, shifts are arithmetic).
struct V {
    __m128i v;
};
inline V operator+(V a, V b) {
    return {_mm_add_epi32(a.v, b.v)};
}
inline V operator-(V a, V b) {
    return {_mm_sub_epi32(a.v, b.v)};
}
inline V Sar(V a, int n) {
    return {_mm_srai_epi32(a.v, n)};
}
inline V Neg(V a) {
    return {_mm_sub_epi32(_mm_setzero_si128(), a.v)};
}

inline void Transpose4(V& a, V& b, V& c, V& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a.v, b.v), t1 = _mm_unpacklo_epi32(c.v, d.v);
    const __m128i t2 = _mm_unpackhi_epi32(a.v, b.v), t3 = _mm_unpackhi_epi32(c.v, d.v);
    a.v = _mm_unpacklo_epi64(t0, t1);
    b.v = _mm_unpackhi_epi64(t0, t1);
    c.v = _mm_unpacklo_epi64(t2, t3);
    d.v = _mm_unpackhi_epi64(t2, t3);
}

inline void StoreRow(V v, int32_t* out, bool luma) {
    __m128i s = _mm_srai_epi32(v.v, 10);
    if (luma) {
        // Saturating to 16 bits first keeps the clamp exact for any value.
        __m128i w = _mm_adds_epi16(_mm_packs_epi32(s, s), _mm_set1_epi16(128));
        w = _mm_min_epi16(_mm_max_epi16(w, _mm_setzero_si128()), _mm_set1_epi16(255));
        s = _mm_unpacklo_epi16(w, _mm_setzero_si128());
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), s);
}

void TransformBlock(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    // coef[j * 8 + r] holds row r, column j. Row pass: lanes are rows.
    V rows[2][8];  // [row group][output column], lanes = rows 4g..4g+3
    const __m128i zero = _mm_setzero_si128();
    for (int g = 0; g < 2; ++g) {
        V x[8];
        for (int j = 0; j < 8; ++j) {
            x[j].v = _mm_load_si128(reinterpret_cast<const __m128i*>(coef + j * 8 + g * 4));
            _mm_store_si128(reinterpret_cast<__m128i*>(coef + j * 8 + g * 4), zero);
        }
        if (g == 1 && kMaxRowUpTo.v[last] < 4) {
            for (int j = 0; j < 8; ++j) rows[1][j].v = zero;  // rows 4..7 hold nothing
        } else {
            Transform(x, rows[g]);
        }
    }
    // Column pass: lanes are columns; input j is row j of the row pass result.
    for (int h = 0; h < 2; ++h) {
        V x[8];
        for (int g = 0; g < 2; ++g) {
            V a = rows[g][4 * h], b = rows[g][4 * h + 1], c = rows[g][4 * h + 2], d = rows[g][4 * h + 3];
            Transpose4(a, b, c, d);
            x[4 * g] = a;
            x[4 * g + 1] = b;
            x[4 * g + 2] = c;
            x[4 * g + 3] = d;
        }
        V y[8];
        Transform(x, y);
        for (int i = 0; i < 8; ++i) StoreRow(y[i], out + i * stride + 4 * h, luma);
    }
}

// Truncating division by 2048 of four 32-bit lanes.
inline __m128i Div2048(__m128i x) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_and_si128(_mm_srai_epi32(x, 31), _mm_set1_epi32(2047))), 11);
}

// Chroma samples -> chroma byte - 128, saturating so any sample clamps as the table would.
inline __m128i ChromaCentred(const int32_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i w = _mm_packs_epi32(a, b);
    return _mm_min_epi16(_mm_max_epi16(w, _mm_set1_epi16(-128)), _mm_set1_epi16(127));
}

// Four BGR0 pixels (32-bit lanes) -> 12 packed bytes in the low part.
inline __m128i PackPixels(__m128i bgr0) {
    const __m128i lo = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i hi = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    const __m128i six = _mm_or_si128(_mm_and_si128(bgr0, lo), _mm_srli_epi64(_mm_and_si128(bgr0, hi), 8));
    return _mm_or_si128(_mm_and_si128(six, _mm_set_epi32(0, 0, -1, -1)),
                        _mm_srli_si128(_mm_and_si128(six, _mm_set_epi32(-1, -1, 0, 0)), 2));
}

// Colour offsets (R, G, B) of 8 chroma pairs, exactly the tables' values ÷ 2048.
struct Offsets {
    __m128i r, g, b;
};
inline Offsets ChromaOffsets(const int32_t* cb, const int32_t* cr) {
    const __m128i cbc = ChromaCentred(cb), crc = ChromaCentred(cr);
    // (cb', cr') pairs; madd gives cb' * a + cr' * b exactly in 32 bits.
    const __m128i pairLo = _mm_unpacklo_epi16(cbc, crc), pairHi = _mm_unpackhi_epi16(cbc, crc);
    const __m128i kR = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(kCrToR) << 16));
    const __m128i kG =
        _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(kCrToG) << 16 | static_cast<uint16_t>(kCbToG)));
    const __m128i kB = _mm_set1_epi32(static_cast<uint16_t>(kCbToB));
    return {_mm_packs_epi32(Div2048(_mm_madd_epi16(pairLo, kR)), Div2048(_mm_madd_epi16(pairHi, kR))),
            _mm_packs_epi32(Div2048(_mm_madd_epi16(pairLo, kG)), Div2048(_mm_madd_epi16(pairHi, kG))),
            _mm_packs_epi32(Div2048(_mm_madd_epi16(pairLo, kB)), Div2048(_mm_madd_epi16(pairHi, kB)))};
}

// 16 pixels of one row: luma from `y`, the offsets of 8 chroma pairs, 48 bytes to `out`.
inline void Convert16(const int32_t* y, const Offsets& c, uint8_t* out) {
    __m128i packed[4];
    for (int half = 0; half < 2; ++half) {
        const __m128i* yp = reinterpret_cast<const __m128i*>(y + 8 * half);
        // Luma saturated to 16 bits: the clamped sums stay exact for any sample.
        const __m128i yw = _mm_packs_epi32(_mm_loadu_si128(yp), _mm_loadu_si128(yp + 1));
        // Each chroma offset serves two neighbouring pixels.
        const __m128i rr = half ? _mm_unpackhi_epi16(c.r, c.r) : _mm_unpacklo_epi16(c.r, c.r);
        const __m128i gg = half ? _mm_unpackhi_epi16(c.g, c.g) : _mm_unpacklo_epi16(c.g, c.g);
        const __m128i bb = half ? _mm_unpackhi_epi16(c.b, c.b) : _mm_unpacklo_epi16(c.b, c.b);
        const __m128i rb = _mm_packus_epi16(_mm_adds_epi16(yw, rr), _mm_setzero_si128());
        const __m128i gb = _mm_packus_epi16(_mm_adds_epi16(yw, gg), _mm_setzero_si128());
        const __m128i bbyte = _mm_packus_epi16(_mm_adds_epi16(yw, bb), _mm_setzero_si128());
        const __m128i bg = _mm_unpacklo_epi8(bbyte, gb);
        const __m128i r0 = _mm_unpacklo_epi8(rb, _mm_setzero_si128());
        packed[2 * half] = PackPixels(_mm_unpacklo_epi16(bg, r0));
        packed[2 * half + 1] = PackPixels(_mm_unpackhi_epi16(bg, r0));
    }
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_or_si128(packed[0], _mm_slli_si128(packed[1], 12)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(packed[1], 4), _mm_slli_si128(packed[2], 8)));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(packed[2], 8), _mm_slli_si128(packed[3], 4)));
}

}  // namespace

void InverseDctSse2(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    if (last <= 0) {
        DcOnly(coef, out, stride, luma);
        return;
    }
    if (last > 63) last = 63;
    TransformBlock(coef, last, out, stride, luma);
}

int32_t ConvertPixelsSse2(const int32_t* luma, const int32_t* luma2, const int32_t* cb, const int32_t* cr, uint8_t* out,
                          uint8_t* out2, int32_t width) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const Offsets c = ChromaOffsets(cb + x / 2, cr + x / 2);
        Convert16(luma + x, c, out + 3 * x);
        if (luma2) Convert16(luma2 + x, c, out2 + 3 * x);
    }
    return x;
}

}  // namespace ardeno::jpeg

#endif
