#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/PackageHeader.h"  // kNoVersionLow

// The installation's own view of what the package header holds: just the
// fields the installation logic needs, filled by the package reader.
namespace ardeno::installer {

// A file index of 0xFFFF names no file (icon of a shortcut, of a file type).
inline constexpr uint16_t kNoFileIndex = 0xFFFF;

// One entry of the file table.
struct PackagedFile {
    std::string name;         // file name only, no folder
    int32_t dataOffset = -1;  // -1: extracted inline into the temporary folder
    int32_t date = 0;         // DOS date and time
    uint32_t versionLow = kNoVersionLow;
    uint32_t versionHigh = 0;
    uint32_t size = 0;
    uint32_t crc = 0;

    bool HasVersion() const { return versionLow != kNoVersionLow; }
};

enum class ItemKind { kFile, kShortcut, kUrl };

// One item of a folder's item stream.
struct TreeItem {
    ItemKind kind = ItemKind::kFile;
    // kFile: the packaged file; kShortcut: the shortcut's target.
    uint16_t fileIndex = 0;
    // kFile: the item code's bits 0-1 (0 always, 1 only if newer, 2 and 3
    // only if missing), bit 2 and bit 3.
    uint8_t replaceRule = 0;
    bool noLog = false;
    bool registerAfter = false;
    // kShortcut: custom name (empty: the target's name), description and
    // arguments; kUrl: url and the base name of the ".url" file.
    std::string customName;
    std::string description;
    std::string arguments;
    std::string url;
    std::string baseName;
    uint8_t iconIndex = 0;
    uint16_t iconFileIndex = kNoFileIndex;
};

// A folder of a component's tree. Top-level names start with a placeholder;
// `path` holds the resolved name of a top-level folder (children build
// theirs from it).
struct FolderNode {
    std::string name;
    std::string path;
    bool common = false;
    std::vector<FolderNode> children;
    std::vector<TreeItem> items;
};

struct Component {
    std::string name;
    bool userMayChange = false;
    bool selected = false;
    bool required = false;  // computed: required by a selected or required one
    bool previouslyInstalled = false;
    std::vector<uint8_t> requiredIndexes;
    FolderNode root;  // unnamed; its children are the top-level folders
};

// A defined placeholder: upper-case name with its percent signs, caption,
// path, common flag.
struct SpecialFolder {
    std::string name;
    std::string caption;
    std::string path;
    bool common = false;
};

// Publisher, product and version joined by blanks, empty parts left out.
std::string ProductTitle(std::string_view publisher, std::string_view product, std::string_view version);

// Marks every component that a selected or required one requires,
// transitively; indexes past the list are ignored.
void ComputeRequired(std::vector<Component>& components);

// A package text with its "%s" and "%d" filled in order from `args`
// ("%%" gives one "%"); other "%" sequences stay as they are.
std::string FormatPackageText(std::string_view text, const std::vector<std::string>& args);

// Letter case folded for ASCII only: the texts are code-page bytes.
bool EqualNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);
std::string UpperAscii(std::string_view text);

}  // namespace ardeno::installer
