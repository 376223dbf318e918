#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tools/pelayout/PeLayout.h"

namespace ardeno::pelayout {
namespace {

constexpr uint32_t kHeaders = 0x400;

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// A PE32+ image laid out as the mingw linker does: NT headers at 0x80,
// headers padded to 0x400, then one page of section data.
std::vector<uint8_t> Image(uint16_t sections) {
    std::vector<uint8_t> b(kHeaders + 0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    for (size_t i = 0x40; i < 0x80; ++i) b[i] = static_cast<uint8_t>(i);  // the DOS stub
    Put32(b, 0x3C, 0x80);
    std::memcpy(b.data() + 0x80, "PE\0\0", 4);
    Put16(b, 0x84, 0x8664);
    Put16(b, 0x86, sections);
    Put16(b, 0x94, 240);
    const size_t optional = 0x98;
    Put16(b, optional, 0x20B);
    for (size_t i = optional + 2; i < optional + 240; ++i) b[i] = static_cast<uint8_t>(i * 7);
    Put32(b, optional + 60, kHeaders);
    for (uint16_t s = 0; s < sections; ++s) {
        const size_t at = optional + 240 + s * 40u;
        std::memcpy(b.data() + at, ".text\0\0\0", 8);
        Put32(b, at + 16, 0x200);
        Put32(b, at + 20, kHeaders);
    }
    for (size_t i = kHeaders; i < b.size(); ++i) b[i] = 0xCC;
    return b;
}

TEST(StarterPeLayout, MovesTheNtHeadersOutOfTheDataOffsetBytes) {
    std::vector<uint8_t> image = Image(10);
    const std::vector<uint8_t> before = image;
    std::string error;
    EXPECT_FALSE(RangeIsFree(image, 144, 4, error));
    EXPECT_NE(error.find("overlap"), std::string::npos);

    ASSERT_TRUE(FreeRange(image, 144, 4, error)) << error;
    EXPECT_TRUE(RangeIsFree(image, 144, 4, error)) << error;
    const uint32_t moved = Get32(image, 0x3C);
    EXPECT_EQ(moved, 152u);
    const size_t length = 4 + 20 + 240 + 10 * 40;
    EXPECT_EQ(0, std::memcmp(image.data() + moved, before.data() + 0x80, length));
    for (size_t i = 0x80; i < moved; ++i) EXPECT_EQ(image[i], 0) << i;
    // The DOS stub and everything past the headers stay as they were.
    EXPECT_EQ(0, std::memcmp(image.data() + 0x40, before.data() + 0x40, 0x40));
    EXPECT_EQ(0, std::memcmp(image.data() + kHeaders, before.data() + kHeaders, image.size() - kHeaders));

    // The package writer's four bytes do not disturb the headers.
    Put32(image, 144, 0xDEADBEEF);
    HeaderSpan span;
    ASSERT_TRUE(ReadHeaderSpan(image, span, error)) << error;
    EXPECT_EQ(span.ntOffset, 152u);
    EXPECT_EQ(span.end, 152u + length);

    // Already free: nothing changes.
    const std::vector<uint8_t> once = image;
    ASSERT_TRUE(FreeRange(image, 144, 4, error));
    EXPECT_EQ(image, once);
}

TEST(StarterPeLayout, RefusesWhenThePaddingCannotTakeTheHeaders) {
    std::string error;
    // 15 sections end at byte 992; a section whose data starts at 1000
    // leaves no room for 24 more bytes.
    std::vector<uint8_t> full = Image(15);
    Put32(full, 0x98 + 240 + 20, 1000);
    const std::vector<uint8_t> fullBefore = full;
    EXPECT_FALSE(FreeRange(full, 144, 4, error));
    EXPECT_NE(error.find("no room"), std::string::npos);
    EXPECT_EQ(full, fullBefore);

    // Something stored after the section table is never overwritten.
    std::vector<uint8_t> used = Image(4);
    used[0x98 + 240 + 4 * 40 + 3] = 1;
    const std::vector<uint8_t> usedBefore = used;
    EXPECT_FALSE(FreeRange(used, 144, 4, error));
    EXPECT_EQ(used, usedBefore);

    // A range past the headers, and files that are no PE image.
    std::vector<uint8_t> image = Image(4);
    EXPECT_FALSE(RangeIsFree(image, kHeaders, 4, error));
    std::vector<uint8_t> cut(image.begin(), image.begin() + 0x90);
    EXPECT_FALSE(FreeRange(cut, 144, 4, error));
    image[0x80] = 'X';
    EXPECT_FALSE(FreeRange(image, 144, 4, error));
    EXPECT_NE(error.find("PE signature"), std::string::npos);
}

}  // namespace
}  // namespace ardeno::pelayout
