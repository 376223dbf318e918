#pragma once
// A scaled 8-point IDCT: butterflies whose per-frequency output scale is folded into dequantisation
// (kScaleFactors), so four multipliers remain (0.7071, 0.3827, 0.5412, 1.3066), each made of shifts and adds.

// Written once for every path: each template runs on a lane type with +, -,
// Sar (arithmetic shift right) and Neg, all wrapping modulo 2^32. Only the
// transform's own files include this.
#include <cstddef>
#include <cstdint>

#include "imaging/JpegTables.h"

namespace ardeno::jpeg {
// Internal linkage: each path's file gets copies compiled for its own
// instruction set, never shared with another path's file.
namespace {

inline uint32_t Sar(uint32_t v, int n) {
    return static_cast<uint32_t>(static_cast<int32_t>(v) >> n);
}
inline uint32_t Neg(uint32_t v) {
    return 0u - v;
}

// The four multipliers, each a chain of halvings and additions.
template <typename T>
inline T Times0_7071(T v) {  // 1/sqrt(2)
    T t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 2) + v;
    return Sar(t, 1);
}
template <typename T>
inline T Times0_3827(T v) {  // sin(pi/8)
    T t = Sar(v, 4) + v;
    t = Sar(t, 1) + v;
    return Sar(t, 2);
}
template <typename T>
inline T Times0_5412(T v) {  // sqrt(2) sin(pi/8)
    T t = Sar(v, 2) + v;
    t = Sar(t, 2) + v;
    t = Sar(t, 4) + v;
    return Sar(t, 1);
}
template <typename T>
inline T Times1_3066(T v) {  // sqrt(2) cos(pi/8)
    T t = Sar(v, 2) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 1) + v;
    t = Sar(t, 3) + v;
    return Sar(t, 2) + v;
}

// One 8-point transform: inputs x[0..7], outputs y[0..7].
template <typename T>
inline void Transform(const T* x, T* y) {
    const T a0 = x[0] + x[4], a1 = x[0] - x[4], s = x[2] + x[6], c = Times0_7071(x[2] - x[6]);
    const T e0 = a0 + s + c, e3 = a0 - s - c, e1 = a1 + c, e2 = a1 - c;
    const T p = x[1] + x[7] + x[5] + x[3], q = x[1] + x[7] - x[5] - x[3], m = x[5] - x[3], o = x[1] - x[7];
    const T t = Times0_3827(Neg(m + o));
    const T u = Times0_5412(Neg(m)) + t;
    const T v = Times0_7071(q);
    const T g = Times1_3066(o) + t;
    const T h = p + g, g2 = g + v, f = v - u;
    y[0] = e0 + h;
    y[1] = e1 + g2;
    y[2] = e2 + f;
    y[3] = e3 - u;
    y[4] = e3 + u;
    y[5] = e2 - f;
    y[6] = e1 - g2;
    y[7] = e0 - h;
}

// Highest row (vertical frequency) among zig-zag indices 0..last.
constexpr auto kMaxRowUpTo = [] {
    struct Table {
        uint8_t v[64];
    } t{};
    int maxRow = 0;
    for (int z = 0; z < 64; ++z) {
        const int row = kZigZag[z] >> 3;
        if (row > maxRow) maxRow = row;
        t.v[z] = static_cast<uint8_t>(maxRow);
    }
    return t;
}();

// The final shift, with luma's level shift and clamp.
inline int32_t StoreScalar(uint32_t v, bool luma) {
    int32_t s = static_cast<int32_t>(v) >> 10;
    if (!luma) return s;
    s += 128;
    return s < 0 ? 0 : s > 255 ? 255 : s;
}

// A block whose only non-zero term is the DC one: every row and column holds
// only x0, so every sample is x0 >> 10.
inline void DcOnly(int32_t* coef, int32_t* out, ptrdiff_t stride, bool luma) {
    const int32_t v = StoreScalar(static_cast<uint32_t>(coef[0]), luma);
    coef[0] = 0;
    for (int r = 0; r < 8; ++r) {
        int32_t* row = out + r * stride;
        for (int c = 0; c < 8; ++c) row[c] = v;
    }
}

}  // namespace
}  // namespace ardeno::jpeg
