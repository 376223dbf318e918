#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "imaging/Deblock.h"

using namespace ardeno;

namespace {

using Plane = std::vector<uint8_t>;

// Three exact-size planes, so that any access past a plane is caught by ASan.
struct Picture {
    int w, h;
    Plane y, u, v;
    Picture(int width, int height)
        : w(width),
          h(height),
          y(static_cast<size_t>(width) * height),
          u(static_cast<size_t>(width / 2) * (height / 2)),
          v(u.size()) {}
    void Run(int method, int32_t qp) { DeblockPicture(y.data(), u.data(), v.data(), w, h, method, qp); }
};

void FillRandom(Plane& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& s : p) s = static_cast<uint8_t>(rng());
}

// Blocks of one level with small noise and the odd larger jump, so that both
// edge modes and every rejection occur.
void FillBlocky(Plane& p, int w, uint32_t seed) {
    std::mt19937 rng(seed);
    const size_t blocksPerRow = w / 8 + 1;
    std::vector<int> level(blocksPerRow * (p.size() / w / 8 + 1));
    for (auto& l : level) l = 40 + static_cast<int>(rng() % 170);
    for (size_t i = 0; i < p.size(); ++i) {
        const size_t x = i % w, r = i / w;
        int s = level[(r / 8) * blocksPerRow + x / 8] + static_cast<int>(rng() % 4);
        if (rng() % 23 == 0) s += static_cast<int>(rng() % 60) - 30;
        p[i] = static_cast<uint8_t>(s);
    }
}

// One plane filtered alone: a single row (height 1) or a single column (width 1).
Plane FilterRow(Plane row, int method, int32_t qp) {
    DeblockPicture(row.data(), nullptr, nullptr, static_cast<int32_t>(row.size()), 1, method, qp);
    return row;
}
Plane FilterColumn(Plane col, int method, int32_t qp) {
    DeblockPicture(col.data(), nullptr, nullptr, 1, static_cast<int32_t>(col.size()), method, qp);
    return col;
}

// Result of one ten-sample window across the only edge of a 16-sample line.
Plane FilterWindow(const Plane& window, int32_t qp, bool vertical) {
    Plane line = {201, 7, 99};
    line.insert(line.end(), window.begin(), window.end());
    line.insert(line.end(), {3, 250, 128});
    line = vertical ? FilterColumn(line, 2, qp) : FilterRow(line, 2, qp);
    EXPECT_EQ(line[0], 201);
    EXPECT_EQ(line[15], 128);
    return Plane(line.begin() + 3, line.begin() + 13);
}

// Method 2 built from single windows: every edge of a pass sees the plane as
// it was before that pass, and edges write disjoint samples.
Plane ComposeEdgeFilter(Plane p, int w, int h, int32_t qp) {
    for (int pass = 0; pass < 2; ++pass) {
        const bool vertical = pass == 1;
        const int lines = vertical ? w : h, length = vertical ? h : w;
        const size_t along = vertical ? static_cast<size_t>(w) : 1, across = vertical ? 1 : static_cast<size_t>(w);
        const Plane before = p;
        for (int l = 0; l < lines; ++l) {
            for (int k = 1; k <= length / 8 - 1; ++k) {
                Plane window(10);
                for (int i = 0; i < 10; ++i) window[i] = before[l * across + (8 * k - 5 + i) * along];
                const Plane out = FilterWindow(window, qp, vertical);
                for (int i = 1; i <= 8; ++i) p[l * across + (8 * k - 5 + i) * along] = out[i];
            }
        }
    }
    return p;
}

// Method 1 built from whole rows, then whole columns.
Plane ComposeLowPass(Plane p, int w, int h) {
    for (int r = 0; r < h; ++r) {
        const Plane out = FilterRow(Plane(p.begin() + r * w, p.begin() + (r + 1) * w), 1, 0);
        std::copy(out.begin(), out.end(), p.begin() + r * w);
    }
    for (int x = 0; x < w; ++x) {
        Plane col(h);
        for (int r = 0; r < h; ++r) col[r] = p[r * w + x];
        col = FilterColumn(col, 1, 0);
        for (int r = 0; r < h; ++r) p[r * w + x] = col[r];
    }
    return p;
}

