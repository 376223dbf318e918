#include <windows.h>

#include "clock_tool/OstelIni.h"
#include "winui/Text.h"

namespace ardeno {

std::string LocateIniFile() {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return {};
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    std::wstring current;
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed > 0) {
        current.resize(needed);
        const DWORD length = GetCurrentDirectoryW(needed, current.data());
        current.resize(length < needed ? length : 0);
    }
    const std::wstring path = ChooseIniPath(program, current, [](const std::wstring& candidate) {
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    });
    return winui::WideToUtf8(path);
}

}  // namespace ardeno
