#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "installer/core/InstallModel.h"
#include "installer/core/Placeholders.h"

namespace ardeno::installer {

struct CopyWork {
    std::string target;
    uint16_t fileIndex = 0;
    bool shared = false;
    uint8_t replaceRule = 0;
    bool noLog = false;
    bool registerAfter = false;
};

struct ShortcutWork {
    uint16_t targetIndex = 0;
    std::string folder;
    std::string path;  // the ".lnk" file
    std::string customName;
    std::string description;
    std::string arguments;
    uint8_t iconIndex = 0;
    uint16_t iconFileIndex = kNoFileIndex;
};

struct UrlWork {
    std::string url;
    std::string baseName;
    std::string path;  // the ".url" file
    uint8_t iconIndex = 0;
    uint16_t iconFileIndex = kNoFileIndex;
};

struct WorkLists {
    std::vector<CopyWork> copies;  // by file index, equal indexes in the order met
    // Target path of each file index; empty: not installed.
    std::vector<std::string> destinations;
    std::vector<ShortcutWork> shortcuts;
    int desktopShortcut = -1;  // index into shortcuts, -1: none
    std::vector<UrlWork> urls;
    uint64_t totalSize = 0;  // the file items' sizes
    std::string error;       // not empty: a damaged package, nothing else is set

    const std::string& Destination(uint16_t fileIndex) const;
};

// Resolves the top-level folder names of every tree; each folder takes the
// common flag of its top-level folder.
void ResolveFolderNames(std::vector<Component>& components, const Placeholders& placeholders);

// The work of the selected and required components: each tree depth-first,
// a folder's children before its own items. Portable installations take
// file items only.
WorkLists BuildWorkLists(const std::vector<Component>& components, const std::vector<PackagedFile>& files,
                         bool portable);

// The uninstaller goes first: "UnVantleV.exe" (the last file) from Windows 6
// on, "UnVantle.exe" (the one before) before that; shared, only if newer.
void AddUninstaller(WorkLists& lists, const std::vector<PackagedFile>& files, const std::string& windowsFolder,
                    int windowsMajor);

struct UninstallShortcutTexts {
    std::string nameText;         // package text 65, %s = product name
    std::string descriptionText;  // package text 59, %s = product title
    std::string productName;
    std::string productTitle;
};

// The uninstall shortcut in %APPMENU%, aimed at the uninstaller that
// AddUninstaller put first; none when %APPMENU% is not defined.
void AddUninstallShortcut(WorkLists& lists, const Placeholders& placeholders, const std::string& logPath,
                          const UninstallShortcutTexts& texts);

// folder\name.lnk from the custom name, or from the target's file name with
// its extension changed.
std::string ShortcutPath(const std::string& folder, const std::string& targetName, const std::string& customName);

}  // namespace ardeno::installer