TEST(Deblock, MethodZeroAndUnknownMethodsLeavePlanesAlone) {
    for (int method : {0, 3, -1}) {
        Picture pic(37, 23);
        FillRandom(pic.y, 1);
        FillRandom(pic.u, 2);
        FillRandom(pic.v, 3);
        const Picture before = pic;
        pic.Run(method, 31);
        EXPECT_EQ(pic.y, before.y) << method;
        EXPECT_EQ(pic.u, before.u) << method;
        EXPECT_EQ(pic.v, before.v) << method;
    }
}

TEST(Deblock, FlatPictureIsUnchanged) {
    for (int method : {1, 2}) {
        for (int32_t qp : {1, 31, INT32_MAX}) {
            Picture pic(48, 40);
            std::fill(pic.y.begin(), pic.y.end(), 77);
            std::fill(pic.u.begin(), pic.u.end(), 128);
            std::fill(pic.v.begin(), pic.v.end(), 255);
            const Picture before = pic;
            pic.Run(method, qp);
            EXPECT_EQ(pic.y, before.y);
            EXPECT_EQ(pic.u, before.u);
            EXPECT_EQ(pic.v, before.v);
        }
    }
}

struct WindowCase {
    Plane in;
    int32_t qp;
    Plane out;
};

TEST(Deblock, EdgeWindowsBothDirections) {
    const Plane step = {0, 0, 0, 0, 0, 10, 10, 10, 10, 10};
    const Plane stepSmoothed = {0, 1, 1, 3, 4, 6, 8, 9, 9, 10};
    const Plane jump = {10, 20, 30, 40, 50, 80, 90, 100, 110, 120};
    const Plane jumpFiltered = {10, 20, 30, 40, 53, 77, 90, 100, 110, 120};
    const Plane ramp = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const Plane leftPad = {0, 10, 10, 10, 10, 12, 12, 12, 12, 12};
    const Plane rightPad = {10, 10, 10, 10, 10, 12, 12, 12, 12, 1};
    const Plane fullStep = {0, 0, 0, 0, 0, 255, 255, 255, 255, 255};
    const std::vector<WindowCase> cases = {
        // DC offset mode: span against 2 x QP.
        {step, 1, step},
        {step, 5, step},
        {step, 6, stepSmoothed},
        {step, 20, stepSmoothed},
        // Default mode: |a0| = 6 against QP; the correction and the half step.
        {jump, 6, jump},
        {jump, 7, jumpFiltered},
        {jump, 10, jumpFiltered},
        {ramp, 10, ramp},
        // Pads: an outer sample is used only while it differs by less than QP.
        {leftPad, 10, {0, 10, 10, 11, 11, 11, 12, 12, 12, 12}},
        {leftPad, 11, {0, 6, 8, 9, 10, 11, 12, 12, 12, 12}},
        {rightPad, 11, {10, 10, 10, 11, 11, 11, 12, 12, 12, 1}},
        {rightPad, 12, {10, 10, 10, 11, 11, 11, 10, 9, 8, 1}},
        // Correction limited to the half step, which truncates toward zero (-3 / 2 = -1).
        {{116, 116, 135, 134, 115, 118, 123, 126, 121, 136}, 22, {116, 116, 135, 134, 116, 117, 123, 126, 121, 136}},
        {{87, 82, 80, 84, 92, 83, 101, 98, 88, 82}, 12, {87, 82, 80, 84, 88, 87, 101, 98, 88, 82}},
        // Negative a0.
        {{24, 24, 33, 27, 45, 43, 31, 30, 41, 28}, 20, {24, 24, 33, 27, 44, 44, 31, 30, 41, 28}},
        // DC offset mode on uneven windows: each output's sum lands on the rounding half in one of these.
        {{189, 189, 189, 191, 189, 190, 189, 187, 186, 184}, 6, {189, 189, 189, 190, 189, 189, 188, 187, 186, 184}},
        {{97, 95, 95, 95, 97, 99, 97, 99, 99, 97}, 7, {97, 96, 96, 96, 97, 97, 98, 98, 98, 97}},
        {{153, 153, 152, 153, 154, 153, 151, 151, 149, 149}, 9, {153, 153, 153, 153, 153, 152, 151, 151, 150, 149}},
        {{123, 124, 126, 124, 125, 123, 122, 124, 123, 121}, 8, {123, 124, 124, 124, 124, 124, 123, 123, 122, 121}},
        {{136, 137, 137, 138, 140, 138, 140, 139, 138, 138}, 9, {136, 137, 138, 138, 139, 139, 139, 139, 139, 138}},
        {{207, 208, 210, 210, 211, 211, 210, 209, 210, 212}, 5, {207, 209, 209, 210, 210, 210, 210, 210, 211, 212}},
        {{91, 92, 93, 94, 94, 92, 94, 92, 94, 95}, 9, {91, 92, 93, 93, 93, 93, 94, 94, 94, 95}},
        // Quantisers at and far beyond the full sample range; 0 and below never filter.
        {fullStep, 127, fullStep},
        {fullStep, 128, {0, 16, 32, 64, 96, 159, 191, 223, 239, 255}},
        {fullStep, INT32_MAX, {0, 16, 32, 64, 96, 159, 191, 223, 239, 255}},
        {step, 0, step},
        {jump, INT32_MIN, jump},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(FilterWindow(cases[i].in, cases[i].qp, false), cases[i].out) << "row case " << i;
        EXPECT_EQ(FilterWindow(cases[i].in, cases[i].qp, true), cases[i].out) << "column case " << i;
    }
}

