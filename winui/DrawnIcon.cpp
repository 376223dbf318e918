/*
 * Builds an icon from two caller-drawn layers: `shape` paints black onto a white monochrome mask,
 * then `picture` paints onto a black colour bitmap, and both are handed to CreateIconIndirect.
 * Where the mask stays white and the colour stays black, the screen shows through unchanged.
 */
#include "winui/DrawnIcon.h"

#include <string>

namespace ardeno::winui {

HICON MakeDrawnIcon(int size, const std::function<void(HDC, const RECT&)>& shape,
                    const std::function<void(HDC, const RECT&)>& picture) {
    // Sizes under 8 pixels give null before any GDI object is made.
    if (size < 8) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP color = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    const RECT box{0, 0, size, size};
    // Mask: white (transparent) outside the shape.
    HGDIOBJ old = SelectObject(dc, mask);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The black brush and null pen stay selected through both callbacks, so shapes filled with the
    // current brush come out black and have no outline.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    shape(dc, box);
    // Colour: black outside so the screen shows through.
    SelectObject(dc, color);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    picture(dc, box);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteDC(dc);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of the bitmaps, so they are deleted here whether it
    // succeeded or not.
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

}  // namespace ardeno::winui
