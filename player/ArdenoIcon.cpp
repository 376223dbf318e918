/*
 * Draws the player's glyph with GDI and wraps it into an icon through winui::MakeDrawnIcon. Every
 * measure derives from the largest square centred in the box, so one drawing scales across icon
 * sizes. Below 24 pixels it uses fewer holes and no glint. FilmRect and Corner are shared by the
 * glyph and by the first callback given to MakeDrawnIcon, which traces only the film's rounded
 * outline, so that shape matches the strip the glyph fills. Each call creates its brushes, draws
 * with the null pen, then restores the DC's pen and brush and deletes the brushes.
 */
#include "player/ArdenoIcon.h"

#include <algorithm>

#include "winui/DrawnIcon.h"

namespace ardeno {

namespace {

// The film frame inside a square of `size` pixels at (x, y): landscape, so
// the holes run along its top and bottom edges.
RECT FilmRect(int x, int y, int size) {
    // At size 32 the inset is 2 and the band 6, giving {2, 6, 30, 26}: a frame of 28 x 20.
    const int inset = std::max(1, size / 16);
    return {x + inset, y + size * 3 / 16, x + size - inset, y + size - size * 3 / 16};
}

int Corner(int size) {
    // 5 at size 32; never under 2.
    return std::max(2, size / 6);
}

}  // namespace

void DrawArdenoGlyph(HDC dc, const RECT& box) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int size = std::min(width, height);
    // Boxes smaller than 8 pixels get nothing.
    if (size < 8) return;
    const int x = box.left + (width - size) / 2;
    const int y = box.top + (height - size) / 2;
    const RECT film = FilmRect(x, y, size);
    const int filmHeight = film.bottom - film.top;
    const int band = std::max(2, filmHeight / 5);

    // With the null pen GDI fills shapes one pixel short on the right and bottom, hence the +1 on
    // those edges below.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH strip = CreateSolidBrush(RGB(0x2B, 0x2E, 0x36));
    HGDIOBJ oldBrush = SelectObject(dc, strip);
    const int corner = Corner(size);
    RoundRect(dc, film.left, film.top, film.right + 1, film.bottom + 1, corner, corner);

    // Sprocket holes along both bands.
    HBRUSH hole = CreateSolidBrush(RGB(0xF0, 0xF0, 0xE8));
    const int holeWidth = std::max(1, size / 12);
    const int holeHeight = std::max(1, band / 2);
    const int holes = size >= 24 ? 5 : 4;
    // At size 32 the holes are 2 x 2, five of them, with a pitch of 28 / 5 = 5; the first starts
    // at x = 2 + (5 - 2) / 2 = 3.
    const int pitch = (film.right - film.left) / holes;
    for (int i = 0; i < holes; ++i) {
        const int hx = film.left + pitch * i + (pitch - holeWidth) / 2;
        const RECT top{hx, film.top + (band - holeHeight) / 2, hx + holeWidth,
                       film.top + (band - holeHeight) / 2 + holeHeight};
        const RECT bottom{hx, film.bottom - band + (band - holeHeight) / 2, hx + holeWidth,
                          film.bottom - band + (band - holeHeight) / 2 + holeHeight};
        FillRect(dc, &top, hole);
        FillRect(dc, &bottom, hole);
    }

    // The frame's window: a sky over a meadow, as a camera in a garden sees it.
    const RECT picture{film.left + std::max(1, size / 10), film.top + band, film.right - std::max(1, size / 10),
                       film.bottom - band};
    // At size 32 the picture is {5, 10, 27, 22}, and the meadow fills its lower third from y 18.
    HBRUSH sky = CreateSolidBrush(RGB(0x8C, 0xC4, 0xF0));
    HBRUSH meadow = CreateSolidBrush(RGB(0x5A, 0xA0, 0x3C));
    FillRect(dc, &picture, sky);
    const RECT ground{picture.left, picture.top + (picture.bottom - picture.top) * 2 / 3, picture.right,
                      picture.bottom};
    FillRect(dc, &ground, meadow);

    // The lens in the middle of the frame.
    const int cx = (picture.left + picture.right) / 2;
    const int cy = (picture.top + picture.bottom) / 2;
    // At size 32, r = 12 * 2 / 5 = 4 about the centre (16, 16), and the glass g = 2.
    const int r = std::max<int>(2, (picture.bottom - picture.top) * 2 / 5);
    HBRUSH barrel = CreateSolidBrush(RGB(0x20, 0x20, 0x24));
    SelectObject(dc, barrel);
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    HBRUSH glass = CreateSolidBrush(RGB(0x1F, 0x5F, 0xAF));
    SelectObject(dc, glass);
    const int g = std::max(1, r * 3 / 5);
    Ellipse(dc, cx - g, cy - g, cx + g + 1, cy + g + 1);
    if (size >= 24) {
        HBRUSH glint = CreateSolidBrush(RGB(0xE8, 0xF2, 0xFF));
        SelectObject(dc, glint);
        const int s = std::max(1, g / 3);
        Ellipse(dc, cx - g / 2 - s / 2, cy - g / 2 - s / 2, cx - g / 2 + s, cy - g / 2 + s);
        // The barrel brush goes back into the DC before glint is deleted, since a brush still
        // selected must not be deleted.
        SelectObject(dc, barrel);
        DeleteObject(glint);
    }

    // The recording light in the frame's top right corner.
    HBRUSH light = CreateSolidBrush(RGB(0xE0, 0x28, 0x28));
    SelectObject(dc, light);
    // At size 32 the light is 4 pixels across, inset 1 from the picture's top right corner.
    const int d = std::max(2, size / 8);
    Ellipse(dc, picture.right - d - std::max(1, size / 32), picture.top + std::max(1, size / 32),
            picture.right - std::max(1, size / 32) + 1, picture.top + std::max(1, size / 32) + d + 1);

    // The original objects go back before the brushes are deleted.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    for (HBRUSH brush : {strip, hole, sky, meadow, barrel, glass, light}) DeleteObject(brush);
}

HICON MakeArdenoIcon(int size) {
    return winui::MakeDrawnIcon(
        size,
        [size](HDC dc, const RECT&) {
            // Uses the same FilmRect and Corner as the glyph, at the icon's full size.
            const RECT film = FilmRect(0, 0, size);
            const int corner = Corner(size);
            RoundRect(dc, film.left, film.top, film.right + 1, film.bottom + 1, corner, corner);
        },
        [](HDC dc, const RECT& box) { DrawArdenoGlyph(dc, box); });
}

}  // namespace ardeno
