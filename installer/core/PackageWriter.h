#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/PackageHeader.h"

namespace ardeno::installer {

struct PackedFile {
    std::string name;
    std::vector<uint8_t> content;
    uint32_t dosDateTime = 0;
    uint32_t versionLow = kNoVersionLow;
    uint32_t versionHigh = 0;
};

// What a package is built from: the header model plus the files' content.
// The writer fills header.files, the record offsets and the stored
// installers' offsets and sizes itself; it does not judge the content, so
// tests can build damaged packages with it.
struct PackageContents {
    PackageHeader header;  // header.files and header.inlineCount are ignored
    // Content of the files that the non-empty settings fields 8, 9, 10, 11
    // (and 15 with a background) name, in that order; names are taken from
    // the fields.
    std::vector<PackedFile> inlineFiles;
    // The listed files; the two uninstallers (UnVantle.exe, UnVantleV.exe) last.
    std::vector<PackedFile> files;
    // Stored raw when not empty: the .NET redistributable, and one installer
    // per prerequisite record (missing or empty: not stored).
    std::vector<uint8_t> netRedistributable;
    std::vector<std::vector<uint8_t>> prerequisiteInstallers;
    int32_t volumeSize = 0;  // 0: one file
    // The starter program whose bytes begin the package (at least 148
    // bytes; bytes 144-147 are overwritten). Empty: a placeholder prefix.
    std::vector<uint8_t> starter;
    int compressionLevel = 6;
};

// The package's volumes, the first being the package file itself. Throws
// PackageError when the contents cannot be written (a header that does not fit
// in the first volume, too many components, a name too long).
std::vector<std::vector<uint8_t>> WritePackage(const PackageContents& contents);

// One compressed block (i32 length, zlib stream); empty bytes give length 0.
void AppendBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& value, int level = 6);

}  // namespace ardeno::installer
