/*
 * Builds a setup package in memory in the order the reader consumes it. The layout is a prefix
 * with the data offset at byte 144, the volume size, the header blocks and records, the file
 * table, folder trees and option records, then the compressed file records and raw stored
 * installers. Offsets known only once the data is laid out are written as placeholders and patched
 * later through saved positions. The bytes are returned as one buffer or cut into volumes of the
 * given size. AppendBlock writes every compressed value as a 32-bit length followed by zlib data.
 */
#include "installer/core/PackageWriter.h"

#include <zlib.h>

#include <cstring>

#include "installer/core/ItemStream.h"
#include "installer/core/PackageError.h"
#include "installer/core/PackageStreams.h"

namespace ardeno::installer {

namespace {

// The 144 bytes before the data offset field, plus the 4-byte field itself.
constexpr size_t kPrefixSize = 148;
constexpr size_t kDataOffsetPosition = 144;

void PutU8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

void PutFont(std::vector<uint8_t>& out, const FontRecord& font) {
    // A fixed 39-byte record: name length, up to 31 name bytes, the colour little-endian at byte
    // 32, then size, style and charset; longer names are cut to 31 bytes.
    uint8_t b[39] = {};
    const size_t n = std::min<size_t>(font.name.size(), 31);
    b[0] = static_cast<uint8_t>(n);
    std::memcpy(b + 1, font.name.data(), n);
    for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<uint8_t>(static_cast<uint32_t>(font.colour) >> (8 * i));
    b[36] = font.size;
    b[37] = font.style;
    b[38] = font.charset;
    out.insert(out.end(), b, b + sizeof b);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    // Every line ends in CR LF, so SplitLines gives back the same lines with no trailing empty
    // one.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void PutFolder(std::vector<uint8_t>& out, const TComponentFolder& folder, int level) {
    for (const TComponentFolder& child : folder.children) {
        // Lengths 254 and 255 are markers, so a child name can have at most 253 bytes.
        if (child.name.size() > 253) throw PackageError("The folder name " + child.name + " is too long.");
        PutU8(out, static_cast<uint8_t>(child.name.size()));
        out.insert(out.end(), child.name.begin(), child.name.end());
        // Children are written depth first, each followed by its own end marker, so a folder's
        // subtree is closed before its next sibling starts.
        PutFolder(out, child, level);
    }
    // 255 ends a folder with no items; 254 is followed by its item stream block.
    if (!folder.hasItemStream && folder.items.empty() && folder.itemStream.empty()) {
        PutU8(out, 255);
        return;
    }
    PutU8(out, 254);
    // Raw stream bytes win over items, so tests can write any stream.
    AppendBlock(out, folder.itemStream.empty() ? EncodeItemStream(folder.items) : folder.itemStream, level);
}

}  // namespace

void AppendBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& value, int level) {
    // An empty value is written as a length of 0, which ReadBlock reads back as empty.
    if (value.empty()) {
        PutU32(out, 0);
        return;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(value.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, value.data(), static_cast<uLong>(value.size()), level) != Z_OK ||
        packedSize > 0x7FFFFFFF) {
        throw PackageError("A block cannot be compressed.");
    }
    PutU32(out, static_cast<uint32_t>(packedSize));
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packedSize));
}

