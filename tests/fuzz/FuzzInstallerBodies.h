#pragma once
// The bodies of the setup package fuzz targets, shared with the unit test
// that replays their past findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/HeaderReader.h"
#include "installer/core/ItemStream.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"

namespace ardeno {

// Bytes that count nothing: extraction runs to its checks without keeping
// the content.
class FuzzCountingSink : public installer::FileSink {
public:
    uint64_t total = 0;
    void Write(const uint8_t*, size_t size) override { total += size; }
};

// A whole package as its volumes laid end to end: split at the volume size
// it names, so that seeks and streamed reads cross volumes.
inline void FuzzPackageHeader(const uint8_t* data, size_t size) {
    using namespace installer;
    const std::string path = "F:\\setup.exe";
    MemoryPackageFiles files;
    std::vector<uint8_t> bytes(data, data + size);
    int32_t volumeSize = 0;
    if (size >= 148) {
        const uint32_t offset =
            uint32_t{data[144]} | uint32_t{data[145]} << 8 | uint32_t{data[146]} << 16 | uint32_t{data[147]} << 24;
        if (offset <= size - 4) {
            volumeSize = static_cast<int32_t>(uint32_t{data[offset]} | uint32_t{data[offset + 1]} << 8 |
                                              uint32_t{data[offset + 2]} << 16 | uint32_t{data[offset + 3]} << 24);
        }
    }
    if (volumeSize > 0 && size / static_cast<size_t>(volumeSize) < 512) {
        const size_t s = static_cast<size_t>(volumeSize);
        for (size_t start = 0, v = 1; start < size; start += s, ++v) {
            files.files[VolumePath(path, static_cast<uint32_t>(v))].assign(
                bytes.begin() + static_cast<ptrdiff_t>(start),
                bytes.begin() + static_cast<ptrdiff_t>(std::min(size, start + s)));
        }
    } else {
        files.files[path] = bytes;
    }
    try {
        PackageReader reader(files);
        int asked = 0;
        reader.SetMissingVolumeHandler(
            [&](uint32_t, const std::string&) { return ++asked < 2 ? VolumeAnswer::kRetry : VolumeAnswer::kCancel; });
        reader.Open(path);
        uint64_t inlined = 0;
        const PackageHeader header = ReadHeader(
            reader, [&](int, const std::string&, const std::vector<uint8_t>& content) { inlined += content.size(); });
        (void)header.ProductTitle();
        for (const TFileType& type : header.fileTypes) (void)FileTypeListing(type);
        for (size_t i = header.inlineCount; i < header.files.size(); ++i) {
            FuzzCountingSink sink;
            try {
                ExtractPackagedFile(reader, header, i, sink);
            } catch (const PackageError&) {
            }
        }
        FuzzCountingSink sink;
        for (const T3rdParty& p : header.prerequisites) {
            if (p.offset >= 1) {
                try {
                    CopyRaw(reader, p.offset, p.size, sink);
                } catch (const PackageError&) {
                }
            }
        }
    } catch (const PackageError&) {
    }
}

// An item stream; the first byte is the size of the file table it indexes.
inline void FuzzItemStream(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        const auto items = installer::ParseItemStream(bytes, data[0], "fuzz");
        // What decodes must encode to the same items.
        const auto again = installer::ParseItemStream(installer::EncodeItemStream(items), data[0], "fuzz");
        if (again.size() != items.size()) __builtin_trap();
    } catch (const installer::PackageError&) {
    }
}

// File type records; the first byte is the size of the file table.
inline void FuzzFileTypes(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        const auto types = installer::ParseFileTypes(bytes, data[0], "fuzz");
        for (const auto& type : types) (void)installer::FileTypeListing(type);
        // What decodes must encode to the same records.
        if (installer::ParseFileTypes(installer::EncodeFileTypes(types), data[0], "fuzz").size() != types.size()) {
            __builtin_trap();
        }
    } catch (const installer::PackageError&) {
    }
}

}  // namespace ardeno
