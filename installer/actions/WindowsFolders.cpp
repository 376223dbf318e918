/*
 * Reads the system values that the built-in placeholders need. RegistryText reads one text value
 * with a size query followed by a data query, and expands REG_EXPAND_SZ values. FolderFrom calls a
 * Windows folder getter into a MAX_PATH buffer. Both convert the result to UTF-8 and give an empty
 * text on any failure.
 */
#include "installer/actions/WindowsFolders.h"

#include <windows.h>

#include <vector>

#include "installer/actions/AnsiText.h"

namespace ardeno::installer {

namespace {

std::string RegistryText(HKEY root, const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return {};
    const std::wstring valueName = Wide(name);
    DWORD type = 0, size = 0;
    std::string text;
    if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // The buffer gets one zeroed character more than the reported size (10 bytes gives 6
        // characters), so a value stored without its NUL still ends in one.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            std::wstring value(data.data());  // up to its NUL, which a value may lack
            if (type == REG_EXPAND_SZ) {
                const DWORD needed = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
                // The first call returns the size needed, including the NUL. If the expansion
                // fails, the unexpanded text is kept.
                std::vector<wchar_t> expanded(needed + 1, L'\0');
                if (needed > 0 && ExpandEnvironmentStringsW(value.c_str(), expanded.data(), needed + 1) > 0)
                    value = expanded.data();
            }
            text = Narrow(value);
        }
    }
    // Reached on every path after a successful open, so the key handle is always closed.
    RegCloseKey(handle);
    return text;
}

std::string FolderFrom(UINT(WINAPI* get)(wchar_t*, UINT)) {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = get(path, MAX_PATH + 1);
    // The getter returns the length without the NUL, or the size it needs when the path does not
    // fit.
    if (length == 0 || length > MAX_PATH) return {};
    return Narrow(std::wstring(path, length));
}

}  // namespace

std::string WindowsSystemFolders::RegistryString(RegistryRoot root, const std::string& key, const std::string& value) {
    return RegistryText(root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key, value);
}

std::string WindowsSystemFolders::WindowsFolder() {
    return FolderFrom(GetWindowsDirectoryW);
}

std::string WindowsSystemFolders::SystemFolder() {
    return FolderFrom(GetSystemDirectoryW);
}

bool WindowsSystemFolders::FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace ardeno::installer
