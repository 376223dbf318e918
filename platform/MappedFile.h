#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ardeno {

// A file opened for reading (no sharing) with a read-only mapping of the
// whole file, viewed one window at a time (Win32 CreateFileMapping and
// MapViewOfFile; POSIX mmap).
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens the file and creates the mapping; false on failure. Only
    // non-empty regular files can be mapped.
    bool Open(const std::string& pathUtf8);
    // Unmaps the view and closes the mapping and the file; false when any
    // of the three fails (the file then counts as still open).
    bool Close();
    bool IsOpen() const;
    uint64_t Size() const { return size_; }

    // Replaces the current view with `length` bytes at `offset` (a multiple
    // of ViewAlignment(), lying inside the file); nullptr on failure, with
    // the system's text for the error in `message`. The new view is mapped
    // before the old one goes, so on failure the previous view stays valid.
    const uint8_t* MapView(uint64_t offset, size_t length, std::string& message);
    void UnmapView();
    const uint8_t* View() const { return view_; }

    static uint32_t AllocationGranularity();
    // The offsets MapView accepts are multiples of this: the allocation
    // granularity on Windows, the page size on POSIX.
    static uint32_t ViewAlignment();

private:
#ifdef _WIN32
    void* file_ = nullptr;
    void* mapping_ = nullptr;
#else
    int fd_ = -1;
#endif
    const uint8_t* view_ = nullptr;
    size_t viewLength_ = 0;
    uint64_t size_ = 0;
};

}  // namespace ardeno
