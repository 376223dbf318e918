#pragma once
// The speed buttons of the main window: flat 28 x 24 buttons whose glyphs
// are drawn here, dark when the button can be pressed and grey when not.
#include <windows.h>

namespace ardeno {

// Draws an owner-drawn speed button; false for a control that is none.
bool DrawSpeedButton(const DRAWITEMSTRUCT& item);

}  // namespace ardeno