TEST(Deblock, PlanesShorterThanTwoBlocksHaveNoInternalEdge) {
    const Plane row = {0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    for (size_t len : {8, 15}) {
        const Plane line(row.begin(), row.begin() + len);
        EXPECT_EQ(FilterRow(line, 2, 20), line);
        EXPECT_EQ(FilterColumn(line, 2, 20), line);
    }
}

TEST(Deblock, StepPictureAcrossBlockColumns) {
    // Levels 0, 10, 20, 30 per block column, the same on every row.
    const int w = 32, h = 24;
    Picture pic(w, h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) pic.y[r * w + x] = static_cast<uint8_t>(10 * (x / 8));
    const Picture before = pic;
    pic.Run(2, 1);
    EXPECT_EQ(pic.y, before.y);

    pic.Run(2, 20);
    Plane expectRow(w);
    for (int x = 0; x < w; ++x) expectRow[x] = before.y[x];
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 8; ++i)
            expectRow[8 * k - 5 + i] = static_cast<uint8_t>(10 * (k - 1) + (Plane{0, 1, 1, 3, 4, 6, 8, 9, 9, 10}[i]));
    for (int r = 0; r < h; ++r) EXPECT_EQ(Plane(pic.y.begin() + r * w, pic.y.begin() + (r + 1) * w), expectRow) << r;
}

TEST(Deblock, EdgeFilterMatchesWindowByWindowModel) {
    // Wider than the column strips, sizes not multiples of 8 or 16; chroma
    // planes are the truncated halves.
    const int sizes[][2] = {{1043, 45}, {33, 17}, {47, 63}, {16, 16}, {24, 9}};
    for (const auto& size : sizes) {
        for (int32_t qp : {4, 31}) {
            Picture pic(size[0], size[1]);
            const int cw = size[0] / 2, ch = size[1] / 2;
            FillBlocky(pic.y, pic.w, 11);
            FillBlocky(pic.u, cw, 12);
            FillBlocky(pic.v, cw, 13);
            const Plane expectY = ComposeEdgeFilter(pic.y, pic.w, pic.h, qp);
            const Plane expectU = ComposeEdgeFilter(pic.u, cw, ch, qp);
            const Plane expectV = ComposeEdgeFilter(pic.v, cw, ch, qp);
            const Plane beforeY = pic.y;
            pic.Run(2, qp);
            EXPECT_EQ(pic.y, expectY) << pic.w << "x" << pic.h << " qp " << qp;
            EXPECT_EQ(pic.u, expectU) << pic.w << "x" << pic.h << " qp " << qp;
            EXPECT_EQ(pic.v, expectV) << pic.w << "x" << pic.h << " qp " << qp;
            if (size[0] == 1043 && qp == 31) {
                EXPECT_NE(pic.y, beforeY);
            }
        }
    }
}

