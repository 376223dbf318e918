#include "installer/actions/Restart.h"

#include <windows.h>

#include "installer/actions/AnsiText.h"

namespace ardeno::installer {

std::string EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return SystemErrorText(GetLastError());
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    std::string error;
    if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
        error = SystemErrorText(GetLastError());
    } else if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
        error = SystemErrorText(GetLastError());
    } else if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        // The call succeeds even when the token does not hold the privilege.
        error = SystemErrorText(ERROR_NOT_ALL_ASSIGNED);
    }
    CloseHandle(token);
    return error;
}

std::string RestartWindows() {
    const std::string privilege = EnableShutdownPrivilege();
    if (!privilege.empty()) return privilege;
    if (!ExitWindowsEx(EWX_REBOOT,
                       SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED))
        return SystemErrorText(GetLastError());
    return {};
}

DeleteOutcome RemoveOwnProgram(const RestartSchedule& schedule) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return DeleteOutcome::kFailed;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return DeleteInstalledFile(Narrow(path), schedule);
}

}  // namespace ardeno::installer
