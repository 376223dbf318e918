#include <windows.h>

#include <climits>
#include <cwchar>
#include <string>

#include "platform/Profile.h"

namespace ardeno {

namespace {

bool Utf8ToWide(const char* text, std::wstring& wide) {
    wide.clear();
    if (text == nullptr) return false;
    size_t size = std::char_traits<char>::length(text);
    if (size == 0) return true;
    if (size > static_cast<size_t>(INT_MAX)) return false;
    int length = static_cast<int>(size);
    int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<size_t>(needed));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, wide.data(), needed) == needed;
}

}  // namespace

int32_t ProfileFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const {
    std::wstring file, sectionW, keyW;
    if (!Utf8ToWide(path_.c_str(), file) || file.empty() || !Utf8ToWide(section, sectionW) || !Utf8ToWide(key, keyW)) {
        return defaultValue;
    }
    // The UINT result carries the signed value.
    return static_cast<int32_t>(GetPrivateProfileIntW(sectionW.c_str(), keyW.c_str(), defaultValue, file.c_str()));
}

bool ProfileFile::WriteInt(const char* section, const char* key, int32_t value) const {
    std::wstring file, sectionW, keyW;
    if (!Utf8ToWide(path_.c_str(), file) || file.empty() || !Utf8ToWide(section, sectionW) || !Utf8ToWide(key, keyW)) {
        return false;
    }
    wchar_t number[16];
    std::swprintf(number, 16, L"%d", static_cast<int>(value));
    return WritePrivateProfileStringW(sectionW.c_str(), keyW.c_str(), number, file.c_str()) != 0;
}

}  // namespace ardeno
