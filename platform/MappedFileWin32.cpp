/*
 * Maps a file read-only on Win32 and hands out one window of it at a time. Open holds the file
 * exclusively, refuses anything but a non-empty disk file, and creates a mapping of its whole
 * size. MapView then maps windows of that mapping at offsets aligned to the allocation
 * granularity. Close releases the view, the mapping and the file in that order, clearing each
 * field only after its release succeeds, so a failed Close can be retried.
 */
#include <windows.h>

#include <string>

#include "platform/MappedFile.h"
#include "platform/PathWin32.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// The system's text for an error (at most 256 characters, the user's
// language), as UTF-8 without the trailing line break.
std::string SystemErrorText(DWORD error) {
    wchar_t buffer[256];
    // Language 0 lets the system choose the language. A failure returns 0, which leads to the
    // numbered fallback.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                                  256, nullptr);
    // System messages end with a line break, some with a space before it.
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' || buffer[length - 1] == L' '))
        --length;
    if (length == 0) return "Error " + std::to_string(error);
    std::string text;
    Utf16ToUtf8(std::wstring_view(buffer, length), text);
    return text;
}

}  // namespace

bool MappedFile::Open(const std::string& pathUtf8) {
    // An object that cannot release its previous file does not take a new one.
    if (!Close()) return false;
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) return false;
    // No sharing: the recording must not change under the mapping.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
        CloseHandle(file);
        return false;
    }
    // Sizes of 0 and 0 map the file at its current size, which the exclusive open keeps fixed.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        CloseHandle(file);
        return false;
    }
    file_ = file;
    mapping_ = mapping;
    size_ = static_cast<uint64_t>(size.QuadPart);
    return true;
}

bool MappedFile::Close() {
    if (view_ != nullptr) {
        if (!UnmapViewOfFile(view_)) return false;
        view_ = nullptr;
        viewLength_ = 0;
    }
    if (mapping_ != nullptr) {
        if (!CloseHandle(static_cast<HANDLE>(mapping_))) return false;
        mapping_ = nullptr;
    }
    if (file_ != nullptr) {
        if (!CloseHandle(static_cast<HANDLE>(file_))) return false;
        file_ = nullptr;
        size_ = 0;
    }
    return true;
}

bool MappedFile::IsOpen() const {
    return file_ != nullptr;
}

const uint8_t* MappedFile::MapView(uint64_t offset, size_t length, std::string& message) {
    if (mapping_ == nullptr) {
        message = SystemErrorText(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Testing offset >= size_ first keeps size_ - offset from wrapping. With a 100000-byte file
    // and a granularity of 65536, offset 65536 allows a length of up to 34464.
    if (length == 0 || offset % ViewAlignment() != 0 || offset >= size_ || length > size_ - offset) {
        message = SystemErrorText(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The 64-bit offset is split into high and low halves: 0x100010000 goes as 1 and 0x10000.
    void* view = MapViewOfFile(static_cast<HANDLE>(mapping_), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                               static_cast<DWORD>(offset & 0xFFFFFFFFu), length);
    if (view == nullptr) {
        message = SystemErrorText(GetLastError());
        return nullptr;
    }
    UnmapView();
    view_ = static_cast<const uint8_t*>(view);
    viewLength_ = length;
    return view_;
}

void MappedFile::UnmapView() {
    if (view_ == nullptr) return;
    UnmapViewOfFile(view_);
    view_ = nullptr;
    viewLength_ = 0;
}

uint32_t MappedFile::AllocationGranularity() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // A reported granularity of zero falls back to the usual 65536.
    return info.dwAllocationGranularity != 0 ? info.dwAllocationGranularity : 65536u;
}

uint32_t MappedFile::ViewAlignment() {
    // MapViewOfFile takes offsets in multiples of the allocation granularity, not of the page
    // size.
    return AllocationGranularity();
}

}  // namespace ardeno
