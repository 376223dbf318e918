/*
 * Implements the FileSystem.h calls with Win32 wide-character calls, turning each UTF-8 path into
 * a Win32 path with Utf8PathToWin32. When that conversion fails, ReplaceFileWith, RemoveFile and
 * FileCreationTime set ERROR_INVALID_NAME so that LastErrorText has a matching cause.
 * SystemErrorText formats any Win32 code, and LastErrorText applies it to GetLastError.
 */
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "platform/PathWin32.h"
#include "platform/Utf16.h"

namespace ardeno {

std::string DriveRootPath(char letter) {
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return {};
    // The letter keeps its case: 'e' gives "e:\".
    std::string root(1, letter);
    root += ":\\";
    return root;
}

std::string NativePath(std::string path) {
    // Paths pass through unchanged.
    return path;
}

bool CreateFolder(const std::string& pathUtf8) {
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) return false;
    // An existing folder makes CreateDirectoryW fail, so this returns false.
    return CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size) {
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) return WriteOutcome::kNotOpened;
    // Share mode 0 keeps other openers out while writing, and CREATE_ALWAYS truncates an existing
    // file.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WriteOutcome::kNotOpened;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        // Chunks are capped at 1 GiB, so the DWORD cast below never loses bits.
        size_t chunk = size - done < (size_t{1} << 30) ? size - done : (size_t{1} << 30);
        DWORD put = 0;
        // A write that reports zero bytes counts as a failure, so the loop cannot spin.
        if (!WriteFile(handle, in + done, static_cast<DWORD>(chunk), &put, nullptr) || put == 0) {
            ok = false;
            break;
        }
        done += put;
    }
    // Buffered data of a removable drive may only fail here. Only disk files
    // are flushed: on a pipe the flush would wait for the reader.
    if (ok && GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle)) ok = false;
    // The handle is closed even after a failed write, and a failed close also yields kFailed.
    if (!CloseHandle(handle)) ok = false;
    return ok ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

bool ReplaceFileWith(const std::string& fromUtf8, const std::string& toUtf8) {
    std::wstring from, to;
    if (!Utf8PathToWin32(fromUtf8, from) || !Utf8PathToWin32(toUtf8, to)) {
        // A conversion failure sets no error itself, so one is set here for LastErrorText.
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Write-through: the rename is on the device when this returns, as the
    // data was flushed before it.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& pathUtf8) {
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return DeleteFileW(wide.c_str()) != 0;
}

bool FileCreationTime(const std::string& pathUtf8, int64_t& fileTime) {
    std::wstring wide;
    if (!Utf8PathToWin32(pathUtf8, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    // The two 32-bit halves join into one 64-bit count of 100 ns units.
    fileTime = static_cast<int64_t>((static_cast<uint64_t>(data.ftCreationTime.dwHighDateTime) << 32) |
                                    data.ftCreationTime.dwLowDateTime);
    return true;
}

std::string LastErrorText() {
    return SystemErrorText(GetLastError());
}

std::string SystemErrorText(unsigned long error) {
    wchar_t* buffer = nullptr;
    // FormatMessageW allocates the buffer, which LocalFree releases below. Language 0 lets the
    // system choose the language.
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        // The system's texts end in a line break.
        while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' || buffer[length - 1] == L' '))
            --length;
        Utf16ToUtf8(std::wstring_view(buffer, length), text);
    }
    if (buffer != nullptr) LocalFree(buffer);
    // A code with no system text gives "error <code>", for example "error 5".
    if (text.empty()) text = "error " + std::to_string(error);
    return text;
}

}  // namespace ardeno