TEST(Deblock, LowPassUsesUnfilteredNeighboursWithoutRounding) {
    EXPECT_EQ(FilterRow({0, 8, 0, 8, 0, 8, 0, 8}, 1, 0), (Plane{0, 4, 4, 4, 4, 4, 0, 8}));
    EXPECT_EQ(FilterColumn({0, 8, 0, 8, 0, 8, 0, 8}, 1, 0), (Plane{0, 4, 4, 4, 4, 4, 0, 8}));
    EXPECT_EQ(FilterRow({1, 1, 0, 0}, 1, 0), (Plane{1, 0, 0, 0}));
    // Fewer than four samples: nothing to filter.
    EXPECT_EQ(FilterRow({0, 200, 0}, 1, 0), (Plane{0, 200, 0}));
    EXPECT_EQ(FilterColumn({0, 200, 0}, 1, 0), (Plane{0, 200, 0}));
}

TEST(Deblock, LowPassBordersPerDirection) {
    // Rows alternate 0 and 8: the row filter changes nothing, the column filter
    // smooths rows 1 ... h-3 in every column, edges included.
    const int w = 600, h = 10;
    Picture pic(w, h);
    for (int r = 0; r < h; ++r) std::fill(pic.y.begin() + r * w, pic.y.begin() + (r + 1) * w, r % 2 ? 8 : 0);
    pic.Run(1, 0);
    const uint8_t expect[h] = {0, 4, 4, 4, 4, 4, 4, 4, 0, 8};
    for (int r = 0; r < h; ++r)
        for (int x : {0, 1, w / 2, w - 2, w - 1}) EXPECT_EQ(pic.y[r * w + x], expect[r]) << r << "," << x;

    // Columns alternate: first column and last two keep their values.
    Picture cols(w, h);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) cols.y[r * w + x] = x % 2 ? 8 : 0;
    cols.Run(1, 0);
    for (int r = 0; r < h; ++r) {
        EXPECT_EQ(cols.y[r * w], 0);
        EXPECT_EQ(cols.y[r * w + w - 2], 0);
        EXPECT_EQ(cols.y[r * w + w - 1], 8);
        for (int x = 1; x <= w - 3; ++x) ASSERT_EQ(cols.y[r * w + x], 4) << r << "," << x;
    }
}

TEST(Deblock, LowPassMatchesRowsThenColumns) {
    const int sizes[][2] = {{1043, 45}, {7, 9}, {4, 4}, {5, 3}, {3, 5}};
    for (const auto& size : sizes) {
        Picture pic(size[0], size[1]);
        FillRandom(pic.y, 21);
        FillRandom(pic.u, 22);
        FillRandom(pic.v, 23);
        const Plane expectY = ComposeLowPass(pic.y, pic.w, pic.h);
        const Plane expectU = ComposeLowPass(pic.u, pic.w / 2, pic.h / 2);
        const Plane expectV = ComposeLowPass(pic.v, pic.w / 2, pic.h / 2);
        pic.Run(1, 0);
        EXPECT_EQ(pic.y, expectY) << pic.w << "x" << pic.h;
        EXPECT_EQ(pic.u, expectU) << pic.w << "x" << pic.h;
        EXPECT_EQ(pic.v, expectV) << pic.w << "x" << pic.h;
    }
}

TEST(Deblock, TinyAndOddSizesStayInsideThePlanes) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {7, 9}, {9, 7}, {1, 40}, {40, 1}, {17, 17}, {8, 8}};
    for (const auto& size : sizes) {
        for (int method : {1, 2}) {
            Picture pic(size[0], size[1]);
            FillRandom(pic.y, 5);
            FillRandom(pic.u, 6);
            FillRandom(pic.v, 7);
            const Picture before = pic;
            pic.Run(method, 31);
            // Under 16 samples each way there is no block edge; under 4 nothing to smooth.
            if ((method == 2 && size[0] < 16 && size[1] < 16) || (size[0] < 4 && size[1] < 4)) {
                EXPECT_EQ(pic.y, before.y) << size[0] << "x" << size[1] << " method " << method;
            }
        }
    }
    // Empty or negative sizes do nothing.
    uint8_t sample = 9;
    DeblockPicture(&sample, nullptr, nullptr, -8, 16, 1, 31);
    DeblockPicture(&sample, nullptr, nullptr, 16, -8, 2, 31);
    DeblockPicture(nullptr, nullptr, nullptr, 0, 0, 2, 31);
    EXPECT_EQ(sample, 9);
}

}  // namespace
