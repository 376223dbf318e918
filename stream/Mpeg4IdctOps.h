#pragma once
// A factorised 8-point IDCT: the even half one rotation by pi/8, the odd half butterflies by cos(pi/4) and
// rotations by 3pi/16 and pi/16, the factors sqrt(2) cos and sin in Q14, each product rounded to 16 bits.

// The 1-D pass and its constants, shared by the plain and SSE2 paths. Only
// the transform's files include this.
#include <cstdint>

namespace ardeno::mpeg4 {
// Internal linkage: each path's file keeps its own copy.
namespace {

// Rotation factors in Q14 (x 16384), named by their values: cos(pi/4) and
// sqrt(2) times cos and sin of pi/8, 3pi/16 and pi/16.
constexpr int32_t kQ14_0_7071 = 11585;
constexpr int32_t kQ14_1_3066 = 21406;
constexpr int32_t kQ14_0_5412 = 8866;
constexpr int32_t kQ14_1_1759 = 19265;
constexpr int32_t kQ14_0_7857 = 12872;
constexpr int32_t kQ14_1_3870 = 22725;
constexpr int32_t kQ14_0_2759 = 4520;

constexpr int16_t Wrap(int32_t v) {
    return static_cast<int16_t>(v);
}
constexpr int16_t Round14(int32_t p) {
    return Wrap((p + 8192) >> 14);
}

constexpr void Transform1d(const int16_t* x, int16_t* y) {
    int16_t e0 = Wrap(x[0] + x[4]);
    int16_t e1 = Wrap(x[0] - x[4]);
    int16_t a = Round14(kQ14_0_5412 * x[2] - kQ14_1_3066 * x[6]);
    int16_t b = Round14(kQ14_1_3066 * x[2] + kQ14_0_5412 * x[6]);
    int16_t c = Round14(kQ14_0_7071 * x[1] - kQ14_0_7071 * x[7]);
    int16_t d = Round14(kQ14_0_7071 * x[1] + kQ14_0_7071 * x[7]);
    int16_t f0 = Wrap(e0 + b);
    int16_t f3 = Wrap(e0 - b);
    int16_t f1 = Wrap(e1 + a);
    int16_t f2 = Wrap(e1 - a);
    int16_t g0 = Wrap(c + x[5]);
    int16_t g1 = Wrap(c - x[5]);
    int16_t g2 = Wrap(d + x[3]);
    int16_t g3 = Wrap(d - x[3]);
    int16_t h0 = Round14(kQ14_1_1759 * g0 - kQ14_0_7857 * g2);
    int16_t h1 = Round14(kQ14_0_7857 * g0 + kQ14_1_1759 * g2);
    int16_t h2 = Round14(kQ14_1_3870 * g3 - kQ14_0_2759 * g1);
    int16_t h3 = Round14(kQ14_0_2759 * g3 + kQ14_1_3870 * g1);
    y[0] = Wrap(f0 + h1);
    y[1] = Wrap(f1 + h3);
    y[2] = Wrap(f2 + h2);
    y[3] = Wrap(f3 + h0);
    y[4] = Wrap(f3 - h0);
    y[5] = Wrap(f2 - h2);
    y[6] = Wrap(f1 - h3);
    y[7] = Wrap(f0 - h1);
}

}  // namespace
}  // namespace ardeno::mpeg4
