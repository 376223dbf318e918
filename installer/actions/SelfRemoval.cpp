#include "installer/actions/SelfRemoval.h"

#include <windows.h>

#include "installer/actions/AnsiText.h"

namespace ardeno::installer {

std::string OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

SelfRemovalResult RemoveInstallerFiles(SupportLibrary& library, TempFolder& temp, const std::string& programUtf8,
                                       const RestartSchedule& schedule) {
    SelfRemovalResult result;
    library.Unload();
    result.temporaryFilesRemoved = temp.Remove();
    if (!programUtf8.empty()) result.program = DeleteInstalledFile(programUtf8, schedule);
    return result;
}

}  // namespace ardeno::installer
