/*
 * Restarts Windows by first enabling the shutdown privilege in this process's token and then
 * requesting a planned reboot, reporting failures as the system's message text.
 */
#include "installer/actions/Restart.h"

#include <windows.h>

#include "installer/actions/AnsiText.h"

namespace ardeno::installer {

std::string EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    // TOKEN_QUERY is needed besides the right to adjust privileges; once opened, the token is
    // closed on every path.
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
    // Without EWX_FORCE, running programs are asked to close rather than forced; the reason codes
    // mark a planned installation.
    if (!ExitWindowsEx(EWX_REBOOT,
                       SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED))
        return SystemErrorText(GetLastError());
    return {};
}

}  // namespace ardeno::installer
