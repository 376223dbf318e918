/*
 * Decodes and re-encodes two binary blocks of a package: a folder's item stream and the file types
 * block. An item stream holds URL, shortcut and file-copy records, each chosen by its code byte.
 * Parsing goes through a ByteCursor, which reports damage with the package name and a description
 * of the block. File indexes are checked against the file count, and names are checked with
 * IsSafeName. The encoders write the same layouts back: texts with a one-byte length, 16-bit
 * indexes low byte first, and texts ended by byte 12.
 */
#include "installer/core/ItemStream.h"

#include "installer/core/ByteCursor.h"
#include "installer/core/PackageNames.h"

namespace ardeno::installer {

namespace {

// kNoFile passes only where the record allows "no file" (icons, verb programs); otherwise any
// index at or past fileCount is damage, e.g. index 5 when 5 files are packaged.
uint16_t FileIndex(ByteCursor& in, size_t fileCount, bool noneAllowed) {
    const uint16_t index = in.U16();
    if (noneAllowed && index == kNoFile) return index;
    if (index >= fileCount) {
        in.Damaged("file index " + std::to_string(index) + " is past the " + std::to_string(fileCount) +
                   " packaged files");
    }
    return index;
}

// An empty name is accepted: for a shortcut it means the target's own name is used.
void CheckName(ByteCursor& in, const std::string& name) {
    if (!name.empty() && !IsSafeName(name)) in.Damaged("the name \"" + name + "\" is not a plain file name");
}

// A text longer than 255 bytes is cut to 255 so its length fits the one length byte; the shortened
// text is what a parser reads back.
void PutShort(std::vector<uint8_t>& out, const std::string& text) {
    const size_t n = std::min<size_t>(text.size(), 255);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(n));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A text that holds byte 12 would end early when read back with TextUntil(12).
void PutUntil(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(12);
}

}  // namespace

std::vector<FolderItem> ParseItemStream(const std::vector<uint8_t>& bytes, size_t fileCount,
                                        const std::string& packageName) {
    ByteCursor in(bytes, packageName, "a folder's item list");
    std::vector<FolderItem> items;
    while (!in.AtEnd()) {
        const uint8_t code = in.U8();
        // The code's low four bits travel with the item: 0x2X is a URL, 0x4X a shortcut, and 0x8X
        // a file copy whose low bits hold its replace rule and its no-log and register flags. Any
        // other code is a single byte passed over.
        if (code >= 0x20 && code <= 0x2F) {
            TURLData url;
            url.code = code;
            url.url = in.ShortText();
            url.baseName = in.ShortText();
            CheckName(in, url.baseName);
            // Only the low four bits are kept, so 0x13 becomes 3; the encoder masks the same way.
            url.iconIndex = in.U8() & 15;
            url.iconFile = FileIndex(in, fileCount, true);
            items.emplace_back(std::move(url));
        } else if (code >= 0x40 && code <= 0x4F) {
            TShortcutData link;
            link.code = code;
            link.target = FileIndex(in, fileCount, false);
            link.customName = in.ShortText();
            CheckName(in, link.customName);
            link.description = in.ShortText();
            link.arguments = in.ShortText();
            link.iconIndex = in.U8() & 15;
            link.iconFile = FileIndex(in, fileCount, true);
            items.emplace_back(std::move(link));
        } else if (code >= 0x80 && code <= 0x8F) {
            TCopyData copy;
            copy.code = code;
            copy.file = FileIndex(in, fileCount, false);
            items.emplace_back(copy);
        }
    }
    return items;
}

// Field order matches ParseItemStream record by record, with the code byte first so the parser
// picks the same branch.
std::vector<uint8_t> EncodeItemStream(const std::vector<FolderItem>& items) {
    std::vector<uint8_t> out;
    for (const FolderItem& item : items) {
        if (const auto* url = std::get_if<TURLData>(&item)) {
            out.push_back(url->code);
            PutShort(out, url->url);
            PutShort(out, url->baseName);
            out.push_back(url->iconIndex & 15);
            PutU16(out, url->iconFile);
        } else if (const auto* link = std::get_if<TShortcutData>(&item)) {
            out.push_back(link->code);
            PutU16(out, link->target);
            PutShort(out, link->customName);
            PutShort(out, link->description);
            PutShort(out, link->arguments);
            out.push_back(link->iconIndex & 15);
            PutU16(out, link->iconFile);
        } else if (const auto* copy = std::get_if<TCopyData>(&item)) {
            out.push_back(copy->code);
            PutU16(out, copy->file);
        }
    }
    return out;
}

std::vector<TFileType> ParseFileTypes(const std::vector<uint8_t>& bytes, size_t fileCount,
                                      const std::string& packageName) {
    ByteCursor in(bytes, packageName, "the file types");
    std::vector<TFileType> types;
    while (!in.AtEnd()) {
        TFileType type;
        // Any nonzero byte counts as selected; the encoder writes 1.
        type.selected = in.U8() != 0;
        type.description = in.TextUntil(12);
        type.extension = in.TextUntil(12);
        // The extension needs a leading dot and at least one more byte: ".txt" passes, while "."
        // and "txt" are damage.
        if (type.extension.size() < 2 || type.extension[0] != '.' || !IsSafeName(type.extension)) {
            in.Damaged("\"" + type.extension + "\" is not a file name extension");
        }
        type.iconFile = FileIndex(in, fileCount, true);
        type.iconIndex = in.U8();
        // Up to 255 verbs follow; the encoder caps its count at 255 and writes no verbs past that.
        const uint8_t verbs = in.U8();
        for (uint8_t v = 0; v < verbs; ++v) {
            TFileTypeAction action;
            action.verb = in.TextUntil(12);
            action.program = FileIndex(in, fileCount, true);
            action.commandTail = in.TextUntil(12);
            type.verbs.push_back(std::move(action));
        }
        types.push_back(std::move(type));
    }
    return types;
}

std::vector<uint8_t> EncodeFileTypes(const std::vector<TFileType>& types) {
    std::vector<uint8_t> out;
    for (const TFileType& type : types) {
        out.push_back(type.selected ? 1 : 0);
        PutUntil(out, type.description);
        PutUntil(out, type.extension);
        PutU16(out, type.iconFile);
        out.push_back(type.iconIndex);
        const size_t verbs = std::min<size_t>(type.verbs.size(), 255);
        out.push_back(static_cast<uint8_t>(verbs));
        for (size_t v = 0; v < verbs; ++v) {
            PutUntil(out, type.verbs[v].verb);
            PutU16(out, type.verbs[v].program);
            PutUntil(out, type.verbs[v].commandTail);
        }
    }
    return out;
}

// With no verbs the parentheses are left out entirely: ".log -> Log file".
std::string FileTypeListing(const TFileType& type) {
    std::string text = type.extension + " -> " + type.description;
    if (!type.verbs.empty()) {
        text += " (";
        for (size_t v = 0; v < type.verbs.size(); ++v) text += (v ? ", " : "") + type.verbs[v].verb;
        text += ")";
    }
    return text;
}

}  // namespace ardeno::installer
