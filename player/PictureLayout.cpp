/*
 * Computes the picture's zoomed size and placement, the click zoom cycle and the main window's
 * control rectangles from its client size, using integers only and no window calls.
 * LayOutMainWindow places the scroll box first, because every other group is placed from its
 * bottom or right edge. It calls LayOutPlayList last, once the play list group's top and left are
 * known.
 */
#include "player/PictureLayout.h"

#include <algorithm>

namespace ardeno {
namespace {

constexpr Size kSizeWithoutFrame = {640, 480};
constexpr int32_t kMargin = 4;
constexpr int32_t kPlayListMaxHeight = 200;

int32_t Scaled(int32_t length, int32_t zoom) {
    // Computed in 64 bits so a large length times the zoom cannot overflow: 640 at zoom 150 gives
    // 960; the result is clamped to 0..INT32_MAX.
    int64_t scaled = int64_t{length} * zoom / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, 0, INT32_MAX));
}

int32_t NotNegative(int32_t length) {
    return std::max(length, 0);
}

// The play list group's height from its top, and its contents.
void LayOutPlayList(Size client, MainWindowControls& c) {
    // With a client height of 600 and a group top of 350 this is min(200, 246) = 200; a short
    // window shrinks the group to what remains above the bottom margin.
    c.gbPlayList.height = NotNegative(std::min(kPlayListMaxHeight, client.height - c.gbPlayList.top - kMargin));
    c.lbPlayList.height =
        NotNegative(c.gbPlayList.height - c.lbPlayList.top - c.pnlPLControls.height - c.lblFilePath.height - 12);
    c.lblFilePath.top = c.lbPlayList.Bottom() + kMargin;
    c.pnlPLControls.top = c.lblFilePath.Bottom() + kMargin;
}

}  // namespace

Size ZoomedImageSize(Size frame, int32_t zoom) {
    if (frame.width <= 0 || frame.height <= 0) return kSizeWithoutFrame;
    return {Scaled(frame.width, zoom), Scaled(frame.height, zoom)};
}

Rect CentreImage(Size client, Size image, int32_t zoom) {
    if (zoom <= kZoomVariable) return {0, 0, client.width, client.height};
    Rect placed = {0, 0, image.width, image.height};
    // A client of 800 x 600 and an image of 640 x 480 place it at 80, 60; an image wider than the
    // client keeps left at 0, and the box scrolls.
    if (image.width < client.width) placed.left = (client.width - image.width) / 2;
    if (image.height < client.height) placed.top = (client.height - image.height) / 2;
    return placed;
}

int32_t NextClickZoom(int32_t zoom) {
    switch (zoom) {
        case 50:
            return 100;
        case 100:
            return 200;
        case 200:
            return 50;
        default:
            return zoom;
    }
}

void LayOutMainWindow(Size client, MainLayoutKind kind, MainWindowControls& c) {
    c.scrollBox.top = kMargin;
    c.scrollBox.left = kMargin;
    // The height left after the play buttons, seek bar and status bar below it, and 16 pixels of
    // gaps.
    c.scrollBox.height = NotNegative(client.height - c.pnlPlayCtrl.height - c.gbSeek.height - c.statusBar.height - 16);

    if (kind == MainLayoutKind::AviOrNone) {
        c.scrollBox.width = NotNegative(client.width - c.gbPlayRate.width - c.gbStats.width - c.gbMotion.width - 16);
        c.gbSeek.width = c.scrollBox.width;
    } else {
        int32_t width = client.width - 16;
        if (kind == MainLayoutKind::M4v) width -= c.gbPlayList.width + 16;
        c.scrollBox.width = NotNegative(width);
    }
    // The play buttons centred under the picture, the seek bar below them.
    c.pnlPlayCtrl.top = c.scrollBox.Bottom() + kMargin;
    // A scroll box 600 wide and a panel 200 wide give left 204: centred under the box, whose own
    // left is the 4-pixel margin.
    c.pnlPlayCtrl.left = c.scrollBox.width / 2 - c.pnlPlayCtrl.width / 2 + kMargin;
    c.gbSeek.top = c.pnlPlayCtrl.Bottom() + kMargin;
    if (kind == MainLayoutKind::M4v) {
        // The play list beside the picture, wherever an earlier layout left it.
        c.gbPlayList.left = c.scrollBox.Right() + 16;
        c.gbPlayList.top = c.scrollBox.top;
        LayOutPlayList(client, c);
    }
    // The stream kinds stop here, so the side groups keep their old rectangles, and for Tkm so
    // does the play list.
    if (kind != MainLayoutKind::AviOrNone) return;

    // The side groups in a row right of the picture, the play list under the last two.
    c.gbPlayRate.top = c.scrollBox.top;
    c.gbPlayRate.left = c.scrollBox.width + kMargin;
    c.gbPlayRate.height = c.scrollBox.height;
    c.lblRate.left = c.gbPlayRate.left;
    c.lblRate.top = c.pnlPlayCtrl.top;
    c.gbStats.top = c.gbPlayRate.top;
    c.gbStats.left = c.gbPlayRate.Right() + kMargin;
    c.gbMotion.top = c.gbStats.top;
    c.gbMotion.left = c.gbStats.Right() + kMargin;
    c.pnlWhere.width = NotNegative(c.gbSeek.width - 8);
    c.gbPlayList.left = c.gbStats.left;
    c.gbPlayList.top = c.gbMotion.Bottom() + kMargin;
    LayOutPlayList(client, c);
}

}  // namespace ardeno
