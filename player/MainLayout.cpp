// TfrmQXMain: the designed layout in pixels, FormResize and FormShow.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>

#include "player/PictureView.h"
#include "player/PlayerCommands.h"
#include "player/Qxmain.h"

namespace ardeno {

namespace {

// The window as designed: 1045 x 720 at 244, 113.
constexpr RECT kDesignedWindow{244, 113, 244 + 1045, 113 + 720};

// Sizes of the groups and panels; positions come from FormResize.
constexpr int kPlayButtonWidth = 28;
constexpr int kPlayButtonHeight = 24;
constexpr int kPlayCtrlHeight = 32;
constexpr int kSeekHeight = 60;
constexpr int kPlayRateWidth = 56;
constexpr int kStatsWidth = 150;
constexpr int kMotionWidth = 120;
constexpr int kSideGroupHeight = 172;
constexpr int kRateLabelHeight = 24;
constexpr int kFilePathHeight = 28;
constexpr int kPLControlsHeight = 28;
constexpr int kPLButtonWidth = 80;
constexpr int kPLButtonHeight = 24;
// Seek panel heights; only the paused one is set here, as pnlWhere's starting height.
constexpr int kWherePanelPaused = 32;
constexpr int kWherePanelPlaying = 16;

// Controls inside a group, relative to the group's top left corner.
struct Placed {
    // Rect is {left, top, width, height}, as Move and Offset read it.
    int id;
    Rect rect;
};

constexpr Placed kInStats[] = {
    {IDC_lblCapIntervalTitle, {8, 18, 134, 14}},
    {IDC_lblCapInterval, {8, 34, 134, 14}},
    {IDC_lblElapsedTimeTitle, {8, 56, 134, 14}},
    {IDC_lblElapsedTime, {8, 72, 134, 28}},
    {IDC_Label6, {8, 108, 134, 14}},
    {IDC_lblDate, {8, 124, 134, 14}},
    {IDC_lblTime, {8, 140, 134, 14}},
};

// The four search labels share one rectangle; ShowSideGroups shows only the one at statusIndex_.
constexpr Placed kInMotion[] = {
    {IDC_pnlSearch, {20, 18, 80, 60}},
    {IDC_Thresh, {8, 89, 60, 14}},
    {IDC_edtMotionThreshold, {70, 86, 42, 20}},
    {IDC_lblSrchMsg, {8, 113, 104, 14}},
    {IDC_lblSearchForward, {8, 113, 104, 14}},
    {IDC_lblSearchBackward, {8, 113, 104, 14}},
    {IDC_lblSearchFound, {8, 113, 104, 14}},
    {IDC_sbSearchBackward, {18, 136, kPlayButtonWidth, kPlayButtonHeight}},
    {IDC_sbStopSearch, {46, 136, kPlayButtonWidth, kPlayButtonHeight}},
    {IDC_sbSearchForward, {74, 136, kPlayButtonWidth, kPlayButtonHeight}},
};

// Listed left to right on the play-control panel. The last two are the event buttons, which
// SetPlayControlWidth shows or hides.
constexpr int kPlayButtons[] = {IDC_sbStop, IDC_sbPause,   IDC_sbBackward,  IDC_sbPrevious,
                                IDC_sbNext, IDC_sbForward, IDC_sbPrevEvent, IDC_sbNextEvent};

void Move(HWND control, const Rect& r) {
    SetWindowPos(control, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Offset(const Rect& r, const Rect& parent) {
    // Turns a rectangle relative to a group into one in the window's client area.
    return {parent.left + r.left, parent.top + r.top, r.width, r.height};
}

// The play-control panel ends 5 pixels past the last button it shows.
int PlayCtrlWidth(bool eventButtons) {
    // Six buttons give 4 + 6 * 28 + 5 = 177 pixels; eight give 233.
    const int buttons = eventButtons ? 8 : 6;
    return 4 + buttons * kPlayButtonWidth + 5;
}

}  // namespace

// Sets only the sizes known from the design. Zero fields are left for FormResize, which hands
// layout_ to LayOutMainWindow before moving any control.
void TfrmQXMain::PlaceDesignedControls() {
    MainWindowControls& c = layout_;
    c.pnlPlayCtrl = {0, 0, PlayCtrlWidth(false), kPlayCtrlHeight};
    c.gbSeek = {4, 0, 0, kSeekHeight};
    RECT status{};
    GetWindowRect(Ctl(IDC_StatusBar1), &status);
    // The status bar keeps its own height, read from its window.
    c.statusBar = {0, 0, 0, status.bottom - status.top};
    c.gbPlayRate = {0, 0, kPlayRateWidth, 0};
    c.lblRate = {0, 0, kPlayRateWidth, kRateLabelHeight};
    c.gbStats = {0, 0, kStatsWidth, kSideGroupHeight};
    c.gbMotion = {0, 0, kMotionWidth, kSideGroupHeight};
    c.pnlWhere = {4, 20, 0, kWherePanelPaused};
    // The playlist spans both side groups: 150 + 4 + 120 = 274 pixels, with 258 for its contents
    // after an 8-pixel margin on each side.
    c.gbPlayList = {0, 0, kStatsWidth + 4 + kMotionWidth, 200};
    c.lbPlayList = {8, 18, kStatsWidth + 4 + kMotionWidth - 16, 0};
    c.lblFilePath = {8, 0, kStatsWidth + 4 + kMotionWidth - 16, kFilePathHeight};
    c.pnlPLControls = {8, 0, kStatsWidth + 4 + kMotionWidth - 16, kPLControlsHeight};
    // FALSE means no repaint here, since the controls are not yet laid out.
    MoveWindow(Handle(), kDesignedWindow.left, kDesignedWindow.top, kDesignedWindow.right - kDesignedWindow.left,
               kDesignedWindow.bottom - kDesignedWindow.top, FALSE);
    // FormResize returns at once until this flag is set.
    laidOut_ = true;
}

// The track bar and the progress bar take the same rectangle inside the seek group.
void TfrmQXMain::SetSeekPanelHeight(int height) {
    layout_.pnlWhere.height = height;
    const Rect where = Offset(layout_.pnlWhere, layout_.gbSeek);
    Move(Ctl(IDC_tbWhere), where);
    Move(Ctl(IDC_pbWhere), where);
}

void TfrmQXMain::SetPlayControlWidth(bool eventButtons) {
    layout_.pnlPlayCtrl.width = PlayCtrlWidth(eventButtons);
    // SW_SHOWNA shows without activating.
    ShowWindow(Ctl(IDC_sbPrevEvent), eventButtons ? SW_SHOWNA : SW_HIDE);
    ShowWindow(Ctl(IDC_sbNextEvent), eventButtons ? SW_SHOWNA : SW_HIDE);
    // The panel's new width moves the other controls too.
    FormResize();
}

void TfrmQXMain::ShowSideGroups(bool visible) {
    const int show = visible ? SW_SHOWNA : SW_HIDE;
    for (int id : {IDC_gbPlayRate, IDC_tbRate, IDC_lblRate, IDC_gbStats, IDC_gbMotion, IDC_pnlSearch, IDC_Thresh,
                   IDC_edtMotionThreshold, IDC_sbSearchBackward, IDC_sbStopSearch, IDC_sbSearchForward}) {
        ShowWindow(Ctl(id), show);
    }
    for (const Placed& p : kInStats) ShowWindow(Ctl(p.id), show);
    const int labels[] = {IDC_lblSrchMsg, IDC_lblSearchForward, IDC_lblSearchBackward, IDC_lblSearchFound};
    // A statusIndex_ outside 0 to 3 leaves every label hidden.
    for (int i = 0; i < 4; ++i) ShowWindow(Ctl(labels[i]), visible && i == statusIndex_ ? SW_SHOWNA : SW_HIDE);
}

void TfrmQXMain::FormResize() {
    if (!laidOut_) return;
    RECT client{};
    GetClientRect(Handle(), &client);
    RECT status{};
    GetWindowRect(Ctl(IDC_StatusBar1), &status);
    // Re-read on each resize, since the status bar's height may change.
    layout_.statusBar.height = status.bottom - status.top;
    const MainLayoutKind kind = kind_ == rkM4v   ? MainLayoutKind::M4v
                                : kind_ == rkTkm ? MainLayoutKind::Tkm
                                                 : MainLayoutKind::AviOrNone;
    // layout_ is passed in, and its fields are read back below for every move.
    LayOutMainWindow({client.right, client.bottom}, kind, layout_);
    const MainWindowControls& c = layout_;

    Move(Ctl(IDC_ScrollBox1), c.scrollBox);
    for (size_t i = 0; i < std::size(kPlayButtons); ++i) {
        // Button i sits at 4 + 28 i inside the panel, so the eighth is at +200; hidden event
        // buttons are placed too.
        Move(Ctl(kPlayButtons[i]), {c.pnlPlayCtrl.left + 4 + static_cast<int32_t>(i) * kPlayButtonWidth,
                                    c.pnlPlayCtrl.top + 4, kPlayButtonWidth, kPlayButtonHeight});
    }
    Move(Ctl(IDC_gbSeek), c.gbSeek);
    // Keeps the current seek panel height while moving the panel with its group.
    SetSeekPanelHeight(c.pnlWhere.height);

    Move(Ctl(IDC_gbPlayRate), c.gbPlayRate);
    // The rate track bar is inset 8 on each side and 18 from the group's top; its height is never
    // negative.
    Move(Ctl(IDC_tbRate), {c.gbPlayRate.left + 8, c.gbPlayRate.top + 18, c.gbPlayRate.width - 16,
                           std::max(0, c.gbPlayRate.height - 26)});
    Move(Ctl(IDC_lblRate), c.lblRate);
    Move(Ctl(IDC_gbStats), c.gbStats);
    for (const Placed& p : kInStats) Move(Ctl(p.id), Offset(p.rect, c.gbStats));
    Move(Ctl(IDC_gbMotion), c.gbMotion);
    for (const Placed& p : kInMotion) Move(Ctl(p.id), Offset(p.rect, c.gbMotion));
    Move(Ctl(IDC_gbPlayList), c.gbPlayList);
    Move(Ctl(IDC_lbPlayList), Offset(c.lbPlayList, c.gbPlayList));
    Move(Ctl(IDC_lblFilePath), Offset(c.lblFilePath, c.gbPlayList));
    const Rect controls = Offset(c.pnlPLControls, c.gbPlayList);
    const int buttons[] = {IDC_bPrevious, IDC_bSkip, IDC_bClearPlayList};
    // With 258 pixels and three 80-pixel buttons the gap is 9, giving lefts at 0, 89 and 178.
    const int gap = (controls.width - 3 * kPLButtonWidth) / 2;
    for (int i = 0; i < 3; ++i) {
        Move(Ctl(buttons[i]),
             {controls.left + i * (kPLButtonWidth + gap), controls.top + 2, kPLButtonWidth, kPLButtonHeight});
    }
    CentreImage();
    // The whole client area is invalidated and erased so the areas left by moved controls repaint.
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TfrmQXMain::FormShow() {
    // Keep the window on the monitor it is on (the nearest one when it lies
    // on none), within that monitor's work area.
    RECT r{};
    GetWindowRect(Handle(), &r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // If the monitor's information cannot be read, the window stays where it is.
    if (!GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    int left = r.left, top = r.top, width = r.right - r.left, height = r.bottom - r.top;
    // A right edge past the work area, or one at or left of its left edge, puts the window 4
    // pixels in from each side: on a work area from 0 to 1920, that is left 4 and width 1912.
    if (work.right < left + width || left + width <= work.left) {
        left = work.left + 4;
        width = (work.right - work.left) - 8;
    }
    if (work.bottom < top + height || top + height <= work.top) {
        top = work.top + 4;
        // Vertically, 4 pixels are left above and 32 below.
        height = (work.bottom - work.top) - 36;
    }
    // SetWindowPos is called only when something changed.
    if (left != r.left || top != r.top || width != r.right - r.left || height != r.bottom - r.top) {
        SetWindowPos(Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace ardeno
