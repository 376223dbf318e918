/*
 * Shows one of four fixed messages as a modal dialog by showing the label at message_ and hiding
 * it again. ShowMessage opens the window modally on owner_, or, when it is already open, hides the
 * current label and shows the new one. Showing a label first fits it to its text, growing the
 * label and the window and moving the OK button by the same amount. The window is then centred on
 * its owner within the work area. OK, Esc and the close box go through Finish, which stores the
 * result and closes.
 */
#include "player/Mymsg.h"

#include <algorithm>
#include <string>

#include "player/PlayerCommands.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"

namespace ardeno {

namespace {

using namespace strings;

// Indexed by message number.
constexpr int kMessageLabels[] = {IDC_lblNoDir, IDC_lblNotFound, IDC_lblUnkFormat, IDC_lblNoFrames};

// The entry with id 0 carries kStrError; the others pair each label and the button with its
// string.
constexpr winui::Label kLabels[] = {
    {0, kStrError},
    {IDC_lblNoDir, kMsgNoCameraFolder},
    {IDC_lblNotFound, kMsgNotFound},
    {IDC_lblUnkFormat, kMsgUnknownFormat},
    {IDC_lblNoFrames, kMsgNoFrames},
    {IDC_bbOK, kMsgOk},
};

RECT RectInParent(HWND control, HWND parent) {
    RECT rc{};
    GetWindowRect(control, &rc);
    // Two POINTs map the rectangle's corners from screen to the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace

TfrmMyMsg::TfrmMyMsg(HWND owner, HINSTANCE instance) : Dialog(instance, IDD_frmMyMsg), owner_(owner) {
    UseStrings(PlayerStrings());
}

void TfrmMyMsg::ShowMessage(int index) {
    if (Handle()) {
        // Asked again while open (a handler of the owner running inside the
        // modal loop): the open window shows the newer message.
        FormHide();
        // The old label is hidden before message_ changes, since FormHide finds the label through
        // message_.
        message_ = index;
        FormShow();
        return;
    }
    message_ = index;
    // Cleared for each new modal showing.
    result_ = 0;
    ShowModal(owner_);
}

// --- Window plumbing --------------------------------------------------------

void TfrmMyMsg::Relabel() {
    winui::ApplyLabels(Handle(), *Strings(), kLabels);
    // A language switch while the window is open: the new text may need more room.
    if (HWND label = MessageLabel(); label && IsWindowVisible(label)) FitLabel(label);
}

bool TfrmMyMsg::OnInitDialog() {
    FormShow();
    // Fitting comes first, so the centring uses the grown size.
    CentreOnOwner();
    return true;
}

bool TfrmMyMsg::OnCommand(int id, int code, HWND) {
    switch (id) {
        case IDC_bbOK:
            if (code == BN_CLICKED) bbOKClick();
            return true;
        case IDCANCEL:
            // Esc: the window closes as its close box does.
            Finish(IDCANCEL);
            return true;
        default:
            return false;
    }
}

bool TfrmMyMsg::OnClose() {
    Finish(IDCANCEL);
    return true;
}

void TfrmMyMsg::OnDestroy() {
    FormHide();
}

// --- Handlers ---------------------------------------------------------------

void TfrmMyMsg::FormShow() {
    if (HWND label = MessageLabel()) {
        FitLabel(label);
        winui::Show(label, true);
    }
}

void TfrmMyMsg::FormHide() {
    if (HWND label = MessageLabel()) winui::Show(label, false);
}

void TfrmMyMsg::bbOKClick() {
    Finish(IDOK);
}

// --- Helpers ----------------------------------------------------------------

void TfrmMyMsg::Finish(INT_PTR result) {
    // result_ is set before Close ends the modal loop.
    result_ = result;
    Close(result);
}

HWND TfrmMyMsg::MessageLabel() const {
    // No window, or an index outside the table, gives null, and the show and hide steps then do
    // nothing.
    if (!Handle() || message_ < 0 || message_ >= static_cast<int>(std::size(kMessageLabels))) return nullptr;
    return Item(kMessageLabels[message_]);
}

void TfrmMyMsg::FitLabel(HWND label) {
    const RECT box = RectInParent(label, Handle());
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int length = GetWindowTextLengthW(label);
    // Room for the terminator; the string is then trimmed to the characters actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(label, text.data(), length + 1)));

    // Measured as the label draws it: its font, word breaks, no prefixes.
    HDC dc = GetDC(label);
    // The label's own font is selected so the text is measured as the label draws it.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    // The width is fixed at the label's own. DT_CALCRECT with word breaks sets the height, and
    // widens the box only for a word longer than a line.
    RECT need{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ReleaseDC(label, dc);

    const int growX = std::max(0, static_cast<int>(need.right) - width);
    const int growY = std::max(0, static_cast<int>(need.bottom) - height);
    // The label and the window only grow, never shrink.
    if (growX == 0 && growY == 0) return;

    // A 200 x 14 label needing 200 x 42 grows by 28 in height, the window grows by 28 too, and the
    // button moves 28 down.
    SetWindowPos(label, nullptr, 0, 0, width + growX, height + growY, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left + growX, frame.bottom - frame.top + growY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button keeps its distance below the label and stays centred.
    const HWND button = Item(IDC_bbOK);
    const RECT b = RectInParent(button, Handle());
    RECT client{};
    GetClientRect(Handle(), &client);
    // Centred across the client's new width.
    SetWindowPos(button, nullptr, (client.right - (b.right - b.left)) / 2, b.top + growY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Opened already: keep the grown window centred where it was.
    if (IsWindowVisible(Handle())) CentreOnOwner();
}

void TfrmMyMsg::CentreOnOwner() {
    const HWND owner = GetWindow(Handle(), GW_OWNER);
    const HMONITOR monitor = MonitorFromWindow(owner ? owner : Handle(), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    RECT area = info.rcWork;
    // A visible, non-minimised owner's window rectangle is the area; otherwise the monitor's work
    // area is.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);

    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    // An owner partly off the screen must not take the message with it.
    x = std::max<int>(info.rcWork.left, std::min<int>(x, info.rcWork.right - width));
    y = std::max<int>(info.rcWork.top, std::min<int>(y, info.rcWork.bottom - height));
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace ardeno
