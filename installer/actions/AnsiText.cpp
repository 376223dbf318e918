/*
 * Converts text between the system ANSI code page, UTF-16 and UTF-8. The ANSI and UTF-8 pairs go
 * through UTF-16, and empty input or a conversion the API rejects gives an empty string.
 */
#include "installer/actions/AnsiText.h"

#include <windows.h>

#include "platform/Utf16.h"

namespace ardeno::installer {

std::wstring AnsiToWide(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    // The first call has no buffer and returns the needed length. The input length is passed
    // explicitly, so no terminator is counted and the string holds exactly the converted text.
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

std::string WideToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

std::string AnsiToUtf8(std::string_view bytes) {
    return Narrow(AnsiToWide(bytes));
}

std::string Utf8ToAnsi(std::string_view utf8) {
    return WideToAnsi(Wide(utf8));
}

std::wstring Wide(std::string_view utf8) {
    std::wstring wide;
    Utf8ToUtf16(utf8, wide);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    std::string utf8;
    Utf16ToUtf8(wide, utf8);
    return utf8;
}

}  // namespace ardeno::installer
