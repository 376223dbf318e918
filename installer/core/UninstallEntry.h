#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/RegistryScript.h"
#include "installer/core/WorkLists.h"

namespace ardeno::installer {

// Where installations record their logs: value = product name, data = log path.
inline constexpr char kInstallationRecordKey[] = "Software\\Nalbrook\\Hestrel";
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

struct RegistryValue {
    std::string name;
    bool isDword = false;
    std::string text;
    uint32_t dword = 0;
};

struct UninstallEntryInput {
    std::string productName;
    std::string productTitle;
    std::string version;
    std::string publisher;
    std::string productAddress;
    std::string publisherAddress;
    std::string uninstallerPath;
    std::string logPath;
    std::string appFolder;             // the resolved %APPFOLDER%
    std::string displayIcon;           // empty: none (see DisplayIcon)
    uint64_t totalSize = 0;            // bytes of the selected and required files
    int year = 0, month = 0, day = 0;  // today
};

// The values of the uninstall entry (HKEY_LOCAL_MACHINE, kUninstallKey +
// product name), in the order they are written.
std::vector<RegistryValue> UninstallEntryValues(const UninstallEntryInput& input);

// The installation record's line and one line per uninstall entry value,
// as the log's registry section holds them.
void RecordUninstallEntry(const UninstallEntryInput& input, RegistryRecordList& records);

// "path,index" of the desktop shortcut's icon when its target is installed:
// the target's own icon, or the installed icon file. Empty otherwise.
std::string DisplayIcon(const WorkLists& lists);

// The uninstall program line of the log: the installed path, quoted when it
// holds a blank, a blank and the parameters.
std::string UninstallCommandLine(const std::string& installedPath, const std::string& parameters);

// A shortcut's working folder: the target's folder, with its backslash
// only when it is a drive root.
std::string WorkingFolder(const std::string& targetPath);

// The text of an internet shortcut; the icon lines only with an icon path.
std::string InternetShortcutText(const std::string& url, const std::string& iconPath, int iconIndex);

}  // namespace ardeno::installer
