/*
 * Turns a JSON package description into PackageContents for the packer, and turns a PackageHeader
 * back into ordered JSON for inspection. Text, Number and Flag read optional fields with defaults
 * and throw std::runtime_error on a wrong type or range. All text is converted to Latin-1 on the
 * way in (ToLatin1) and back to UTF-8 on the way out (FromLatin1). ContentsFromJson reads inline
 * setting files first, then listed files, then the two uninstaller entries, and builds a
 * name-to-index map from them. Folders, file types, finish and uninstall resolve file names
 * through that map, so they must be read after the files. HeaderToJson decodes DOS dates,
 * versions, flags and file indices back into readable values.
 */
#include "tools/pack/PackJson.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "installer/core/ItemStream.h"
#include "installer/core/RegistryScript.h"
#include "platform/File.h"

namespace ardeno::pack {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
using namespace installer;

namespace {

// Position is the settings field number minus one: both ContentsFromJson and HeaderToJson index
// this array with field - 1. Reordering it changes which header slot each JSON key fills.
const char* const kSettingNames[kSettingsFieldCount] = {"publisherName",
                                                        "publisherUrl",
                                                        "productName",
                                                        "productUrl",
                                                        "productVersion",
                                                        "releaseDay",
                                                        "freeText",
                                                        "icon",
                                                        "readme",
                                                        "licence",
                                                        "supportLibrary",
                                                        "appFolder",
                                                        "appCommonFolder",
                                                        "appMenuFolder",
                                                        "backgroundPicture",
                                                        "backgroundTopText",
                                                        "backgroundBottomText"};

// Every input error ends here, so ContentsFromJson stops at the first bad field and hands back no
// partly filled contents.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// A missing key yields the fallback and a non-string value fails. The string is converted to
// Latin-1, which can also fail. Because the result is Latin-1 bytes, length limits applied to it
// later count bytes, not UTF-8 characters.
std::string Text(const json& j, const char* key, const std::string& fallback = "") {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_string()) Fail(std::string("\"") + key + "\" must be a string");
    return ToLatin1(j[key].get<std::string>());
}

// Only JSON integers pass, so 8.0 fails. The inclusive range is checked on the 64-bit value before
// the cast, so the cast never wraps. For example, size 300 against high 255 fails instead of
// becoming 44.
template <typename T>
T Number(const json& j, const char* key, T fallback, int64_t low, int64_t high) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number_integer()) Fail(std::string("\"") + key + "\" must be a whole number");
    const int64_t v = j[key].get<int64_t>();
    if (v < low || v > high) Fail(std::string("\"") + key + "\" is out of range");
    return static_cast<T>(v);
}

bool Flag(const json& j, const char* key, bool fallback = false) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_boolean()) Fail(std::string("\"") + key + "\" must be true or false");
    return j[key].get<bool>();
}

// The source is joined to baseFolder with std::filesystem rules, so an absolute source replaces
// the base. The whole file is returned as raw bytes.
std::vector<uint8_t> ReadSource(const std::string& baseFolder, const std::string& source) {
    const std::filesystem::path path = std::filesystem::path(baseFolder) / source;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// At least year, month and day are required; a missing time defaults to midnight. The result is
// packed into DOS form: date in the high 16 bits, time in the low 16, seconds halved. For example,
// "2001-02-03 04:05:06" gives date 21<<9|2<<5|3 = 10819 and time 4<<11|5<<5|3 = 8355. An odd
// second count rounds down.
uint32_t DosDateTime(const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    // Years 1980 to 2107 keep year - 1980 within the 7 bits the DOS date format gives it.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3 || y < 1980 || y > 2107 ||
        mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) {
        Fail("date \"" + text + "\" is not YYYY-MM-DD HH:MM:SS");
    }
    const uint32_t date = static_cast<uint32_t>((y - 1980) << 9 | mo << 5 | d);
    const uint32_t time = static_cast<uint32_t>(h << 11 | mi << 5 | s / 2);
    return date << 16 | time;
}

