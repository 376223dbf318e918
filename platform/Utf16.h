#pragma once
// Text is UTF-8 inside the programs and UTF-16 at the Win32 boundary; these
// two are the only conversions between them.
//
// Both always produce text: each invalid piece of the input (in UTF-8 a
// malformed, truncated or overlong sequence, an encoded surrogate or a value
// above U+10FFFF, one U+FFFD per maximal invalid subpart; in UTF-16 a lone
// surrogate) becomes U+FFFD. The result is false when anything was replaced.
// Text shown to the user may ignore it; a path must not, because the
// replaced text names another file, so the file functions refuse such paths.
//
// The UTF-16 side is a std::wstring of code units. wchar_t is 16 bits on
// Windows; elsewhere (the native tests) each unit sits in a wider wchar_t and
// a value above 0xFFFF is invalid.
#include <string>
#include <string_view>

namespace ardeno {

bool Utf8ToUtf16(std::string_view utf8, std::wstring& utf16);
bool Utf16ToUtf8(std::wstring_view utf16, std::string& utf8);

// Text the file functions can take as a path: not empty, and no NUL, which
// would end it early and name another file.
bool IsPathText(std::string_view pathUtf8);

// A path for the wide Win32 file functions: false (and `path` empty) when the
// text is empty, not valid UTF-8 or holds a NUL, which would end it early.
bool Utf8PathToUtf16(std::string_view pathUtf8, std::wstring& path);

}  // namespace ardeno
