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
// exactly like this one (and the filter's arithmetic stays within 16 bits).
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

// Windows filtered side by side: row j of a batch holds sample sj of up to
// kLanes windows. The same branch-free code serves both directions.
constexpr int kLanes = 64;
using WindowBatch = uint8_t[10][kLanes];
using ResultBatch = uint8_t[8][kLanes];

// Filters a whole batch: out[j-1] receives the new sj for j = 1 ... 8 (the
// old value where the window is left alone). Written for the vectoriser: no
// branches, a fixed lane count, results in a separate array. Every value
// computed fits 16 bits.
void FilterWindows(const WindowBatch& __restrict t, ResultBatch& __restrict out, int qp) {
    const int16_t q = static_cast<int16_t>(qp);  // at most kMaxQuantiser
    for (int i = 0; i < kLanes; ++i) {
        const int16_t s0 = t[0][i], s1 = t[1][i], s2 = t[2][i], s3 = t[3][i], s4 = t[4][i];
        const int16_t s5 = t[5][i], s6 = t[6][i], s7 = t[7][i], s8 = t[8][i], s9 = t[9][i];
        const int16_t d01 = std::abs(s0 - s1), d89 = std::abs(s8 - s9);
        const int16_t flat = (d01 <= 2) + (std::abs(s1 - s2) <= 2) + (std::abs(s2 - s3) <= 2) +
                             (std::abs(s3 - s4) <= 2) + (std::abs(s4 - s5) <= 2) + (std::abs(s5 - s6) <= 2) +
                             (std::abs(s6 - s7) <= 2) + (std::abs(s7 - s8) <= 2) + (d89 <= 2);
        const bool dcMode = flat >= 8;

        // DC offset mode: a 9-tap smoothing over the window padded with p0 and p9.
        const int16_t lo =
            std::min(std::min(std::min(s1, s2), std::min(s3, s4)), std::min(std::min(s5, s6), std::min(s7, s8)));
        const int16_t hi =
            std::max(std::max(std::max(s1, s2), std::max(s3, s4)), std::max(std::max(s5, s6), std::max(s7, s8)));
        const bool dcOn = dcMode & (hi - lo < 2 * q);
        const int16_t p0 = d01 < q ? s0 : s1;
        const int16_t p9 = d89 < q ? s9 : s8;
        const int16_t o1 = (6 * p0 + 4 * s1 + 2 * s2 + 2 * s3 + s4 + s5 + 8) >> 4;
        const int16_t o2 = (4 * p0 + 2 * s1 + 4 * s2 + 2 * s3 + 2 * s4 + s5 + s6 + 8) >> 4;
        const int16_t o3 = (2 * p0 + 2 * s1 + 2 * s2 + 4 * s3 + 2 * s4 + 2 * s5 + s6 + s7 + 8) >> 4;
        const int16_t o4 = (p0 + s1 + 2 * s2 + 2 * s3 + 4 * s4 + 2 * s5 + 2 * s6 + s7 + s8 + 8) >> 4;
        const int16_t o5 = (s1 + s2 + 2 * s3 + 2 * s4 + 4 * s5 + 2 * s6 + 2 * s7 + s8 + p9 + 8) >> 4;
        const int16_t o6 = (s2 + s3 + 2 * s4 + 2 * s5 + 4 * s6 + 2 * s7 + 2 * s8 + 2 * p9 + 8) >> 4;
        const int16_t o7 = (s3 + s4 + 2 * s5 + 2 * s6 + 4 * s7 + 2 * s8 + 4 * p9 + 8) >> 4;
        const int16_t o8 = (s4 + s5 + 2 * s6 + 2 * s7 + 4 * s8 + 6 * p9 + 8) >> 4;

        // Default mode: move s4 and s5 toward each other, at most half the step.
        const int16_t a0 = (2 * s3 - 5 * s4 + 5 * s5 - 2 * s6 + 4) >> 3;
        const int16_t a1 = (2 * s1 - 5 * s2 + 5 * s3 - 2 * s4 + 4) >> 3;
        const int16_t a2 = (2 * s5 - 5 * s6 + 5 * s7 - 2 * s8 + 4) >> 3;
        const int16_t mag = std::min(std::abs(a0), std::min(std::abs(a1), std::abs(a2)));
        const int16_t a0Corrected = a0 < 0 ? -mag : mag;
        int16_t d = (5 * (a0Corrected - a0) + 4) >> 3;
        const int16_t m = (s4 - s5) / 2;
        const bool defaultOn = !dcMode & (std::abs(a0) < q) & ((d < 0) == (m < 0));
        d = d < 0 ? std::max<int16_t>(d, m) : std::min<int16_t>(d, m);
        // |d| <= |s4 - s5| / 2, so the limit never actually clips.
        const int16_t n4 = RangeLimit(s4 - d), n5 = RangeLimit(s5 + d);

        out[0][i] = static_cast<uint8_t>(dcOn ? o1 : s1);
        out[1][i] = static_cast<uint8_t>(dcOn ? o2 : s2);
        out[2][i] = static_cast<uint8_t>(dcOn ? o3 : s3);
        out[3][i] = static_cast<uint8_t>(dcOn ? o4 : defaultOn ? n4 : s4);
        out[4][i] = static_cast<uint8_t>(dcOn ? o5 : defaultOn ? n5 : s5);
        out[5][i] = static_cast<uint8_t>(dcOn ? o6 : s6);
        out[6][i] = static_cast<uint8_t>(dcOn ? o7 : s7);
        out[7][i] = static_cast<uint8_t>(dcOn ? o8 : s8);
    }
}

