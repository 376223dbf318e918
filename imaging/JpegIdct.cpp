#include "imaging/JpegIdct.h"

#include <cstring>

#include "imaging/JpegTables.h"

#if defined(ARDENO_JPEG_AVX2)
#include <immintrin.h>
#elif defined(ARDENO_JPEG_SSE2)
#include <emmintrin.h>
#endif

namespace ardeno::jpeg {

namespace {

// Highest row (vertical frequency) among zig-zag indices 0..last.
constexpr auto kMaxRowUpTo = [] {
    struct Table {
        uint8_t v[64];
    } t{};
    int maxRow = 0;
    for (int z = 0; z < 64; ++z) {
        const int row = kNaturalOrder[z] >> 3;
        if (row > maxRow) maxRow = row;
        t.v[z] = static_cast<uint8_t>(maxRow);
    }
    return t;
}();

inline int32_t StoreScalar(uint32_t v, bool luma) {
    int32_t s = static_cast<int32_t>(v) >> 10;
    if (!luma) return s;
    s += 128;
    return s < 0 ? 0 : s > 255 ? 255 : s;
}

// A block whose only non-zero term is the DC one: every row and column holds
// only x0, so every sample is x0 >> 10.
void DcOnly(int32_t* coef, int32_t* out, ptrdiff_t stride, bool luma) {
    const int32_t v = StoreScalar(static_cast<uint32_t>(coef[0]), luma);
    coef[0] = 0;
    for (int r = 0; r < 8; ++r) {
        int32_t* row = out + r * stride;
        for (int c = 0; c < 8; ++c) row[c] = v;
    }
}

#if defined(ARDENO_JPEG_SSE2)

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

inline V OpA(V v) {
    V t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 2) + v;
    return Sar(t, 1);
}
inline V OpB(V v) {
    V t = Sar(v, 4) + v;
    t = Sar(t, 1) + v;
    return Sar(t, 2);
}
inline V OpC(V v) {
    V t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 4) + v;
    return Sar(t, 1);
}
inline V OpD(V v) {
    V t = Sar(v, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 3) + v;
    return Sar(t, 2) + v;
}

inline void Transform(const V* x, V* y) {
    const V a0 = x[0] + x[4], a1 = x[0] - x[4], s = x[2] + x[6], c = OpA(x[2] - x[6]);
    const V e0 = a0 + s + c, e3 = a0 - s - c, e1 = a1 + c, e2 = a1 - c;
    const V p = x[1] + x[7] + x[5] + x[3], q = x[1] + x[7] - x[5] - x[3], m = x[5] - x[3], o = x[1] - x[7];
    const V t = OpB(Neg(m + o));
    const V u = OpC(Neg(m)) + t;
    const V v = OpA(q);
    const V g = OpD(o) + t;
    const V h = p + g, g2 = g + v, f = v - u;
    y[0] = e0 + h;
    y[1] = e1 + g2;
    y[2] = e2 + f;
    y[3] = e3 - u;
    y[4] = e3 + u;
    y[5] = e2 - f;
    y[6] = e1 - g2;
    y[7] = e0 - h;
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

void InverseDctVector(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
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

#if defined(ARDENO_JPEG_AVX2)

#define ARDENO_AVX2 __attribute__((target("avx2")))

// Eight transforms side by side: the row pass handles every row at once.
struct W {
    __m256i v;
};
ARDENO_AVX2 inline W operator+(W a, W b) {
    return {_mm256_add_epi32(a.v, b.v)};
}
ARDENO_AVX2 inline W operator-(W a, W b) {
    return {_mm256_sub_epi32(a.v, b.v)};
}
ARDENO_AVX2 inline W Sar(W a, int n) {
    return {_mm256_srai_epi32(a.v, n)};
}
ARDENO_AVX2 inline W Neg(W a) {
    return {_mm256_sub_epi32(_mm256_setzero_si256(), a.v)};
}

ARDENO_AVX2 inline W OpA(W v) {
    W t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 2) + v;
    return Sar(t, 1);
}
ARDENO_AVX2 inline W OpB(W v) {
    W t = Sar(v, 4) + v;
    t = Sar(t, 1) + v;
    return Sar(t, 2);
}
ARDENO_AVX2 inline W OpC(W v) {
    W t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 4) + v;
    return Sar(t, 1);
}
ARDENO_AVX2 inline W OpD(W v) {
    W t = Sar(v, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 3) + v;
    return Sar(t, 2) + v;
}

ARDENO_AVX2 inline void Transform(const W* x, W* y) {
    const W a0 = x[0] + x[4], a1 = x[0] - x[4], s = x[2] + x[6], c = OpA(x[2] - x[6]);
    const W e0 = a0 + s + c, e3 = a0 - s - c, e1 = a1 + c, e2 = a1 - c;
    const W p = x[1] + x[7] + x[5] + x[3], q = x[1] + x[7] - x[5] - x[3], m = x[5] - x[3], o = x[1] - x[7];
    const W t = OpB(Neg(m + o));
    const W u = OpC(Neg(m)) + t;
    const W v = OpA(q);
    const W g = OpD(o) + t;
    const W h = p + g, g2 = g + v, f = v - u;
    y[0] = e0 + h;
    y[1] = e1 + g2;
    y[2] = e2 + f;
    y[3] = e3 - u;
    y[4] = e3 + u;
    y[5] = e2 - f;
    y[6] = e1 - g2;
    y[7] = e0 - h;
}

ARDENO_AVX2 inline void Transpose8(const W* in, W* out) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(in[i].v, in[i + 1].v);
        t[i + 1] = _mm256_unpackhi_epi32(in[i].v, in[i + 1].v);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        out[i].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        out[i + 4].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

