#include <windows.h>

#include <cstdint>

#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace ardeno {

std::string DriveRootPath(char letter) {
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return {};
    std::string root(1, letter);
    root += ":\\";
    return root;
}

std::string NativePath(std::string path) {
    return path;
}

bool CreateFolder(const std::string& pathUtf8) {
    std::wstring wide;
    if (!Utf8PathToUtf16(pathUtf8, wide)) return false;
    return CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size) {
    std::wstring wide;
    if (!Utf8PathToUtf16(pathUtf8, wide)) return WriteOutcome::kNotOpened;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WriteOutcome::kNotOpened;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        size_t chunk = size - done < (size_t{1} << 30) ? size - done : (size_t{1} << 30);
        DWORD put = 0;
        if (!WriteFile(handle, in + done, static_cast<DWORD>(chunk), &put, nullptr) || put == 0) {
            ok = false;
            break;
        }
        done += put;
    }
    // Buffered data of a removable drive may only fail here. Only disk files
    // are flushed: on a pipe the flush would wait for the reader.
    if (ok && GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle)) ok = false;
    if (!CloseHandle(handle)) ok = false;
    return ok ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

}  // namespace ardeno
