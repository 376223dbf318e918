#pragma once
#include <cstddef>
#include <string>

namespace ardeno {

// The root folder of a drive letter, ending in a separator: "X:\" on Windows.
// On POSIX the folder named by the environment variable ARDENO_DRIVE_<X>
// (upper-case letter) stands in for the drive, so the camera's drive can be a
// temporary folder. Empty when `letter` is not a letter or has no folder.
std::string DriveRootPath(char letter);

// A path written with backslashes as the system wants it ("/" on POSIX).
std::string NativePath(std::string path);

// Creates one folder; false when it cannot be created, also when it exists.
bool CreateFolder(const std::string& pathUtf8);

enum class WriteOutcome {
    kWritten,    // every byte written and the file closed
    kNotOpened,  // the file could not be created or truncated
    kFailed,     // opened, but a write or the close failed
};

// Creates or truncates a file and writes `size` bytes into it. A partly
// written file is left as it is.
WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size);

}  // namespace ardeno
