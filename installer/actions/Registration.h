#pragma once
// Registration of installed type libraries and self-registering libraries.
#include <string>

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

}  // namespace ardeno::installer
