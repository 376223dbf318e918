#pragma once
// The test program's folder, with its backslash: the test libraries and
// programs are built beside it.
#include <string>

#include "installer/actions/AnsiText.h"
#include "platform/PathWin32.h"

inline std::string TestProgramFolder() {
    const std::wstring path = ardeno::RunningProgramPath();
    return ardeno::installer::Narrow(path.substr(0, path.find_last_of(L'\\') + 1));
}
