#pragma once

namespace ardeno::installer {

// What "installer.exe PACKAGE /silent" ends with, for deployment tools.
enum class ExitCode : int {
    kInstalled = 0,
    kPackageUnreadable = 1,  // damaged package, missing volume
    kCancelled = 2,
    kRefused = 3,  // update rules, support library, no administrator rights
    kFailed = 4,   // failed while installing; the message names the file or key
    kPrerequisiteMissing = 5,
    kInstalledRestartNeeded = 3010,
};

}  // namespace ardeno::installer