ARDENO_AVX2 void InverseDctAvx2(int32_t* coef, int32_t* out, ptrdiff_t stride, bool luma) {
    // coef[j * 8 + r] holds row r, column j: lanes are rows in the row pass.
    // Written out: as a loop the compiler turns the clearing into a slow memset call.
    __m256i* const c = reinterpret_cast<__m256i*>(coef);
    const __m256i zero = _mm256_setzero_si256();
    W x[8] = {{_mm256_loadu_si256(c)},     {_mm256_loadu_si256(c + 1)}, {_mm256_loadu_si256(c + 2)},
              {_mm256_loadu_si256(c + 3)}, {_mm256_loadu_si256(c + 4)}, {_mm256_loadu_si256(c + 5)},
              {_mm256_loadu_si256(c + 6)}, {_mm256_loadu_si256(c + 7)}};
    _mm256_storeu_si256(c, zero);
    _mm256_storeu_si256(c + 1, zero);
    _mm256_storeu_si256(c + 2, zero);
    _mm256_storeu_si256(c + 3, zero);
    _mm256_storeu_si256(c + 4, zero);
    _mm256_storeu_si256(c + 5, zero);
    _mm256_storeu_si256(c + 6, zero);
    _mm256_storeu_si256(c + 7, zero);
    W rows[8];
    Transform(x, rows);
    // Column pass: lanes are columns; input r is row r of the row pass result.
    Transpose8(rows, x);
    W y[8];
    Transform(x, y);
    for (int i = 0; i < 8; ++i) {
        __m256i s = _mm256_srai_epi32(y[i].v, 10);
        if (luma) {
            s = _mm256_add_epi32(s, _mm256_set1_epi32(128));  // |s| < 2^22: no overflow
            s = _mm256_min_epi32(_mm256_max_epi32(s, zero), _mm256_set1_epi32(255));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * stride), s);
    }
}

#undef ARDENO_AVX2

#endif

#else

inline uint32_t Sar(uint32_t v, int n) {
    return static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
}

inline uint32_t OpA(uint32_t v) {
    uint32_t t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 2) + v;
    return Sar(t, 1);
}
inline uint32_t OpB(uint32_t v) {
    uint32_t t = Sar(v, 4) + v;
    t = Sar(t, 1) + v;
    return Sar(t, 2);
}
inline uint32_t OpC(uint32_t v) {
    uint32_t t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 4) + v;
    return Sar(t, 1);
}
inline uint32_t OpD(uint32_t v) {
    uint32_t t = Sar(v, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 3) + v;
    return Sar(t, 2) + v;
}

// One-dimensional transform of x[0], x[xs], ... x[7 * xs] into y likewise.
inline void Transform(const uint32_t* x, int xs, uint32_t* y, int ys) {
    const uint32_t x0 = x[0], x1 = x[xs], x2 = x[2 * xs], x3 = x[3 * xs];
    const uint32_t x4 = x[4 * xs], x5 = x[5 * xs], x6 = x[6 * xs], x7 = x[7 * xs];
    const uint32_t a0 = x0 + x4, a1 = x0 - x4, s = x2 + x6, c = OpA(x2 - x6);
    const uint32_t e0 = a0 + s + c, e3 = a0 - s - c, e1 = a1 + c, e2 = a1 - c;
    const uint32_t p = x1 + x7 + x5 + x3, q = x1 + x7 - x5 - x3, m = x5 - x3, o = x1 - x7;
    const uint32_t t = OpB(0u - (m + o));
    const uint32_t u = OpC(0u - m) + t;
    const uint32_t v = OpA(q);
    const uint32_t g = OpD(o) + t;
    const uint32_t h = p + g, g2 = g + v, f = v - u;
    y[0] = e0 + h;
    y[ys] = e1 + g2;
    y[2 * ys] = e2 + f;
    y[3 * ys] = e3 - u;
    y[4 * ys] = e3 + u;
    y[5 * ys] = e2 - f;
    y[6 * ys] = e1 - g2;
    y[7 * ys] = e0 - h;
}

void InverseDctScalar(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    uint32_t in[64], rows[64];
    std::memcpy(in, coef, sizeof(in));
    std::memset(coef, 0, sizeof(in));
    const int lastRow = kMaxRowUpTo.v[last];
    for (int r = 0; r < 8; ++r) {
        const uint32_t* x = in + r * 8;
        // A row that holds only x0 transforms to x0 everywhere.
        if (r > lastRow || (x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
            for (int i = 0; i < 8; ++i) rows[r * 8 + i] = x[0];
        } else {
            Transform(x, 1, rows + r * 8, 1);
        }
    }
    for (int c = 0; c < 8; ++c) {
        const uint32_t* x = rows + c;
        uint32_t y[8];
        if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
            for (int i = 0; i < 8; ++i) y[i] = x[0];
        } else {
            Transform(x, 8, y, 1);
        }
        for (int i = 0; i < 8; ++i) out[i * stride + c] = StoreScalar(y[i], luma);
    }
}

#endif

}  // namespace

void InverseDct(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
#if defined(ARDENO_JPEG_AVX2)
    if (last > 0 && __builtin_cpu_supports("avx2")) {
        InverseDctAvx2(coef, out, stride, luma);
        return;
    }
#endif
    InverseDctBaseline(coef, last, out, stride, luma);
}

void InverseDctBaseline(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    if (last <= 0) {
        DcOnly(coef, out, stride, luma);
        return;
    }
    if (last > 63) last = 63;
#if defined(ARDENO_JPEG_SSE2)
    InverseDctVector(coef, last, out, stride, luma);
#else
    InverseDctScalar(coef, last, out, stride, luma);
#endif
}

}  // namespace ardeno::jpeg
