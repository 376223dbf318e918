/*
 * Gives the package reader two sources of files behind the PackageFile interface: files on disk
 * through the platform File class, and byte vectors held in a map by path. It also builds the
 * damaged-package error message and the path of a package's later volumes. Open returns nullptr
 * when a path is not found or cannot be opened, and the caller decides how to report that.
 */
#include "installer/core/PackageFiles.h"

#include <cstdio>
#include <cstring>

#include "installer/core/PackageError.h"
#include "platform/File.h"

namespace ardeno::installer {

void ThrowDamaged(const std::string& packageName, const std::string& what) {
    throw PackageError("The setup package " + packageName + " is damaged: " + what + ".");
}

namespace {

class DiskFile : public PackageFile {
public:
    bool Open(const std::string& path) { return file_.Open(path); }
    uint64_t Size() const override { return file_.Size(); }
    size_t ReadAt(uint64_t position, void* buffer, size_t count) override {
        return file_.ReadAt(position, buffer, count);
    }

private:
    File file_;
};

class MemoryFile : public PackageFile {
public:
    // Holds a reference to the map's vector rather than a copy, so the MemoryPackageFiles must
    // outlive every file it opened, and that entry must stay unchanged meanwhile.
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    size_t ReadAt(uint64_t position, void* buffer, size_t count) override {
        // A read at or past the end gives 0; one running past the end is cut short: 10 bytes at
        // position 95 of 100 give 5.
        if (count == 0 || position >= bytes_.size()) return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, bytes_.size() - position));
        std::memcpy(buffer, bytes_.data() + position, n);
        return n;
    }

private:
    const std::vector<uint8_t>& bytes_;
};

}  // namespace

std::unique_ptr<PackageFile> DiskPackageFiles::Open(const std::string& path) {
    auto file = std::make_unique<DiskFile>();
    if (!file->Open(path)) return nullptr;
    return file;
}

std::unique_ptr<PackageFile> MemoryPackageFiles::Open(const std::string& path) {
    const auto found = files.find(path);
    if (found == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(found->second);
}

std::string VolumePath(const std::string& packagePath, uint32_t volume) {
    // Volume 0 is treated like 1 and gives the package path itself.
    if (volume <= 1) return packagePath;
    const size_t slash = packagePath.find_last_of("\\/");
    const size_t dot = packagePath.find_last_of('.');
    // A dot counts as an extension only after the last slash, so "dir.v2\setup" keeps its whole
    // name and volume 2 appends ".002".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    char number[16];
    std::snprintf(number, sizeof number, ".%03u", static_cast<unsigned>(volume));
    return (hasExtension ? packagePath.substr(0, dot) : packagePath) + number;
}

}  // namespace ardeno::installer