// j is either a plain source path or an object with "source" and optional "date" and "version". An
// empty name takes the source's file name. An explicit date wins over the source file's last write
// time; if neither is available, dosDateTime keeps its default.
PackedFile FileFrom(const json& j, const std::string& baseFolder, const std::string& name) {
    PackedFile file;
    const std::string source = j.is_string() ? j.get<std::string>() : j.value("source", "");
    if (source.empty()) Fail("file " + name + " has no \"source\"");
    file.name = name.empty() ? ToLatin1(std::filesystem::path(source).filename().string()) : name;
    file.content = ReadSource(baseFolder, source);
    uint16_t dosDate = 0, dosTime = 0;
    if (j.is_object() && j.contains("date")) {
        file.dosDateTime = DosDateTime(j["date"].get<std::string>());
    } else if (File::LastWriteDosDateTime((std::filesystem::path(baseFolder) / source).string(), dosDate, dosTime)) {
        file.dosDateTime = uint32_t{dosDate} << 16 | dosTime;
    }
    if (j.is_object() && j.contains("version")) {
        unsigned a, b, c, d;
        // OR-ing the four parts tests them all at once: any part above 0xFFFF sets a bit above
        // 0xFFFF in the OR.
        if (std::sscanf(j["version"].get<std::string>().c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4 ||
            (a | b | c | d) > 0xFFFF) {
            Fail("version of " + file.name + " is not a.b.c.d");
        }
        file.versionHigh = a << 16 | b;
        file.versionLow = c << 16 | d;
    }
    return file;
}

// Defaults are size 8, style 0 and charset 0. Style is limited to 0..15 and the name to 31 Latin-1
// bytes.
FontRecord FontFrom(const json& j) {
    FontRecord f;
    f.name = Text(j, "name");
    if (f.name.size() > 31) Fail("a font name has more than 31 characters");
    f.colour = Number<int32_t>(j, "colour", 0, INT32_MIN, INT32_MAX);
    f.size = Number<uint8_t>(j, "size", 8, 0, 255);
    f.style = Number<uint8_t>(j, "style", 0, 0, 15);
    f.charset = Number<uint8_t>(j, "charset", 0, 0, 255);
    return f;
}

// Maps each packaged file's Latin-1 name to its index. Find returns `none` when the key is absent
// and fails when the name is not packaged, so a given name never silently falls back.
class FileNames {
public:
    std::map<std::string, uint16_t> index;
    uint16_t Find(const json& j, const char* key, uint16_t none) const {
        if (!j.contains(key)) return none;
        const std::string name = Text(j, key);
        const auto found = index.find(name);
        if (found == index.end()) Fail("\"" + name + "\" is not a packaged file");
        return found->second;
    }
};

// Each item is classified by the first key it has among copy, shortcut and url, in that order;
// child folders are built recursively with the same name map.
TComponentFolder FolderFrom(const json& j, const FileNames& names) {
    TComponentFolder folder;
    folder.name = Text(j, "name");
    for (const json& item : j.value("items", json::array())) {
        if (item.contains("copy")) {
            TCopyData copy;
            const std::string replace = item.value("replace", "always");
            // The value 4 marks an unknown word. It is rejected on the next line, so it never
            // clashes with the noLog bit that is also 4.
            const uint8_t rule = replace == "always" ? 0 : replace == "newer" ? 1 : replace == "missing" ? 2 : 4;
            if (rule == 4) Fail("\"replace\" is one of always, newer, missing");
            // The copy code always has 0x80 set, keeps the replace rule in its low two bits, and
            // adds 4 for noLog and 8 for register. For example, "newer" with register gives
            // 0x80|1|8 = 0x89.
            copy.code =
                static_cast<uint8_t>(0x80 | rule | (Flag(item, "noLog") ? 4 : 0) | (Flag(item, "register") ? 8 : 0));
            // The key is known to be present here, so the fallback 0 is never returned.
            copy.file = names.Find(item, "copy", 0);
            folder.items.emplace_back(copy);
        } else if (item.contains("shortcut")) {
            TShortcutData link;
            link.target = names.Find(item, "shortcut", 0);
            link.customName = Text(item, "name");
            link.description = Text(item, "description");
            link.arguments = Text(item, "arguments");
            link.iconIndex = Number<uint8_t>(item, "iconIndex", 0, 0, 15);
            link.iconFile = names.Find(item, "icon", kNoFile);
            folder.items.emplace_back(link);
        } else if (item.contains("url")) {
            TURLData url;
            url.url = Text(item, "url");
            url.baseName = Text(item, "name");
            url.iconIndex = Number<uint8_t>(item, "iconIndex", 0, 0, 15);
            url.iconFile = names.Find(item, "icon", kNoFile);
            folder.items.emplace_back(url);
        } else {
            Fail("an item is none of copy, shortcut, url");
        }
    }
    // A folder gets an item stream only when it holds at least one item; child folders do not
    // count.
    folder.hasItemStream = !folder.items.empty();
    for (const json& child : j.value("folders", json::array())) folder.children.push_back(FolderFrom(child, names));
    return folder;
}

}  // namespace