std::vector<std::vector<uint8_t>> WritePackage(const PackageContents& contents) {
    const PackageHeader& h = contents.header;
    const int level = contents.compressionLevel;
    std::vector<uint8_t> out;
    if (contents.starter.empty()) {
        const char mark[] = "Ardeno setup package";
        out.assign(kPrefixSize, 0);
        std::memcpy(out.data(), mark, sizeof mark - 1);
    } else {
        // A starter must hold at least the prefix, since its bytes 144 to 147 are overwritten with
        // the data offset.
        if (contents.starter.size() < kPrefixSize) throw PackageError("The starter program is too short.");
        out = contents.starter;
    }
    // The header starts right after the prefix or starter, at 148 when there is no starter.
    const size_t dataOffset = out.size();
    PatchU32(out, kDataOffsetPosition, static_cast<uint32_t>(dataOffset));
    PutU32(out, static_cast<uint32_t>(contents.volumeSize));

    AppendBlock(out, Bytes(JoinLines(h.texts)), level);
    std::string settings;
    // Each setting is followed by a form feed, the separator ReadField splits at.
    for (const std::string& field : h.settings) settings += field + '\f';
    AppendBlock(out, Bytes(settings), level);
    out.insert(out.end(), h.reserved.begin(), h.reserved.end());
    PutU8(out, h.advanced ? 1 : 0);
    PutU8(out, h.gradient ? 1 : 0);
    PutFont(out, h.font);
    PutU8(out, h.hasBackground ? 1 : 0);
    if (h.hasBackground) {
        std::vector<uint8_t> b;
        const BackgroundRecord& bg = h.background;
        for (const int32_t c : {bg.gradientFrom, bg.gradientTo, bg.topShadowColour, bg.bottomShadowColour}) {
            PutU32(b, static_cast<uint32_t>(c));
        }
        PutU8(b, bg.transparentPicture);
        PutU8(b, bg.topShadow);
        PutU8(b, bg.bottomShadow);
        PutFont(b, bg.topFont);
        PutFont(b, bg.bottomFont);
        AppendBlock(out, b, level);
    }

    // Inline file records where their fields announce them.
    std::vector<const PackedFile*> table;
    std::vector<std::string> tableNames;
    size_t nextInline = 0;
    // Inline contents are matched in order to the inline fields whose settings are non-empty, and
    // the background picture counts only when there is a background; the counts must match
    // exactly.
    for (const int field : kInlineFileFields) {
        if (field == kBackgroundPicture && !h.hasBackground) continue;
        const std::string& name = h.Setting(field);
        if (name.empty()) continue;
        if (nextInline >= contents.inlineFiles.size()) throw PackageError("No content is given for " + name + ".");
        const PackedFile& file = contents.inlineFiles[nextInline++];
        AppendBlock(out, file.content, level);
        table.push_back(&file);
        tableNames.push_back(name);
    }
    if (nextInline != contents.inlineFiles.size()) throw PackageError("More inline files are given than fields name.");
    // The table lists inline files first, then the packed files; only the packed files' names go
    // into the names block.
    const size_t inlineCount = table.size();
    for (const PackedFile& file : contents.files) {
        table.push_back(&file);
        tableNames.push_back(file.name);
    }

    if (h.components.size() > 255) throw PackageError("A package holds at most 255 components.");
    PutU8(out, static_cast<uint8_t>(h.components.size()));
    for (const TComponentData& c : h.components) {
        std::vector<uint8_t> b;
        // Bit 1 is userMayChange and bit 0 is selected; the description takes the rest of the
        // block without a length prefix.
        PutU8(b, static_cast<uint8_t>((c.userMayChange ? 2 : 0) | (c.selected ? 1 : 0)));
        if (c.name.size() > 255 || c.required.size() > 255) throw PackageError("Component " + c.name + " is too long.");
        PutU8(b, static_cast<uint8_t>(c.name.size()));
        b.insert(b.end(), c.name.begin(), c.name.end());
        PutU8(b, static_cast<uint8_t>(c.required.size()));
        b.insert(b.end(), c.required.begin(), c.required.end());
        b.insert(b.end(), c.description.begin(), c.description.end());
        AppendBlock(out, b, level);
    }

    AppendBlock(out, Bytes(JoinLines(std::vector<std::string>(tableNames.begin() + inlineCount, tableNames.end()))),
                level);
    const size_t offsetsAt = out.size();
    // 0xFFFFFFFF placeholders: entries from inlineCount on are patched with their record offsets
    // below, and the inline entries keep the placeholder.
    for (size_t i = 0; i < table.size(); ++i) PutU32(out, 0xFFFFFFFFu);
    // Each further column is a parallel array in table order: date-times, version pairs, sizes,
    // then CRC-32s of the uncompressed content.
    for (const PackedFile* f : table) PutU32(out, f->dosDateTime);
    for (const PackedFile* f : table) {
        PutU32(out, f->versionLow);
        PutU32(out, f->versionHigh);
    }
    for (const PackedFile* f : table) PutU32(out, static_cast<uint32_t>(f->content.size()));
    for (const PackedFile* f : table) PutU32(out, Crc32(0, f->content.data(), f->content.size()));

    for (const TComponentData& c : h.components) PutFolder(out, c.root, level);

    PutU8(out, h.portable.mode);
    if (h.portable.mode != 0) {
        PutU8(out, h.portable.markerRule);
        PutU8(out, h.portable.allDrives ? 1 : 0);
        AppendBlock(out, Bytes(h.portable.defaultFolder), level);
    }
    AppendBlock(out, h.registryScript, level);
    AppendBlock(out, EncodeFileTypes(h.fileTypes), level);

    PutU8(out, h.net.flags);
    size_t netAt = 0;
    if (h.net.flags != 0) {
        AppendBlock(out, Bytes(h.net.redistributable), level);
        AppendBlock(out, Bytes(h.net.downloadAddress), level);
        // netAt and prerequisiteAt remember the offset and size slots so that storeRaw can patch
        // them once the raw bytes are placed.
        netAt = out.size();
        PutU32(out, static_cast<uint32_t>(h.net.offset));
        PutU32(out, static_cast<uint32_t>(h.net.size));
    }
    PutU32(out, static_cast<uint32_t>(h.prerequisites.size()));
    std::vector<size_t> prerequisiteAt;
    for (const T3rdParty& p : h.prerequisites) {
        for (const std::string* text : {&p.displayName, &p.downloadAddress, &p.installerFile, &p.parameters,
                                        &p.registryKey, &p.valueCheck, &p.expectedData, &p.presenceFile}) {
            AppendBlock(out, Bytes(*text), level);
        }
        prerequisiteAt.push_back(out.size());
        PutU32(out, static_cast<uint32_t>(p.offset));
        PutU32(out, static_cast<uint32_t>(p.size));
    }

    PutU8(out, h.finish.flags);
    // Finish parameters appear only with flag 4, uninstall parameters only with a non-zero
    // program, and refused texts only with update flag 2.
    if (h.finish.flags & 4) {
        PutU16(out, h.finish.program);
        AppendBlock(out, Bytes(h.finish.parameters), level);
    }
    PutU16(out, h.uninstall.program);
    if (h.uninstall.program != 0) AppendBlock(out, Bytes(h.uninstall.parameters), level);
    PutU8(out, h.uninstall.menuShortcut ? 1 : 0);
    PutU8(out, h.update.flags);
    PutU16(out, h.update.minimumDay);
    if (h.update.flags & 2) {
        for (const std::string& text : h.update.refusedTexts) AppendBlock(out, Bytes(text), level);
    }

    const uint64_t volumeSize = contents.volumeSize > 0 ? static_cast<uint64_t>(contents.volumeSize) : 0;
    // The reader reads the header with reads bounded by the first volume's end, so the header has
    // to fit there.
    if (volumeSize > 0 && out.size() > volumeSize) {
        throw PackageError("The header takes " + std::to_string(out.size()) +
                           " bytes and does not fit in the first volume.");
    }

    // File records after the header; only streamed data crosses volumes, so
    // a record's length never straddles a boundary.
    auto checkedOffset = [&]() {
        if (out.size() > 0x7FFFFFFF) throw PackageError("The package grows past 2 GiB.");
        return static_cast<uint32_t>(out.size());
    };
    for (size_t i = inlineCount; i < table.size(); ++i) {
        // With fewer than 4 bytes left in the volume, zeros pad to the next boundary: with a
        // volume size of 1,000 and 2,998 bytes written, 2 bytes pad to 3,000.
        if (volumeSize > 0 && volumeSize - out.size() % volumeSize < 4) {
            out.resize(out.size() + (volumeSize - out.size() % volumeSize), 0);
        }
        PatchU32(out, offsetsAt + i * 4, checkedOffset());
        AppendBlock(out, table[i]->content, level);
    }
    auto storeRaw = [&](const std::vector<uint8_t>& bytes, size_t at) {
        // Empty raw content leaves the slot holding the header's own offset and size values.
        if (bytes.empty()) return;
        PatchU32(out, at, checkedOffset());
        PatchU32(out, at + 4, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    if (h.net.flags != 0) storeRaw(contents.netRedistributable, netAt);
    // Only as many installers as both lists hold are stored; the rest keep their header values.
    for (size_t i = 0; i < prerequisiteAt.size() && i < contents.prerequisiteInstallers.size(); ++i) {
        storeRaw(contents.prerequisiteInstallers[i], prerequisiteAt[i]);
    }
    // Checks the final size, including the raw data appended last.
    checkedOffset();

    if (volumeSize == 0) return {std::move(out)};
    std::vector<std::vector<uint8_t>> volumes;
    // Volumes are consecutive slices and only the last can be shorter, so 2,500 bytes with a
    // volume size of 1,000 give 1,000, 1,000 and 500; a short volume is where ReadStreamed stops.
    for (size_t start = 0; start < out.size(); start += volumeSize) {
        const size_t end = std::min<size_t>(out.size(), start + volumeSize);
        volumes.emplace_back(out.begin() + static_cast<ptrdiff_t>(start), out.begin() + static_cast<ptrdiff_t>(end));
    }
    return volumes;
}

}  // namespace ardeno::installer
