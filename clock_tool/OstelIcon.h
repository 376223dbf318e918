#pragma once
// The clock tool's picture and window icon, drawn by code.
#include <windows.h>

namespace ardeno {

// A clock face with a small camera lens at its foot, drawn to fit `box`.
void DrawClockGlyph(HDC dc, const RECT& box);

// The window's icon of `size` pixels, drawn with the same glyph; the caller
// destroys it.
HICON MakeClockIcon(int size);

}  // namespace ardeno