// ASCII bytes pass through. Lead bytes C2 and C3 with one following byte cover U+0080..U+00FF: the
// code point is (lead & 3) << 6 | (next & 0x3F). For example, C3 A9 gives 0xC0 | 0x29 = 0xE9. Any
// other non-ASCII byte, or a lead byte at the end of the text, fails.
std::string ToLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 3) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            Fail("text \"" + utf8 + "\" holds a character outside Latin-1");
        }
    }
    return out;
}

// Inverse of ToLatin1: each byte of 0x80 or above becomes two UTF-8 bytes. For example, 0xE9
// becomes C3 A9.
std::string FromLatin1(const std::string& bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

PackageContents ContentsFromJson(const json& d, const std::string& baseFolder) {
    PackageContents contents;
    PackageHeader& h = contents.header;
    // Absent means 0; negative sizes are refused.
    contents.volumeSize = Number<int32_t>(d, "volumeSize", 0, 0, INT32_MAX);
    if (d.contains("starter")) contents.starter = ReadSource(baseFolder, d["starter"].get<std::string>());
    for (const json& line : d.value("texts", json::array())) h.texts.push_back(ToLatin1(line.get<std::string>()));

    const json settings = d.value("settings", json::object());
    // Set before the settings loop because the background picture is packaged only when a
    // "background" object exists.
    h.hasBackground = d.contains("background");
    // Plain settings default to empty text. Fields listed in kInlineFileFields are read as
    // packaged files instead: the setting stores the file's name, and the file joins inlineFiles
    // in field order, which fixes its index.
    for (int field = 1; field <= kSettingsFieldCount; ++field) {
        const char* key = kSettingNames[field - 1];
        const bool isFile =
            std::find(kInlineFileFields.begin(), kInlineFileFields.end(), field) != kInlineFileFields.end();
        if (!isFile) {
            h.settings[static_cast<size_t>(field - 1)] = Text(settings, key);
        } else if (settings.contains(key) && (field != kBackgroundPicture || h.hasBackground)) {
            PackedFile file = FileFrom(settings[key], baseFolder, "");
            h.settings[static_cast<size_t>(field - 1)] = file.name;
            contents.inlineFiles.push_back(std::move(file));
        }
    }
    h.advanced = Flag(d, "advanced", true);
    h.gradient = Flag(d, "gradient");
    if (d.contains("font")) h.font = FontFrom(d["font"]);
    if (h.hasBackground) {
        const json& b = d["background"];
        BackgroundRecord& bg = h.background;
        bg.gradientFrom = Number<int32_t>(b, "gradientFrom", 0, INT32_MIN, INT32_MAX);
        bg.gradientTo = Number<int32_t>(b, "gradientTo", 0, INT32_MIN, INT32_MAX);
        bg.topShadowColour = Number<int32_t>(b, "topShadowColour", 0, INT32_MIN, INT32_MAX);
        bg.bottomShadowColour = Number<int32_t>(b, "bottomShadowColour", 0, INT32_MIN, INT32_MAX);
        bg.transparentPicture = Flag(b, "transparentPicture");
        bg.topShadow = Flag(b, "topShadow");
        bg.bottomShadow = Flag(b, "bottomShadow");
        if (b.contains("topFont")) bg.topFont = FontFrom(b["topFont"]);
        if (b.contains("bottomFont")) bg.bottomFont = FontFrom(b["bottomFont"]);
    }

    // The file index space: inline files, listed files, the two uninstallers.
    FileNames names;
    // Inline files take indices 0, 1, ... in the order the settings loop added them.
    for (const PackedFile& f : contents.inlineFiles)
        names.index.emplace(f.name, static_cast<uint16_t>(names.index.size()));
    // An object entry supplies its own name; a plain string entry takes the name from its source.
    for (const json& f : d.value("files", json::array())) {
        contents.files.push_back(FileFrom(f, baseFolder, f.is_object() ? Text(f, "name") : ""));
    }
    if (!d.contains("uninstaller")) Fail("\"uninstaller\" (the uninstall program) is missing");
    // One program stored under both names, or [UnVantle.exe, UnVantleV.exe] as two files.
    const json& uninstaller = d["uninstaller"];
    // An array must hold exactly two entries. A single entry is read twice, once under each
    // uninstaller name.
    if (uninstaller.is_array() && uninstaller.size() != 2) Fail("\"uninstaller\" lists two files or is one");
    const char* const uninstallerNames[] = {"UnVantle.exe", "UnVantleV.exe"};
    for (size_t i = 0; i < 2; ++i) {
        contents.files.push_back(
            FileFrom(uninstaller.is_array() ? uninstaller[i] : uninstaller, baseFolder, uninstallerNames[i]));
    }
    // Listed files, including the uninstallers, are numbered after the inline files. For example,
    // two inline files and three listed files give the listed ones indices 2, 3 and 4. An index
    // must stay below kNoFile, which Find uses to mean "no file", and names must be unique.
    for (size_t i = 0; i < contents.files.size(); ++i) {
        const size_t index = contents.inlineFiles.size() + i;
        if (index >= kNoFile) Fail("too many files");
        if (!names.index.emplace(contents.files[i].name, static_cast<uint16_t>(index)).second) {
            Fail("two packaged files are named " + contents.files[i].name);
        }
    }

    // All component names are indexed before any component is built, so "requires" may name a
    // component listed later.
    std::map<std::string, uint8_t> componentIndex;
    const json components = d.value("components", json::array());
    for (const json& c : components) {
        componentIndex.emplace(Text(c, "name"), static_cast<uint8_t>(componentIndex.size()));
    }
    for (const json& c : components) {
        TComponentData component;
        component.name = Text(c, "name");
        component.description = Text(c, "description");
        component.selected = Flag(c, "selected", true);
        component.userMayChange = Flag(c, "userMayChange", true);
        for (const json& r : c.value("requires", json::array())) {
            const auto found = componentIndex.find(ToLatin1(r.get<std::string>()));
            if (found == componentIndex.end()) Fail("component " + r.get<std::string>() + " is not listed");
            component.required.push_back(found->second);
        }
        // JSON folders become children of the component's root; the root itself gets no items from
        // the description.
        for (const json& f : c.value("folders", json::array())) component.root.children.push_back(FolderFrom(f, names));
        h.components.push_back(std::move(component));
    }

    if (d.contains("portable")) {
        const json& p = d["portable"];
        // A "portable" object with no "mode" gives mode 1.
        h.portable.mode = Number<uint8_t>(p, "mode", 1, 0, 2);
        h.portable.markerRule = Number<uint8_t>(p, "markerRule", 0, 0, 2);
        h.portable.allDrives = Flag(p, "allDrives");
        h.portable.defaultFolder = Text(p, "folder");
    }
    if (d.contains("registryScript")) {
        // Hex bytes, blanks allowed between them.
        std::string hex;
        for (const char c : d["registryScript"].get<std::string>()) {
            if (c != ' ') hex += c;
        }
        // Spaces are removed first, so what remains must be an even number of hex digits; each
        // pair becomes one byte.
        if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            Fail("\"registryScript\" must be hex bytes");
        }
        for (size_t i = 0; i < hex.size(); i += 2) {
            h.registryScript.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
    }
    for (const json& t : d.value("fileTypes", json::array())) {
        TFileType type;
        type.selected = Flag(t, "selected", true);
        type.description = Text(t, "description");
        type.extension = Text(t, "extension");
        type.iconFile = names.Find(t, "icon", kNoFile);
        type.iconIndex = Number<uint8_t>(t, "iconIndex", 0, 0, 255);
        for (const json& v : t.value("verbs", json::array())) {
            type.verbs.push_back({Text(v, "verb"), names.Find(v, "program", kNoFile), Text(v, "command")});
        }
        h.fileTypes.push_back(std::move(type));
    }
    if (d.contains("net")) {
        const json& n = d["net"];
        // When "flags" is absent the result is 0, although a given value must lie between 1 and
        // 0x1F.
        h.net.flags = Number<uint8_t>(n, "flags", 0, 1, 0x1F);
        h.net.redistributable = Text(n, "redistributable");
        h.net.downloadAddress = Text(n, "downloadAddress");
        if (n.contains("source")) contents.netRedistributable = ReadSource(baseFolder, n["source"].get<std::string>());
    }
    // One installer blob is pushed per prerequisite, empty when there is no "source", so
    // prerequisiteInstallers stays parallel to h.prerequisites.
    for (const json& p : d.value("prerequisites", json::array())) {
        T3rdParty r;
        r.displayName = Text(p, "displayName");
        r.downloadAddress = Text(p, "downloadAddress");
        r.installerFile = Text(p, "installerFile");
        r.parameters = Text(p, "parameters");
        r.registryKey = Text(p, "registryKey");
        r.valueCheck = Text(p, "valueCheck");
        r.expectedData = Text(p, "expectedData");
        r.presenceFile = Text(p, "presenceFile");
        h.prerequisites.push_back(std::move(r));
        contents.prerequisiteInstallers.push_back(
            p.contains("source") ? ReadSource(baseFolder, p["source"].get<std::string>()) : std::vector<uint8_t>());
    }
    if (d.contains("finish")) {
        const json& f = d["finish"];
        // Finish flags: 2 opens the folder, 0x80 waits for completion, and 4 means a program is
        // run. The program index is set only together with bit 4.
        h.finish.flags = Flag(f, "openFolder") ? 2 : 0;
        if (Flag(f, "waitForDone")) h.finish.flags |= 0x80;
        if (f.contains("run")) {
            h.finish.flags |= 4;
            h.finish.program = names.Find(f, "run", 0);
            h.finish.parameters = Text(f, "parameters");
        }
    }
    if (d.contains("uninstall")) {
        const json& u = d["uninstall"];
        // Program index 0 means "no uninstall program", so the file at index 0 cannot be named
        // here. HeaderToJson reads 0 the same way.
        h.uninstall.program = names.Find(u, "run", 0);
        if (h.uninstall.program == 0 && u.contains("run")) Fail("the uninstall program cannot be file 0");
        h.uninstall.parameters = Text(u, "parameters");
        h.uninstall.menuShortcut = Flag(u, "menuShortcut");
    }
    if (d.contains("update")) {
        const json& u = d["update"];
        h.update.flags = Flag(u, "deleteOldFiles") ? 1 : 0;
        // Bit 2 marks a minimum release. Only the first three refused texts are used; any more are
        // ignored.
        if (u.contains("minimumRelease")) {
            h.update.flags |= 2;
            h.update.minimumDay = Number<uint16_t>(u, "minimumRelease", 0, 0, 0xFFFF);
            const json texts = u.value("refusedTexts", json::array());
            for (size_t i = 0; i < 3 && i < texts.size(); ++i)
                h.update.refusedTexts[i] = ToLatin1(texts[i].get<std::string>());
        }
    }
    return contents;
}

namespace {

ojson FontJson(const FontRecord& f) {
    return {{"name", FromLatin1(f.name)},
            {"colour", f.colour},
            {"size", f.size},
            {"style", f.style},
            {"charset", f.charset}};
}

// Lowercase, two digits per byte; b holds the two digits and their terminating NUL.
std::string Hex(const uint8_t* data, size_t size) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(b, sizeof b, "%02x", data[i]);
        out += b;
    }
    return out;
}

