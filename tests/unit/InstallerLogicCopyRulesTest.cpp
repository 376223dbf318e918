#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "installer/core/CopyRules.h"
#include "installer/core/PackageStreams.h"

namespace ardeno::installer {
namespace {

PackagedFile Packaged(int32_t date, uint32_t high = 0, uint32_t low = kNoVersionLow) {
    PackagedFile f;
    f.name = "a.dll";
    f.date = date;
    f.versionHigh = high;
    f.versionLow = low;
    return f;
}

ExistingFile Existing(int32_t date, bool hasVersion = false, uint32_t high = 0, uint32_t low = 0) {
    return {date, hasVersion, low, high};
}

TEST(InstallerLogicCopyRules, ReplaceRulesDecideByDateOrVersion) {
    // No existing file: every rule copies.
    for (uint8_t rule = 0; rule < 4; ++rule) EXPECT_TRUE(RuleAllowsCopy(rule, Packaged(5), std::nullopt));
    // An existing file: rule 0 always, 2 and 3 never.
    EXPECT_TRUE(RuleAllowsCopy(0, Packaged(1), Existing(9)));
    EXPECT_FALSE(RuleAllowsCopy(2, Packaged(9), Existing(1)));
    EXPECT_FALSE(RuleAllowsCopy(3, Packaged(9), Existing(1)));
    // Rule 1 by date when either side lacks a version.
    EXPECT_TRUE(RuleAllowsCopy(1, Packaged(10), Existing(9)));
    EXPECT_FALSE(RuleAllowsCopy(1, Packaged(10), Existing(10)));
    EXPECT_TRUE(RuleAllowsCopy(1, Packaged(10, 0x00020000, 1), Existing(9)));
    EXPECT_TRUE(RuleAllowsCopy(1, Packaged(10), Existing(9, true, 0x00050000, 0)));
    // Same version, existing file older: the version decides, no copy.
    EXPECT_FALSE(RuleAllowsCopy(1, Packaged(100, 0x00010002, 0x00030004), Existing(1, true, 0x00010002, 0x00030004)));
    // Higher major, or same major and higher minor, wins even with an older date.
    EXPECT_TRUE(RuleAllowsCopy(1, Packaged(1, 0x00010003, 0), Existing(100, true, 0x00010002, 0x00090000)));
    EXPECT_TRUE(RuleAllowsCopy(1, Packaged(1, 0x00010002, 0x00030005), Existing(100, true, 0x00010002, 0x00030004)));
    EXPECT_FALSE(RuleAllowsCopy(1, Packaged(100, 0x00010001, 0x7FFFFFFF), Existing(1, true, 0x00010002, 0)));
    // Compares are signed: a major part with the top bit set is below 1.
    EXPECT_FALSE(PackagedIsNewer(Packaged(1, 0x80000000, 0), Existing(1, true, 1, 0)));
    EXPECT_TRUE(PackagedIsNewer(Packaged(1, 1, 0), Existing(1, true, 0x80000000, 0)));
    EXPECT_FALSE(PackagedIsNewer(Packaged(1, 1, 0x80000000), Existing(1, true, 1, 0)));
    EXPECT_TRUE(PackagedIsNewer(Packaged(0), Existing(-5)));
}

// Serves a content in reads of at most `step` bytes, or fails.
class FakeContent final : public FileContent {
public:
    FakeContent(std::vector<uint8_t> bytes, size_t step, bool fail = false)
        : bytes_(std::move(bytes)), step_(step), fail_(fail) {}
    long long Read(uint8_t* buffer, size_t count) override {
        if (fail_ && at_ > 0) return -1;
        const size_t n = std::min({count, step_, bytes_.size() - at_});
        largest = std::max(largest, count);
        if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<long long>(n);
    }
    size_t largest = 0;

private:
    std::vector<uint8_t> bytes_;
    size_t step_;
    bool fail_;
    size_t at_ = 0;
};

TEST(InstallerLogicCopyRules, IdenticalMeansSameSizeAndCrc) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(0, reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    // Continued over two parts, the same as in one go.
    const uint32_t head = Crc32(0, reinterpret_cast<const uint8_t*>(check.data()), 4);
    EXPECT_EQ(Crc32(head, reinterpret_cast<const uint8_t*>(check.data()) + 4, 5), 0xCBF43926u);

    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const uint32_t crc = Crc32(0, data.data(), data.size());
    const auto size = static_cast<uint32_t>(data.size());

    FakeContent whole(data, SIZE_MAX);
    EXPECT_TRUE(SameContent(whole, data.size(), size, crc));
    EXPECT_EQ(whole.largest, kCompareChunk);
    FakeContent dribbled(data, 1000);
    EXPECT_TRUE(SameContent(dribbled, data.size(), size, crc)) << "short reads are continued";

    FakeContent other(data, SIZE_MAX);
    EXPECT_FALSE(SameContent(other, data.size(), size, crc ^ 1));
    FakeContent failing(data, 4096, true);
    EXPECT_FALSE(SameContent(failing, data.size(), size, crc)) << "a read error is not identical";
    FakeContent grown(data, SIZE_MAX);
    EXPECT_FALSE(SameContent(grown, data.size() - 1, size - 1, Crc32(0, data.data(), data.size() - 1)))
        << "more bytes than its size said";
    FakeContent never(data, SIZE_MAX);
    EXPECT_FALSE(SameContent(never, data.size() + 1, size, crc));
    EXPECT_EQ(never.largest, 0u) << "another size is decided without reading";
    FakeContent empty({}, SIZE_MAX);
    EXPECT_TRUE(SameContent(empty, 0, 0, 0));
}

TEST(InstallerLogicCopyRules, SharedLibraryCounts) {
    // No stored count: 1 for a new file, 2 for one that was there; written
    // only for shared files.
    EXPECT_EQ(DecideSharedCount(true, false, std::nullopt).count, 1u);
    EXPECT_TRUE(DecideSharedCount(true, false, std::nullopt).write);
    EXPECT_EQ(DecideSharedCount(true, true, std::nullopt).count, 2u);
    EXPECT_FALSE(DecideSharedCount(false, true, std::nullopt).write);
    EXPECT_FALSE(DecideSharedCount(false, true, std::nullopt).shared);
    // A stored count goes up by one.
    EXPECT_EQ(DecideSharedCount(true, true, 3u).count, 4u);
    const SharedCount adopted = DecideSharedCount(false, true, 3u);
    EXPECT_TRUE(adopted.shared) << "a file outside common folders with a count becomes shared";
    EXPECT_TRUE(adopted.write);
    EXPECT_EQ(adopted.count, 4u);
    // At least 2 when the file existed, at least 1 anyway.
    EXPECT_EQ(DecideSharedCount(true, true, 0u).count, 2u);
    EXPECT_EQ(DecideSharedCount(true, false, 0u).count, 1u);
    EXPECT_EQ(DecideSharedCount(true, true, 0xFFFFFFFFu).count, 0xFFFFFFFFu) << "no wrap to 0";
}

TEST(InstallerLogicCopyRules, PreviousFilesLeftIgnoreLetterCase) {
    const std::vector<std::string> left =
        PreviousFilesLeft({"C:\\App\\old.txt", "C:\\App\\Main.exe", "C:\\App\\b.dll", "C:\\App\\a.dll"},
                          {"c:\\app\\MAIN.EXE", "C:\\App\\new.dll", "C:\\App\\a.dll"});
    EXPECT_EQ(left, (std::vector<std::string>{"C:\\App\\b.dll", "C:\\App\\old.txt"}));
    EXPECT_TRUE(PreviousFilesLeft({}, {"x"}).empty());
    EXPECT_FALSE(DeletePreviousFiles(0));
    EXPECT_FALSE(DeletePreviousFiles(2));
    EXPECT_TRUE(DeletePreviousFiles(3));
}

}  // namespace
}  // namespace ardeno::installer
