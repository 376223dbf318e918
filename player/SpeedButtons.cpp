/*
 * Paints the owner-drawn speed buttons. DrawSpeedButton maps the control ID to a glyph through
 * GlyphOf and draws the push-button frame. It then has DrawGlyph paint the glyph around the
 * button's centre, moved one pixel down and right while the button is held. DrawGlyph builds each
 * glyph from GDI rectangles, triangles and a lens outline. A disabled button gets two passes for
 * an engraved look. Every helper that selects its own pen or brush puts the previous objects back
 * before deleting its own.
 */
#include "player/SpeedButtons.h"

#include <initializer_list>

#include "player/PlayerCommands.h"

namespace ardeno {

namespace {

// One shape per speed button; a shape can differ from the button's ID name, as IDC_sbForward draws
// kPlay.
enum class Glyph {
    kStop,
    kPause,
    kPlayBack,
    kStepBack,
    kStepForward,
    kPlay,
    kPrevEvent,
    kNextEvent,
    kSearchBack,
    kSearchStop,
    kSearchForward
};

// Sets glyph and returns true for the eleven speed-button IDs; for any other ID glyph is left
// unset and false tells the caller not to draw.
bool GlyphOf(UINT id, Glyph& glyph) {
    switch (id) {
        case IDC_sbStop:
            glyph = Glyph::kStop;
            return true;
        case IDC_sbPause:
            glyph = Glyph::kPause;
            return true;
        case IDC_sbBackward:
            glyph = Glyph::kPlayBack;
            return true;
        case IDC_sbPrevious:
            glyph = Glyph::kStepBack;
            return true;
        case IDC_sbNext:
            glyph = Glyph::kStepForward;
            return true;
        case IDC_sbForward:
            glyph = Glyph::kPlay;
            return true;
        case IDC_sbPrevEvent:
            glyph = Glyph::kPrevEvent;
            return true;
        case IDC_sbNextEvent:
            glyph = Glyph::kNextEvent;
            return true;
        case IDC_sbSearchBackward:
            glyph = Glyph::kSearchBack;
            return true;
        case IDC_sbStopSearch:
            glyph = Glyph::kSearchStop;
            return true;
        case IDC_sbSearchForward:
            glyph = Glyph::kSearchForward;
            return true;
        default:
            return false;
    }
}

// A triangle pointing right (or left) with its tip at x, centred on cy.
void Triangle(HDC dc, int tipX, int cy, int width, int halfHeight, bool right) {
    // base is the flat side, width pixels behind the tip: tip 19, width 9 pointing right gives
    // base 10, pointing left gives 28.
    const int base = right ? tipX - width : tipX + width;
    const POINT points[] = {{base, cy - halfHeight}, {tipX, cy}, {base, cy + halfHeight}};
    // Filled with the brush and outlined with the pen that the caller has selected, so the glyph
    // colour comes from DrawGlyph.
    Polygon(dc, points, 3);
}

void Bar(HDC dc, int left, int top, int width, int height) {
    Rectangle(dc, left, top, left + width, top + height);
}

// A magnifying glass at (x, y) for the search buttons.
void Lens(HDC dc, int x, int y, COLORREF colour) {
    // A 2-pixel pen for the ring; the null brush keeps the circle hollow instead of filling it
    // with DrawGlyph's solid brush.
    HPEN pen = CreatePen(PS_SOLID, 2, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // A 9 x 9 ring whose handle runs diagonally from its lower right, (x+8, y+8), to (x+12, y+12).
    Ellipse(dc, x, y, x + 9, y + 9);
    MoveToEx(dc, x + 8, y + 8, nullptr);
    LineTo(dc, x + 12, y + 12);
    // The old objects go back in before the pen is deleted, so the pen is no longer selected into
    // the DC when it is freed.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void DrawGlyph(HDC dc, Glyph glyph, int cx, int cy, COLORREF colour) {
    // Brush and pen share the colour, so each shape comes out as one solid colour, outline
    // included.
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    switch (glyph) {
        case Glyph::kStop:
            Bar(dc, cx - 5, cy - 5, 10, 10);
            break;
        case Glyph::kPause:
            // Two 4-pixel bars at cx-5 and cx+1 leave a 2-pixel gap between them.
            Bar(dc, cx - 5, cy - 5, 4, 11);
            Bar(dc, cx + 1, cy - 5, 4, 11);
            break;
        case Glyph::kPlayBack:
            Triangle(dc, cx - 5, cy, 9, 6, false);
            break;
        case Glyph::kPlay:
            Triangle(dc, cx + 5, cy, 9, 6, true);
            break;
        case Glyph::kStepBack:
            Bar(dc, cx - 6, cy - 5, 2, 11);
            Triangle(dc, cx - 3, cy, 8, 5, false);
            break;
        case Glyph::kStepForward:
            Triangle(dc, cx + 3, cy, 8, 5, true);
            Bar(dc, cx + 4, cy - 5, 2, 11);
            break;
        case Glyph::kPrevEvent:
            Bar(dc, cx - 8, cy - 5, 2, 11);
            // A bar and two triangles pointing left, each triangle's base touching the next shape.
            Triangle(dc, cx - 5, cy, 6, 5, false);
            Triangle(dc, cx + 1, cy, 6, 5, false);
            break;
        case Glyph::kNextEvent:
            Triangle(dc, cx - 1, cy, 6, 5, true);
            Triangle(dc, cx + 5, cy, 6, 5, true);
            Bar(dc, cx + 6, cy - 5, 2, 11);
            break;
        case Glyph::kSearchBack:
            Triangle(dc, cx - 8, cy, 5, 4, false);
            Lens(dc, cx - 2, cy - 7, colour);
            break;
        case Glyph::kSearchStop:
            Bar(dc, cx - 8, cy - 3, 6, 6);
            Lens(dc, cx - 1, cy - 7, colour);
            break;
        case Glyph::kSearchForward:
            Lens(dc, cx - 9, cy - 7, colour);
            Triangle(dc, cx + 9, cy, 5, 4, true);
            break;
    }
    // Restored before the deletes, for the same reason as in Lens.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

}  // namespace

bool DrawSpeedButton(const DRAWITEMSTRUCT& item) {
    Glyph glyph;
    // Only owner-drawn buttons with a known speed-button ID are drawn; anything else returns false
    // untouched.
    if (item.CtlType != ODT_BUTTON || !GlyphOf(item.CtlID, glyph)) return false;
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    // The frame draws the button face, sunken while ODS_SELECTED is set.
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    const int shift = pressed ? 1 : 0;
    // A 28 x 24 button at the origin gives a centre of (14, 12), or (15, 13) while it is pressed.
    const int cx = (r.left + r.right) / 2 + shift;
    const int cy = (r.top + r.bottom) / 2 + shift;
    if (disabled) {
        // The engraved look of a disabled glyph: white below right, grey on top.
        DrawGlyph(dc, glyph, cx + 1, cy + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        // The grey pass comes second so it covers the highlight except along its lower right edge.
        DrawGlyph(dc, glyph, cx, cy, GetSysColor(COLOR_GRAYTEXT));
    } else {
        // Enabled glyphs are always dark green, whatever the system colours are.
        DrawGlyph(dc, glyph, cx, cy, RGB(0, 96, 0));
    }
    if (item.itemState & ODS_FOCUS) {
        RECT focus = r;
        // The focus rectangle is set 3 pixels inside the frame so it does not cover the button
        // border.
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
    return true;
}

}  // namespace ardeno
