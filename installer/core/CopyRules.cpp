/*
 * Makes the decisions for copying packaged files over existing ones. It decides whether the
 * replace rule allows the copy, whether the target already holds the same content, what SharedDLLs
 * count to record, and which previous files were not installed again. All but SameContent work
 * only on their arguments; SameContent reads the existing file through FileContent.
 */
#include "installer/core/CopyRules.h"

#include <algorithm>

#include "installer/core/PackageStreams.h"

namespace ardeno::installer {

bool PackagedIsNewer(const PackagedFile& packaged, const ExistingFile& existing) {
    if (packaged.HasVersion() && existing.hasVersion) {
        const auto newMajor = static_cast<int32_t>(packaged.versionHigh);
        const auto oldMajor = static_cast<int32_t>(existing.versionHigh);
        // A major of 0x80000000 is negative here, so it counts as older than a major of 1.
        if (oldMajor != newMajor) return oldMajor < newMajor;
        return static_cast<int32_t>(existing.versionLow) < static_cast<int32_t>(packaged.versionLow);
    }
    // When either side lacks a version, the DOS date and time decide.
    return existing.date < packaged.date;
}

bool RuleAllowsCopy(uint8_t replaceRule, const PackagedFile& packaged, const std::optional<ExistingFile>& existing) {
    if (!existing) return true;
    // Only the low two bits count: 0 always replaces, 1 replaces only an older file, and 2 or 3
    // never replace.
    switch (replaceRule & 3) {
        case 0:
            return true;
        case 1:
            return PackagedIsNewer(packaged, *existing);
        default:
            return false;
    }
}

bool SameContent(FileContent& content, uint64_t existingSize, uint32_t size, uint32_t crc) {
    // Different sizes decide the answer without reading anything.
    if (existingSize != size) return false;
    std::vector<uint8_t> chunk(kCompareChunk);
    uint64_t total = 0;
    uint32_t sum = 0;
    for (;;) {
        const long long got = content.Read(chunk.data(), chunk.size());
        if (got < 0) return false;
        if (got == 0) break;
        total += static_cast<uint64_t>(got);
        // A file that grew while read is not the packaged one.
        if (total > size) return false;
        sum = Crc32(sum, chunk.data(), static_cast<size_t>(got));
    }
    return total == size && sum == crc;
}

SharedCount DecideSharedCount(bool shared, bool existedBefore, std::optional<uint32_t> stored) {
    SharedCount result;
    result.shared = shared;
    if (!stored) {
        result.count = existedBefore ? 2 : 1;
    } else {
        result.shared = true;
        // A count at the top of its range stays there rather than wrapping.
        uint64_t count = static_cast<uint64_t>(*stored) + 1;
        // For example, a stored 0 for a file that was already there gives 1, which is raised to 2.
        if (existedBefore && count < 2) count = 2;
        result.count = static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFFFFFFu));
    }
    result.write = result.shared;
    return result;
}

std::vector<std::string> PreviousFilesLeft(std::vector<std::string> previous, std::vector<std::string> installed) {
    auto less = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; };
    std::sort(previous.begin(), previous.end(), less);
    std::sort(installed.begin(), installed.end(), less);
    std::vector<std::string> left;
    // Takes the case-insensitive difference of the sorted lists. For example, previous {A.dll,
    // b.txt} minus installed {a.DLL} leaves {b.txt}. A name listed twice in previous and once in
    // installed is left once.
    std::set_difference(previous.begin(), previous.end(), installed.begin(), installed.end(), std::back_inserter(left),
                        less);
    return left;
}

}  // namespace ardeno::installer
