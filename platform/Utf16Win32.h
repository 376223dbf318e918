#pragma once
// UTF-8 inside the program, UTF-16 at the Win32 boundary (Windows only).
#include <windows.h>

#include <climits>
#include <string>

namespace ardeno {

// False when the text is not valid UTF-8 (or too long for the API).
inline bool Utf8ToWide(const std::string& text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<size_t>(needed));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) == needed;
}

}  // namespace ardeno
