#pragma once
#include <cstdint>

namespace ardeno {

// Window arithmetic in pixels, free of any window system.
struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t Right() const { return left + width; }
    int32_t Bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};

// nZoom: 0 stretches the picture over the scroll box, otherwise a percentage.
inline constexpr int32_t kZoomVariable = 0;

// The picture's size at a zoom above 0: the frame's size x zoom / 100, or
// 640 x 480 while no frame size is known.
Size ZoomedImageSize(Size frame, int32_t zoom);

// Where the picture goes in the scroll box's client area: all of it at zoom
// 0 (or below); otherwise centred along each axis where the picture is the
// smaller, at 0 where it is not (the scroll box scrolls).
Rect CentreImage(Size client, Size image, int32_t zoom);

// A left click on the picture: 50 -> 100 -> 200 -> 50; any other zoom stays.
int32_t NextClickZoom(int32_t zoom);

// The main window's groups as FormResize places them; rectangles relative to
// their parents (lbPlayList, lblFilePath and pnlPLControls sit in gbPlayList).
struct MainWindowControls {
    Rect scrollBox;
    Rect pnlPlayCtrl;
    Rect gbSeek;
    Rect statusBar;
    Rect gbPlayRate;
    Rect lblRate;
    Rect gbStats;
    Rect gbMotion;
    Rect pnlWhere;
    Rect gbPlayList;
    Rect lbPlayList;
    Rect lblFilePath;
    Rect pnlPLControls;
};

// The recording kinds lay out differently: the stream kinds hide the side groups.
enum class MainLayoutKind { AviOrNone, M4v, Tkm };

// Lays the controls out for the window's client size; the sizes of the
// controls it does not set are read from `controls`. Widths and heights
// that a window below its minimum size would make negative become 0.
void LayOutMainWindow(Size client, MainLayoutKind kind, MainWindowControls& controls);

}  // namespace ardeno