// fileName returns an empty name for an index outside h.files. Copy and shortcut items carry both
// the resolved name and the raw index, so a dangling index still shows.
ojson FolderJson(const TComponentFolder& folder, const PackageHeader& h) {
    auto fileName = [&](uint16_t index) { return index < h.files.size() ? FromLatin1(h.files[index].name) : ""; };
    ojson items = ojson::array();
    for (const FolderItem& item : folder.items) {
        if (const auto* c = std::get_if<TCopyData>(&item)) {
            static const char* const kRules[] = {"always", "newer", "missing"};
            items.push_back({{"copy", fileName(c->file)},
                             {"file", c->file},
                             {"replace", kRules[static_cast<int>(c->Rule())]},
                             {"noLog", c->NotLogged()},
                             {"register", c->Register()}});
        } else if (const auto* s = std::get_if<TShortcutData>(&item)) {
            items.push_back({{"shortcut", fileName(s->target)},
                             {"file", s->target},
                             {"name", FromLatin1(s->customName)},
                             {"description", FromLatin1(s->description)},
                             {"arguments", FromLatin1(s->arguments)},
                             {"iconIndex", s->iconIndex},
                             {"icon", s->iconFile == kNoFile ? ojson(nullptr) : ojson(fileName(s->iconFile))}});
        } else if (const auto* u = std::get_if<TURLData>(&item)) {
            items.push_back({{"url", FromLatin1(u->url)},
                             {"name", FromLatin1(u->baseName)},
                             {"iconIndex", u->iconIndex},
                             {"icon", u->iconFile == kNoFile ? ojson(nullptr) : ojson(fileName(u->iconFile))}});
        }
    }
    ojson folders = ojson::array();
    for (const TComponentFolder& child : folder.children) folders.push_back(FolderJson(child, h));
    return {{"name", FromLatin1(folder.name)}, {"items", items}, {"folders", folders}};
}

}  // namespace

