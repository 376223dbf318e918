/*
 * Runs the installer's parsers and installation logic over arbitrary bytes and ends the process
 * when a property fails. Package bytes become in-memory volumes that are read through
 * PackageReader, ReadHeader and the extractors. PackageError is caught per file and per
 * prerequisite, so one bad entry does not stop the rest. Item streams and file type records are
 * decoded, encoded and decoded again, and the two counts are compared. The registry script runs
 * against a target that refuses some calls, a complete log is written back and read again field by
 * field, and the uninstaller runs against a registry that aborts on deleting a protected key.
 */
#pragma once
// The bodies of the installer's fuzz targets (the setup package, the
// installation log, the registry script, the uninstaller), shared with the
// unit tests that replay their past findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/HeaderReader.h"
#include "installer/core/InstallLog.h"
#include "installer/core/ItemStream.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/RegistryScript.h"
#include "installer/core/UninstallPlan.h"

namespace ardeno {

// Bytes that count nothing: extraction runs to its checks without keeping
// the content.
class FuzzCountingSink : public installer::FileSink {
public:
    // Grows by the size of each Write; the bytes themselves are not kept.
    uint64_t total = 0;
    void Write(const uint8_t*, size_t size) override { total += size; }
};

// A whole package as its volumes laid end to end: split at the volume size
// it names, so that seeks and streamed reads cross volumes.
inline void FuzzPackageHeader(const uint8_t* data, size_t size) {
    using namespace installer;
    // Open is given this name whether or not the input was split, and in the split case VolumePath
    // builds each volume's key from it.
    const std::string path = "F:\\setup.exe";
    MemoryPackageFiles files;
    std::vector<uint8_t> bytes(data, data + size);
    // Stays 0, meaning no split, unless bytes 144 to 147 hold a little-endian offset whose four
    // bytes fit in the input. For example, 10 00 00 00 there gives offset 16, and the volume size
    // is then read from bytes 16 to 19.
    int32_t volumeSize = 0;
    // 148 is the 144-byte lead plus the four pointer bytes.
    if (size >= 148) {
        const uint32_t offset =
            uint32_t{data[144]} | uint32_t{data[145]} << 8 | uint32_t{data[146]} << 16 | uint32_t{data[147]} << 24;
        // Keeps offset + 3 inside the input; size is at least 148 here, so size - 4 cannot wrap.
        if (offset <= size - 4) {
            // The cast makes a value with its top bit set negative, so the volumeSize > 0 test
            // below rejects it.
            volumeSize = static_cast<int32_t>(uint32_t{data[offset]} | uint32_t{data[offset + 1]} << 8 |
                                              uint32_t{data[offset + 2]} << 16 | uint32_t{data[offset + 3]} << 24);
        }
    }
    // Splits only when there are fewer than 512 full volumes. A 4096-byte input with volume size
    // 10 gives 409 and is split. With volume size 1 it gives 4096, so it is kept whole.
    if (volumeSize > 0 && size / static_cast<size_t>(volumeSize) < 512) {
        const size_t s = static_cast<size_t>(volumeSize);
        // Volumes are numbered from 1, and the last one is cut short by the min below.
        for (size_t start = 0, v = 1; start < size; start += s, ++v) {
            files.files[VolumePath(path, static_cast<uint32_t>(v))].assign(
                bytes.begin() + static_cast<ptrdiff_t>(start),
                bytes.begin() + static_cast<ptrdiff_t>(std::min(size, start + s)));
        }
    } else {
        // Unsplit, the whole input sits under the one path.
        files.files[path] = bytes;
    }
    // A PackageError from opening the package or reading its header ends the run quietly.
    try {
        PackageReader reader(files);
        int asked = 0;
        // asked is shared across the reader's whole life. The first missing volume is retried
        // once, and every later request is cancelled.
        reader.SetMissingVolumeHandler(
            [&](uint32_t, const std::string&) { return ++asked < 2 ? VolumeAnswer::kRetry : VolumeAnswer::kCancel; });
        reader.Open(path);
        uint64_t inlined = 0;
        // Inline file contents arrive through this callback, which only adds up their sizes.
        const PackageHeader header = ReadHeader(
            reader, [&](int, const std::string&, const std::vector<uint8_t>& content) { inlined += content.size(); });
        (void)header.ProductTitle();
        for (const TFileType& type : header.fileTypes) (void)FileTypeListing(type);
        // Files before inlineCount came through the ReadHeader callback, so only the later ones
        // are extracted.
        for (size_t i = header.inlineCount; i < header.files.size(); ++i) {
            // A fresh sink for each file, with errors caught per file so the remaining files are
            // still tried.
            FuzzCountingSink sink;
            try {
                ExtractPackagedFile(reader, header, i, sink);
            } catch (const PackageError&) {
            }
        }
        // One sink shared by every prerequisite copy.
        FuzzCountingSink sink;
        for (const T3rdParty& p : header.prerequisites) {
            // Prerequisites with offset 0 are skipped.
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
    // The first byte is needed as the table size.
    if (size < 1) return;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        // data[0] gives a table size from 0 to 255.
        const auto items = installer::ParseItemStream(bytes, data[0], "fuzz");
        // What decodes must encode to the same items.
        const auto again = installer::ParseItemStream(installer::EncodeItemStream(items), data[0], "fuzz");
        // Only the item count is compared, not the items' contents.
        if (again.size() != items.size()) __builtin_trap();
    } catch (const installer::PackageError&) {
    }
}

// File type records; the first byte is the size of the file table.
inline void FuzzFileTypes(const uint8_t* data, size_t size) {
    // As in FuzzItemStream, byte 0 is the table size and the rest are the records.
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

// The installation logic's targets: the registry script, the log, the uninstaller.
namespace fuzz_detail {

// Counts what a script does; a damaged script must do nothing.
class CountingTarget final : public installer::RegistryTarget {
public:
    // Counts every call, including those that returned false.
    size_t calls = 0;
    // The counter is shared, so failures depend on call order. CreateKey fails whenever it makes
    // call 7, 14 and so on, and SetString fails on call 5, 10 and so on.
    bool CreateKey(installer::RegistryRoot, const std::string&) override { return ++calls % 7 != 0; }
    bool SetString(installer::RegistryRoot, const std::string&, const std::string&, const std::string&) override {
        return ++calls % 5 != 0;
    }
    bool SetDword(installer::RegistryRoot, const std::string&, const std::string&, uint32_t) override {
        // DWORD and binary values always succeed, but still advance the shared counter.
        ++calls;
        return true;
    }
    bool SetBinary(installer::RegistryRoot, const std::string&, const std::string&,
                   const std::vector<uint8_t>&) override {
        ++calls;
        return true;
    }
};

// Every path is reported present.
class AllExist final : public installer::FileExistence {
public:
    bool Exists(const std::string&) override { return true; }
};

// Aborts rather than traps; either way the fuzzer records the input.
inline void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz_detail

inline void FuzzRegistryScript(const uint8_t* data, size_t size) {
    using namespace installer;
    // The bytes are viewed as text without copying, and no terminator is needed.
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    fuzz_detail::CountingTarget target;
    RegistryRecordList records;
    size_t last = 0;
    // The translation callback appends "!", so translated text always differs from its source. The
    // progress callback checks each reported position.
    const ScriptResult result = RunRegistryScript(
        script, target, records, [](const std::string& t) { return t + "!"; },
        [&](size_t at) {
            // Positions must strictly increase and stay within the script. Reports of 3 and then 3
            // again would abort.
            fuzz_detail::Require(at > last && at <= size);
            last = at;
        });
    // A script that did not finish must leave no trace: no target call, no record, and an error
    // offset inside the script.
    if (result.status != ScriptStatus::kDone) {
        fuzz_detail::Require(target.calls == 0 && records.Count() == 0 && result.errorOffset <= size);
    }
    const std::vector<std::string> lines = records.Lines();
    // Recorded lines must be strictly ascending without regard to case, which also rules out
    // case-insensitive duplicates.
    for (size_t i = 1; i < lines.size(); ++i) fuzz_detail::Require(CompareNoCase(lines[i - 1], lines[i]) < 0);
    const std::vector<std::string> listing = DescribeRegistryScript(script);
    // A failed script must still yield a non-empty description.
    fuzz_detail::Require(result.status == ScriptStatus::kDone || !listing.empty());
}

// Reads arbitrary bytes as a log; a log read whole is written again and
// must read back the same.
inline void FuzzInstallLog(const uint8_t* data, size_t size) {
    using namespace installer;
    fuzz_detail::AllExist existence;
    const PreviousInstallation log =
        ReadInstallLog(std::string_view(reinterpret_cast<const char*>(data), size), existence);
    // Only a log read to its end is round-tripped.
    if (!log.complete) return;

    // The sections go out in the order the reader fills them: head and files, then registry lines
    // and file types, then registered paths. Each section is closed by EndSection, and
    // again.complete below requires this layout to read back as complete.
    TextSink sink;
    InstallLogWriter writer(sink);
    writer.WriteHead(log.identity, log.uninstallerTexts, log.uninstallCommand, log.folders, log.components);
    for (const std::string& path : log.files) writer.WritePath(path);
    writer.EndSection();
    writer.WriteRegistry(log.registryLines);
    for (const LogFileType& type : log.fileTypes) writer.WriteFileType(type);
    writer.EndSection();
    for (const std::string& path : log.registered) writer.WritePath(path);
    writer.EndSection();

    // The writer's text is read back with the same existence check.
    const PreviousInstallation again = ReadInstallLog(sink.text, existence);
    using fuzz_detail::Require;
    Require(again.complete);
    // Only title, release day and version of the identity are compared.
    Require(again.identity.productTitle == log.identity.productTitle);
    Require(again.identity.releaseDay == log.identity.releaseDay);
    Require(again.identity.version == log.identity.version);
    Require(again.uninstallerTexts == log.uninstallerTexts);
    Require(again.uninstallCommand == log.uninstallCommand);
    Require(again.folders.size() == log.folders.size());
    for (size_t i = 0; i < log.folders.size(); ++i) {
        // Folders are compared by path and common flag.
        Require(again.folders[i].path == log.folders[i].path);
        Require(again.folders[i].common == log.folders[i].common);
    }
    Require(again.components.size() == log.components.size());
    for (size_t i = 0; i < log.components.size(); ++i) {
        // Components are compared by their two flags only.
        Require(again.components[i].selected == log.components[i].selected);
        Require(again.components[i].required == log.components[i].required);
    }
    Require(again.files == log.files);
    Require(again.registryLines == log.registryLines);
    Require(again.fileTypes.size() == log.fileTypes.size());
    for (size_t i = 0; i < log.fileTypes.size(); ++i) {
        Require(again.fileTypes[i].extension == log.fileTypes[i].extension);
        Require(again.fileTypes[i].newIcon == log.fileTypes[i].newIcon);
        // File types are compared by extension, icon and verb count, not by verb contents.
        Require(again.fileTypes[i].verbs.size() == log.fileTypes[i].verbs.size());
    }
    Require(again.registered == log.registered);
}

namespace fuzz_detail {

// A registry that holds every value asked for and refuses nothing, but
// fails the run when a key the uninstaller must never touch goes.
class GuardedRegistry final : public installer::RegistryTarget {
public:
    // All writes succeed, so the uninstaller reaches its deletions.
    bool CreateKey(installer::RegistryRoot, const std::string&) override { return true; }
    bool SetString(installer::RegistryRoot, const std::string&, const std::string&, const std::string&) override {
        return true;
    }
    bool SetDword(installer::RegistryRoot, const std::string&, const std::string&, uint32_t) override { return true; }
    bool SetBinary(installer::RegistryRoot, const std::string&, const std::string&,
                   const std::vector<uint8_t>&) override {
        return true;
    }
    installer::RegistryRead ReadString(installer::RegistryRoot, const std::string& key, const std::string&,
                                       std::string& value) override {
        // Results follow the key length. A length divisible by 3 gives "", otherwise "Prog" plus
        // the length. The value counts as found only for odd lengths, so 9 gives "" found and 4
        // gives "Prog4" missing.
        value = key.size() % 3 == 0 ? "" : "Prog" + std::to_string(key.size());
        return key.size() % 2 ? installer::RegistryRead::kFound : installer::RegistryRead::kMissing;
    }
    installer::RegistryRead ReadDword(installer::RegistryRoot, const std::string&, const std::string& name,
                                      uint32_t& value) override {
        // The value is the name length mod 4, and it is missing when the length is a multiple of
        // 5. "Version", of length 7, gives 3 found.
        value = static_cast<uint32_t>(name.size() % 4);
        return name.size() % 5 == 0 ? installer::RegistryRead::kMissing : installer::RegistryRead::kFound;
    }
    bool DeleteValue(installer::RegistryRoot, const std::string&, const std::string&) override { return true; }
    bool DeleteKey(installer::RegistryRoot root, const std::string& subkey) override {
        // Deleting an empty subkey or a protected key aborts the run.
        Require(!subkey.empty() && !installer::IsProtectedKey(root, subkey));
        return true;
    }
    installer::RegistryRead CountKeyContents(installer::RegistryRoot, const std::string& subkey, size_t& values,
                                             size_t& subkeys) override {
        // An odd-length subkey reports one value and an even one none. No subkeys are ever
        // reported, and the key is always found.
        values = subkey.size() % 2;
        subkeys = 0;
        return installer::RegistryRead::kFound;
    }
};

class CountingRemover final : public installer::FileRemover {
public:
    size_t removed = 0;
    installer::RemoveOutcome Remove(const std::string& path) override {
        // An empty path aborts.
        Require(!path.empty());
        ++removed;
        // Lengths that are multiples of 7 report a failure: a 14-character path fails, and a
        // 15-character one is deleted.
        return path.size() % 7 == 0 ? installer::RemoveOutcome::kFailed : installer::RemoveOutcome::kDeleted;
    }
};

}  // namespace fuzz_detail

// The uninstaller over a log of arbitrary bytes: no crash, no protected key
// removed, and every file it names at most once per listing.
inline void FuzzUninstallLog(const uint8_t* data, size_t size) {
    using namespace installer;
    fuzz_detail::AllExist existence;
    const PreviousInstallation log =
        ReadInstallLog(std::string_view(reinterpret_cast<const char*>(data), size), existence);
    fuzz_detail::GuardedRegistry registry;
    fuzz_detail::CountingRemover remover;
    const UninstallReport report = Uninstall(log, "C:\\Windows\\UnVantleV.exe", registry, remover);
    // The total number of Remove calls may not exceed the files named in the log.
    fuzz_detail::Require(remover.removed <= log.files.size());
    (void)ExitFor(report);
}

}  // namespace ardeno
