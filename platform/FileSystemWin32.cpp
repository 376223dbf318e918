#include <windows.h>

#include <climits>
#include <cstdint>

#include "platform/FileSystem.h"

namespace ardeno {

namespace {

bool Utf8ToWide(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<size_t>(needed));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) == needed;
}

}  // namespace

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
    if (!Utf8ToWide(pathUtf8, wide) || wide.empty()) return false;
    return CreateDirectoryW(wide.c_str(), nullptr) != 0;
}

WriteOutcome WriteNewFile(const std::string& pathUtf8, const void* data, size_t size) {
    std::wstring wide;
    if (!Utf8ToWide(pathUtf8, wide) || wide.empty()) return WriteOutcome::kNotOpened;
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
    // Buffered data of a removable drive may only fail here.
    if (ok && !FlushFileBuffers(handle)) ok = false;
    if (!CloseHandle(handle)) ok = false;
    return ok ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

}  // namespace ardeno