// Keys come out in the order they are assigned because ordered_json keeps insertion order. Every
// setting, the font, portable, net, finish, uninstall and update are always written; "background"
// appears only when hasBackground is set.
ojson HeaderToJson(const PackageHeader& h) {
    ojson j;
    ojson texts = ojson::array();
    for (const std::string& t : h.texts) texts.push_back(FromLatin1(t));
    j["texts"] = texts;
    ojson settings = ojson::object();
    // Every field is written, even when empty, so the output always has all kSettingsFieldCount
    // keys.
    for (int field = 1; field <= kSettingsFieldCount; ++field) {
        settings[kSettingNames[field - 1]] = FromLatin1(h.Setting(field));
    }
    j["settings"] = settings;
    j["productTitle"] = FromLatin1(h.ProductTitle());
    j["publisherTitle"] = FromLatin1(h.PublisherTitle());
    j["reserved"] = Hex(h.reserved.data(), h.reserved.size());
    j["advanced"] = h.advanced;
    j["gradient"] = h.gradient;
    j["font"] = FontJson(h.font);
    if (h.hasBackground) {
        const BackgroundRecord& b = h.background;
        j["background"] = {{"gradientFrom", b.gradientFrom},
                           {"gradientTo", b.gradientTo},
                           {"topShadowColour", b.topShadowColour},
                           {"bottomShadowColour", b.bottomShadowColour},
                           {"transparentPicture", b.transparentPicture},
                           {"topShadow", b.topShadow},
                           {"bottomShadow", b.bottomShadow},
                           {"topFont", FontJson(b.topFont)},
                           {"bottomFont", FontJson(b.bottomFont)}};
    }
    ojson files = ojson::array();
    for (size_t i = 0; i < h.files.size(); ++i) {
        const FileEntry& f = h.files[i];
        char date[32], crc[16], version[48];
        // Reverses DosDateTime. For example, date 10819 gives year 1980 + 21 = 2001, month (10819
        // >> 5) & 15 = 2 and day 3; time 8355 gives 04:05:06, with seconds doubled back from 3.
        const uint32_t d = f.dosDateTime >> 16, t = f.dosDateTime & 0xFFFF;
        std::snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31,
                      t >> 11, (t >> 5) & 63, (t & 31) * 2);
        std::snprintf(crc, sizeof crc, "%08x", f.crc);
        std::snprintf(version, sizeof version, "%u.%u.%u.%u", f.versionHigh >> 16, f.versionHigh & 0xFFFF,
                      f.versionLow >> 16, f.versionLow & 0xFFFF);
        // Files are listed in index order, with the index written out so folder items that show a
        // raw "file" number can be matched to them.
        files.push_back({{"index", i},
                         {"name", FromLatin1(f.name)},
                         {"inline", f.inlined},
                         {"offset", f.offset},
                         {"date", date},
                         {"version", f.HasVersion() ? ojson(version) : ojson(nullptr)},
                         {"size", f.size},
                         {"crc32", crc}});
    }
    j["files"] = files;
    ojson components = ojson::array();
    for (const TComponentData& c : h.components) {
        ojson folders = ojson::array();
        for (const TComponentFolder& f : c.root.children) folders.push_back(FolderJson(f, h));
        ojson required = ojson::array();
        // Required components are stored as indices and written back as names through
        // h.components.
        for (const uint8_t r : c.required) required.push_back(FromLatin1(h.components[r].name));
        components.push_back({{"name", FromLatin1(c.name)},
                              {"description", FromLatin1(c.description)},
                              {"selected", c.selected},
                              {"userMayChange", c.userMayChange},
                              {"requires", required},
                              {"folders", folders},
                              {"rootItems", FolderJson(c.root, h)["items"]}});
    }
    j["components"] = components;
    j["portable"] = {{"mode", h.portable.mode},
                     {"markerRule", h.portable.markerRule},
                     {"allDrives", h.portable.allDrives},
                     {"folder", FromLatin1(h.portable.defaultFolder)}};
    // The script is written twice: as raw hex, and as readable lines produced by
    // DescribeRegistryScript.
    j["registryScript"] = Hex(h.registryScript.data(), h.registryScript.size());
    // What the script does, as the installer's interpreter reads it.
    ojson operations = ojson::array();
    const std::string_view script(reinterpret_cast<const char*>(h.registryScript.data()), h.registryScript.size());
    for (const std::string& line : DescribeRegistryScript(script)) operations.push_back(FromLatin1(line));
    j["registryOperations"] = operations;
    ojson types = ojson::array();
    for (const TFileType& t : h.fileTypes) {
        ojson verbs = ojson::array();
        for (const TFileTypeAction& v : t.verbs) {
            verbs.push_back(
                {{"verb", FromLatin1(v.verb)},
                 {"program", v.program == kNoFile ? ojson(nullptr) : ojson(FromLatin1(h.files[v.program].name))},
                 {"command", FromLatin1(v.commandTail)}});
        }
        types.push_back({{"extension", FromLatin1(t.extension)},
                         {"description", FromLatin1(t.description)},
                         {"selected", t.selected},
                         {"icon", t.iconFile == kNoFile ? ojson(nullptr) : ojson(FromLatin1(h.files[t.iconFile].name))},
                         {"iconIndex", t.iconIndex},
                         {"verbs", verbs}});
    }
    j["fileTypes"] = types;
    j["net"] = {{"flags", h.net.flags},
                {"redistributable", FromLatin1(h.net.redistributable)},
                {"downloadAddress", FromLatin1(h.net.downloadAddress)},
                {"offset", h.net.offset},
                {"size", h.net.size}};
    ojson prerequisites = ojson::array();
    for (const T3rdParty& p : h.prerequisites) {
        prerequisites.push_back({{"displayName", FromLatin1(p.displayName)},
                                 {"downloadAddress", FromLatin1(p.downloadAddress)},
                                 {"installerFile", FromLatin1(p.installerFile)},
                                 {"parameters", FromLatin1(p.parameters)},
                                 {"registryKey", FromLatin1(p.registryKey)},
                                 {"valueCheck", FromLatin1(p.valueCheck)},
                                 {"expectedData", FromLatin1(p.expectedData)},
                                 {"presenceFile", FromLatin1(p.presenceFile)},
                                 {"offset", p.offset},
                                 {"size", p.size}});
    }
    j["prerequisites"] = prerequisites;
    j["finish"] = {{"openFolder", (h.finish.flags & 2) != 0},
                   {"waitForDone", (h.finish.flags & 0x80) != 0},
                   {"run", (h.finish.flags & 4) ? ojson(FromLatin1(h.files[h.finish.program].name)) : ojson(nullptr)},
                   {"parameters", FromLatin1(h.finish.parameters)}};
    j["uninstall"] = {
        {"run", h.uninstall.program ? ojson(FromLatin1(h.files[h.uninstall.program].name)) : ojson(nullptr)},
        {"parameters", FromLatin1(h.uninstall.parameters)},
        {"menuShortcut", h.uninstall.menuShortcut}};
    ojson refused = ojson::array();
    for (const std::string& t : h.update.refusedTexts) refused.push_back(FromLatin1(t));
    j["update"] = {{"deleteOldFiles", (h.update.flags & 1) != 0},
                   {"minimumRelease", (h.update.flags & 2) ? ojson(h.update.minimumDay) : ojson(nullptr)},
                   {"refusedTexts", refused}};
    return j;
}

}  // namespace ardeno::pack
