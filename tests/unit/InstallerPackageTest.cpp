// The setup package writer and reader against each other, and the layout
// rules a package from another builder relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/HeaderReader.h"
#include "installer/core/ItemStream.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"
#include "installer/core/PackageWriter.h"
#include "tests/unit/InstallerPackageContents.h"

namespace ardeno::installer {
namespace {

using package_test::Pattern;
using package_test::SampleContents;

// Volume 1's path; the other volumes' names derive from it through VolumePath.
const std::string kPath = "C:\\Setup\\app.exe";

// The volume list is zero-based, while volume numbers start at 1, so vector index v is stored as
// volume v + 1.
MemoryPackageFiles Store(const std::vector<std::vector<uint8_t>>& volumes) {
    MemoryPackageFiles files;
    for (size_t v = 0; v < volumes.size(); ++v)
        files.files[VolumePath(kPath, static_cast<uint32_t>(v + 1))] = volumes[v];
    return files;
}

// One record per inline file that ReadHeader reports through its callback.
struct Inline {
    int field;
    std::string name;
    std::vector<uint8_t> content;
};

// With a null inlined, the callback still runs but drops each report.
PackageHeader ReadBack(MemoryPackageFiles& files, std::vector<Inline>* inlined = nullptr) {
    PackageReader reader(files);
    reader.Open(kPath);
    return ReadHeader(reader, [&](int field, const std::string& name, const std::vector<uint8_t>& content) {
        if (inlined) inlined->push_back({field, name, content});
    });
}

// Each call opens its own reader, so extractions do not depend on where an earlier one left the
// stream.
std::vector<uint8_t> Extract(MemoryPackageFiles& files, const PackageHeader& header, size_t index) {
    PackageReader reader(files);
    reader.Open(kPath);
    VectorSink sink;
    ExtractPackagedFile(reader, header, index, sink);
    return sink.bytes;
}

TEST(InstallerPackageRoundTrip, EveryHeaderFieldAndFileComesBack) {
    const PackageContents contents = SampleContents();
    const auto volumes = WritePackage(contents);
    // The default volume size keeps the whole sample in a single volume.
    ASSERT_EQ(1u, volumes.size());
    MemoryPackageFiles files = Store(volumes);
    std::vector<Inline> inlined;
    const PackageHeader h = ReadBack(files, &inlined);

    EXPECT_EQ(contents.header.texts, h.texts);
    EXPECT_EQ(contents.header.settings, h.settings);
    EXPECT_EQ(contents.header.reserved, h.reserved);
    EXPECT_TRUE(h.advanced);
    EXPECT_FALSE(h.gradient);
    EXPECT_EQ("Tahoma", h.font.name);
    EXPECT_EQ(0x00112233, h.font.colour);
    EXPECT_EQ(8, h.font.size);
    ASSERT_TRUE(h.hasBackground);
    EXPECT_EQ(0x000000FF, h.background.gradientTo);
    EXPECT_TRUE(h.background.topShadow);
    EXPECT_FALSE(h.background.bottomShadow);
    EXPECT_EQ("Arial", h.background.bottomFont.name);
    EXPECT_EQ(12, h.background.bottomFont.size);
    EXPECT_EQ(3, h.background.topFont.style);

    // Inline files: told in the order their fields come, first in the table.
    ASSERT_EQ(3u, inlined.size());
    EXPECT_EQ(kReadmeFile, inlined[0].field);
    EXPECT_EQ("readme.txt", inlined[0].name);
    EXPECT_EQ(contents.inlineFiles[1].content, inlined[1].content);
    EXPECT_EQ(kBackgroundPicture, inlined[2].field);
    // The 3 inline entries plus the 6 packaged files make the 9 entries; packaged entry i matches
    // contents.files[i - 3].
    EXPECT_EQ(3u, h.inlineCount);
    ASSERT_EQ(9u, h.files.size());
    EXPECT_TRUE(h.files[2].inlined);
    // Inline entries have no packaged record, which the offset of -1 marks.
    EXPECT_EQ(-1, h.files[2].offset);
    EXPECT_EQ("back.bmp", h.files[2].name);
    EXPECT_EQ("UnVantleV.exe", h.files[8].name);
    EXPECT_EQ(0x5A3C2000u, h.files[3].dosDateTime);
    EXPECT_TRUE(h.files[3].HasVersion());
    EXPECT_EQ(0x00010000u, h.files[3].versionHigh);
    EXPECT_FALSE(h.files[4].HasVersion());
    EXPECT_EQ(70000u, h.files[3].size);
    for (size_t i = 3; i < h.files.size(); ++i) {
        SCOPED_TRACE(h.files[i].name);
        EXPECT_EQ(contents.files[i - 3].content, Extract(files, h, i));
    }

    ASSERT_EQ(2u, h.components.size());
    EXPECT_TRUE(h.components[0].selected);
    EXPECT_FALSE(h.components[0].userMayChange);
    EXPECT_TRUE(h.components[1].userMayChange);
    EXPECT_EQ("Clock tool", h.components[1].name);
    EXPECT_EQ(std::vector<uint8_t>{0}, h.components[1].required);
    EXPECT_EQ("Sets the camera's clock", h.components[1].description);
    const TComponentFolder& root = h.components[0].root;
    // The component's root holds only folders; items sit in its children.
    EXPECT_FALSE(root.hasItemStream);
    ASSERT_EQ(2u, root.children.size());
    const TComponentFolder& app = root.children[0];
    EXPECT_EQ("%APPFOLDER%", app.name);
    ASSERT_EQ(2u, app.items.size());
    EXPECT_EQ(ReplaceRule::kAlways, std::get<TCopyData>(app.items[0]).Rule());
    const TCopyData& registered = std::get<TCopyData>(app.items[1]);
    EXPECT_EQ(5, registered.file);
    EXPECT_EQ(ReplaceRule::kAlways, registered.Rule());
    EXPECT_TRUE(registered.NotLogged());
    EXPECT_TRUE(registered.Register());
    ASSERT_EQ(1u, app.children.size());
    EXPECT_EQ("Docs", app.children[0].name);
    EXPECT_EQ(ReplaceRule::kIfMissing, std::get<TCopyData>(app.children[0].items[0]).Rule());
    const TComponentFolder& menu = root.children[1];
    const auto& link = std::get<TShortcutData>(menu.items[0]);
    EXPECT_EQ(3, link.target);
    EXPECT_EQ("Plays recordings", link.description);
    EXPECT_EQ("/play", link.arguments);
    EXPECT_EQ(kNoFile, link.iconFile);
    const auto& url = std::get<TURLData>(menu.items[1]);
    EXPECT_EQ("https://ardeno.example", url.url);
    EXPECT_EQ("Ardeno site", url.baseName);
    EXPECT_EQ(2, url.iconIndex);
    EXPECT_EQ(ReplaceRule::kIfNewer, std::get<TCopyData>(h.components[1].root.children[0].items[0]).Rule());

    EXPECT_EQ(1, h.portable.mode);
    EXPECT_EQ(2, h.portable.markerRule);
    EXPECT_TRUE(h.portable.allDrives);
    EXPECT_EQ("Ardeno", h.portable.defaultFolder);
    EXPECT_EQ(contents.header.registryScript, h.registryScript);
    ASSERT_EQ(2u, h.fileTypes.size());
    EXPECT_EQ(".avi -> Ardeno recording (open, print)", FileTypeListing(h.fileTypes[0]));
    EXPECT_EQ(".m4v -> Stream", FileTypeListing(h.fileTypes[1]));
    EXPECT_EQ("\"%1\"", h.fileTypes[0].verbs[0].commandTail);
    EXPECT_EQ(kNoFile, h.fileTypes[0].verbs[1].program);
    EXPECT_FALSE(h.fileTypes[1].selected);

    // Stored installers are raw bytes at the offsets the writer filled in.
    EXPECT_EQ(0x04, h.net.flags);
    EXPECT_EQ("https://dotnet.example", h.net.downloadAddress);
    ASSERT_EQ(2u, h.prerequisites.size());
    EXPECT_EQ("HKEY_LOCAL_MACHINE\\Software\\Rt", h.prerequisites[0].registryKey);
    // The second prerequisite carries no stored bytes, which is why ReadEverything skips offsets
    // below 1.
    EXPECT_LT(h.prerequisites[1].offset, 1);
    PackageReader reader(files);
    reader.Open(kPath);
    VectorSink net, runtime;
    CopyRaw(reader, h.net.offset, h.net.size, net);
    CopyRaw(reader, h.prerequisites[0].offset, h.prerequisites[0].size, runtime);
    EXPECT_EQ(contents.netRedistributable, net.bytes);
    EXPECT_EQ(contents.prerequisiteInstallers[0], runtime.bytes);

    EXPECT_EQ(6, h.finish.flags);
    EXPECT_EQ(3, h.finish.program);
    EXPECT_EQ("/first", h.finish.parameters);
    EXPECT_EQ(4, h.uninstall.program);
    EXPECT_EQ("/remove", h.uninstall.parameters);
    EXPECT_TRUE(h.uninstall.menuShortcut);
    EXPECT_EQ(3, h.update.flags);
    EXPECT_EQ(44000, h.update.minimumDay);
    EXPECT_EQ("c", h.update.refusedTexts[2]);

    EXPECT_EQ("Ardeno Ltd Ardeno 1.2", h.ProductTitle());
    EXPECT_EQ("Ardeno Ltd (https://ardeno.example)", h.PublisherTitle());
}

TEST(InstallerPackageRoundTrip, SmallestPackageAndOptionalFieldsLeftOut) {
    PackageContents contents;
    contents.header.settings[kProductName - 1] = "Tool";
    contents.header.settings[kBackgroundPicture - 1] = "ignored.bmp";  // no background: not taken
    // The two uninstaller files are the smallest valid file list; the damage test's "lacks the
    // uninstaller" case refuses one alone.
    contents.files = {{"UnVantle.exe", {1}}, {"UnVantleV.exe", {2}}};
    TComponentData only;
    only.name = "Only";
    only.description = "";
    contents.header.components = {only};
    MemoryPackageFiles files = Store(WritePackage(contents));
    std::vector<Inline> inlined;
    const PackageHeader h = ReadBack(files, &inlined);
    // Without a background, the picture setting is not taken as an inline file, so the callback
    // never runs.
    EXPECT_TRUE(inlined.empty());
    // The setting reads back empty: it is dropped, not just left unused.
    EXPECT_EQ("", h.Setting(kBackgroundPicture));
    EXPECT_EQ("Tool", h.ProductTitle());
    EXPECT_EQ("", h.PublisherTitle());
    ASSERT_EQ(1u, h.components.size());
    // m = 0: the description starts right after it (here: empty).
    EXPECT_TRUE(h.components[0].required.empty());
    EXPECT_EQ("", h.components[0].description);
    // A tree of the single byte 255: no children, no items.
    EXPECT_TRUE(h.components[0].root.children.empty());
    EXPECT_FALSE(h.components[0].root.hasItemStream);
    EXPECT_EQ(2u, h.files.size());
    EXPECT_EQ(0, h.portable.mode);
    EXPECT_TRUE(h.fileTypes.empty());
    // With no inline files, packaged entries start at index 0, so entry 1 is UnVantleV.exe.
    EXPECT_EQ(std::vector<uint8_t>{2}, Extract(files, h, 1));
}

TEST(InstallerPackageRoundTrip, ManyComponentsAndDeepFolders) {
    PackageContents contents;
    contents.files = {{"a.dll", {1, 2, 3}}, {"UnVantle.exe", {1}}, {"UnVantleV.exe", {2}}};
    for (int c = 0; c < 255; ++c) {
        TComponentData component;
        component.name = "C" + std::to_string(c);
        // Each component requires the one before it and component 0. For c = 1 that is {0, 0}, so
        // a duplicate index must survive the round trip.
        if (c > 0) component.required = {static_cast<uint8_t>(c - 1), 0};
        // Description lengths cycle from 0 to 6 characters, so some are empty.
        component.description = std::string(static_cast<size_t>(c % 7), 'd');
        TComponentFolder top;
        top.name = "%APPFOLDER%\\Part\\" + std::to_string(c);
        TComponentFolder* folder = &top;
        // Nesting depths cycle from 0 to 4 folders below the top folder.
        for (int depth = 0; depth < c % 5; ++depth) {
            folder->children.push_back(package_test::Folder("d" + std::to_string(depth)));
            folder = &folder->children.back();
        }
        folder->items = {TCopyData{0x80, 0}};
        component.root.children = {top};
        contents.header.components.push_back(component);
    }
    MemoryPackageFiles files = Store(WritePackage(contents));
    const PackageHeader h = ReadBack(files);
    ASSERT_EQ(255u, h.components.size());
    // Required indexes are bytes: with 255 components the last one, 254, requires 253 and 0.
    EXPECT_EQ((std::vector<uint8_t>{253, 0}), h.components[254].required);
    EXPECT_EQ("dd", h.components[254].description);  // 254 % 7
    const TComponentFolder* folder = &h.components[254].root.children[0];
    EXPECT_EQ("%APPFOLDER%\\Part\\254", folder->name);
    // Component 254 has 254 % 5 = 4 nested folders to walk down.
    for (int depth = 0; depth < 4; ++depth) {
        ASSERT_EQ(1u, folder->children.size());
        folder = &folder->children[0];
    }
    ASSERT_EQ(1u, folder->items.size());
    // With no inline files, entry 0 is a.dll.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), Extract(files, h, 0));
}

TEST(InstallerPackageVolumes, RecordsCrossFourKibVolumesAndBigFilesStream) {
    PackageContents contents = SampleContents();
    contents.volumeSize = 4096;
    contents.files.insert(contents.files.begin() + 3, {"big.bin", Pattern(1200000, 9, true)});
    const auto volumes = WritePackage(contents);
    // 1,200,000 bytes in 4096-byte volumes need about 293 volumes, so more than 290 shows the big
    // file's data filled them.
    ASSERT_GT(volumes.size(), 290u);
    // Every volume but the last is cut at exactly the volume size.
    for (size_t v = 0; v + 1 < volumes.size(); ++v) ASSERT_EQ(4096u, volumes[v].size());
    MemoryPackageFiles files = Store(volumes);
    ASSERT_EQ(1u, files.files.count("C:\\Setup\\app.007"));
    const PackageHeader h = ReadBack(files);
    // One reader extracts all files in order, so reading carries on from volume to volume instead
    // of reopening.
    PackageReader reader(files);
    reader.Open(kPath);
    for (size_t i = h.inlineCount; i < h.files.size(); ++i) {
        SCOPED_TRACE(h.files[i].name);
        VectorSink sink;
        size_t progressed = 0;
        // Progress comes in chunks of at most 64 KiB, and the chunks must add up to the extracted
        // size.
        ExtractPackagedFile(reader, h, i, sink, [&](size_t n) {
            EXPECT_LE(n, 65536u);
            progressed += n;
        });
        EXPECT_EQ(contents.files[i - h.inlineCount].content, sink.bytes);
        EXPECT_EQ(sink.bytes.size(), progressed);
    }
    // After the big file the reader has moved past volume 290.
    EXPECT_GT(reader.CurrentVolume(), 290u);
    VectorSink net;
    // The .NET installer comes after the files and is read with the same reader, from wherever it
    // stands.
    CopyRaw(reader, h.net.offset, h.net.size, net);
    EXPECT_EQ(contents.netRedistributable, net.bytes);
}

// A record that starts ten bytes before a volume's end goes on at byte 0 of
// the next; a record length is never split.
TEST(InstallerPackageVolumes, RecordStartingTenBytesBeforeTheEnd) {
    PackageContents contents;
    contents.files = {
        {"pad.bin", {}}, {"edge.bin", Pattern(5000, 10, true)}, {"UnVantle.exe", {1}}, {"UnVantleV.exe", {2}}};
    // Search the pad size whose second record starts at 4086; random bytes
    // grow their record by about as many bytes.
    contents.volumeSize = 4096;
    MemoryPackageFiles first = Store(WritePackage(contents));
    // With no inline files, entry 0 is the pad's record; its start bounds where the pad search
    // begins.
    const int32_t start = ReadBack(first).files[0].offset;
    ASSERT_LT(start, 4000);
    bool found = false;
    // The search starts a little before the pad that would put the second record at 4086. With
    // start = 500, for example, pads are tried from 4086 - 500 - 4 - 60 = 3522 on; max keeps the
    // first pad at 1 or more.
    for (size_t pad = static_cast<size_t>(std::max(1, 4086 - start - 4 - 60)); pad < 4096 && !found; ++pad) {
        contents.files[0].content = Pattern(pad, 11, true);
        const auto volumes = WritePackage(contents);
        MemoryPackageFiles files = Store(volumes);
        const PackageHeader h = ReadBack(files);
        // Only a layout whose second record starts at 4086, ten bytes before the 4096-byte
        // boundary, is tested.
        if (h.files[1].offset != 4086) continue;
        found = true;
        EXPECT_EQ(Pattern(5000, 10, true), Extract(files, h, 1));
    }
    // The test fails if no pad in the range put the record at 4086.
    EXPECT_TRUE(found);
}

TEST(InstallerPackageVolumes, VolumeNamesAndMissingVolumes) {
    // Volume 1 keeps the given path. Later volumes replace the extension with the number padded to
    // three digits, or more when it is longer. Dots in folder names stay, and a path with no
    // extension gets one.
    EXPECT_EQ("C:\\Setup\\app.exe", VolumePath(kPath, 1));
    EXPECT_EQ("C:\\Setup\\app.002", VolumePath(kPath, 2));
    EXPECT_EQ("C:\\Setup\\app.007", VolumePath(kPath, 7));
    EXPECT_EQ("C:\\Setup\\app.1000", VolumePath(kPath, 1000));
    EXPECT_EQ("C:\\v1.0\\setup.012", VolumePath("C:\\v1.0\\setup", 12));

    PackageContents contents = SampleContents();
    contents.volumeSize = 4096;
    auto volumes = WritePackage(contents);
    MemoryPackageFiles files = Store(volumes);
    const PackageHeader h = ReadBack(files);
    // The third volume's bytes are kept so the retry case below can put them back.
    const std::vector<uint8_t> third = files.files.at("C:\\Setup\\app.003");
    files.files.erase("C:\\Setup\\app.003");

    // Without a handler, and with Cancel: an error naming the volume at once.
    for (const bool withHandler : {false, true}) {
        PackageReader reader(files);
        int asked = 0;
        if (withHandler) {
            reader.SetMissingVolumeHandler([&](uint32_t volume, const std::string& path) {
                EXPECT_EQ(3u, volume);
                EXPECT_EQ("C:\\Setup\\app.003", path);
                ++asked;
                return VolumeAnswer::kCancel;
            });
        }
        reader.Open(kPath);
        VectorSink sink;
        try {
            // The error comes as soon as volume 3 is needed, before any later volume is tried.
            ExtractPackagedFile(reader, h, 3, sink);  // Ardeno.exe spans volumes 2 to 20
            ADD_FAILURE() << "no error";
        } catch (const PackageError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("app.003")) << e.what();
        }
        // The handler is asked exactly once before the cancel ends the read; without a handler
        // nothing is asked.
        EXPECT_EQ(withHandler ? 1 : 0, asked);
    }

