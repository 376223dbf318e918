#pragma once
#include <string>

namespace ardeno::installer {

// A single name the package gives a file or folder: false for anything that
// could reach outside its folder or name a device (separators, "..", drives,
// colons, reserved device names, control characters, wildcards, empty).
bool IsSafeName(const std::string& name);
// A top-level folder name: a placeholder (%NAME%) then, after a backslash,
// safe names separated by backslashes.
bool IsSafeTopFolder(const std::string& name);

}  // namespace ardeno::installer
