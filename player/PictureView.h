#pragma once
// The window that shows a frame: the main window's scroll box with its
// picture, and the motion search's small preview. It paints a DIB section
// it does not own, either stretched over its whole client area or at a
// fixed size placed by CentreImage and scrolled when larger than the window.
#include <windows.h>

#include "player/PictureLayout.h"
#include "winui/DibSection.h"

namespace ardeno {

// Notifications sent to the parent as WM_COMMAND with the control's id.
inline constexpr WORD kPictureLeftClick = 1;

class PictureView {
public:
    // The window class "ArdenoPicture" that the templates name.
    static bool Register(HINSTANCE instance);
    // The view behind a window of that class (created with the window).
    static PictureView* Of(HWND hwnd);

    HWND Handle() const { return hwnd_; }
    // The bitmap to paint (may be null); repaints.
    void SetBitmap(const winui::DibSection* bitmap);
    // Image1's visibility: a hidden picture leaves the box empty.
    void ShowImage(bool visible);
    bool ImageVisible() const { return imageVisible_; }
    // The picture's size at a zoom above 0, or stretched over the client area
    // at zoom 0 (kZoomVariable).
    void SetImageSize(Size size, int32_t zoom);
    // Where the picture lies in the client area now (scrolling included).
    Rect ImageRect() const;
    Size ClientSize() const;
    // Repaints the picture (after the bitmap's bits changed).
    void Refresh();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void UpdateScrollBars();
    void Scroll(int bar, int code);

    HWND hwnd_ = nullptr;
    bool scrolls_ = false;
    const winui::DibSection* bitmap_ = nullptr;
    bool imageVisible_ = true;
    Size image_{640, 480};
    int32_t zoom_ = 100;
    POINT scroll_{0, 0};
};

}  // namespace ardeno
