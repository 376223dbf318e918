#pragma once
// Window icons drawn by code.
#include <windows.h>

#include <functional>
#include <string>

#include "platform/PathWin32.h"

namespace ardeno::winui {

using ardeno::RunningProgramPath;

// An icon of `size` pixels: `shape` fills with black what the icon covers
// (drawn on white), `picture` draws the icon itself (on black). The caller
// destroys the icon; null when the size is below 8 or the system refuses.
HICON MakeDrawnIcon(int size, const std::function<void(HDC, const RECT&)>& shape,
                    const std::function<void(HDC, const RECT&)>& picture);

}  // namespace ardeno::winui
