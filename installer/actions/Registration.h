#pragma once
// Registration of installed type libraries and self-registering libraries,
// and its undoing when installed files are removed.
#include <string>

#include "installer/core/UninstallPlan.h"

namespace ardeno::installer {

struct LibraryRegistration {
    bool registered = false;
    // A type library that failed: "An error occurred while trying to register
    // the type library " + path + ":\r\r" + error text. A library that cannot
    // be loaded, or whose DllRegisterServer is missing or fails: empty (not
    // reported).
    std::string error;
};

// ".tlb" as a type library (help folder: its folder), any other file loaded
// from its full path and its DllRegisterServer called (success: result 0),
// then unloaded.
LibraryRegistration RegisterLibrary(const std::string& pathUtf8);

// Removes installed files by the rules of deleting a file (emptied folders
// go too; a file in use goes at the next start of Windows), a registered
// library's registration undone first.
class SystemFileRemover final : public FileRemover {
public:
    RemoveOutcome Remove(const std::string& pathUtf8) override;
    // A type library unregistered, any other library's DllUnregisterServer
    // called; true also when there is nothing to undo.
    bool Unregister(const std::string& pathUtf8) override;
};

}  // namespace ardeno::installer
