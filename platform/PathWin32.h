#pragma once
// Paths for the Win32 file functions (Windows builds only).
#include <string>
#include <string_view>

namespace ardeno {

// The UTF-16 path the file functions are given. A path of MAX_PATH
// characters or more is made absolute and given the "\\?\" prefix, so it
// opens whatever the system's long-path setting is. False for text that is
// no path (empty, a NUL, invalid UTF-8).
bool Utf8PathToWin32(std::string_view pathUtf8, std::wstring& path);

// The running program's own file, whatever its length; empty when the
// system cannot say.
std::wstring RunningProgramPath();

}  // namespace ardeno
