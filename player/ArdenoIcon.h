#pragma once
// The player's picture and window icon, drawn by code.
#include <windows.h>

namespace ardeno {

// A film frame with sprocket holes, a camera lens in its window and a red
// recording light, drawn to fit `box`.
void DrawArdenoGlyph(HDC dc, const RECT& box);

// The icon of `size` pixels, drawn with the same glyph and transparent
// around the film frame; the caller destroys it.
HICON MakeArdenoIcon(int size);

}  // namespace ardeno
