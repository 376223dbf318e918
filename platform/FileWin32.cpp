/*
 * Reads a file through a Win32 handle at a position the File object keeps itself. Open and
 * LastWriteDosDateTime both use OpenForReading, which converts the UTF-8 path and opens an
 * existing file read-only. Read and ReadAt both go through ReadAtHandle, which sets the system
 * file pointer before every read, so the pointer left by one call never affects the next. Only
 * Read advances position_.
 */
#include <windows.h>

#include <climits>
#include <string>

#include "platform/File.h"
#include "platform/PathWin32.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// Largest single ReadFile request (a DWORD count).
constexpr size_t kMaxTransfer = size_t{1} << 30;

HANDLE OpenForReading(const std::string& pathUtf8, DWORD shareMode) {
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) return INVALID_HANDLE_VALUE;
    return CreateFileW(wide.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Returns the bytes read. That is fewer than count at end of file or on a read error, and 0 when
// the position does not fit the signed LARGE_INTEGER or the seek fails.
size_t ReadAtHandle(HANDLE handle, uint64_t position, void* buffer, size_t count) {
    if (position > static_cast<uint64_t>(LLONG_MAX)) return 0;
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(handle, target, nullptr, FILE_BEGIN)) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        // A request of 3 GiB goes out as three reads of 1 GiB, each fitting the DWORD count.
        size_t chunk = count - done < kMaxTransfer ? count - done : kMaxTransfer;
        DWORD got = 0;
        // A zero-byte success means end of file; without this check the loop would never end
        // there.
        if (!ReadFile(handle, out + done, static_cast<DWORD>(chunk), &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

bool File::Open(const std::string& pathUtf8) {
    Close();
    // No sharing: the recording must not change under the reader.
    HANDLE handle = OpenForReading(pathUtf8, 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Pipes, consoles and devices are refused, so Size and positioned reads refer to a file on
    // disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    handle_ = handle;
    position_ = 0;
    return true;
}

void File::Close() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
    position_ = 0;
}

bool File::IsOpen() const {
    return handle_ != nullptr;
}

uint64_t File::Size() const {
    if (handle_ == nullptr) return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size) || size.QuadPart < 0) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

bool File::Seek(uint64_t position) {
    if (handle_ == nullptr) return false;
    // Only the stored position changes. The next Read seeks to it, and a position past the end
    // makes that Read return 0.
    position_ = position;
    return true;
}

uint64_t File::Tell() const {
    return position_;
}

size_t File::Read(void* buffer, size_t count) {
    if (handle_ == nullptr) return 0;
    size_t got = ReadAtHandle(static_cast<HANDLE>(handle_), position_, buffer, count);
    position_ += got;
    return got;
}

size_t File::ReadAt(uint64_t position, void* buffer, size_t count) {
    if (handle_ == nullptr) return 0;
    return ReadAtHandle(static_cast<HANDLE>(handle_), position, buffer, count);
}

bool File::LastWriteDosDateTime(const std::string& pathUtf8, uint16_t& dosDate, uint16_t& dosTime) {
    // Read and write sharing lets the time be read while another program has the file open.
    HANDLE handle = OpenForReading(pathUtf8, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FILETIME written;
    FILETIME local;
    WORD date = 0;
    WORD time = 0;
    // The stored time is UTC and becomes local time before the DOS conversion. The outputs are
    // written only when all three steps succeed.
    bool ok = GetFileTime(handle, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
              FileTimeToDosDateTime(&local, &date, &time);
    CloseHandle(handle);
    if (!ok) return false;
    dosDate = date;
    dosTime = time;
    return true;
}

void DebugOutput(const char* text) {
    if (text != nullptr) OutputDebugStringA(text);
}

}  // namespace ardeno
