#pragma once
// What the installer leaves behind when its window goes: nothing but a
// program file that Windows deletes at the next start.
#include <string>

#include "installer/actions/FileActions.h"
#include "installer/actions/SupportLibrary.h"
#include "installer/actions/TempFolder.h"

namespace ardeno::installer {

// The running program's own path (UTF-8).
std::string OwnProgramPath();

struct SelfRemovalResult {
    bool temporaryFilesRemoved = false;
    DeleteOutcome program = DeleteOutcome::kFailed;
};

// Unloads the support library first (its file lies in the temporary
// folder), deletes the temporary folder with every extracted file, then
// deletes the program file by the rules of deleting an installed file:
// while it runs, that schedules it for the next start of Windows.
SelfRemovalResult RemoveInstallerFiles(SupportLibrary& library, TempFolder& temp, const std::string& programUtf8,
                                       const RestartSchedule& schedule = SystemRestartSchedule());

}  // namespace ardeno::installer
