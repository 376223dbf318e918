#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

// What is known of a file already at the target.
struct ExistingFile {
    int32_t date = 0;  // DOS date and time of its last write
    bool hasVersion = false;
    uint32_t versionLow = 0;
    uint32_t versionHigh = 0;
};

// Replace rule 1: the packaged file is newer by date, or by version when
// both files have one (major half first). All compares are signed 32-bit.
bool PackagedIsNewer(const PackagedFile& packaged, const ExistingFile& existing);

// Whether the rule lets the packaged file replace what is at the target
// (`existing` empty: nothing there). The identical test comes on top.
bool RuleAllowsCopy(uint8_t replaceRule, const PackagedFile& packaged, const std::optional<ExistingFile>& existing);

// Reads an existing file's content; the Windows side reads the target.
class FileContent {
public:
    virtual ~FileContent() = default;
    // Bytes read, 0 at the end, negative on a read error.
    virtual long long Read(uint8_t* buffer, size_t count) = 0;
};

inline constexpr size_t kCompareChunk = 32768;

// True when the content has exactly `size` bytes and their CRC-32 is `crc`.
// Reads in chunks of kCompareChunk; a read error counts as different.
bool SameContent(FileContent& content, uint64_t existingSize, uint32_t size, uint32_t crc);

// The SharedDLLs count of a copied file and whether to write it.
struct SharedCount {
    bool shared = false;  // a file with a stored count becomes shared
    uint32_t count = 0;
    bool write = false;  // written only for shared files
};

SharedCount DecideSharedCount(bool shared, bool existedBefore, std::optional<uint32_t> stored);

// Previous files that were not installed again: `installed` removed from
// `previous`, letter case ignored; the result is sorted.
std::vector<std::string> PreviousFilesLeft(std::vector<std::string> previous, std::vector<std::string> installed);

// Update rule bit 0: the previous files left over are deleted; otherwise
// they stay and are written to the log.
inline bool DeletePreviousFiles(uint8_t updateRules) {
    return (updateRules & 1) != 0;
}

}  // namespace ardeno::installer
