/*
 * Draws a clock picture with GDI, scaled from the smaller side of its box and centred: blue ring,
 * pale face, twelve hour marks, hands at ten past ten and a red hub. MakeClockIcon passes that
 * drawing to winui::MakeDrawnIcon along with a plain disc of the same radius. Pens and brushes are
 * made on each call and deleted after the DC's originals are put back.
 */
#include "clock_tool/OstelIcon.h"

#include <algorithm>
#include <cmath>

#include "winui/DrawnIcon.h"

namespace ardeno {

void DrawClockGlyph(HDC dc, const RECT& box) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int size = std::min(width, height);
    if (size < 8) return;
    const int cx = box.left + width / 2;
    const int cy = box.top + height / 2;
    // For a 32-pixel box, r = 16 - 1 = 15 and the ring is max(1, 32/14) = 2 pixels wide.
    const int r = size / 2 - std::max(1, size / 32);
    const int ring = std::max(1, size / 14);

    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH blue = CreateSolidBrush(RGB(0x1F, 0x5F, 0xAF));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    // GDI's Ellipse leaves out the right and bottom edges, hence the +1 so the disc spans cx-r to
    // cx+r.
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    HBRUSH face = CreateSolidBrush(RGB(0xF4, 0xF8, 0xFF));
    SelectObject(dc, face);
    Ellipse(dc, cx - r + ring, cy - r + ring, cx + r - ring + 1, cy + r - ring + 1);

    // Hour marks.
    HPEN mark = CreatePen(PS_SOLID, std::max(1, size / 28), RGB(0x30, 0x30, 0x30));
    SelectObject(dc, mark);
    const double pi = 3.14159265358979;
    for (int i = 0; i < 12; ++i) {
        // Angles run clockwise from twelve o'clock: x adds sin and y subtracts cos because screen
        // y grows downward.
        const double a = i * pi / 6;
        const double outer = r - ring - std::max(1, size / 24);
        // Marks at 12, 3, 6 and 9, where i divides by 3, are longer.
        const double inner = outer - ((i % 3 == 0) ? size / 9.0 : size / 16.0);
        MoveToEx(dc, cx + static_cast<int>(std::lround(std::sin(a) * inner)),
                 cy - static_cast<int>(std::lround(std::cos(a) * inner)), nullptr);
        LineTo(dc, cx + static_cast<int>(std::lround(std::sin(a) * outer)),
               cy - static_cast<int>(std::lround(std::cos(a) * outer)));
    }

    // Hands at ten past ten.
    HPEN hand = CreatePen(PS_SOLID, std::max(2, size / 14), RGB(0x20, 0x20, 0x20));
    SelectObject(dc, hand);
    // 10.1667 hours at 30 degrees each is about 305 degrees; 10 minutes is 60 degrees.
    const double hourAngle = (10 + 10 / 60.0) * pi / 6;
    const double minuteAngle = 10 * pi / 30;
    MoveToEx(dc, cx, cy, nullptr);
    LineTo(dc, cx + static_cast<int>(std::lround(std::sin(hourAngle) * r * 0.45)),
           cy - static_cast<int>(std::lround(std::cos(hourAngle) * r * 0.45)));
    MoveToEx(dc, cx, cy, nullptr);
    LineTo(dc, cx + static_cast<int>(std::lround(std::sin(minuteAngle) * r * 0.68)),
           cy - static_cast<int>(std::lround(std::cos(minuteAngle) * r * 0.68)));

    // The hub, red like a recording light.
    HBRUSH hub = CreateSolidBrush(RGB(0xD0, 0x30, 0x30));
    // The null pen again, so the hub gets no outline from the hand pen.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, hub);
    const int h = std::max(2, size / 12);
    Ellipse(dc, cx - h, cy - h, cx + h + 1, cy + h + 1);

    // The originals are reselected first, since GDI objects still selected into a DC should not be
    // deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(face);
    DeleteObject(mark);
    DeleteObject(hand);
    DeleteObject(hub);
}

HICON MakeClockIcon(int size) {
    return winui::MakeDrawnIcon(
        size,
        [size](HDC dc, const RECT&) {
            // The dial.
            const int r = size / 2 - std::max(1, size / 32);
            // Drawn with the DC's current pen and brush and the glyph's own radius, so this disc
            // matches the dial for a square box of `size`.
            Ellipse(dc, size / 2 - r, size / 2 - r, size / 2 + r + 1, size / 2 + r + 1);
        },
        [](HDC dc, const RECT& box) { DrawClockGlyph(dc, box); });
}

}  // namespace ardeno
