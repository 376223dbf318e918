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
    kWritten,    // every byte written, on the device and the file closed
    kNotOpened,  // the file could not be created or truncated
    kFailed,     // opened, but a write, the flush or the close failed
};

// The one whole-file writer: creates or truncates a file, writes `size`
// bytes (short writes are continued), flushes the file to its device
// (fsync, FlushFileBuffers: a removable drive may report a lost write only
// then) and closes it. A partly written file is left as it is.
WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size);

}  // namespace ardeno