    // Retry after the volume has been put back goes on where it stopped.
    PackageReader reader(files);
    int asked = 0;
    // Every answer is Retry, and the volume reappears during the second call. The first retry
    // finds it still missing and asks again; after the second, reading goes on where it stopped.
    reader.SetMissingVolumeHandler([&](uint32_t, const std::string&) {
        if (++asked == 2) files.files["C:\\Setup\\app.003"] = third;
        return VolumeAnswer::kRetry;
    });
    reader.Open(kPath);
    VectorSink sink;
    ExtractPackagedFile(reader, h, 3, sink);
    EXPECT_EQ(2, asked);
    // Entry 3 is contents.files[0], since the sample has 3 inline entries.
    EXPECT_EQ(contents.files[0].content, sink.bytes);
}

TEST(InstallerPackageBlocks, EmptyAndNegativeLengthsConsumeFourBytes) {
    // 148 zero bytes stand in for the starter; bytes 144 to 147 hold the data offset, 148, in
    // little-endian order.
    std::vector<uint8_t> file(148, 0);
    file[144] = 148;
    // 0xFFFFFFFF and 0x80000000 are negative as signed 32-bit lengths, and both must read as empty
    // blocks.
    for (const uint32_t v : {0u, 0u, 0xFFFFFFFFu, 0x80000000u}) {  // S, then three empty blocks
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    AppendBlock(file, {'a', '\r', 'b', '\n', 'c', '\r', '\n', '\r', '\n'});
    file.push_back(0x5A);
    MemoryPackageFiles files;
    files.files[kPath] = file;
    PackageReader reader(files);
    reader.Open(kPath);
    EXPECT_EQ(148u, reader.DataOffset());
    EXPECT_EQ(0, reader.VolumeSize());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.ReadBlock().empty());
        // Each empty block consumes only its 4-byte length, so the position moves to 156, 160 and
        // 164.
        EXPECT_EQ(148u + 4 + 4 * (i + 1), reader.LogicalPosition());
    }
    // Lines split at CR, LF and CRLF: "a\rb\nc\r\n\r\n" gives a, b, c and one empty line, and the
    // final terminator adds no further line.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", ""}), reader.ReadLinesBlock());
    EXPECT_EQ(0x5A, reader.ReadU8());
    // Reading past the last byte throws rather than returning a value.
    EXPECT_THROW(reader.ReadU8(), PackageError);

