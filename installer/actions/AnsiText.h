#pragma once
// Package texts and the support library's texts are bytes of the system's
// ANSI code page; the rest of the installer holds UTF-8. These convert at
// the Win32 boundary.
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace ardeno::installer {

std::wstring AnsiToWide(std::string_view bytes);
// Characters the code page cannot hold become its default character.
std::string WideToAnsi(std::wstring_view text);
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

// UTF-8 to UTF-16 for text that is not a path (invalid pieces become U+FFFD).
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

using ardeno::SystemErrorText;

}  // namespace ardeno::installer
