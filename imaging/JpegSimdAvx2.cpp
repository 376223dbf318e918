// The AVX2 inverse DCT of the frame decoder: JpegIdctOps.h on eight lanes,
// the row pass over every row at once. This file alone is built for AVX2;
// the decoder runs it only on processors that have it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "imaging/JpegIdct.h"
#include "imaging/JpegIdctOps.h"

namespace ardeno::jpeg {
namespace {

// Eight transforms side by side: the row pass handles every row at once.
struct W {
    __m256i v;
};
inline W operator+(W a, W b) {
    return {_mm256_add_epi32(a.v, b.v)};
}
inline W operator-(W a, W b) {
    return {_mm256_sub_epi32(a.v, b.v)};
}
inline W Sar(W a, int n) {
    return {_mm256_srai_epi32(a.v, n)};
}
inline W Neg(W a) {
    return {_mm256_sub_epi32(_mm256_setzero_si256(), a.v)};
}

inline void Transpose8(const W* in, W* out) {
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

void TransformBlock(int32_t* coef, int32_t* out, ptrdiff_t stride, bool luma) {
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

}  // namespace

void InverseDctAvx2(int32_t* coef, int last, int32_t* out, ptrdiff_t stride, bool luma) {
    if (last <= 0) {
        DcOnly(coef, out, stride, luma);
        return;
    }
    TransformBlock(coef, out, stride, luma);
}

}  // namespace ardeno::jpeg
