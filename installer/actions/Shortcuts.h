#pragma once
// Shell shortcuts (.lnk through the shell's link object) and internet
// shortcuts (.url text files).
#include <string>

namespace ardeno::installer {

// All texts UTF-8.
struct ShellLink {
    std::string linkPath;  // the .lnk file
    std::string targetPath;
    std::string arguments;      // placeholders already expanded
    std::string workingFolder;  // FolderOf(targetPath) by rule
    std::string description;
    std::string iconPath;  // empty: no icon set
    int iconIndex = 0;
};

// Which icon a shortcut shows: its target's own when the icon file index is
// 0xFFFF, else the installed icon file; none (empty path, index 0) when that
// file is not installed.
struct ShortcutIcon {
    std::string path;
    int index = 0;
};
ShortcutIcon ChooseShortcutIcon(unsigned iconFileIndex, int iconIndex, const std::string& targetPath,
                                const std::string* installedIconFile);

// Saves the link; its folder must exist. Empty on success, else "Cannot
// create IShellLink", "Cannot create IPersistFile" or "Cannot save " + path.
std::string CreateShellLink(const ShellLink& link);

// Writes "[InternetShortcut]", "URL=" and, with an icon file, "IconFile="
// and "IconIndex=" in the ANSI code page. Empty on success, else the message.
std::string WriteInternetShortcut(const std::string& pathUtf8, const std::string& urlUtf8,
                                  const std::string& iconFileUtf8, int iconIndex);

}  // namespace ardeno::installer
