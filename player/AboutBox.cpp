/*
 * Runs the about box as a dialog that is created on the first Show and afterwards only hidden and
 * shown again. Show re-owns the window to the caller's owner. When the box is hidden, Show reads
 * the program's version resource through FormShow, centres the box on the owner's monitor and
 * shows it with focus on OK. OnInitDialog makes the icon once and sizes every control and the
 * frame for the screen's DPI. OK, Esc and the close box all go through OKButtonClick, which hides
 * the box and frees the version block. ShowVersion formats the block's fixed file version, and
 * Relabel repeats that after a language change.
 */
#include "player/AboutBox.h"

#include <algorithm>
#include <string>

#include "player/ArdenoIcon.h"
#include "player/PlayerCommands.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"
#include "winui/DrawnIcon.h"

namespace ardeno {

namespace {

using namespace strings;

constexpr winui::Label kLabels[] = {
    {0, kAboutCaption},
    {IDC_ProductName, kAboutProductName},
    {IDC_Copyright, kAboutMaker},
    {IDC_OKButton, kAboutOk},
};

// The box as designed, in pixels at 96 dots per inch.
constexpr SIZE kClientSize{298, 213};
// A control's designed rectangle. LayOut turns right and bottom into width and height before
// scaling, so the OK button's {111, 178, 186, 203} becomes 75 x 25 at 96 DPI, and 150 x 50 at
// (222, 356) at 192 DPI.
struct Place {
    int id;
    RECT box;  // left, top, right, bottom
};
constexpr Place kPlaces[] = {
    {IDC_Panel1, {8, 8, 289, 169}},   {IDC_AboutImage1, {24, 24, 56, 56}},  {IDC_ProductName, {72, 32, 281, 48}},
    {IDC_Version, {16, 72, 281, 88}}, {IDC_Copyright, {16, 104, 281, 160}}, {IDC_OKButton, {111, 178, 186, 203}},
};

}  // namespace

// programPath starts as winui::RunningProgramPath and is called again on each showing, so a caller
// may replace it before Show.
TAboutBox::TAboutBox(HINSTANCE instance) : Dialog(instance, IDD_AboutBox), programPath(winui::RunningProgramPath) {
    UseStrings(PlayerStrings());
}

TAboutBox::~TAboutBox() {
    // icon_ outlives any one dialog window: it is made in OnInitDialog and destroyed only here.
    if (icon_) DestroyIcon(icon_);
}

void TAboutBox::Show(HWND owner) {
    // The window is created on the first call; if creation fails nothing is shown.
    if (!Handle() && !Create(owner)) return;
    // A box made under one owner is handed to a new one through GWLP_HWNDPARENT, so it stays above
    // and centres on the current owner.
    if (GetWindow(Handle(), GW_OWNER) != owner)
        SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    if (!IsWindowVisible(Handle())) {
        // The version text is set before the window becomes visible.
        FormShow();
        CentreOnScreen();
        ShowWindow(Handle(), SW_SHOW);
        // WM_NEXTDLGCTL with TRUE in lParam moves focus to the given control and lets the dialog
        // manager update the default button, which a plain SetFocus would not.
        SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_OKButton)), TRUE);
    }
    SetForegroundWindow(Handle());
}

// --- Window plumbing --------------------------------------------------------

void TAboutBox::Relabel() {
    winui::ApplyLabels(Handle(), *Strings(), kLabels);
    // The version's format text is translated too.
    if (versionBlock_) ShowVersion();
}

bool TAboutBox::OnInitDialog() {
    // A recreated window reuses the icon already made.
    if (!icon_) icon_ = MakeArdenoIcon(32);
    LayOut();
    return true;
}

bool TAboutBox::OnCommand(int id, int code, HWND) {
    switch (id) {
        case IDC_OKButton:
            // Other notifications from the button are swallowed and do nothing.
            if (code == BN_CLICKED) OKButtonClick();
            return true;
        case IDCANCEL:
            // Esc closes the box as OK does.
            OKButtonClick();
            return true;
        default:
            return false;
    }
}

