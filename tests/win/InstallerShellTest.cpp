// Shortcuts, the system folders, the registry and the shutdown privilege
// of the installer's actions, under Wine.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/actions/RegistryTarget.h"
#include "installer/actions/Restart.h"
#include "installer/actions/Shortcuts.h"
#include "installer/actions/TempFolder.h"
#include "installer/actions/WindowsFolders.h"

namespace ardeno::installer {
namespace {

// Reads in binary mode, so the \r\n line ends written to .url files survive for comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream file(Wide(path).c_str(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(InstallerShortcuts, ALinkReadsBackAsItWasMade) {
    TempFolder temp;
    ASSERT_TRUE(temp.Create());
    const std::string target = temp.Path() + "Tool\\tool.exe";
    ASSERT_TRUE(CreateDirectoryW(Wide(temp.Path() + "Tool").c_str(), nullptr));
    std::ofstream(Wide(target).c_str()) << "MZ";
    ShellLink link;
    // The link name contains non-ASCII characters given as UTF-8 bytes, so this checks that such a
    // name survives both saving and loading.
    link.linkPath = temp.Path() + "Tool \xE9\x8C\xB2.lnk";
    link.targetPath = target;
    // Quotes and blanks in the arguments must come back unchanged.
    link.arguments = "\"C:\\Program Files\\Tool\\Vantle.log\" /x";
    link.workingFolder = FolderOf(target);
    link.description = "Removes the tool";
    // With 0xFFFF and no installed icon, the icon is taken from the target itself at index 2, as
    // the read-back below confirms.
    const ShortcutIcon icon = ChooseShortcutIcon(0xFFFF, 2, target, nullptr);
    link.iconPath = icon.path;
    link.iconIndex = icon.index;
    ASSERT_EQ(CreateShellLink(link), "");

    // The link is read back through the shell's own link object, on COM initialised here after
    // CreateShellLink has already returned.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IShellLinkW* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shellLink))));
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Load(Wide(link.linkPath).c_str(), STGM_READ)));
    wchar_t text[1024] = {};
    // The same buffer is reused, and each getter overwrites it before the comparison that follows.
    shellLink->GetPath(text, 1024, nullptr, 0);
    EXPECT_EQ(Narrow(text), target);
    shellLink->GetArguments(text, 1024);
    EXPECT_EQ(Narrow(text), link.arguments);
    shellLink->GetWorkingDirectory(text, 1024);
    // The working folder is stored without a trailing backslash.
    EXPECT_EQ(Narrow(text), temp.Path() + "Tool");
    shellLink->GetDescription(text, 1024);
    EXPECT_EQ(Narrow(text), "Removes the tool");
    int iconIndex = -1;
    shellLink->GetIconLocation(text, 1024, &iconIndex);
    EXPECT_EQ(Narrow(text), target);
    EXPECT_EQ(iconIndex, 2);
    // Both interfaces are released before COM is uninitialised.
    file->Release();
    shellLink->Release();
    CoUninitialize();

    // No folder for it: the link cannot be saved.
    link.linkPath = temp.Path() + "missing\\Tool.lnk";
    EXPECT_EQ(CreateShellLink(link), "Cannot save " + link.linkPath);
}

TEST(InstallerShortcuts, IconRuleAndInternetShortcuts) {
    const std::string installed = "C:\\Tool\\tool.ico";
    // When an installed icon is given, its path is used with the second argument as the index.
    // Without one, a first argument of 3 gives an empty path and index 0.
    EXPECT_EQ(ChooseShortcutIcon(3, 1, "C:\\Tool\\tool.exe", &installed).path, installed);
    EXPECT_EQ(ChooseShortcutIcon(3, 1, "C:\\Tool\\tool.exe", &installed).index, 1);
    EXPECT_EQ(ChooseShortcutIcon(3, 1, "C:\\Tool\\tool.exe", nullptr).path, "");
    EXPECT_EQ(ChooseShortcutIcon(3, 1, "C:\\Tool\\tool.exe", nullptr).index, 0);

    TempFolder temp;
    ASSERT_TRUE(temp.Create());
    // Lines end in \r\n. The icon lines appear only when an icon path is given, as the bare
    // shortcut shows.
    ASSERT_EQ(WriteInternetShortcut(temp.Path() + "Home.url", "https://example.com/tool", installed, 4), "");
    EXPECT_EQ(ReadFile(temp.Path() + "Home.url"),
              "[InternetShortcut]\r\nURL=https://example.com/tool\r\nIconFile=C:\\Tool\\tool.ico\r\nIconIndex=4\r\n");
    ASSERT_EQ(WriteInternetShortcut(temp.Path() + "Bare.url", "https://example.com/", "", 0), "");
    EXPECT_EQ(ReadFile(temp.Path() + "Bare.url"), "[InternetShortcut]\r\nURL=https://example.com/\r\n");
    // A shortcut in a folder that does not exist returns error text.
    EXPECT_NE(WriteInternetShortcut(temp.Path() + "missing\\Bare.url", "https://example.com/", "", 0), "");
}

