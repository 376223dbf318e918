/*
 * Tests Placeholders, which turns %NAME% tokens into folders, either at the start of a path or
 * anywhere in a text. FakeSystem answers registry reads, the Windows and system folders, the NT
 * check and folder existence from plain fields, so each case sets only what it needs.
 * ComputeBuiltins runs first to fill the built-in names from those answers. AddOrUpdate and the
 * support-library texts then add entries, and ResolveListPaths expands list paths that refer to
 * other names. Names match without regard to letter case, the list outranks the built-ins, which
 * outrank the support library, and SetPortable sends names to one folder.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "installer/core/Placeholders.h"

namespace ardeno::installer {
namespace {

// The per-user shell folder key; the same key under the local machine root holds the Common
// values.
const char kShell[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class FakeSystem final : public SystemFolders {
public:
    // The key joins the root's number, the key and the value name with |, so Set and
    // RegistryString must build it the same way.
    std::map<std::string, std::string> values;  // "root|key|value"
    std::string windows = "D:\\WinNT\\";
    std::string system = "D:\\WinNT\\System32";
    bool nt = true;
    std::set<std::string> folders;

    // A missing value reads as an empty string, which sends the built-in to its default.
    std::string RegistryString(RegistryRoot root, const std::string& key, const std::string& value) override {
        auto found = values.find(std::to_string(static_cast<int>(root)) + "|" + key + "|" + value);
        return found == values.end() ? std::string() : found->second;
    }
    std::string WindowsFolder() override { return windows; }
    std::string SystemFolder() override { return system; }
    bool IsNtFamily() override { return nt; }
    // Only paths put in folders exist, and a common folder is used only when it is listed here.
    bool FolderExists(const std::string& path) override { return folders.count(path) != 0; }

    void Set(RegistryRoot root, const std::string& key, const std::string& value, const std::string& data) {
        values[std::to_string(static_cast<int>(root)) + "|" + key + "|" + value] = data;
    }
};

TEST(InstallerLogicPlaceholders, BuiltinsTakeRegistryValuesDefaultsAndCommonFolders) {
    FakeSystem system;
    // The doubled trailing backslash is trimmed, so %PROGRAMFILES%\Tools resolves to
    // E:\Apps\Tools.
    system.Set(RegistryRoot::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
               "E:\\Apps\\\\");
    system.Set(RegistryRoot::kCurrentUser, kShell, "Programs", "D:\\Users\\me\\Programs");
    system.Set(RegistryRoot::kCurrentUser, kShell, "Desktop", "D:\\Users\\me\\Desktop");
    // Common folders replace the user's only when set and existing.
    system.Set(RegistryRoot::kLocalMachine, kShell, "Common Desktop", "D:\\All\\Desktop\\");
    // Set, but not in folders, so the user's own Programs value stays in use.
    system.Set(RegistryRoot::kLocalMachine, kShell, "Common Programs", "D:\\All\\Missing");
    system.Set(RegistryRoot::kLocalMachine, kShell, "Common AppData", "D:\\All\\Data");
    // Listed without the trailing backslash, so the Common Desktop value is trimmed before its
    // existence is checked.
    system.folders = {"D:\\All\\Desktop", "D:\\All\\Data"};
    Placeholders p;
    // The setup program's path supplies SETUPFOLDER and SETUPDRIVE.
    p.ComputeBuiltins(system, "F:\\Setup\\app.exe");

    auto expect = [&](const char* text, const char* path, bool common) {
        const ResolvedPath r = p.Resolve(text);
        EXPECT_TRUE(r.known) << text;
        EXPECT_EQ(r.path, path) << text;
        EXPECT_EQ(r.common, common) << text;
    };
    expect("%PROGRAMFILES%\\Tools", "E:\\Apps\\Tools", false);
    // COMMONFILES is built under PROGRAMFILES and flagged common, as WINDOWS and SYSTEM are.
    expect("%COMMONFILES%", "E:\\Apps\\Common Files", true);
    // No registry value is given for the start menu, so it is built under the Windows folder.
    expect("%STARTMENU%", "D:\\WinNT\\Start Menu", false);
    expect("%PROGRAMSMENU%", "D:\\Users\\me\\Programs", false);
    expect("%STARTUP%", "D:\\Users\\me\\Programs\\StartUp", false);
    // The common desktop replaces the user's, yet the result is not flagged common.
    expect("%DESKTOP%\\x", "D:\\All\\Desktop\\x", false);
    expect("%MYDOCUMENTS%", "D:\\My Documents", false);
    expect("%APPDATAROOT%", "D:\\WinNT\\Application Data", false);
    expect("%COMMONAPPDATAROOT%", "D:\\All\\Data", false);
    expect("%windows%\\Fonts", "D:\\WinNT\\Fonts", true);
    expect("%SYSTEM%", "D:\\WinNT\\System32", true);
    expect("%SYSTEMDRIVE%", "D:", false);
    expect("%SETUPFOLDER%\\extra", "F:\\Setup\\extra", false);
    expect("%SETUPDRIVE%", "F:", false);

    // Not NT: the common values are not looked at; nothing known: defaults.
    FakeSystem bare;
    bare.windows.clear();
    bare.system.clear();
    bare.nt = false;
    bare.values = system.values;
    // The string key relies on kLocalMachine converting to 1, because FakeSystem builds its keys
    // from the enum's number.
    bare.values.erase("1|Software\\Microsoft\\Windows\\CurrentVersion|ProgramFilesDir");
    bare.folders = system.folders;
    Placeholders q;
    // A bare file name has no folder part, so SETUPFOLDER comes out empty.
    q.ComputeBuiltins(bare, "setup.exe");
    EXPECT_EQ(q.Resolve("%PROGRAMFILES%").path, "C:\\Program Files");
    // Not NT, so the common desktop is ignored and the user's Desktop value is used even though
    // the common folder exists.
    EXPECT_EQ(q.Resolve("%DESKTOP%").path, "D:\\Users\\me\\Desktop");
    EXPECT_EQ(q.Resolve("%SYSTEM%").path, "C:\\Windows\\System");
    // With no Windows folder known, the common application data falls back under the default
    // Windows folder.
    EXPECT_EQ(q.Resolve("%COMMONAPPDATAROOT%").path, "C:\\Windows\\Application Data");
    EXPECT_EQ(q.Resolve("%SETUPFOLDER%").path, "");
}

TEST(InstallerLogicPlaceholders, ListComesFirstThenBuiltinsThenSupportFolders) {
    FakeSystem system;
    Placeholders p;
    p.ComputeBuiltins(system, "C:\\s\\setup.exe");
    // Entries may name other placeholders; ResolveListPaths expands them after all are added, so
    // APPCOMMONFOLDER sees APPFOLDER, without its trailing backslash.
    p.AddOrUpdate({"%APPFOLDER%", "Program", "%PROGRAMFILES%\\Vendor\\", false});
    p.AddOrUpdate({"%APPCOMMONFOLDER%", "Shared", "%APPFOLDER%\\Shared", true});
    p.AddOrUpdate({"%windows%", "Overridden", "Q:\\Win", false});
    // Records are name|caption|path with a leading * for common; %ODD% has only two fields and is
    // dropped.
    p.AddSupportInstallFolders("%DATA%|Data folder|*%APPFOLDER%\\Data|%ODD%|no path");
    // A path runs until the next %NAME%, so the TOOLS path ends where %DATA% begins; the DATA and
    // SYSTEM entries here lose to the list and to the built-ins.
    p.SetSupportSystemFolders("%TOOLS%C:\\Tools\\%DATA%*Z:\\Never%SYSTEM%Y:\\Not");
    p.ResolveListPaths();

    EXPECT_EQ(p.Resolve("%APPFOLDER%\\bin").path, "C:\\Program Files\\Vendor\\bin");
    EXPECT_EQ(p.Resolve("%APPCOMMONFOLDER%").path, "C:\\Program Files\\Vendor\\Shared");
    EXPECT_TRUE(p.Resolve("%APPCOMMONFOLDER%").common);
    ASSERT_NE(p.Find("%data%"), nullptr);
    EXPECT_EQ(p.Find("%data%")->caption, "Data folder");
    EXPECT_EQ(p.Resolve("%DATA%\\x").path, "C:\\Program Files\\Vendor\\Data\\x") << "the list wins over the library";
    EXPECT_TRUE(p.Resolve("%DATA%").common);
    EXPECT_EQ(p.Find("%ODD%"), nullptr) << "an unfinished record adds nothing";
    EXPECT_EQ(p.Resolve("%WINDOWS%").path, "Q:\\Win") << "the list wins over the built-ins";
    EXPECT_FALSE(p.Resolve("%WINDOWS%").common);
    EXPECT_EQ(p.Resolve("%SYSTEM%").path, "D:\\WinNT\\System32") << "the built-ins win over the library";
    EXPECT_EQ(p.Resolve("%Tools%\\a").path, "C:\\Tools\\a");
    EXPECT_FALSE(p.Resolve("%TOOLS%").common);

    // Unknown names, names with a space, an empty %% and unclosed signs are all returned unchanged
    // and marked unknown.
    for (const char* unchanged : {"%NOPE%\\a", "C:\\plain", "%APP FOLDER%", "%%", "50%", "%APPFOLDER"}) {
        EXPECT_EQ(p.Resolve(unchanged).path, unchanged);
        EXPECT_FALSE(p.Resolve(unchanged).known) << unchanged;
    }

    // A previous installation's folder: a new name adds, a known one takes
    // the recorded path when there is one and "*" sets the common flag.
    p.AddOrUpdate({"%APPFOLDER%", "old caption", "", true});
    p.AddOrUpdate({"%APPMENU%", "Menu", "M:\\Menu", false});
    // An empty recorded path and caption keep the current ones, and the * flag switches common on.
    EXPECT_EQ(p.Find("%APPFOLDER%")->path, "C:\\Program Files\\Vendor");
    EXPECT_EQ(p.Find("%APPFOLDER%")->caption, "Program");
    EXPECT_TRUE(p.Find("%APPFOLDER%")->common);
    // The common flag stays on even though this update passes false.
    p.AddOrUpdate({"%APPFOLDER%", "", "K:\\Moved", false});
    EXPECT_EQ(p.Resolve("%APPFOLDER%").path, "K:\\Moved");
    EXPECT_TRUE(p.Resolve("%APPFOLDER%").common);
    EXPECT_EQ(p.Resolve("%APPMENU%").path, "M:\\Menu");
}

TEST(InstallerLogicPlaceholders, ExpandsEveryPlaceholderOfATextOnce) {
    FakeSystem system;
    Placeholders p;
    p.ComputeBuiltins(system, "C:\\s\\setup.exe");
    p.AddOrUpdate({"%APPFOLDER%", "", "C:\\App", false});
    // A path that contains its own name shows that expansion does not recurse.
    p.AddOrUpdate({"%LOOP%", "", "x%LOOP%", false});
    // 50%, the unknown %NONE% and %% pass through as plain text, and scanning goes on after each
    // of them.
    EXPECT_EQ(p.Expand("\"%APPFOLDER%\\a.exe\" /log=%WINDOWS%\\x.log 50% %NONE% %%"),
              "\"C:\\App\\a.exe\" /log=D:\\WinNT\\x.log 50% %NONE% %%");
    // The closing sign of the first name is not reused as the opening of a second one, so both
    // names expand.
    EXPECT_EQ(p.Expand("%APPFOLDER%%APPFOLDER%"), "C:\\AppC:\\App");
    EXPECT_EQ(p.Expand("%LOOP%!"), "x%LOOP%!") << "a resolved path is not expanded again";
    EXPECT_EQ(p.Expand(""), "");
    // A lone sign is kept as it is.
    EXPECT_EQ(p.Expand("%"), "%");
}

TEST(InstallerLogicPlaceholders, PortableModeResolvesToThePortableFolder) {
    FakeSystem system;
    Placeholders p;
    p.ComputeBuiltins(system, "C:\\s\\setup.exe");
    p.AddOrUpdate({"%APPFOLDER%", "", "C:\\App", false});
    // The trailing backslash is dropped from the portable folder.
    p.SetPortable("E:\\Portable\\");
    // A built-in resolves to the portable folder itself and loses the rest of its path, while a
    // list name keeps its rest, as the next line shows.
    EXPECT_EQ(p.Resolve("%DESKTOP%\\Tools").path, "E:\\Portable");
    EXPECT_EQ(p.Resolve("%APPFOLDER%\\Tools").path, "E:\\Portable\\Tools");
    EXPECT_EQ(p.Resolve("%appfolder%").path, "E:\\Portable");
    // Portable mode does not flag even COMMONFILES as common.
    EXPECT_FALSE(p.Resolve("%COMMONFILES%\\x").common);
    EXPECT_EQ(p.Resolve("E:\\plain").path, "E:\\plain");
    EXPECT_EQ(p.Expand("a %APPFOLDER%\\b %WINDOWS%\\c"), "a E:\\Portable\\b E:\\Portable");
}

TEST(InstallerLogicPlaceholders, ParsesTheSupportLibraryTexts) {
    // Three entries, the last with an empty path because nothing follows %EMPTY%.
    const auto system = ParseSystemFoldersText("%TOOLS%C:\\Tools%DATA%*D:\\Data%EMPTY%");
    ASSERT_EQ(system.size(), 3u);
    EXPECT_EQ(system[0].name, "%TOOLS%");
    EXPECT_EQ(system[0].path, "C:\\Tools");
    EXPECT_FALSE(system[0].common);
    EXPECT_EQ(system[1].name, "%DATA%");
    EXPECT_EQ(system[1].path, "D:\\Data");
    EXPECT_TRUE(system[1].common);
    EXPECT_EQ(system[2].path, "");
    EXPECT_TRUE(ParseSystemFoldersText("").empty());
    // Text before any sign, or a name that is never closed, yields no entries.
    EXPECT_TRUE(ParseSystemFoldersText("no percent").empty());
    EXPECT_TRUE(ParseSystemFoldersText("%UNCLOSED").empty());

    // The trailing | ends the second record; the * before a path sets common and is not kept in
    // the path.
    const auto install = ParseInstallFoldersText("%DATA%|Data folder|*C:\\Data|%LOGS%|Logs|%APPFOLDER%\\Logs|");
    ASSERT_EQ(install.size(), 2u);
    EXPECT_EQ(install[0].name, "%DATA%");
    EXPECT_EQ(install[0].caption, "Data folder");
    EXPECT_EQ(install[0].path, "C:\\Data");
    EXPECT_TRUE(install[0].common);
    EXPECT_EQ(install[1].path, "%APPFOLDER%\\Logs");
    EXPECT_FALSE(install[1].common);
    EXPECT_TRUE(ParseInstallFoldersText("").empty());
    EXPECT_TRUE(ParseInstallFoldersText("BAD|name|path|").empty()) << "a name without percent signs";
}

}  // namespace
}  // namespace ardeno::installer
