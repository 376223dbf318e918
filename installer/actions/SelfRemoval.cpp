/*
 * Removes what the installer unpacked and then its own program file, reporting the result of each.
 */
#include "installer/actions/SelfRemoval.h"

#include <windows.h>

#include "installer/actions/AnsiText.h"
#include "platform/PathWin32.h"

namespace ardeno::installer {

std::string OwnProgramPath() {
    return Narrow(RunningProgramPath());
}

SelfRemovalResult RemoveInstallerFiles(SupportLibrary& library, TempFolder& temp, const std::string& programUtf8,
                                       const RestartSchedule& schedule) {
    SelfRemovalResult result;
    library.Unload();
    result.temporaryFilesRemoved = temp.Remove();
    // An empty program path skips this deletion and leaves program at its default kFailed.
    if (!programUtf8.empty()) result.program = DeleteInstalledFile(programUtf8, schedule);
    return result;
}

}  // namespace ardeno::installer