TEST(InstallerWindowsFolders, EveryBuiltinPlaceholderNamesAnExistingFolder) {
    WindowsSystemFolders system;
    Placeholders placeholders;
    // The built-in placeholders are computed from the system's folders and the setup program's
    // path.
    placeholders.ComputeBuiltins(system, "C:\\setup\\app.exe");
    for (const char* name : {"%PROGRAMFILES%", "%COMMONFILES%", "%STARTMENU%", "%PROGRAMSMENU%", "%DESKTOP%",
                             "%APPDATAROOT%", "%COMMONAPPDATAROOT%", "%WINDOWS%", "%SYSTEM%", "%MYDOCUMENTS%"}) {
        const ResolvedPath resolved = placeholders.Resolve(name);
        ASSERT_TRUE(resolved.known) << name;
        ASSERT_FALSE(resolved.path.empty()) << name;
        // No trailing backslash, so "%WINDOWS%\\x" joins with exactly one separator.
        EXPECT_NE(resolved.path.back(), '\\') << resolved.path;
        EXPECT_TRUE(IsFolder(resolved.path)) << name << " " << resolved.path;
    }
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(placeholders.Resolve("%WINDOWS%\\x").path, Narrow(windows) + "\\x");
    // The system drive is the first two characters of the Windows folder, such as "C:".
    EXPECT_EQ(placeholders.Resolve("%SYSTEMDRIVE%").path, Narrow(windows).substr(0, 2));
}

TEST(InstallerRegistry, WritesReadsAndCountsSharedLibraries) {
    const std::string key = "Software\\Nalbrook\\ArdenoTest" + std::to_string(GetCurrentProcessId());
    Win32Registry registry;
    const auto root = RegistryRoot::kCurrentUser;
    ASSERT_TRUE(registry.CreateKey(root, key + "\\Sub")) << registry.LastError();
    // An empty value name writes the key's default value, here with non-ASCII text in UTF-8.
    ASSERT_TRUE(registry.SetString(root, key, "", "default \xE9\x8C\xB2")) << registry.LastError();
    ASSERT_TRUE(registry.SetString(root, key, "Text", "C:\\Tool\\tool.exe,0"));
    // 0xFFFFFFFE checks that the full unsigned 32-bit range is kept.
    ASSERT_TRUE(registry.SetDword(root, key, "Count", 0xFFFFFFFEu));
    const unsigned char bytes[] = {0, 1, 0xFF, 7};
    ASSERT_TRUE(registry.SetBinary(root, key, "Bytes", std::vector<uint8_t>(bytes, bytes + sizeof bytes)));

    std::string text;
    uint32_t number = 0;
    EXPECT_EQ(registry.ReadString(root, key, "", text), RegistryRead::kFound);
    EXPECT_EQ(text, "default \xE9\x8C\xB2");
    EXPECT_EQ(registry.ReadString(root, key, "Text", text), RegistryRead::kFound);
    EXPECT_EQ(text, "C:\\Tool\\tool.exe,0");
    EXPECT_EQ(registry.ReadDword(root, key, "Count", number), RegistryRead::kFound);
    EXPECT_EQ(number, 0xFFFFFFFEu);
    BYTE stored[8] = {};
    DWORD size = sizeof stored;
    // The binary value is read back with the plain API to confirm the exact bytes, including 0 and
    // 0xFF.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Wide(key).c_str(), L"Bytes", RRF_RT_REG_BINARY, nullptr, stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size), std::string(reinterpret_cast<const char*>(bytes), 4));
    EXPECT_EQ(registry.ReadString(root, key, "Nothing", text), RegistryRead::kMissing);
    EXPECT_EQ(registry.ReadString(root, key + "\\Nothing", "Text", text), RegistryRead::kMissing);
    // Reading a value of the wrong type gives kFailed, not kMissing, and sets LastError. The
    // reverse case follows.
    EXPECT_EQ(registry.ReadString(root, key, "Count", text), RegistryRead::kFailed);
    EXPECT_FALSE(registry.LastError().empty());
    EXPECT_EQ(registry.ReadDword(root, key, "Text", number), RegistryRead::kFailed);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, Wide(key).c_str()), ERROR_SUCCESS);

    // A path as the value name, its count as a DWORD.
    const std::string path = "C:\\Program Files\\Common Files\\Ardeno" + std::to_string(GetCurrentProcessId()) + ".dll";
    // The count lives under SharedDLLs in HKEY_LOCAL_MACHINE, with the path as the value name. The
    // test therefore needs write access there and removes its value afterwards.
    EXPECT_EQ(ReadSharedDllCount(registry, path, number), RegistryRead::kMissing);
    ASSERT_TRUE(WriteSharedDllCount(registry, path, 3)) << registry.LastError();
    number = 0;
    EXPECT_EQ(ReadSharedDllCount(registry, path, number), RegistryRead::kFound);
    EXPECT_EQ(number, 3u);
    HKEY shared = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                            KEY_SET_VALUE, &shared),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(shared, Wide(path).c_str()), ERROR_SUCCESS);
    RegCloseKey(shared);

    RegistryRoot parsed = RegistryRoot::kCurrentUser;
    // Only a full root name is accepted, in any letter case. A root followed by a subkey, or an
    // abbreviation, is rejected.
    EXPECT_TRUE(ParseRegistryRoot("hkey_local_MACHINE", parsed));
    EXPECT_EQ(parsed, RegistryRoot::kLocalMachine);
    EXPECT_FALSE(ParseRegistryRoot("HKEY_LOCAL_MACHINE\\Software", parsed));
    EXPECT_FALSE(ParseRegistryRoot("HKLM", parsed));
}

TEST(InstallerRestart, TheShutdownPrivilegeIsEnabled) {
    ASSERT_EQ(EnableShutdownPrivilege(), "");
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // This first call only learns the buffer size the privilege list needs, and it is expected to
    // fail.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::string buffer(size, '\0');
    ASSERT_TRUE(GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size));
    CloseHandle(token);
    LUID shutdown;
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdown));
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    bool enabled = false;
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
        // The two halves of the LUID are compared separately, because LUID has no equality
        // operator.
        if (p.Luid.LowPart == shutdown.LowPart && p.Luid.HighPart == shutdown.HighPart)
            enabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    EXPECT_TRUE(enabled);
}

}  // namespace
}  // namespace ardeno::installer
