/*
 * Finds this process's ini path: it reads the current directory, tests each candidate by opening
 * it for reading, and returns the result as UTF-8.
 */
#include <windows.h>

#include "clock_tool/OstelIni.h"
#include "winui/DrawnIcon.h"
#include "winui/Text.h"

namespace ardeno {

std::string LocateIniFile() {
    const std::wstring program = winui::RunningProgramPath();
    // An unknown program path gives an empty result.
    if (program.empty()) return {};
    std::wstring current;
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed > 0) {
        current.resize(needed);
        const DWORD length = GetCurrentDirectoryW(needed, current.data());
        // If the directory grew between the two calls, the second returns a size not below needed,
        // and the current directory is left out.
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
