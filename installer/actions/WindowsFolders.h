#pragma once
// The system folders behind the built-in placeholders, read from the
// registry with their defaults. All paths UTF-8, no trailing backslash.
#include <functional>
#include <string>

namespace ardeno::installer {

struct WindowsFolders {
    std::string programFiles;   // %PROGRAMFILES%
    std::string commonFiles;    // %COMMONFILES%
    std::string startMenu;      // %STARTMENU%
    std::string programsMenu;   // %PROGRAMSMENU%
    std::string desktop;        // %DESKTOP%
    std::string sendTo;         // %SENDTO%
    std::string startup;        // %STARTUP%
    std::string myDocuments;    // %MYDOCUMENTS%
    std::string appData;        // %APPDATAROOT%
    std::string commonAppData;  // %COMMONAPPDATAROOT%
    std::string windows;        // %WINDOWS%
    std::string system;         // %SYSTEM%
    std::string systemDrive;    // %SYSTEMDRIVE%, "C:"
};

// Where the folders come from; the system's in ReadWindowsFolders, a
// double in tests.
struct WindowsFolderSource {
    // A text value (empty when missing): machine = HKEY_LOCAL_MACHINE, else
    // HKEY_CURRENT_USER.
    std::function<std::string(bool machine, const std::string& key, const std::string& name)> value;
    std::function<bool(const std::string& folder)> folderExists;
    std::string windowsFolder;  // empty: unknown
    std::string systemFolder;
};

WindowsFolders ComposeWindowsFolders(const WindowsFolderSource& source);
WindowsFolderSource SystemWindowsFolderSource();
WindowsFolders ReadWindowsFolders();

}  // namespace ardeno::installer
