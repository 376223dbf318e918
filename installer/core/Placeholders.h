#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/InstallModel.h"

namespace ardeno::installer {

// The script's three roots first; prerequisites' keys may name the other two.
enum class RegistryRoot { kCurrentUser, kLocalMachine, kClassesRoot, kUsers, kCurrentConfig };

// Where the built-in placeholders come from: the Windows side reads the
// registry and the system, tests give their own.
class SystemFolders {
public:
    virtual ~SystemFolders() = default;
    // A string value; empty when the key or value is missing.
    virtual std::string RegistryString(RegistryRoot root, const std::string& key, const std::string& value) = 0;
    // Empty when the system gives none.
    virtual std::string WindowsFolder() = 0;
    virtual std::string SystemFolder() = 0;
    virtual bool IsNtFamily() = 0;
    virtual bool FolderExists(const std::string& path) = 0;
};

// A placeholder's base folder (no trailing backslash) and common flag.
struct ResolvedPath {
    std::string path;
    bool common = false;
    bool known = false;  // false: the text came back unchanged
};

// The placeholders of one installation: the special folder list, the
// built-in names and the support library's system folders, looked up in
// that order.
class Placeholders {
public:
    // Reads the built-in folders once; `packagePath` gives %SETUPFOLDER% and
    // %SETUPDRIVE%.
    void ComputeBuiltins(SystemFolders& system, const std::string& packagePath);

    std::vector<SpecialFolder>& List() { return list_; }
    const std::vector<SpecialFolder>& List() const { return list_; }
    // A new name adds an entry; an existing name gets a recorded path when
    // it is not empty, and the common flag when `common` is set.
    void AddOrUpdate(const SpecialFolder& folder);
    // Resolves the paths of the list's entries once (they may start with a
    // placeholder themselves).
    void ResolveListPaths();
    const SpecialFolder* Find(std::string_view name) const;

    // The support library's system folders text ("%TOOLS%C:\Tools%DATA%*D:\Data").
    void SetSupportSystemFolders(std::string_view text);
    // Adds the support library's install folders ("name|caption|*path|").
    void AddSupportInstallFolders(std::string_view text);

    // Portable mode: %APPFOLDER% plus a rest is the portable folder plus the
    // rest; any other placeholder is the portable folder alone.
    void SetPortable(const std::string& portableFolder);
    bool Portable() const { return portable_; }

    // "%NAME%rest": the base folder plus the rest. A text that does not start
    // with a placeholder, or with an unknown one, comes back unchanged.
    ResolvedPath Resolve(std::string_view text) const;
    // Every placeholder of a text: its start, then the text from each
    // further "%" on.
    std::string Expand(std::string_view text) const;

private:
    struct Builtin {
        std::string name;
        std::string path;
        bool common;
    };
    bool Lookup(const std::string& upperName, std::string& path, bool& common) const;
    // The base folder of the placeholder at the start of `text` and the part
    // of the text that follows it; false when there is no known one.
    bool ResolveHead(std::string_view text, std::string& base, std::string_view& tail, bool& common) const;

    std::vector<SpecialFolder> list_;
    std::vector<Builtin> builtins_;
    std::vector<Builtin> supportFolders_;
    bool portable_ = false;
    std::string portableFolder_;
};

// The length of the placeholder at the start of `text` ("%" letters and
// digits "%"), 0 when there is none.
size_t PlaceholderLength(std::string_view text);

// Trailing backslashes removed.
std::string WithoutTrailingBackslash(std::string path);

// The two texts of the support library, parsed.
std::vector<SpecialFolder> ParseSystemFoldersText(std::string_view text);
std::vector<SpecialFolder> ParseInstallFoldersText(std::string_view text);

}  // namespace ardeno::installer
