#include "imaging/Deblock.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "imaging/RangeLimit.h"

namespace ardeno {

namespace {

// Columns handled together by the passes that walk down the planes; keeps
// the per-column state on the stack for any picture width.
constexpr int kStrip = 512;

// No window reaches a difference this large, so a bigger quantiser filters
// exactly like this one (and 2 x quantiser cannot overflow).
constexpr int32_t kMaxQuantiser = 1024;

// --- Method 1: buffer-wide low-pass -----------------------------------------

// Samples 1 ... w-3 of every row from their unfiltered neighbours.
void LowPassRows(uint8_t* plane, int w, int h) {
    if (w < 4) return;
    uint8_t orig[kStrip + 2];
    for (int r = 0; r < h; ++r) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(r) * w;
        uint8_t left = row[0];  // unfiltered sample before the chunk
        for (int x0 = 1; x0 <= w - 3; x0 += kStrip) {
            const int n = std::min(kStrip, w - 2 - x0);
            orig[0] = left;
            std::memcpy(orig + 1, row + x0, static_cast<size_t>(n) + 1);  // x0 ... x0+n, x0+n <= w-2
            for (int i = 0; i < n; ++i) {
                row[x0 + i] = static_cast<uint8_t>((orig[i] + 2 * orig[i + 1] + orig[i + 2]) >> 2);
            }
            left = orig[n];
        }
    }
}

// Rows 1 ... h-3 of every column from their unfiltered neighbours.
void LowPassColumns(uint8_t* plane, int w, int h) {
    if (h < 4) return;
    uint8_t above[kStrip];  // unfiltered row above, per column of the strip
    for (int x0 = 0; x0 < w; x0 += kStrip) {
        const int n = std::min(kStrip, w - x0);
        std::memcpy(above, plane + x0, static_cast<size_t>(n));
        for (int r = 1; r <= h - 3; ++r) {
            uint8_t* row = plane + static_cast<ptrdiff_t>(r) * w + x0;
            const uint8_t* below = row + w;  // not yet filtered
            for (int i = 0; i < n; ++i) {
                const uint8_t centre = row[i];
                row[i] = static_cast<uint8_t>((above[i] + 2 * centre + below[i]) >> 2);
                above[i] = centre;
            }
        }
    }
}

// --- Method 2: block-edge filter --------------------------------------------

enum EdgeResult { kEdgeUnchanged, kEdgeDefault, kEdgeDcOffset };

// Filters one ten-sample window across a block edge in place.
inline EdgeResult FilterEdge(int s[10], int qp) {
    int flat = 0;
    for (int i = 0; i < 9; ++i) flat += std::abs(s[i] - s[i + 1]) <= 2;

    if (flat >= 8) {
        int lo = s[1], hi = s[1];
        for (int i = 2; i <= 8; ++i) {
            lo = std::min(lo, s[i]);
            hi = std::max(hi, s[i]);
        }
        if (hi - lo >= 2 * qp) return kEdgeUnchanged;

        // p[j] is sample j-4 of the padded window: four p0 before s1, five p9 after s8.
        int p[17];
        const int p0 = std::abs(s[0] - s[1]) <= qp ? s[0] : s[1];
        const int p9 = std::abs(s[8] - s[9]) < qp ? s[9] : s[8];
        for (int j = 0; j < 4; ++j) p[j] = p0;
        for (int i = 1; i <= 8; ++i) p[i + 3] = s[i];
        for (int j = 12; j < 17; ++j) p[j] = p9;
        for (int i = 1; i <= 8; ++i) {
            const int* c = p + i - 1;  // c[0] ... c[8]: samples i-4 ... i+4
            s[i] = (c[0] + c[1] + 2 * (c[2] + c[3]) + 4 * c[4] + 2 * (c[5] + c[6]) + c[7] + c[8] + 8) >> 4;
        }
        return kEdgeDcOffset;
    }

    const int a0 = (2 * s[3] - 5 * s[4] + 5 * s[5] - 2 * s[6] + 4) >> 3;
    if (std::abs(a0) >= qp) return kEdgeUnchanged;
    const int a1 = (2 * s[1] - 5 * s[2] + 5 * s[3] - 2 * s[4] + 4) >> 3;
    const int a2 = (2 * s[5] - 5 * s[6] + 5 * s[7] - 2 * s[8] + 4) >> 3;
    const int mag = std::min({std::abs(a0), std::abs(a1), std::abs(a2)});
    const int a0Corrected = a0 < 0 ? -mag : mag;
    int d = (5 * (a0Corrected - a0) + 4) >> 3;
    const int m = (s[4] - s[5]) / 2;
    if ((d < 0) != (m < 0)) return kEdgeUnchanged;
    if ((d < 0 && d < m) || (d >= 0 && d > m)) d = m;
    // |d| <= |s4 - s5| / 2, so both values stay inside the table's span.
    const auto& limit = RangeLimitTable();
    s[4] = limit[s[4] - d + kRangeLimitOffset];
    s[5] = limit[s[5] + d + kRangeLimitOffset];
    return kEdgeDefault;
}

// Vertical block edges, row by row. Each window is read before the previous
// edge writes its s8, which is this window's s0.
void EdgeFilterRows(uint8_t* plane, int w, int h, int qp) {
    const int edges = w / 8 - 1;
    if (edges < 1) return;
    for (int r = 0; r < h; ++r) {
        uint8_t* row = plane + static_cast<ptrdiff_t>(r) * w;
        int s0 = row[3];
        for (int k = 1; k <= edges; ++k) {
            uint8_t* win = row + 8 * k - 5;  // last sample read: 8k+4 <= w-4
            int s[10];
            s[0] = s0;
            for (int i = 1; i < 10; ++i) s[i] = win[i];
            s0 = s[8];
            switch (FilterEdge(s, qp)) {
                case kEdgeDcOffset:
                    for (int i = 1; i <= 8; ++i) win[i] = static_cast<uint8_t>(s[i]);
                    break;
                case kEdgeDefault:
                    win[4] = static_cast<uint8_t>(s[4]);
                    win[5] = static_cast<uint8_t>(s[5]);
                    break;
                case kEdgeUnchanged:
                    break;
            }
        }
    }
}

// Horizontal block edges, in strips of columns so that the rows stay in
// cache; each column keeps its unfiltered s0 for the next edge.
void EdgeFilterColumns(uint8_t* plane, int w, int h, int qp) {
    const int edges = h / 8 - 1;
    if (edges < 1) return;
    const ptrdiff_t stride = w;
    uint8_t nextS0[kStrip];
    for (int x0 = 0; x0 < w; x0 += kStrip) {
        const int n = std::min(kStrip, w - x0);
        std::memcpy(nextS0, plane + 3 * stride + x0, static_cast<size_t>(n));
        for (int k = 1; k <= edges; ++k) {
            uint8_t* top = plane + (8 * k - 5) * stride + x0;  // last row read: 8k+4 <= h-4
            for (int i = 0; i < n; ++i) {
                uint8_t* win = top + i;
                int s[10];
                s[0] = nextS0[i];
                for (int j = 1; j < 10; ++j) s[j] = win[j * stride];
                nextS0[i] = static_cast<uint8_t>(s[8]);
                switch (FilterEdge(s, qp)) {
                    case kEdgeDcOffset:
                        for (int j = 1; j <= 8; ++j) win[j * stride] = static_cast<uint8_t>(s[j]);
                        break;
                    case kEdgeDefault:
                        win[4 * stride] = static_cast<uint8_t>(s[4]);
                        win[5 * stride] = static_cast<uint8_t>(s[5]);
                        break;
                    case kEdgeUnchanged:
                        break;
                }
            }
        }
    }
}

void FilterPlane(uint8_t* plane, int w, int h, int method, int qp) {
    if (plane == nullptr || w <= 0 || h <= 0) return;
    if (method == 1) {
        LowPassRows(plane, w, h);
        LowPassColumns(plane, w, h);
    } else {
        EdgeFilterRows(plane, w, h, qp);
        EdgeFilterColumns(plane, w, h, qp);
    }
}

}  // namespace

void DeblockPicture(uint8_t* y, uint8_t* u, uint8_t* v, int32_t width, int32_t height, int method, int32_t quantiser) {
    if (method != 1 && method != 2) return;
    if (width <= 0 || height <= 0) return;
    // With a quantiser of 0 or below no edge passes either threshold.
    const int qp = std::clamp<int32_t>(quantiser, 0, kMaxQuantiser);
    if (method == 2 && qp == 0) return;
    FilterPlane(y, width, height, method, qp);
    FilterPlane(u, width / 2, height / 2, method, qp);
    FilterPlane(v, width / 2, height / 2, method, qp);
}

}  // namespace ardeno
