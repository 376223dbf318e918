/*
 * Turns "%NAME%" placeholders into folders, either at the start of a path or anywhere in a text.
 * ComputeBuiltins fills the built-in table from SystemFolders. The support library's system
 * folders text fills a second table, and its install folders text merges into the special folder
 * list. Lookup searches the list, then the built-ins, then the support folders, so a list entry
 * hides a built-in of the same name. ResolveHead is the one place a name becomes a base folder:
 * Resolve uses it once at the start of a text, and Expand uses it at the start and after each "%".
 * Portable mode bypasses every table.
 */
#include "installer/core/Placeholders.h"

namespace ardeno::installer {

namespace {

const char kVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Only ASCII letters and digits, so "%MY_DIR%" or "%MY DIR%" is never a placeholder.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// "X:" of a path starting with a drive letter, else empty.
std::string DriveOf(std::string_view path) {
    // "D:\Setup\pkg.exe" gives "D:"; a path such as "\\server\share" gives empty.
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
    return {};
}

// The text before the last backslash: "D:\Setup\pkg.exe" gives "D:\Setup". A bare file name gives
// empty, which leaves %SETUPFOLDER% empty.
std::string FolderOf(std::string_view path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace

size_t PlaceholderLength(std::string_view text) {
    // Example: for "%WINDOWS%\x", i stops at 8 on the closing "%", so the result is 9. "%%", "%A"
    // and "%AB" (no closing "%") all give 0.
    if (text.size() < 3 || text[0] != '%') return 0;
    size_t i = 1;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    // i == 1 means there was no name character; i >= size means the text ended before a closing
    // "%".
    if (i == 1 || i >= text.size() || text[i] != '%') return 0;
    return i + 1;
}

// "C:\\" becomes "C:", and a text of only backslashes becomes empty.
std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

void Placeholders::ComputeBuiltins(SystemFolders& system, const std::string& packagePath) {
    // A missing value, or one made only of backslashes, falls back to the default.
    auto value = [&](RegistryRoot root, const char* key, const char* name, const std::string& fallback) {
        std::string v = WithoutTrailingBackslash(system.RegistryString(root, key, name));
        return v.empty() ? fallback : v;
    };
    std::string windows = WithoutTrailingBackslash(system.WindowsFolder());
    // With nothing from the system, the chain gives "C:\Windows", "C:\Windows\System" and "C:". A
    // Windows folder without a drive letter also gives "C:".
    if (windows.empty()) windows = "C:\\Windows";
    std::string systemFolder = WithoutTrailingBackslash(system.SystemFolder());
    if (systemFolder.empty()) systemFolder = windows + "\\System";
    std::string systemDrive = DriveOf(windows);
    if (systemDrive.empty()) systemDrive = "C:";

    const auto hklm = RegistryRoot::kLocalMachine;
    const auto hkcu = RegistryRoot::kCurrentUser;
    // Later defaults are built from earlier results, so this order matters. With neither
    // ProgramFilesDir nor CommonFilesDir set, %COMMONFILES% is "C:\Program Files\Common Files",
    // and %STARTUP% defaults under %PROGRAMSMENU%, which defaults under %STARTMENU%.
    const std::string programFiles = value(hklm, kVersionKey, "ProgramFilesDir", "C:\\Program Files");
    const std::string commonFiles = value(hklm, kVersionKey, "CommonFilesDir", programFiles + "\\Common Files");
    std::string startMenu = value(hkcu, kShellFoldersKey, "Start Menu", windows + "\\Start Menu");
    std::string programs = value(hkcu, kShellFoldersKey, "Programs", startMenu + "\\Programs");
    std::string desktop = value(hkcu, kShellFoldersKey, "Desktop", windows + "\\Desktop");
    const std::string sendTo = value(hkcu, kShellFoldersKey, "SendTo", windows + "\\SendTo");
    std::string startup = value(hkcu, kShellFoldersKey, "Startup", programs + "\\StartUp");
    const std::string documents = value(hkcu, kShellFoldersKey, "Personal", systemDrive + "\\My Documents");
    const std::string appData = value(hkcu, kShellFoldersKey, "AppData", windows + "\\Application Data");
    // Outside the NT family, %COMMONAPPDATAROOT% stays the user's application data folder.
    std::string commonAppData = appData;
    if (system.IsNtFamily()) {
        // The all-users folders win when they are set and exist.
        auto common = [&](const char* name, std::string& folder) {
            std::string v = WithoutTrailingBackslash(system.RegistryString(hklm, kShellFoldersKey, name));
            // An all-users value replaces the user's folder only when it is set and FolderExists
            // accepts its stripped form.
            if (!v.empty() && system.FolderExists(v)) folder = v;
        };
        common("Common Start Menu", startMenu);
        common("Common Programs", programs);
        common("Common Startup", startup);
        common("Common Desktop", desktop);
        common("Common AppData", commonAppData);
    }
    const std::string setupFolder = WithoutTrailingBackslash(FolderOf(packagePath));

    // Names are stored in upper case to match the upper-cased names that Lookup receives. Only
    // %COMMONFILES%, %WINDOWS% and %SYSTEM% carry the common flag. %SETUPDRIVE% is empty when the
    // package path has no drive letter.
    builtins_ = {
        {"%PROGRAMFILES%", programFiles, false},
        {"%COMMONFILES%", commonFiles, true},
        {"%STARTMENU%", startMenu, false},
        {"%PROGRAMSMENU%", programs, false},
        {"%DESKTOP%", desktop, false},
        {"%SENDTO%", sendTo, false},
        {"%STARTUP%", startup, false},
        {"%MYDOCUMENTS%", documents, false},
        {"%APPDATAROOT%", appData, false},
        {"%COMMONAPPDATAROOT%", commonAppData, false},
        {"%WINDOWS%", windows, true},
        {"%SYSTEM%", systemFolder, true},
        {"%SYSTEMDRIVE%", systemDrive, false},
        {"%SETUPFOLDER%", setupFolder, false},
        {"%SETUPDRIVE%", DriveOf(packagePath), false},
    };
}

void Placeholders::AddOrUpdate(const SpecialFolder& folder) {
    // Names compare after upper-casing, so "%Tools%" updates "%TOOLS%".
    const std::string name = UpperAscii(folder.name);
    for (SpecialFolder& entry : list_) {
        if (entry.name != name) continue;
        if (!folder.path.empty()) entry.path = folder.path;
        // The flag is only ever set here and never cleared, and an empty path keeps the old one.
        if (folder.common) entry.common = true;
        return;
    }
    SpecialFolder added = folder;
    added.name = name;
    list_.push_back(std::move(added));
}

void Placeholders::ResolveListPaths() {
    for (SpecialFolder& entry : list_) {
        // Resolved one at a time: an entry may name one before it.
        const std::string path = entry.path;
        // Clearing the path first makes Lookup skip this entry. A path "%TOOLS%\bin" for %TOOLS%
        // therefore falls through to a built-in or support folder instead of naming itself.
        // Earlier entries are already resolved, while a later one is seen with its raw path,
        // because Resolve does not recurse.
        entry.path.clear();
        ResolvedPath resolved = Resolve(path);
        entry.path = WithoutTrailingBackslash(resolved.path);
    }
}

// Case-insensitive search. The pointer refers into list_, so an AddOrUpdate that appends may move
// it.
const SpecialFolder* Placeholders::Find(std::string_view name) const {
    const std::string upper = UpperAscii(name);
    for (const SpecialFolder& entry : list_)
        if (entry.name == upper) return &entry;
    return nullptr;
}

void Placeholders::SetSupportSystemFolders(std::string_view text) {
    // Replaces the table rather than merging. These paths are stripped but never resolved.
    supportFolders_.clear();
    for (const SpecialFolder& f : ParseSystemFoldersText(text))
        supportFolders_.push_back({UpperAscii(f.name), WithoutTrailingBackslash(f.path), f.common});
}

void Placeholders::AddSupportInstallFolders(std::string_view text) {
    // Merges into the list through AddOrUpdate, so repeated names update entries instead of
    // duplicating them.
    for (const SpecialFolder& f : ParseInstallFoldersText(text)) AddOrUpdate(f);
}

void Placeholders::SetPortable(const std::string& portableFolder) {
    portable_ = true;
    portableFolder_ = WithoutTrailingBackslash(portableFolder);
}

bool Placeholders::Lookup(const std::string& upperName, std::string& path, bool& common) const {
    for (const SpecialFolder& entry : list_) {
        // An entry whose path is being resolved (empty) does not name itself.
        if (entry.name == upperName && !entry.path.empty()) {
            path = entry.path;
            common = entry.common;
            return true;
        }
    }
    for (const std::vector<Builtin>* table : {&builtins_, &supportFolders_}) {
        for (const Builtin& b : *table) {
            if (b.name == upperName) {
                path = b.path;
                common = b.common;
                return true;
            }
        }
    }
    return false;
}

bool Placeholders::ResolveHead(std::string_view text, std::string& base, std::string_view& tail, bool& common) const {
    const size_t length = PlaceholderLength(text);
    if (length == 0) return false;
    const std::string name = UpperAscii(text.substr(0, length));
    common = false;
    // Every well-formed placeholder, known or not, gives the portable folder. "%APPFOLDER%\bin"
    // becomes the folder plus "\bin", while "%DESKTOP%\x" becomes the folder alone with "\x"
    // dropped. The common flag is always false here.
    if (portable_) {
        base = portableFolder_;
        tail = name == "%APPFOLDER%" ? text.substr(length) : std::string_view();
        return true;
    }
    if (!Lookup(name, base, common)) return false;
    // Stripped again because list entries keep their paths as added until ResolveListPaths runs.
    base = WithoutTrailingBackslash(std::move(base));
    tail = text.substr(length);
    return true;
}

ResolvedPath Placeholders::Resolve(std::string_view text) const {
    std::string base;
    std::string_view tail;
    bool common = false;
    if (!ResolveHead(text, base, tail, common)) return {std::string(text), false, false};
    // "%WINDOWS%\Fonts" gives "C:\Windows\Fonts" when %WINDOWS% is "C:\Windows".
    return {base + std::string(tail), common, true};
}

std::string Placeholders::Expand(std::string_view text) const {
    std::string out;
    std::string_view rest = text;
    // Trace with X unknown: "%WINDOWS%\a;%X%b" gives "C:\Windows", then "\a;". Then "%" and "X",
    // since the head fails. Then "%b" is too short to be a placeholder, so "%" and "b" are copied.
    // The result is "C:\Windows\a;%X%b".
    while (!rest.empty()) {
        // What a placeholder resolves to is not searched again.
        std::string base;
        std::string_view tail;
        bool common = false;
        if (ResolveHead(rest, base, tail, common)) {
            out += base;
            rest = tail;
        } else if (rest.front() == '%') {
            out += '%';
            rest.remove_prefix(1);
        }
        const size_t next = rest.find('%');
        out += rest.substr(0, next);
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next);
    }
    return out;
}

std::vector<SpecialFolder> ParseSystemFoldersText(std::string_view text) {
    std::vector<SpecialFolder> folders;
    // "%TOOLS%C:\Tools%DATA%*D:\Data" gives %TOOLS% at "C:\Tools", then %DATA% at "D:\Data" with
    // the common flag.
    size_t i = text.find('%');
    while (i != std::string_view::npos) {
        const size_t close = text.find('%', i + 1);
        // An unpaired "%" ends the parse.
        if (close == std::string_view::npos) break;
        SpecialFolder f;
        f.name = std::string(text.substr(i, close - i + 1));
        size_t start = close + 1;
        if (start < text.size() && text[start] == '*') {
            f.common = true;
            ++start;
        }
        i = text.find('%', start);
        // A path runs to the next "%", so it can never contain one.
        f.path = std::string(text.substr(start, (i == std::string_view::npos ? text.size() : i) - start));
        // A malformed name such as "%A B%" is dropped, but parsing goes on from the next "%".
        if (PlaceholderLength(f.name) == f.name.size()) folders.push_back(std::move(f));
    }
    return folders;
}

std::vector<SpecialFolder> ParseInstallFoldersText(std::string_view text) {
    std::vector<SpecialFolder> folders;
    std::vector<std::string> fields;
    size_t start = 0;
    // Every third "|" closes a record. Example: "%APP%|Application|*C:\App|" gives name "%APP%",
    // caption "Application" and path "C:\App" with the common flag. Text after the last "|" is
    // ignored.
    for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|', start)) {
        fields.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
        if (fields.size() < 3) continue;
        SpecialFolder f;
        f.name = fields[0];
        f.caption = fields[1];
        f.path = fields[2];
        if (!f.path.empty() && f.path[0] == '*') {
            f.common = true;
            f.path.erase(0, 1);
        }
        fields.clear();
        // Case is kept here; AddOrUpdate upper-cases the name later.
        if (PlaceholderLength(f.name) == f.name.size()) folders.push_back(std::move(f));
    }
    return folders;
}

}  // namespace ardeno::installer
