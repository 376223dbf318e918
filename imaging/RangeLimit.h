#pragma once
#include <array>
#include <cstdint>

namespace ardeno {

// Clamp table for sample values -1024 ... 1535: 0 below 0, 255 above 255.
// Index with RangeLimitTable()[value + kRangeLimitOffset] only when the value
// is known to lie in that span; RangeLimit() is safe for any value.
constexpr int kRangeLimitOffset = 1024;
constexpr int kRangeLimitSize = 2560;

inline const std::array<uint8_t, kRangeLimitSize>& RangeLimitTable() {
    static constexpr std::array<uint8_t, kRangeLimitSize> kTable = [] {
        std::array<uint8_t, kRangeLimitSize> t{};
        for (int i = 0; i < kRangeLimitSize; ++i) {
            int v = i - kRangeLimitOffset;
            t[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        return t;
    }();
    return kTable;
}

// Same result as the table for every value in its span, and the table's end
// values beyond it.
constexpr uint8_t RangeLimit(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace ardeno
