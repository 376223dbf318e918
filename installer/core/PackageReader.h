#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/core/PackageFiles.h"

namespace ardeno::installer {

// What the user answered when a volume was not found.
enum class VolumeAnswer { kRetry, kCancel };
// Asked each time volume `volume` is missing at `path`.
using MissingVolumeHandler = std::function<VolumeAnswer(uint32_t volume, const std::string& path)>;

// Largest inflated header block or whole-block file: a few bytes of zlib
// can claim gigabytes.
inline constexpr size_t kMaxBlockBytes = size_t{256} << 20;

// Reads a setup package: the data offset at byte 144, the volume size, then
// header fields in order, and file records by logical offset across volumes.
// Every failure is a PackageError naming the package.
class PackageReader {
public:
    explicit PackageReader(PackageFiles& files) : files_(files) {}

    void Open(const std::string& packagePath);
    void Close();
    // Without a handler a missing volume fails at once.
    void SetMissingVolumeHandler(MissingVolumeHandler handler) { missingVolume_ = std::move(handler); }

    const std::string& Path() const { return path_; }
    uint32_t DataOffset() const { return dataOffset_; }
    int32_t VolumeSize() const { return volumeSize_; }
    uint32_t CurrentVolume() const { return volume_; }
    uint64_t LogicalPosition() const;

    // Reads inside the current volume; a short read is an error.
    void ReadBytes(void* buffer, size_t count);
    std::vector<uint8_t> ReadBytes(size_t count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    int32_t ReadI32();
    uint32_t ReadU32();

    // A compressed block's inflated value (empty for a length below 1).
    std::vector<uint8_t> ReadBlock(size_t limit = kMaxBlockBytes);
    std::string ReadTextBlock();
    // The value split into lines at CR LF, CR or LF.
    std::vector<std::string> ReadLinesBlock();

    void SeekLogical(int64_t offset);
    // Reads up to `count` bytes, going on at byte 0 of the next volume when
    // the current one ends; fewer only at the end of the package.
    size_t ReadStreamed(void* buffer, size_t count);

    // The settings string and its form-feed separated fields.
    void SetSettings(std::string settings);
    std::string ReadField();

    [[noreturn]] void Damaged(const std::string& what) const;

private:
    uint64_t VolumeEnd() const;
    void SwitchVolume(uint32_t volume);

    PackageFiles& files_;
    std::unique_ptr<PackageFile> file_;
    MissingVolumeHandler missingVolume_;
    std::string path_;
    uint32_t dataOffset_ = 0;
    int32_t volumeSize_ = 0;
    uint32_t volume_ = 1;
    uint64_t position_ = 0;  // inside the current volume
    std::string settings_;
    size_t settingsCursor_ = 0;
};

// Splits text into lines as a string list does: a final line break does not
// start an empty line.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace ardeno::installer
