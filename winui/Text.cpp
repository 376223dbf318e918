/*
 * Converts text between UTF-8 and UTF-16 through the platform converters, and builds the
 * NUL-separated filter strings the file dialogs read.
 */
#include "winui/Text.h"

#include "platform/Utf16.h"

namespace ardeno::winui {

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring wide;
    ardeno::Utf8ToUtf16(utf8, wide);
    return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string utf8;
    ardeno::Utf16ToUtf8(wide, utf8);
    return utf8;
}

std::wstring FileDialogFilter(std::string_view text) {
    std::wstring filter = Utf8ToWide(text);
    for (wchar_t& c : filter) {
        if (c == L'|') c = L'\0';
    }
    // "Text|*.txt" becomes "Text\0*.txt\0\0": the two appended NULs end the last part and then the
    // whole list.
    filter.append(2, L'\0');
    return filter;
}

}  // namespace ardeno::winui
