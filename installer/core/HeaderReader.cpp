/*
 * Parses the package header in the order it is stored. ReadHeaderFront takes the texts, settings
 * string, flags and fonts. ReadSettingsFields takes the numbered settings fields and the inline
 * files some of them announce. ReadHeaderRest takes the components, the file table, the folder
 * trees and the trailing records. The three must run in that order on one reader, because the file
 * table starts from the inline entries ReadSettingsFields appended, and later file indexes are
 * checked against the table's full size. Faults are reported through Damaged with a message naming
 * the part, and ExtractPackagedFile later seeks to one table entry and streams it out.
 */
#include "installer/core/HeaderReader.h"

#include "installer/core/ByteCursor.h"
#include "installer/core/ItemStream.h"
#include "installer/core/PackageNames.h"
#include "installer/core/PackageStreams.h"

namespace ardeno::installer {

namespace {

// Deeper trees than any installation folder can hold are damage.
constexpr int kMaxFolderDepth = 32;
// 39 bytes: a length byte, 31 name bytes, a four-byte colour, then size, style and charset at one
// byte each.
constexpr size_t kFontRecordSize = 39;
// 97 bytes: four four-byte colours (16 bytes), three flag bytes (up to offset 19), then two font
// records at 19 and 58, ending at 58 + 39 = 97.
constexpr size_t kBackgroundRecordSize = 97;

FontRecord ParseFont(const uint8_t* b) {
    FontRecord font;
    // The length byte is capped at 31, so a damaged length never takes the colour bytes into the
    // name.
    font.name.assign(reinterpret_cast<const char*>(b + 1), std::min<size_t>(b[0], 31));
    font.colour =
        static_cast<int32_t>(uint32_t{b[32]} | uint32_t{b[33]} << 8 | uint32_t{b[34]} << 16 | uint32_t{b[35]} << 24);
    font.size = b[36];
    font.style = b[37];
    font.charset = b[38];
    return font;
}

// Little-endian: the bytes 01 00 00 80 give 0x80000001, which is negative as an int32.
int32_t I32At(const uint8_t* b) {
    return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

// Reads one folder as a run of marker bytes. 255 ends the folder; 254 brings its item stream and
// also ends it. Any other byte n is the length of a child folder's name, and the child's own
// contents follow at once, recursively. So a folder's items, if any, always come after all of its
// children.
void ReadFolder(PackageReader& reader, TComponentFolder& folder, size_t fileCount, int depth) {
    // Depth is 0 for a component root, so levels 0 to 32 (33 in all) are accepted before a tree is
    // called damaged.
    if (depth > kMaxFolderDepth) reader.Damaged("a folder tree is nested too deeply");
    for (;;) {
        const uint8_t n = reader.ReadU8();
        if (n == 255) return;
        if (n == 254) {
            folder.hasItemStream = true;
            folder.itemStream = reader.ReadBlock();
            folder.items = ParseItemStream(folder.itemStream, fileCount, reader.Path());
            return;
        }
        TComponentFolder child;
        const std::vector<uint8_t> name = reader.ReadBytes(n);
        child.name.assign(name.begin(), name.end());
        // Names directly under a component root pass a separate check from deeper ones.
        const bool safe = depth == 0 ? IsSafeTopFolder(child.name) : IsSafeName(child.name);
        if (!safe) reader.Damaged("the folder name \"" + child.name + "\" is not allowed");
        ReadFolder(reader, child, fileCount, depth + 1);
        folder.children.push_back(std::move(child));
    }
}

uint16_t ReadFileIndex(PackageReader& reader, size_t fileCount, const char* what) {
    const uint16_t index = reader.ReadU16();
    if (index >= fileCount) {
        reader.Damaged(std::string(what) + " names file " + std::to_string(index) + " of " + std::to_string(fileCount));
    }
    return index;
}

// Reads count little-endian 32-bit values laid end to end; a count of 3 takes 12 bytes.
std::vector<uint32_t> ReadArray(PackageReader& reader, size_t count) {
    const std::vector<uint8_t> bytes = reader.ReadBytes(count * 4);
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<uint32_t>(I32At(&bytes[i * 4]));
    return values;
}

}  // namespace

void ReadHeaderFront(PackageReader& reader, PackageHeader& header) {
    header.texts = reader.ReadLinesBlock();
    header.settingsString = reader.ReadTextBlock();
    reader.SetSettings(header.settingsString);
    reader.ReadBytes(header.reserved.data(), header.reserved.size());
    header.advanced = reader.ReadU8() != 0;
    header.gradient = reader.ReadU8() != 0;
    uint8_t font[kFontRecordSize];
    reader.ReadBytes(font, sizeof font);
    header.font = ParseFont(font);
    header.hasBackground = reader.ReadU8() != 0;
    if (header.hasBackground) {
        const std::vector<uint8_t> b = reader.ReadBlock();
        // The offsets below reach byte 96 of this block, its last byte at the checked length.
        if (b.size() != kBackgroundRecordSize) reader.Damaged("its background record is not 97 bytes long");
        BackgroundRecord& bg = header.background;
        bg.gradientFrom = I32At(&b[0]);
        bg.gradientTo = I32At(&b[4]);
        bg.topShadowColour = I32At(&b[8]);
        bg.bottomShadowColour = I32At(&b[12]);
        bg.transparentPicture = b[16] != 0;
        bg.topShadow = b[17] != 0;
        bg.bottomShadow = b[18] != 0;
        bg.topFont = ParseFont(&b[19]);
        bg.bottomFont = ParseFont(&b[58]);
    }
}

// Field numbers start at 1 and index settings at field - 1. With a background they run on to
// kBackgroundBottomText, else they stop at kAppMenuFolder. A non-empty field listed in
// kInlineFileFields is followed at once by its file's content block, which becomes an inlined
// file-table entry with size and CRC-32 taken from that content. An empty field reads no block.
void ReadSettingsFields(PackageReader& reader, PackageHeader& header, const InlineFileHandler& inlineFile) {
    const int last = header.hasBackground ? kBackgroundBottomText : kAppMenuFolder;
    for (int field = 1; field <= last; ++field) {
        std::string& value = header.settings[static_cast<size_t>(field - 1)];
        value = reader.ReadField();
        const bool announcesFile =
            std::find(kInlineFileFields.begin(), kInlineFileFields.end(), field) != kInlineFileFields.end();
        if (!announcesFile || value.empty()) continue;
        if (!IsSafeName(value)) reader.Damaged("the file name \"" + value + "\" is not allowed");
        const std::vector<uint8_t> content = reader.ReadBlock();
        FileEntry entry;
        entry.name = value;
        entry.inlined = true;
        entry.size = static_cast<uint32_t>(content.size());
        entry.crc = Crc32(0, content.data(), content.size());
        header.files.push_back(std::move(entry));
        // Kept equal to the table size after each inline entry, so ReadHeaderRest knows where the
        // listed files begin.
        header.inlineCount = header.files.size();
        // The handler is optional; with none set, the content only leaves its size and CRC in the
        // entry.
        if (inlineFile) inlineFile(field, value, content);
    }
}

void ReadHeaderRest(PackageReader& reader, PackageHeader& header) {
    // Components: their required indexes are checked once the count is known.
    const uint8_t componentCount = reader.ReadU8();
    // The count is one byte, so there are at most 255 components; each record is parsed from its
    // own block through a ByteCursor.
    header.components.resize(componentCount);
    for (TComponentData& component : header.components) {
        const std::vector<uint8_t> block = reader.ReadBlock();
        ByteCursor in(block, reader.Path(), "a component record");
        const uint8_t flags = in.U8();
        // Bit 0 of flags makes the component start selected; bit 1 lets the user change it.
        component.userMayChange = (flags & 2) != 0;
        component.selected = (flags & 1) != 0;
        component.name = in.ShortText();
        const uint8_t required = in.U8();
        for (uint8_t i = 0; i < required; ++i) {
            const uint8_t index = in.U8();
            if (index >= componentCount)
                in.Damaged("it requires component " + std::to_string(index) + " of " + std::to_string(componentCount));
            component.required.push_back(index);
        }
        component.description = in.Rest();
    }

    // File table: the inline files already met, then the listed names.
    const std::vector<std::string> names = reader.ReadLinesBlock();
    const size_t inlineCount = header.inlineCount;
    // Keeps only the inline entries ReadSettingsFields appended, so indexes 0 to inlineCount - 1
    // are inline files and the listed names follow them.
    header.files.resize(inlineCount);
    const size_t count = inlineCount + names.size();
    // Two inline files and three listed names give a count of 5; a count below 2 is refused.
    if (count < 2) reader.Damaged("its file table lacks the uninstaller entries");
    // File indexes are read as uint16_t, so at most 65535 entries are accepted.
    if (count > 0xFFFF) reader.Damaged("its file table has more entries than file indexes can name");
    for (const std::string& name : names) {
        if (!IsSafeName(name)) reader.Damaged("the file name \"" + name + "\" is not allowed");
        FileEntry entry;
        entry.name = name;
        header.files.push_back(std::move(entry));
    }
    const std::vector<uint32_t> offsets = ReadArray(reader, count);
    const std::vector<uint32_t> dates = ReadArray(reader, count);
    // Two values per file, low then high, so file i's pair sits at 2i and 2i + 1.
    const std::vector<uint32_t> versions = ReadArray(reader, count * 2);
    const std::vector<uint32_t> sizes = ReadArray(reader, count);
    const std::vector<uint32_t> crcs = ReadArray(reader, count);
    for (size_t i = 0; i < count; ++i) {
        FileEntry& entry = header.files[i];
        // An inline file's size and CRC were computed from the content already read, so the
        // table's values must agree with them.
        if (entry.inlined && (entry.size != sizes[i] || entry.crc != crcs[i])) {
            reader.Damaged("the content of " + entry.name + " does not match its file table entry");
        }
        entry.offset = static_cast<int32_t>(offsets[i]);
        entry.dosDateTime = dates[i];
        entry.versionLow = versions[i * 2];
        entry.versionHigh = versions[i * 2 + 1];
        entry.size = sizes[i];
        entry.crc = crcs[i];
    }

    // The trees are read after the file table so that their item streams are parsed knowing count.
    for (TComponentData& component : header.components) ReadFolder(reader, component.root, count, 0);

    // A zero mode means no portable record follows.
    header.portable.mode = reader.ReadU8();
    if (header.portable.mode != 0) {
        header.portable.markerRule = reader.ReadU8();
        header.portable.allDrives = reader.ReadU8() != 0;
        header.portable.defaultFolder = reader.ReadTextBlock();
    }

    header.registryScript = reader.ReadBlock();
    // The file-type block is parsed against count as well.
    header.fileTypes = ParseFileTypes(reader.ReadBlock(), count, reader.Path());

    header.net.flags = reader.ReadU8();
    // Zero flags mean none of the four following fields is stored.
    if (header.net.flags != 0) {
        header.net.redistributable = reader.ReadTextBlock();
        header.net.downloadAddress = reader.ReadTextBlock();
        header.net.offset = reader.ReadI32();
        header.net.size = reader.ReadI32();
    }
    const int32_t prerequisites = reader.ReadI32();
    if (prerequisites < 0) reader.Damaged("it lists a negative number of prerequisites");
    // Each record takes at least 40 bytes, so a wild count ends at the volume's end.
    for (int32_t i = 0; i < prerequisites; ++i) {
        T3rdParty p;
        for (std::string* text : {&p.displayName, &p.downloadAddress, &p.installerFile, &p.parameters, &p.registryKey,
                                  &p.valueCheck, &p.expectedData, &p.presenceFile}) {
            *text = reader.ReadTextBlock();
        }
        p.offset = reader.ReadI32();
        p.size = reader.ReadI32();
        header.prerequisites.push_back(std::move(p));
    }

    header.finish.flags = reader.ReadU8();
    // Bit 2 (value 4) of the finish flags brings a program index and its parameters.
    if (header.finish.flags & 4) {
        header.finish.program = ReadFileIndex(reader, count, "the program to run at the end");
        header.finish.parameters = reader.ReadTextBlock();
    }

    // Here 0 means no program, so file 0 cannot be named; any other index must be below count.
    header.uninstall.program = reader.ReadU16();
    if (header.uninstall.program != 0) {
        if (header.uninstall.program >= count) {
            reader.Damaged("the program to run at uninstall names file " + std::to_string(header.uninstall.program));
        }
        header.uninstall.parameters = reader.ReadTextBlock();
    }
    // Only the byte value 1 counts as true, unlike the != 0 flags above.
    header.uninstall.menuShortcut = reader.ReadU8() == 1;

    header.update.flags = reader.ReadU8();
    header.update.minimumDay = reader.ReadU16();
    // Bit 1 (value 2) brings one text block for each slot refusedTexts already has.
    if (header.update.flags & 2) {
        for (std::string& text : header.update.refusedTexts) text = reader.ReadTextBlock();
    }
}

PackageHeader ReadHeader(PackageReader& reader, const InlineFileHandler& inlineFile) {
    PackageHeader header;
    ReadHeaderFront(reader, header);
    ReadSettingsFields(reader, header, inlineFile);
    ReadHeaderRest(reader, header);
    return header;
}

// Joins the non-empty parts with single spaces: publisher "A", an empty product and version "2"
// give "A 2"; all empty gives an empty title.
std::string PackageHeader::ProductTitle() const {
    std::string title;
    for (const int field : {kPublisherName, kProductName, kProductVersion}) {
        const std::string& part = Setting(field);
        if (part.empty()) continue;
        if (!title.empty()) title += ' ';
        title += part;
    }
    return title;
}

std::string PackageHeader::PublisherTitle() const {
    const std::string& address = Setting(kPublisherUrl);
    // An empty address adds nothing; otherwise name "N" and address "U" give "N (U)".
    return Setting(kPublisherName) + (address.empty() ? "" : " (" + address + ")");
}

}  // namespace ardeno::installer

namespace ardeno::installer {

// Inline entries were handed to the InlineFileHandler and have no stream of their own, so they are
// refused before any seek. The stored offset goes to SeekLogical unchanged, and size and CRC come
// from the table entry.
void ExtractPackagedFile(PackageReader& reader, const PackageHeader& header, size_t index, FileSink& sink,
                         const std::function<void(size_t)>& progress) {
    if (index >= header.files.size()) reader.Damaged("file " + std::to_string(index) + " is not in its file table");
    const FileEntry& entry = header.files[index];
    if (entry.inlined) reader.Damaged(entry.name + " was extracted with the header and has no record of its own");
    if (entry.offset < 0) reader.Damaged("the record of " + entry.name + " has a negative offset");
    reader.SeekLogical(entry.offset);
    ExtractStreamed(reader, sink, entry.size, entry.crc, entry.name, progress);
}

}  // namespace ardeno::installer
