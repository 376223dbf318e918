#pragma once
#include <cstddef>
#include <cstdint>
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

// Renames `fromUtf8` to `toUtf8` in one step, replacing a file of that name
// (rename; MoveFileExW with MOVEFILE_REPLACE_EXISTING): a reader sees the old
// file or the new one, never a part. Both must be on the same volume.
bool ReplaceFileWith(const std::string& fromUtf8, const std::string& toUtf8);

// Deletes a file; false when it cannot be deleted or does not exist.
bool RemoveFile(const std::string& pathUtf8);

// The file's creation time as a Windows file time (100 ns units since 1601).
// POSIX file systems that keep no birth time give the last change of content.
bool FileCreationTime(const std::string& pathUtf8, int64_t& fileTime);

// The system's text for the last error of the calling thread (errno,
// GetLastError). Read it right after the call that failed: any later system
// call may change it.
std::string LastErrorText();

#ifdef _WIN32
// The system's text for a Win32 error code.
std::string SystemErrorText(unsigned long error);
#endif

}  // namespace ardeno
