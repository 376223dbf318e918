#pragma once
#include <string>
#include <string_view>

namespace ardeno::winui {

// Text is UTF-8 inside the programs and UTF-16 at the Win32 boundary.
// Invalid sequences become U+FFFD; the conversions never fail. For text
// shown in windows: paths go through platform/Utf16.h, which tells.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// A file dialog's filter from "Description|*.ext|..." text: the parts
// separated and ended by NULs, as the dialogs read them.
std::wstring FileDialogFilter(std::string_view text);

}  // namespace ardeno::winui