bool TAboutBox::OnDrawItem(int id, const DRAWITEMSTRUCT& item) {
    RECT rc = item.rcItem;
    switch (id) {
        case IDC_Panel1:
            FillRect(item.hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
            // A raised outer border with a sunken inner one is the bump edge drawn around the
            // panel.
            DrawEdge(item.hDC, &rc, BDR_RAISEDOUTER | BDR_SUNKENINNER, BF_RECT);
            return true;
        case IDC_AboutImage1:
            FillRect(item.hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
            // The 32-pixel icon is stretched to the image control's scaled size.
            if (icon_)
                DrawIconEx(item.hDC, rc.left, rc.top, icon_, rc.right - rc.left, rc.bottom - rc.top, 0, nullptr,
                           DI_NORMAL);
            return true;
        default:
            return false;
    }
}

bool TAboutBox::OnClose() {
    OKButtonClick();
    return true;
}

void TAboutBox::OnDestroy() {
    // Destroyed while shown (with its owner): nothing stays held.
    FormClose();
}

// --- Handlers ---------------------------------------------------------------

void TAboutBox::FormShow() {
    // The previous block goes first, so a failed read leaves none held and ShowVersion clears the
    // version line.
    versionBlock_.reset();
    const std::wstring path = programPath ? programPath() : std::wstring();
    DWORD ignored = 0;
    // Zero when the path is empty or the file has no version resource; the second argument is only
    // an out value.
    const DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size > 0) {
        auto block = std::make_unique<BYTE[]>(size);
        if (GetFileVersionInfoW(path.c_str(), 0, size, block.get())) {
            versionBlock_ = std::move(block);
            // Counts only successful reads.
            ++versionReads_;
        }
    }
    ShowVersion();
}

void TAboutBox::OKButtonClick() {
    // The window is hidden, not destroyed, so the next Show reuses it.
    ShowWindow(Handle(), SW_HIDE);
    FormClose();
}

void TAboutBox::FormClose() {
    versionBlock_.reset();
}

// --- Helpers ----------------------------------------------------------------

void TAboutBox::ShowVersion() {
    // A program without a readable version resource shows no version rather
    // than a made-up one.
    std::string text;
    void* data = nullptr;
    UINT length = 0;
    // The root query "\\" yields the VS_FIXEDFILEINFO; its length and signature are checked before
    // any field is read.
    if (versionBlock_ && VerQueryValueW(versionBlock_.get(), L"\\", &data, &length) && data &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(data);
        if (info->dwSignature == VS_FFI_SIGNATURE) {
            // A dwFileVersionMS of 0x00020005 and a dwFileVersionLS of 0x00010007 pass 2, 5, 1 and
            // 7 to kAboutVersion's format.
            text = Strings()->Format(kAboutVersion, static_cast<int>(HIWORD(info->dwFileVersionMS)),
                                     static_cast<int>(LOWORD(info->dwFileVersionMS)),
                                     static_cast<int>(HIWORD(info->dwFileVersionLS)),
                                     static_cast<int>(LOWORD(info->dwFileVersionLS)));
        }
    }
    winui::SetText(Item(IDC_Version), text);
}

void TAboutBox::LayOut() {
    HDC screen = GetDC(nullptr);
    // LOGPIXELSY of the screen DC is the system DPI, one value for every monitor.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto scale = [dpi](LONG v) { return MulDiv(v, dpi, 96); };

    for (const Place& place : kPlaces) {
        SetWindowPos(Item(place.id), nullptr, scale(place.box.left), scale(place.box.top),
                     scale(place.box.right - place.box.left), scale(place.box.bottom - place.box.top),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The panel is pushed to the bottom of the z-order so the controls placed on it draw above it.
    SetWindowPos(Item(IDC_Panel1), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    RECT frame{0, 0, scale(kClientSize.cx), scale(kClientSize.cy)};
    // The scaled client size grows into the outer frame for the window's own style and extended
    // style; FALSE means no menu bar.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TAboutBox::CentreOnScreen() {
    // The screen the main window is on.
    const HWND owner = GetWindow(Handle(), GW_OWNER);
    // The whole monitor rectangle is used, not its work area; an unowned box centres on the
    // monitor it lies on.
    const HMONITOR monitor = MonitorFromWindow(owner ? owner : Handle(), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    const RECT& screen = info.rcMonitor;
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    // On a monitor from 0 to 1920, a box 320 pixels wide gets x = 0 + (1920 - 320) / 2 = 800.
    const int x = screen.left + ((screen.right - screen.left) - (rc.right - rc.left)) / 2;
    const int y = screen.top + ((screen.bottom - screen.top) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ardeno
