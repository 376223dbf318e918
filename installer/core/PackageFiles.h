#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardeno::installer {

// One open volume of a package, read at absolute positions.
class PackageFile {
public:
    virtual ~PackageFile() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to `count` bytes at `position`; returns how many were read.
    virtual size_t ReadAt(uint64_t position, void* buffer, size_t count) = 0;
};

// Where the reader finds the package and its volumes: the disk in the
// programs, memory in tests and fuzzers.
class PackageFiles {
public:
    virtual ~PackageFiles() = default;
    // nullptr when the file is not there (or cannot be opened).
    virtual std::unique_ptr<PackageFile> Open(const std::string& path) = 0;
};

// Read-only files on disk (UTF-8 paths).
class DiskPackageFiles : public PackageFiles {
public:
    std::unique_ptr<PackageFile> Open(const std::string& path) override;
};

// Files held in memory by path.
class MemoryPackageFiles : public PackageFiles {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    std::unique_ptr<PackageFile> Open(const std::string& path) override;
};

// Path of volume `volume` (1-based) of the package at `packagePath`: the
// package itself for 1, else the extension replaced by the volume number
// with at least three digits (app.exe -> app.007, app.1000).
std::string VolumePath(const std::string& packagePath, uint32_t volume);

}  // namespace ardeno::installer
