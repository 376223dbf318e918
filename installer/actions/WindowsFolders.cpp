#include "installer/actions/WindowsFolders.h"

#include <windows.h>

#include <vector>

#include "installer/actions/AnsiText.h"

namespace ardeno::installer {

namespace {

constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

std::string RegistryText(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return {};
    const std::wstring valueName = Wide(name);
    DWORD type = 0, size = 0;
    std::string text;
    if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            std::wstring value(data.data());  // up to its NUL, which a value may lack
            if (type == REG_EXPAND_SZ) {
                const DWORD needed = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
                std::vector<wchar_t> expanded(needed + 1, L'\0');
                if (needed > 0 && ExpandEnvironmentStringsW(value.c_str(), expanded.data(), needed + 1) > 0)
                    value = expanded.data();
            }
            text = Narrow(value);
        }
    }
    RegCloseKey(handle);
    return text;
}

std::string SystemFolder(UINT(WINAPI* get)(wchar_t*, UINT)) {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = get(path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    return Narrow(std::wstring(path, length));
}

}  // namespace

WindowsFolders ComposeWindowsFolders(const WindowsFolderSource& source) {
    // A registry value counts only when it is not empty.
    auto value = [&](bool machine, const char* key, const char* name, const std::string& fallback) {
        std::string text = WithoutTrailingBackslash(source.value(machine, key, name));
        return text.empty() ? fallback : text;
    };
    WindowsFolders f;
    f.windows = WithoutTrailingBackslash(source.windowsFolder);
    if (f.windows.empty()) f.windows = "C:\\Windows";
    f.system = WithoutTrailingBackslash(source.systemFolder);
    if (f.system.empty()) f.system = f.windows + "\\System";
    f.systemDrive = f.windows.size() >= 2 && f.windows[1] == ':' ? f.windows.substr(0, 2) : "C:";

    f.programFiles = value(true, kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
    f.commonFiles = value(true, kCurrentVersion, "CommonFilesDir", f.programFiles + "\\Common Files");
    f.startMenu = value(false, kShellFolders, "Start Menu", f.windows + "\\Start Menu");
    f.programsMenu = value(false, kShellFolders, "Programs", f.startMenu + "\\Programs");
    f.desktop = value(false, kShellFolders, "Desktop", f.windows + "\\Desktop");
    f.sendTo = value(false, kShellFolders, "SendTo", f.windows + "\\SendTo");
    f.startup = value(false, kShellFolders, "Startup", f.programsMenu + "\\StartUp");
    f.myDocuments = value(false, kShellFolders, "Personal", f.systemDrive + "\\My Documents");
    f.appData = value(false, kShellFolders, "AppData", f.windows + "\\Application Data");
    f.commonAppData = f.appData;

    // The machine's common folders replace the user's, each only when it
    // names a folder that exists.
    auto common = [&](const char* name, std::string& folder) {
        std::string text = WithoutTrailingBackslash(source.value(true, kShellFolders, name));
        if (!text.empty() && source.folderExists(text)) folder = text;
    };
    common("Common Start Menu", f.startMenu);
    common("Common Programs", f.programsMenu);
    common("Common Startup", f.startup);
    common("Common Desktop", f.desktop);
    common("Common AppData", f.commonAppData);
    return f;
}

WindowsFolderSource SystemWindowsFolderSource() {
    WindowsFolderSource source;
    source.value = [](bool machine, const std::string& key, const std::string& name) {
        return RegistryText(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key, name);
    };
    source.folderExists = [](const std::string& folder) {
        const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    source.windowsFolder = SystemFolder(GetWindowsDirectoryW);
    source.systemFolder = SystemFolder(GetSystemDirectoryW);
    return source;
}

WindowsFolders ReadWindowsFolders() {
    return ComposeWindowsFolders(SystemWindowsFolderSource());
}

}  // namespace ardeno::installer
