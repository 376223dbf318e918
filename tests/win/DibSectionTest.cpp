// The frame bitmap: a pattern written through its DecodedFrame view, as the
// decoders write, paints at 100 % and 200 % into a memory bitmap and into a
// window, read back pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "tests/win/Canvas.h"
#include "tests/win/ToolkitTestResource.h"
#include "winui/Dialog.h"
#include "winui/DibSection.h"
#include "winui/MessageLoop.h"

using namespace ardeno;
using winui::DibSection;

namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);

// A pattern no stretch could produce by accident: every pixel differs.
void FillPattern(const DecodedFrame& frame) {
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.width; ++x) {
            row[x * 3 + 0] = static_cast<uint8_t>(10 + x * 20);     // blue
            row[x * 3 + 1] = static_cast<uint8_t>(200 - y * 30);    // green
            row[x * 3 + 2] = static_cast<uint8_t>(x * 7 + y * 50);  // red
        }
    }
}

COLORREF Source(const DecodedFrame& frame, int x, int y) {
    const uint8_t* p = frame.Row(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Memory bitmaps to paint into start out in the background colour.
struct Canvas : ardeno::wintest::Canvas {
    Canvas(int width, int height) : ardeno::wintest::Canvas(width, height, 0x010203) {}
};

// Every destination pixel of `dest` shows the source pixel it covers at
// `zoom`; the pixels around it keep the background.
void ExpectPainted(const Canvas& canvas, const DibSection& dib, POINT at, int zoom) {
    const DecodedFrame frame = dib.Frame();
    int wrong = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const int sx = x - at.x, sy = y - at.y;
            const bool inside = sx >= 0 && sy >= 0 && sx < dib.Width() * zoom && sy < dib.Height() * zoom;
            const COLORREF want = inside ? Source(frame, sx / zoom, sy / zoom) : kBackground;
            if (canvas.At(x, y) != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.At(x, y) << " not " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "at zoom " << zoom;
}

}  // namespace

TEST(WinuiDibSection, FrameViewIsTopDownTwentyFourBitPaddedRows) {
    DibSection dib;
    EXPECT_TRUE(dib.Empty());
    EXPECT_FALSE(dib.Create(0, 10));
    EXPECT_FALSE(dib.Create(10, -1));
    EXPECT_EQ(dib.Frame().bits, nullptr);

    ASSERT_TRUE(dib.Create(5, 3));
    const DecodedFrame frame = dib.Frame();
    EXPECT_EQ(frame.width, 5);
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(frame.stride, 16);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(dib.Handle(), sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.bmBitsPixel, 24);
    EXPECT_EQ(info.bmWidthBytes, 16);
    EXPECT_EQ(info.bmBits, frame.bits);

    // Row 0 of the view is the top row on screen.
    FillPattern(frame);
    Canvas canvas(5, 3);
    ASSERT_TRUE(dib.Paint(canvas.Dc(), {0, 0, 5, 3}));
    EXPECT_EQ(canvas.At(0, 0), Source(frame, 0, 0));
    EXPECT_EQ(canvas.At(4, 2), Source(frame, 4, 2));

    // A huge size is refused rather than wrapped.
    DibSection huge;
    EXPECT_FALSE(huge.Create(1 << 20, 1 << 20));
}

TEST(WinuiDibSection, PaintsAtOneHundredAndTwoHundredPercent) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(7, 5));
    FillPattern(dib.Frame());

    Canvas plain(12, 10);
    ASSERT_TRUE(dib.Paint(plain.Dc(), {2, 3, 9, 8}));
    ExpectPainted(plain, dib, {2, 3}, 1);

    Canvas doubled(20, 14);
    ASSERT_TRUE(dib.Paint(doubled.Dc(), {3, 2, 17, 12}));
    ExpectPainted(doubled, dib, {3, 2}, 2);
}

namespace {

// A window of the toolkit that paints the bitmap at 200 % below its controls.
class PictureWindow : public winui::Dialog {
public:
    explicit PictureWindow(const DibSection& dib) : Dialog(GetModuleHandleW(nullptr), IDD_ToolkitTest), dib_(dib) {}
    static constexpr POINT kAt{10, 80};
    int paints = 0;

protected:
    bool OnPaint() override {
        winui::PaintDc paint(Handle());
        RECT client{};
        GetClientRect(Handle(), &client);
        HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(paint.Dc(), &client, brush);
        DeleteObject(brush);
        dib_.Paint(paint.Dc(), {kAt.x, kAt.y, kAt.x + dib_.Width() * 2, kAt.y + dib_.Height() * 2});
        ++paints;
        return true;
    }

private:
    const DibSection& dib_;
};

}  // namespace

TEST(WinuiDibSection, PaintsIntoAWindowOnScreen) {
    DibSection dib;
    ASSERT_TRUE(dib.Create(9, 6));
    FillPattern(dib.Frame());
    PictureWindow window(dib);
    ASSERT_NE(window.Create(nullptr), nullptr);
    SetWindowPos(window.Handle(), HWND_TOPMOST, 30, 30, 300, 220, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateWindow(window.Handle());
    EXPECT_GT(window.paints, 0);

    // What the screen shows around the picture: 10 pixels of background on
    // each side.
    Canvas shot(38, 32);
    const POINT from{PictureWindow::kAt.x - 10, PictureWindow::kAt.y - 10};
    const DWORD start = GetTickCount();
    do {
        winui::PumpWaitingMessages();
        RedrawWindow(window.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(window.Handle());
        BitBlt(shot.Dc(), 0, 0, shot.Width(), shot.Height(), dc, from.x, from.y, SRCCOPY);
        ReleaseDC(window.Handle(), dc);
    } while (shot.At(10, 10) != Source(dib.Frame(), 0, 0) && GetTickCount() - start < 3000);
    ExpectPainted(shot, dib, {10, 10}, 2);
}
