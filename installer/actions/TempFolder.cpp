/*
 * Makes and removes the installer's private temporary folder. Create tries up to 100 random names
 * until CreateDirectoryW makes a new folder, and keeps its UTF-8 path, with a trailing backslash,
 * in path_. UniquePath finds free names inside it through NumberedName. Remove passes the folder
 * without that backslash to RemoveFolderTree, which deletes depth-first.
 */
#include "installer/actions/TempFolder.h"

#include <windows.h>
// clang-format off
#include <bcrypt.h>
// clang-format on

#include <cstdint>
#include <cstdio>

#include "installer/actions/AnsiText.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

// True for any existing entry, whether a file or a folder.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RandomName(std::wstring& name) {
    uint8_t bytes[12];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    // 8 + 24 + 1 = 33 characters: the 7-character prefix, two hex digits for each of the 12 bytes,
    // and the NUL.
    wchar_t text[8 + 2 * sizeof bytes + 1];
    int at = std::swprintf(text, 9, L"qsetup-");
    // Each byte adds two lowercase digits, so 0x0a becomes "0a". `at` counts the characters
    // written so far.
    for (uint8_t b : bytes) at += std::swprintf(text + at, 3, L"%02x", b);
    name.assign(text, static_cast<size_t>(at));
    return true;
}

}  // namespace

std::string NumberedName(const std::string& name, unsigned number) {
    const size_t dot = name.rfind('.');
    const std::string digits = std::to_string(number);
    if (dot == std::string::npos) return name + digits;
    return name.substr(0, dot) + digits + name.substr(dot);
}

bool TempFolder::Create(const std::string& parentUtf8) {
    Remove();
    std::wstring parent;
    if (parentUtf8.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        // A length over MAX_PATH means the path did not fit the buffer.
        if (length == 0 || length > MAX_PATH) return false;
        parent.assign(temp, length);
    } else if (!Utf8PathToUtf16(parentUtf8, parent)) {
        return false;
    }
    if (parent.back() != L'\\') parent += L'\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name;
        if (!RandomName(name)) return false;
        // Fails when the name exists: someone else's folder is never taken.
        if (CreateDirectoryW((parent + name).c_str(), nullptr)) {
            path_ = Narrow(parent + name + L'\\');
            return true;
        }
        // Any error other than a taken name ends the attempts at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

std::string TempFolder::UniquePath(const std::string& name) const {
    std::string path = path_ + name;
    // For example, "readme.txt" with readme.txt and readme2.txt already present gives readme3.txt.
    for (unsigned number = 2; Exists(Wide(path)); ++number) path = path_ + NumberedName(name, number);
    return path;
}

bool RemoveFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // Read-only entries are made writable first so that the deletes below can succeed.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileW(path.c_str());
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A linked folder is removed as a link only, so what it points to is left alone.
                RemoveDirectoryW(path.c_str());
            } else {
                RemoveFolderTree(path);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Failed deletes inside are not reported one by one. A folder left non-empty fails
    // RemoveDirectoryW, yet the result is still true if the folder is gone anyway.
    return RemoveDirectoryW(folder.c_str()) != 0 || !Exists(folder);
}

bool TempFolder::Remove() {
    if (path_.empty()) return true;
    std::wstring folder = Wide(path_);
    // Drops the trailing backslash. path_ is cleared only after success, so a failed removal can
    // be tried again.
    folder.pop_back();
    if (!RemoveFolderTree(folder)) return false;
    path_.clear();
    return true;
}

}  // namespace ardeno::installer
