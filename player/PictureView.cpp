/*
 * Registers a window class whose procedure creates one PictureView per window at WM_NCCREATE,
 * keeps it in GWLP_USERDATA and deletes it at WM_NCDESTROY. The setters store the bitmap,
 * visibility, size and zoom and invalidate the window. Painting then asks ImageRect, which
 * combines CentreImage with the scroll offset. UpdateScrollBars clamps that offset whenever the
 * size, zoom or window size changes, and Scroll moves it on user input. A left click on a visible
 * picture goes to the parent as a WM_COMMAND notification.
 */
#include "player/PictureView.h"

#include <algorithm>

namespace ardeno {

namespace {

constexpr wchar_t kClassName[] = L"ArdenoPicture";

}  // namespace

bool PictureView::Register(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    // A class already registered for this instance counts as success, without registering it
    // again.
    if (GetClassInfoExW(instance, kClassName, &wc)) return true;
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No background brush: WM_ERASEBKGND is answered without erasing, and Paint fills the whole
    // client area.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc) != 0;
}

PictureView* PictureView::Of(HWND hwnd) {
    wchar_t name[32] = {};
    // Comparing the class name keeps the user data of any other window from being read as a
    // PictureView.
    if (!hwnd || !GetClassNameW(hwnd, name, 32) || lstrcmpW(name, kClassName) != 0) return nullptr;
    return reinterpret_cast<PictureView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void PictureView::SetBitmap(const winui::DibSection* bitmap) {
    bitmap_ = bitmap;
    Refresh();
}

void PictureView::ShowImage(bool visible) {
    if (imageVisible_ == visible) return;
    imageVisible_ = visible;
    Refresh();
}

void PictureView::SetImageSize(Size size, int32_t zoom) {
    image_ = size;
    zoom_ = zoom;
    UpdateScrollBars();
    Refresh();
}

Size PictureView::ClientSize() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return {client.right, client.bottom};
}

Rect PictureView::ImageRect() const {
    Rect r = CentreImage(ClientSize(), image_, zoom_);
    // At zoom 0 the picture fills the client area and the scroll offset is ignored.
    if (zoom_ > 0) {
        r.left -= scroll_.x;
        r.top -= scroll_.y;
    }
    return r;
}

void PictureView::Refresh() {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

LRESULT CALLBACK PictureView::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<PictureView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        view = new PictureView;
        view->hwnd_ = hwnd;
        // The system takes the scroll bar styles away while the bars are
        // hidden: whether the window scrolls is decided once, here.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        view->scrolls_ = (create->style & (WS_HSCROLL | WS_VSCROLL)) != 0;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    // Messages that arrive before WM_NCCREATE find no view and get the default handling.
    if (!view) return DefWindowProcW(hwnd, message, wParam, lParam);
    const LRESULT result = view->Handle(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The pointer is cleared before deletion, so any later message falls back to
        // DefWindowProcW.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete view;
    }
    return result;
}

LRESULT PictureView::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // Paint fills everything
        case WM_SIZE:
            UpdateScrollBars();
            Refresh();
            return 0;
        case WM_HSCROLL:
            Scroll(SB_HORZ, LOWORD(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(SB_VERT, LOWORD(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            if (imageVisible_) {
                // The low word holds the control id, the high word the notification code and
                // lParam the window: the layout of a standard control notification.
                SendMessageW(GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd_), kPictureLeftClick),
                             reinterpret_cast<LPARAM>(hwnd_));
            }
            return 0;
        default:
            return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

void PictureView::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const bool drawn = imageVisible_ && bitmap_ && !bitmap_->Empty();
    RECT image{};
    if (drawn) {
        const Rect r = ImageRect();
        image = {r.left, r.top, r.Right(), r.Bottom()};
    }
    // Fill around the picture only, so playing does not flicker.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (drawn) {
        // The fill region is the client area minus the picture's rectangle; both regions are
        // deleted after use.
        HRGN around = CreateRectRgnIndirect(&client);
        HRGN picture = CreateRectRgnIndirect(&image);
        CombineRgn(around, around, picture, RGN_DIFF);
        FillRgn(dc, around, face);
        DeleteObject(picture);
        DeleteObject(around);
        bitmap_->Paint(dc, image);
    } else {
        FillRect(dc, &client, face);
    }
    EndPaint(hwnd_, &ps);
}

void PictureView::UpdateScrollBars() {
    if (!hwnd_ || !scrolls_) return;
    // Two passes: a scroll bar appearing narrows the client area.
    for (int pass = 0; pass < 2; ++pass) {
        const Size client = ClientSize();
        const bool fixed = zoom_ > 0;
        const int bars[2] = {SB_HORZ, SB_VERT};
        // At zoom 0 the extent is 0, so the position is clamped to 0 and there is nothing to
        // scroll.
        const int32_t extent[2] = {fixed ? image_.width : 0, fixed ? image_.height : 0};
        const int32_t page[2] = {client.width, client.height};
        LONG* position[2] = {&scroll_.x, &scroll_.y};
        for (int i = 0; i < 2; ++i) {
            // An image 1280 wide in a client 800 wide allows positions 0..480, with a range of
            // 0..1279 and a page of 800.
            const int32_t maxScroll = std::max(0, extent[i] - page[i]);
            *position[i] = std::clamp<LONG>(*position[i], 0, maxScroll);
            SCROLLINFO si{sizeof si,
                          SIF_RANGE | SIF_PAGE | SIF_POS,
                          0,
                          std::max(0, extent[i] - 1),
                          static_cast<UINT>(std::max(0, page[i])),
                          *position[i],
                          0};
            SetScrollInfo(hwnd_, bars[i], &si, TRUE);
        }
    }
}

void PictureView::Scroll(int bar, int code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(hwnd_, bar, &si);
    int pos = si.nPos;
    const int page = static_cast<int>(si.nPage);
    switch (code) {
        case SB_LINEUP:
            pos -= 16;
            break;
        case SB_LINEDOWN:
            pos += 16;
            break;
        case SB_PAGEUP:
            pos -= page;
            break;
        case SB_PAGEDOWN:
            pos += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = si.nTrackPos;
            break;
        case SB_TOP:
            pos = si.nMin;
            break;
        case SB_BOTTOM:
            pos = si.nMax;
            break;
        // Codes such as SB_ENDSCROLL change nothing and cause no repaint.
        default:
            return;
    }
    // nMax - page + 1 is the last position where a full page still fits: 1279 - 800 + 1 = 480, so
    // SB_BOTTOM also lands at 480.
    pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax - page + 1));
    (bar == SB_HORZ ? scroll_.x : scroll_.y) = pos;
    SetScrollPos(hwnd_, bar, pos, TRUE);
    Refresh();
}

}  // namespace ardeno
