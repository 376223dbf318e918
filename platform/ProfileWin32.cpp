/*
 * Forwards integer settings to the Win32 private-profile functions after converting the path,
 * section and key from UTF-8. Text that is not valid UTF-8 makes a read return the default and a
 * write fail.
 */
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/Profile.h"
#include "platform/Utf16.h"

namespace ardeno {

namespace {

// Section and key names: refused when absent or not valid UTF-8.
bool Utf8Argument(const char* text, std::wstring& wide) {
    return text != nullptr && Utf8ToUtf16(text, wide);
}

}  // namespace

int32_t ProfileFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const {
    std::wstring file, sectionW, keyW;
    if (!Utf8PathToUtf16(path_, file) || !Utf8Argument(section, sectionW) || !Utf8Argument(key, keyW)) {
        return defaultValue;
    }
    // The UINT result carries the signed value.
    return static_cast<int32_t>(GetPrivateProfileIntW(sectionW.c_str(), keyW.c_str(), defaultValue, file.c_str()));
}

bool ProfileFile::WriteInt(const char* section, const char* key, int32_t value) const {
    std::wstring file, sectionW, keyW;
    if (!Utf8PathToUtf16(path_, file) || !Utf8Argument(section, sectionW) || !Utf8Argument(key, keyW)) {
        return false;
    }
    wchar_t number[16];
    // Sixteen characters hold the longest int, "-2147483648", with its terminator.
    std::swprintf(number, 16, L"%d", static_cast<int>(value));
    return WritePrivateProfileStringW(sectionW.c_str(), keyW.c_str(), number, file.c_str()) != 0;
}

}  // namespace ardeno
