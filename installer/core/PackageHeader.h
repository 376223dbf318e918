#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ardeno::installer {

// Package texts are single-byte code-page text, kept as raw bytes.

inline constexpr uint16_t kNoFile = 0xFFFF;
// Low half of a version entry that means "no version information".
inline constexpr uint32_t kNoVersionLow = 0xB669FD2E;

struct FontRecord {
    std::string name;  // at most 31 bytes
    int32_t colour = 0;
    uint8_t size = 0;
    uint8_t style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t charset = 0;
};

struct BackgroundRecord {
    int32_t gradientFrom = 0;
    int32_t gradientTo = 0;
    int32_t topShadowColour = 0;
    int32_t bottomShadowColour = 0;
    bool transparentPicture = false;
    bool topShadow = false;
    bool bottomShadow = false;
    FontRecord topFont;
    FontRecord bottomFont;
};

// Settings fields, numbered 1..17 as the package lists them.
enum SettingsField : int {
    kPublisherName = 1,
    kPublisherUrl,
    kProductName,
    kProductUrl,
    kProductVersion,
    kReleaseDay,
    kFreeText,
    kIconFile,
    kReadmeFile,
    kLicenceFile,
    kSupportLibraryFile,
    kAppFolder,
    kAppCommonFolder,
    kAppMenuFolder,
    kBackgroundPicture,
    kBackgroundTopText,
    kBackgroundBottomText,
};
inline constexpr int kSettingsFieldCount = 17;
// The fields after which an inline file record follows when they are not empty.
inline constexpr std::array<int, 5> kInlineFileFields = {kIconFile, kReadmeFile, kLicenceFile, kSupportLibraryFile,
                                                         kBackgroundPicture};

struct TURLData {
    uint8_t code = 0x20;
    std::string url;
    std::string baseName;
    uint8_t iconIndex = 0;
    uint16_t iconFile = kNoFile;
};

struct TShortcutData {
    uint8_t code = 0x40;
    uint16_t target = 0;
    std::string customName;  // empty: the target's name with ".lnk"
    std::string description;
    std::string arguments;
    uint8_t iconIndex = 0;
    uint16_t iconFile = kNoFile;  // none: the target's own icon
};

enum class ReplaceRule : uint8_t { kAlways = 0, kIfNewer = 1, kIfMissing = 2 };

struct TCopyData {
    uint8_t code = 0x80;
    uint16_t file = 0;
    ReplaceRule Rule() const {
        return (code & 3) == 0   ? ReplaceRule::kAlways
               : (code & 3) == 1 ? ReplaceRule::kIfNewer
                                 : ReplaceRule::kIfMissing;
    }
    bool NotLogged() const { return (code & 4) != 0; }
    bool Register() const { return (code & 8) != 0; }
};

using FolderItem = std::variant<TURLData, TShortcutData, TCopyData>;

struct TComponentFolder {
    // Top level: the raw name (%PLACEHOLDER%\rest); it is resolved by the
    // installation, which also sets `common`.
    std::string name;
    bool common = false;
    bool hasItemStream = false;  // false: the folder ended with 255
    std::vector<uint8_t> itemStream;
    std::vector<FolderItem> items;
    std::vector<TComponentFolder> children;
};

struct TComponentData {
    bool userMayChange = false;
    bool selected = false;
    bool requiredByAnother = false;    // worked out by the wizard
    bool previouslyInstalled = false;  // from an earlier installation
    std::string name;
    std::string description;
    std::vector<uint8_t> required;  // component indexes
    TComponentFolder root;
};

struct FileEntry {
    std::string name;
    bool inlined = false;  // extracted while the header was read
    int32_t offset = -1;   // logical offset of the record; -1 for inline files
    uint32_t dosDateTime = 0;
    uint32_t versionLow = kNoVersionLow;
    uint32_t versionHigh = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    bool HasVersion() const { return versionLow != kNoVersionLow; }
};

struct PortableMode {
    uint8_t mode = 0;  // 0 none, 1 offered, 2 only
    uint8_t markerRule = 0;
    bool allDrives = false;
    std::string defaultFolder;
};

struct TFileTypeAction {
    std::string verb;
    uint16_t program = kNoFile;
    std::string commandTail;
};

struct TFileType {
    bool selected = false;
    std::string description;
    std::string extension;
    uint16_t iconFile = kNoFile;
    uint8_t iconIndex = 0;
    std::vector<TFileTypeAction> verbs;
};

struct NetRequirement {
    uint8_t flags = 0;  // 0x10 3.5, 0x08 3.0, 0x04 2.0, 0x02 1.1, 0x01 1.0
    std::string redistributable;
    std::string downloadAddress;
    int32_t offset = 0;  // below 1: not stored
    int32_t size = 0;
};

struct T3rdParty {
    std::string displayName;
    std::string downloadAddress;
    std::string installerFile;
    std::string parameters;
    std::string registryKey;
    std::string valueCheck;
    std::string expectedData;
    std::string presenceFile;
    int32_t offset = 0;  // below 1: not stored
    int32_t size = 0;
};

struct FinishActions {
    uint8_t flags = 0;  // 2: open a folder, 4: run a program
    uint16_t program = 0;
    std::string parameters;
};

struct UninstallExtras {
    uint16_t program = 0;  // 0: none
    std::string parameters;
    bool menuShortcut = false;
};

struct UpdateRules {
    uint8_t flags = 0;  // 1: delete old files, 2: minimum release
    uint16_t minimumDay = 0;
    std::array<std::string, 3> refusedTexts;
};

struct PackageHeader {
    std::vector<std::string> texts;
    std::string settingsString;
    std::array<std::string, kSettingsFieldCount> settings;  // field n at [n - 1]
    std::array<uint8_t, 68> reserved{};
    bool advanced = false;
    bool gradient = false;
    FontRecord font;
    bool hasBackground = false;
    BackgroundRecord background;
    std::vector<TComponentData> components;
    std::vector<FileEntry> files;  // inline files first, the two uninstallers last
    size_t inlineCount = 0;
    PortableMode portable;
    std::vector<uint8_t> registryScript;
    std::vector<TFileType> fileTypes;
    NetRequirement net;
    std::vector<T3rdParty> prerequisites;
    FinishActions finish;
    UninstallExtras uninstall;
    UpdateRules update;

    const std::string& Setting(int field) const { return settings.at(static_cast<size_t>(field - 1)); }
    // Package text n, empty when the package has fewer.
    std::string Text(size_t n) const { return n < texts.size() ? texts[n] : std::string(); }
    std::string ProductTitle() const;
    std::string PublisherTitle() const;
};

}  // namespace ardeno::installer