    // Fields are separated by form feeds. Two in a row give an empty field, and reading past the
    // last field gives "" instead of throwing.
    reader.SetSettings("one\f\ftwo\fthree");
    EXPECT_EQ("one", reader.ReadField());
    EXPECT_EQ("", reader.ReadField());
    EXPECT_EQ("two", reader.ReadField());
    EXPECT_EQ("three", reader.ReadField());
    EXPECT_EQ("", reader.ReadField());
}

TEST(InstallerPackageBlocks, StarterPrefixCarriesTheDataOffset) {
    PackageContents contents = SampleContents();
    contents.starter = Pattern(3000, 12, true);
    const auto volumes = WritePackage(contents);
    ASSERT_EQ(1u, volumes.size());
    // The starter is copied unchanged except bytes 144 to 147, which the writer overwrites with
    // the data offset.
    EXPECT_TRUE(std::equal(contents.starter.begin(), contents.starter.begin() + 144, volumes[0].begin()));
    EXPECT_TRUE(std::equal(contents.starter.begin() + 148, contents.starter.end(), volumes[0].begin() + 148));
    MemoryPackageFiles files = Store(volumes);
    PackageReader reader(files);
    reader.Open(kPath);
    EXPECT_EQ(3000u, reader.DataOffset());
    const PackageHeader h = ReadHeader(reader);
    // Entry 4 is the second packaged file, contents.files[1]; its record sits past the 3000-byte
    // starter.
    EXPECT_EQ(contents.files[1].content, Extract(files, h, 4));
}

TEST(InstallerPackageItems, UnknownCodesPassOverOneByteAndVersionsWithout) {
    // 0x30 then bytes that read as a copy item once the code is passed over.
    const std::vector<uint8_t> stream = {0x30, 0x84, 0x02, 0x00, 0x00, 0x10};
    const auto items = ParseItemStream(stream, 3, "p");
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(2, std::get<TCopyData>(items[0]).file);
    EXPECT_TRUE(std::get<TCopyData>(items[0]).NotLogged());

    FileEntry entry;
    entry.versionLow = 0xB669FD2E;
    entry.versionHigh = 0x00050001;
    // This exact version pair counts as no version; raising the low word by one makes it a real
    // version.
    EXPECT_FALSE(entry.HasVersion());
    entry.versionLow = 0xB669FD2F;
    EXPECT_TRUE(entry.HasVersion());

    std::vector<uint8_t> crcInput = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", and a seed of 0 starts a
    // fresh checksum.
    EXPECT_EQ(0xCBF43926u, Crc32(0, crcInput.data(), crcInput.size()));
}

}  // namespace
}  // namespace ardeno::installer