// Vertical block edges, in bands of rows. Every window of the pass is read
// before the previous edge of its row writes its s8, which is this window's s0.
void EdgeFilterRows(uint8_t* plane, int w, int h, int qp) {
    const int edges = w / 8 - 1;
    if (edges < 1) return;
    WindowBatch t = {};  // whole batches are filtered; unused lanes stay defined
    ResultBatch out;
    uint8_t nextS0[kLanes];
    for (int r0 = 0; r0 < h; r0 += kLanes) {
        const int n = std::min(kLanes, h - r0);
        uint8_t* band = plane + static_cast<ptrdiff_t>(r0) * w;
        for (int i = 0; i < n; ++i) nextS0[i] = band[static_cast<ptrdiff_t>(i) * w + 3];
        for (int k = 1; k <= edges; ++k) {
            uint8_t* first = band + 8 * k - 5;  // last sample read: 8k+4 <= w-4
            for (int i = 0; i < n; ++i) {
                const uint8_t* win = first + static_cast<ptrdiff_t>(i) * w;
                t[0][i] = nextS0[i];
                for (int j = 1; j < 10; ++j) t[j][i] = win[j];
                nextS0[i] = win[8];
            }
            FilterWindows(t, out, qp);
            for (int i = 0; i < n; ++i) {
                uint8_t* win = first + static_cast<ptrdiff_t>(i) * w;
                for (int j = 1; j <= 8; ++j) win[j] = out[j - 1][i];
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
    WindowBatch t = {};  // whole batches are filtered; unused lanes stay defined
    ResultBatch out;
    for (int x0 = 0; x0 < w; x0 += kLanes) {
        const size_t n = static_cast<size_t>(std::min(kLanes, w - x0));
        std::memcpy(t[8], plane + 3 * stride + x0, n);  // s0 of the first edge
        for (int k = 1; k <= edges; ++k) {
            uint8_t* top = plane + (8 * k - 5) * stride + x0;  // last row read: 8k+4 <= h-4
            std::memcpy(t[0], t[8], n);                        // unfiltered s8 of the previous edge
            for (int j = 1; j < 10; ++j) std::memcpy(t[j], top + j * stride, n);
            FilterWindows(t, out, qp);
            for (int j = 1; j <= 8; ++j) std::memcpy(top + j * stride, out[j - 1], n);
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
