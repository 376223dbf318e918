// Damaged setup packages: each is refused with a PackageError that names the
// package, never read out of bounds (the sanitizers watch), never trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "installer/core/HeaderReader.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageNames.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/PackageWriter.h"
#include "tests/unit/InstallerPackageContents.h"

namespace ardeno::installer {
namespace {

using package_test::SampleContents;

// Every damaged copy is stored under this path, and ExpectDamaged looks for it in the error text,
// so each refusal must name the package it came from.
const std::string kPath = "D:\\setup.exe";

// Reads the header, every packaged file and every stored installer; returns
// the error text, empty when all of it read clean.
std::string ReadEverything(const std::vector<uint8_t>& bytes) {
    // The package lives only in memory, under kPath, so the reader sees a single volume and never
    // touches the disk.
    MemoryPackageFiles files;
    files.files[kPath] = bytes;
    try {
        PackageReader reader(files);
        reader.Open(kPath);
        const PackageHeader h = ReadHeader(reader);
        // Extraction starts at inlineCount because inline entries come first in the table and
        // carry no packaged record of their own.
        for (size_t i = h.inlineCount; i < h.files.size(); ++i) {
            VectorSink sink;
            ExtractPackagedFile(reader, h, i, sink);
        }
        // One sink collects every stored installer; only whether reading succeeds or throws
        // matters here, not the bytes.
        VectorSink sink;
        // Only offsets of 1 or more point at stored bytes; installers with lower offsets are
        // passed over, as the round trip's second prerequisite shows.
        if (h.net.offset >= 1) CopyRaw(reader, h.net.offset, h.net.size, sink);
        for (const T3rdParty& p : h.prerequisites) {
            if (p.offset >= 1) CopyRaw(reader, p.offset, p.size, sink);
        }
    } catch (const PackageError& e) {
        return e.what();
    }
    // An empty string means success, which the tests check by comparing with "".
    return {};
}

std::string ReadContents(const PackageContents& contents) {
    // Only the first volume is read, so this suits packages that fit in a single volume.
    return ReadEverything(WritePackage(contents).at(0));
}

// With the default empty detail, error.find("") returns 0, so only the package path is checked.
void ExpectDamaged(const std::string& error, const std::string& detail = "") {
    EXPECT_NE(std::string::npos, error.find(kPath)) << error;
    EXPECT_NE(std::string::npos, error.find(detail)) << error;
}

// Searches for the value's four little-endian bytes from index `from` on. When they are absent,
// std::search returns end() and the result equals bytes.size(), which callers catch with
// ASSERT_LT.
size_t Find(const std::vector<uint8_t>& bytes, uint32_t value, size_t from) {
    const uint8_t le[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return static_cast<size_t>(std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), le, le + 4) -
                               bytes.begin());
}

// Returns the logical position just past the header. ReadHeader throws on a damaged header, so
// this is called only on intact samples.
size_t HeaderEnd(const std::vector<uint8_t>& bytes) {
    MemoryPackageFiles files;
    files.files[kPath] = bytes;
    PackageReader reader(files);
    reader.Open(kPath);
    ReadHeader(reader);
    return static_cast<size_t>(reader.LogicalPosition());
}

// The sample with small files, so that reading everything once per damaged
// copy stays quick.
std::vector<uint8_t> SmallSample() {
    PackageContents contents = SampleContents();
    contents.files[0].content.resize(3000);
    contents.files[1].content.resize(2000);
    contents.netRedistributable.resize(100);
    return WritePackage(contents).at(0);
}

TEST(InstallerPackageDamage, EveryTruncationIsAnError) {
    // Each cut copy reads back as an error naming the package. Cuts inside the header are tried at
    // every byte; cuts past it at every 97th byte, so the loop stays quick. The loop starts at 0,
    // an empty file, and stops short of the whole size, which must read clean.
    const std::vector<uint8_t> whole = SmallSample();
    // The intact sample must read clean; otherwise every refusal below would prove nothing.
    ASSERT_EQ("", ReadEverything(whole));
    const size_t headerEnd = HeaderEnd(whole);
    for (size_t cut = 0; cut < whole.size(); cut += cut < headerEnd ? 1 : 97) {
        SCOPED_TRACE(cut);
        const std::string error = ReadEverything(std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        ASSERT_NE("", error);
        EXPECT_NE(std::string::npos, error.find(kPath)) << error;
    }
}

TEST(InstallerPackageDamage, AnyChangedHeaderByteIsReadOrRefusedCleanly) {
    const std::vector<uint8_t> whole = SmallSample();
    size_t refused = 0;
    const size_t headerEnd = HeaderEnd(whole);
    // Each header byte from 144 on is changed twice: low bit flipped and all bits flipped. A
    // change may still decode as valid values, so single cases are not asserted, but the
    // sanitizers flag any out-of-bounds read either way.
    for (size_t at = 144; at < headerEnd; ++at) {
        for (const uint8_t mask : {0x01, 0xFF}) {
            std::vector<uint8_t> bytes = whole;
            bytes[at] ^= mask;
            if (!ReadEverything(bytes).empty()) ++refused;
        }
    }
    // Most changes are caught (zlib's checksum guards the blocks).
    EXPECT_GT(refused, headerEnd - 144);
}

TEST(InstallerPackageDamage, BlockLengthsAndCompressedData) {
    std::vector<uint8_t> bytes = WritePackage(SampleContents()).at(0);
    // The first block's 4-byte length, right after the 4-byte value at data offset 148 (the layout
    // EmptyAndNegativeLengthsConsumeFourBytes builds by hand).
    const size_t textsAt = 148 + 4;
    const uint32_t textsLength = bytes[textsAt] | bytes[textsAt + 1] << 8;
    // Three lengths that cannot be right: far past any file, the whole package size (the block
    // starts well inside it), and one byte more than the real stream.
    for (const uint32_t length : {0x7FFFFFFFu, static_cast<uint32_t>(bytes.size()), textsLength + 1}) {
        std::vector<uint8_t> damaged = bytes;
        // Written little-endian, the byte order the reader takes block lengths in.
        for (int i = 0; i < 4; ++i) damaged[textsAt + i] = static_cast<uint8_t>(length >> (8 * i));
        EXPECT_NE("", ReadEverything(damaged)) << length;
    }
    ExpectDamaged(ReadEverything([&] {
                      auto d = bytes;
                      // The package has a single volume, so an oversized length is reported
                      // against volume 1.
                      for (int i = 0; i < 4; ++i) d[textsAt + i] = 0xFF >> (i == 3);  // 0x7FFFFFFF
                      return d;
                  }()),
                  "runs past the end of volume 1");
    std::vector<uint8_t> corrupt = bytes;
    // The block's compressed data starts at textsAt + 4; changing a byte inside it must be
    // reported as damage.
    corrupt[textsAt + 4 + 3] ^= 0x55;
    ExpectDamaged(ReadEverything(corrupt), "damaged");

    // A file record whose zlib stream is damaged, or shorter than its length.
    const PackageHeader h = [&] {
        MemoryPackageFiles files;
        files.files[kPath] = bytes;
        PackageReader reader(files);
        reader.Open(kPath);
        return ReadHeader(reader);
    }();
    // A record begins with a 4-byte length followed by the zlib stream; entry 3 is the first
    // packaged file.
    const size_t record = static_cast<size_t>(h.files[3].offset);
    corrupt = bytes;
    corrupt[record + 4 + 500] ^= 0x20;
    // Only the path is checked, since the damaged byte lands inside the compressed data rather
    // than in a field with its own message.
    ExpectDamaged(ReadEverything(corrupt));
    corrupt = bytes;
    corrupt[record] = 10;  // length 10: the stream ends inside it
    // The other three length bytes are zeroed so the little-endian length is exactly 10.
    corrupt[record + 1] = corrupt[record + 2] = corrupt[record + 3] = 0;
    ExpectDamaged(ReadEverything(corrupt), "ends early");
}

TEST(InstallerPackageDamage, SizeOrCrcThatDoesNotMatchTheTable) {
    const PackageContents contents = SampleContents();
    const std::vector<uint8_t> bytes = WritePackage(contents).at(0);
    // The table stores each file's CRC-32 of its content, so searching the header from 148 finds
    // the table entry for files[1].
    const uint32_t crc = Crc32(0, contents.files[1].content.data(), contents.files[1].content.size());
    const size_t crcAt = Find(bytes, crc, 148);
    ASSERT_LT(crcAt, bytes.size());
    std::vector<uint8_t> damaged = bytes;
    damaged[crcAt] ^= 1;
    // The content still extracts, but its CRC no longer matches the changed table value, and the
    // message names the file and its size.
    ExpectDamaged(ReadEverything(damaged), "Ostel.exe does not match its 20000 bytes");

    // The size, sitting 4 * 9 bytes (one array) before the CRC.
    damaged = bytes;
    // Adding 1 to the low byte of the 20000-byte size makes the table claim 20001, which the
    // extracted length does not meet.
    damaged[crcAt - 36] += 1;
    ExpectDamaged(ReadEverything(damaged), "Ostel.exe is not the 20001 bytes");

    // An inline file whose content does not match its entry.
    const uint32_t readmeCrc = Crc32(0, contents.inlineFiles[0].content.data(), contents.inlineFiles[0].content.size());
    damaged = bytes;
    // The inline file's CRC is checked against its content while the header is read, not during
    // extraction.
    damaged[Find(bytes, readmeCrc, 148)] ^= 1;
    ExpectDamaged(ReadEverything(damaged), "readme.txt does not match its file table entry");
}

TEST(InstallerPackageDamage, IndexesPastTheTableOrTheCount) {
    // The sample has 9 table entries (indexes 0 to 8), so 9 is the first index past the table.
    const size_t fileCount = 9;
    // Each case pairs the expected detail with one change to the sample. WritePackage writes the
    // bad value as given, and the reader has to refuse it.
    std::vector<std::pair<const char*, std::function<void(PackageContents&)>>> cases = {
        {"requires component 2 of 2", [](PackageContents& s) { s.header.components[1].required = {2}; }},
        {"file index 9 is past the 9",
         [](PackageContents& s) {
             s.header.components[0].root.children[0].items.push_back(TCopyData{0x80, fileCount});
         }},
        {"file index 9",
         [](PackageContents& s) {
             s.header.components[0].root.children[1].items.push_back(
                 TShortcutData{0x40, fileCount, "", "", "", 0, kNoFile});
         }},
        {"file index 9", [](PackageContents& s) { s.header.fileTypes[0].iconFile = fileCount; }},
        {"file index 9", [](PackageContents& s) { s.header.fileTypes[0].verbs[0].program = fileCount; }},
        {"run at the end names file 9", [](PackageContents& s) { s.header.finish.program = fileCount; }},
        {"uninstall names file 9", [](PackageContents& s) { s.header.uninstall.program = fileCount; }},
        {"lacks the uninstaller",
         [](PackageContents& s) {
             // Everything that could name a file index of 1 or more is emptied first, so the
             // missing uninstaller is the only fault left to report.
             s.header.settings = {};
             s.inlineFiles.clear();
             // One packaged file is left, while the smallest valid package needs both uninstaller
             // files.
             s.files.resize(1);
             for (auto& c : s.header.components) c.root = {};
             s.header.fileTypes.clear();
             s.header.finish = {};
             s.header.uninstall = {};
         }},
    };
    // Every case starts from a fresh sample, so each damage is tested alone.
    for (auto& [detail, damage] : cases) {
        SCOPED_TRACE(detail);
        PackageContents contents = SampleContents();
        damage(contents);
        ExpectDamaged(ReadContents(contents), detail);
    }
}

TEST(InstallerPackageDamage, NamesThatLeaveTheirFolderAreRefused) {
    // Separators, dot names, a drive prefix, Windows device names in any letter case and with an
    // extension or trailing space, a control character, a wildcard, the empty name and a blank
    // name.
    for (const char* name : {"..", ".", "a\\b.exe", "a/b", "C:x.exe", "CON", "con.txt", "Lpt1.log", "COM9", "nul .txt",
                             "a\x01.txt", "x?.txt", "", "  "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSafeName(name));
        PackageContents contents = SampleContents();
        contents.files[1].name = name;
        // The empty name is reported as a missing file name rather than as a refused one.
        ExpectDamaged(ReadContents(contents), std::string(name).empty() ? "file name" : "is not allowed");
    }
    // Near misses that must stay allowed: dots inside a name, COM10 and LPT0 outside the numbered
    // device range, and console, which only begins with CON.
    for (const char* name : {"a..b.txt", "COM10", "console.exe", "LPT0", "...x"}) EXPECT_TRUE(IsSafeName(name)) << name;

    // Top folders must start at a %...% variable and must not have a ".." step, a trailing or
    // doubled backslash, a space in the variable or a device name as a segment.
    for (const char* top : {"C:\\Windows", "%APPFOLDER%\\..\\x", "%APPFOLDER%..", "%APPFOLDER%\\", "Bin",
                            "%APP FOLDER%", "%APPFOLDER%\\a\\\\b", "%APPFOLDER%\\aux"}) {
        SCOPED_TRACE(top);
        EXPECT_FALSE(IsSafeTopFolder(top));
        PackageContents contents = SampleContents();
        contents.header.components[0].root.children[0].name = top;
        ExpectDamaged(ReadContents(contents), "is not allowed");
    }
    EXPECT_TRUE(IsSafeTopFolder("%APPDATA%\\Ardeno\\Logs"));

    PackageContents contents = SampleContents();
    // A nested folder's name is checked too, and the message quotes it.
    contents.header.components[0].root.children[0].children[0].name = "..";
    ExpectDamaged(ReadContents(contents), "folder name \"..\"");
    contents = SampleContents();
    // Settings are numbered fields held in a zero-based array, hence kReadmeFile - 1.
    contents.header.settings[kReadmeFile - 1] = "..\\readme.txt";
    ExpectDamaged(ReadContents(contents), "is not allowed");
    contents = SampleContents();
    // A shortcut's custom name must be a bare file name, with no folder part.
    std::get<TShortcutData>(contents.header.components[0].root.children[1].items[0]).customName = "..\\..\\x.lnk";
    ExpectDamaged(ReadContents(contents), "is not a plain file name");
}

TEST(InstallerPackageDamage, DeepTreesAndWildCounts) {
    PackageContents contents = SampleContents();
    TComponentFolder* folder = &contents.header.components[0].root.children[0];
    // A chain 40 folders deep below the top folder, which the reader refuses with its own message.
    for (int depth = 0; depth < 40; ++depth) {
        folder->children.push_back(package_test::Folder("d"));
        folder = &folder->children.back();
    }
    ExpectDamaged(ReadContents(contents), "nested too deeply");

    // A prerequisite count of two billion ends at the end of the data.
    contents = SampleContents();
    // With no prerequisites, the prerequisite count of zero follows right after the .NET
    // installer's size field.
    contents.header.prerequisites.clear();
    contents.prerequisiteInstallers.clear();
    std::vector<uint8_t> bytes = WritePackage(contents).at(0);
    MemoryPackageFiles files;
    files.files[kPath] = bytes;
    PackageReader reader(files);
    reader.Open(kPath);
    const PackageHeader h = ReadHeader(reader);
    // The size's four bytes are searched from 148; the ASSERT catches a value that does not occur.
    const size_t netSizeAt = Find(bytes, static_cast<uint32_t>(h.net.size), 148);
    ASSERT_LT(netSizeAt, bytes.size());
    // Raising the high byte of a count of 0 to 0x7F makes it 0x7F000000. The reader must stop at
    // the end of the data rather than trust that count.
    bytes[netSizeAt + 4 + 3] = 0x7F;  // the prerequisite count right after it
    ExpectDamaged(ReadEverything(bytes));
}

}  // namespace
}  // namespace ardeno::installer
