#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "installer/core/PackageStreams.h"

namespace ardeno::installer {
namespace {

// The folded CRC takes whole 16-byte blocks of at least 64 bytes and leaves
// the rest to the table; every split, start alignment and running value
// must give the table's result.
TEST(InstallerCrc32, FoldedAndTableAgreeOnEveryLengthAndAlignment) {
    std::vector<uint8_t> bytes(200000);
    uint32_t seed = 7;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t size = 0; size <= 400; ++size) {
            const uint32_t start = static_cast<uint32_t>(offset * 0x9E3779B9u);
            ASSERT_EQ(Crc32Table(start, bytes.data() + offset, size), Crc32(start, bytes.data() + offset, size))
                << "offset " << offset << ", size " << size;
        }
    }
    EXPECT_EQ(Crc32Table(0, bytes.data(), bytes.size()), Crc32(0, bytes.data(), bytes.size()));
    // Continued over pieces, as extraction does chunk by chunk.
    uint32_t pieces = 0;
    for (size_t at = 0; at < bytes.size(); at += 65536 - 3)
        pieces = Crc32(pieces, bytes.data() + at, std::min<size_t>(65536 - 3, bytes.size() - at));
    EXPECT_EQ(Crc32Table(0, bytes.data(), bytes.size()), pieces);
    const std::vector<uint8_t> zeros(4096, 0);
    EXPECT_EQ(Crc32Table(0, zeros.data(), zeros.size()), Crc32(0, zeros.data(), zeros.size()));
    EXPECT_EQ(Crc32Table(0xFFFFFFFFu, zeros.data(), zeros.size()), Crc32(0xFFFFFFFFu, zeros.data(), zeros.size()));
}

}  // namespace
}  // namespace ardeno::installer
