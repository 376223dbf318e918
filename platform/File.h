#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace ardeno {

// A read-only file handle (Win32 CreateFileW with no sharing, or POSIX open).
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& pathUtf8);
    void Close();
    bool IsOpen() const;
    uint64_t Size() const;
    bool Seek(uint64_t position);
    uint64_t Tell() const;
    // Reads up to `count` bytes; returns how many were read.
    size_t Read(void* buffer, size_t count);
    // Reads at an absolute position without moving the logical position.
    size_t ReadAt(uint64_t position, void* buffer, size_t count);

    // Last-write date and time of a file as packed DOS words; false when the
    // file cannot be opened.
    static bool LastWriteDosDateTime(const std::string& pathUtf8, uint16_t& dosDate, uint16_t& dosTime);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    uint64_t position_ = 0;
};

// Debugger output (OutputDebugString on Windows; stderr on POSIX when
// ARDENO_DEBUG_OUTPUT is set).
void DebugOutput(const char* text);

// WriteNewFile for callers that need no difference between the failures.
inline bool WriteWholeFile(const std::string& pathUtf8, const void* data, size_t size) {
    return WriteNewFile(pathUtf8, data, size) == WriteOutcome::kWritten;
}

}  // namespace ardeno
