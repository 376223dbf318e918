#include "platform/PathWin32.h"

#include <windows.h>

#include "platform/Utf16.h"

namespace ardeno {

bool Utf8PathToWin32(std::string_view pathUtf8, std::wstring& path) {
    if (!Utf8PathToUtf16(pathUtf8, path)) return false;
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return true;
    // The prefix turns off the system's own clean-up of the path: do it here.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return true;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return true;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0) {
        path = L"\\\\?\\UNC\\" + full.substr(2);
    } else if (full.size() >= 3 && full[1] == L':') {
        path = L"\\\\?\\" + full;
    }
    return true;
}

std::wstring RunningProgramPath() {
    // The buffer grows until the whole path fits: a program installed deeper
    // than MAX_PATH still finds its own file.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace ardeno
