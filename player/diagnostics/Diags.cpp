/*
 * A diagnostics dialog: a list of text lines and bad frames, decode and display times, a quantiser
 * bar, diagnostic switches and the deblock method. The constructor reads the stored window
 * position and switches through FormCreate before any window exists. The destructor destroys the
 * window first so OnDestroy records where it stood, and then FormDestroy writes the values back.
 * The output methods do nothing while the window is hidden. User changes go into settings_ or the
 * public flags and are passed on through the onSwitchChange, onDeblockChange and onTkmRestart
 * callbacks when these are set.
 */
#include "player/diagnostics/Diags.h"

#include "winui/FileDialogs.h"

// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <algorithm>
#include <utility>

#include "player/SaveNames.h"
#include "player/diagnostics/DiagsResource.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"
#include "winui/DrawnIcon.h"
#include "winui/Text.h"

namespace ardeno {

namespace {

using namespace strings;

// Settings-file sections: the window position is under kWindow and the switches are under
// kSettings.
constexpr const char* kWindow = "window";
constexpr const char* kSettings = "settings";

// Control ID and string key pairs that Relabel applies; the entry with ID 0 carries kDiagsCaption.
constexpr winui::Label kLabels[] = {
    {0, kDiagsCaption},
    {IDC_gbDiags, kDiagsGroup},
    {IDC_cbShowExpo, kDiagsShowExpo},
    {IDC_cbShowTimes, kDiagsShowTimes},
    {IDC_cbDumpRTCData, kDiagsDumpRtcData},
    {IDC_cbForceBW, kDiagsForceBw},
    {IDC_cbShowBadFrames, kDiagsShowBadFrames},
    {IDC_cbReportAllFrames, kDiagsReportAllFrames},
    {IDC_cbCheckSpuriousEOI, kDiagsCheckSpuriousEoi},
    {IDC_cbShowQuant, kDiagsShowQuant},
    {IDC_Button1, kDiagsClear},
    {IDC_lblBadFrms, kDiagsBadFrames},
    {IDC_rgDeBlockMethod, kDiagsDeblockMethod},
    {IDC_rgDeBlockMethod0, kDiagsDeblockNone},
    {IDC_rgDeBlockMethod1, kDiagsDeblockLpf},
    {IDC_rgDeBlockMethod2, kDiagsDeblockTkc},
    {IDC_lblDec, kDiagsDec},
    {IDC_lblDisp, kDiagsDisp},
    {IDC_lblSkipTitle, kDiagsSkip},
    {IDC_lblTkmOptions, kDiagsTkmOptions},
    {IDC_cbPauseOnStop, kDiagsPauseOnStop},
    {IDC_cbEnableTKMSingleStep, kDiagsSingleStep},
    {IDC_bTKMRestart, kDiagsRestart},
};

// Labels for the list's popup menu, applied once the menu exists.
constexpr winui::MenuLabel kPopupLabels[] = {
    {IDM_PopupClear, false, kDiagsPopupClear},
    {IDM_PopupCancel, false, kDiagsPopupCancel},
};

// Item height in pixels, set after the font in OnInitDialog.
constexpr int kListItemHeight = 14;
// How many of the last lines ScrollToEnd keeps in view.
constexpr int kLinesInView = 8;
// The most stars the quantiser bar draws.
constexpr int kMaxQuantiser = 31;

}  // namespace

// settings is held by reference and must outlive the dialog; programPath starts as
// winui::RunningProgramPath and can be replaced.
TfrmDiags::TfrmDiags(PlayerSettings& settings, std::string settingsPath, HINSTANCE instance)
    : Dialog(instance, IDD_frmDiags),
      programPath(winui::RunningProgramPath),
      settings_(settings),
      file_(std::move(settingsPath)) {
    UseStrings(PlayerStrings());
    // Runs before any window exists, so the stored values are in place when OnInitDialog reads
    // them.
    FormCreate();
}

TfrmDiags::~TfrmDiags() {
    // Destroyed here rather than by the base, so OnDestroy still records
    // where the window stood.
    if (Handle()) DestroyWindow(Handle());
    // Runs after DestroyWindow so the position it writes is the one OnDestroy just took.
    FormDestroy();
    if (popupMenu1_) DestroyMenu(popupMenu1_);
    if (listFont_) DeleteObject(listFont_);
}

// --- For the main window -----------------------------------------------------

HWND TfrmDiags::Start(HWND owner) {
    // The window is created on first use, and nullptr comes back if that fails. It is shown
    // without activation only when ShowDiags is nonzero, but the handle is returned either way.
    if (!Handle() && !Create(owner)) return nullptr;
    if (settings_.ShowDiags != 0) ShowWindow(Handle(), SW_SHOWNA);
    return Handle();
}

void TfrmDiags::Show() {
    // Creates the window without an owner if none exists yet, then shows it and brings it to the
    // front.
    if (!Handle() && !Create(nullptr)) return;
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

bool TfrmDiags::IsShown() const {
    // The gate for every output method: while this is false, lines, bad frames, times and
    // quantisers are dropped.
    return Handle() && IsWindowVisible(Handle());
}

void TfrmDiags::AddLine(std::string_view line) {
    if (!IsShown()) return;
    // Lines come in as UTF-8 and are widened for the W message.
    const std::wstring wide = winui::Utf8ToWide(line);
    SendMessageW(Item(IDC_ListBox1), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TfrmDiags::ScrollToEnd() {
    if (!IsShown()) return;
    // With 20 lines the top index becomes 12, so the last 8 lines show; with fewer than 8 lines
    // the top index is 0.
    const LRESULT count = SendMessageW(Item(IDC_ListBox1), LB_GETCOUNT, 0, 0);
    SendMessageW(Item(IDC_ListBox1), LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(0, count - kLinesInView)),
                 0);
}

void TfrmDiags::AddBadFrame(int frameNumber, uint32_t offset) {
    // With the window hidden, bad frames are neither listed nor counted.
    if (!IsShown()) return;
    AddLine(Strings()->Format(kFmtBadFrame, frameNumber, static_cast<unsigned>(offset)));
    ++badFrameCount_;
    ShowBadFrameCount();
}

void TfrmDiags::ShowTimes(int decodeMs, int displayMs) {
    if (!IsShown()) return;
    winui::SetInt(Item(IDC_lblDecTime), decodeMs);
    winui::SetInt(Item(IDC_lblDispTime), displayMs);
}

void TfrmDiags::ShowQuantiser(int q) {
    // Skips a redraw for an unchanged value; OnInitDialog sets lastQuantiser_ to -1 so the first
    // value after creation is always drawn.
    if (!IsShown() || !bShowQuant || q == lastQuantiser_) return;
    lastQuantiser_ = q;
    // A stream's quantiser is 1..31; anything else is drawn within that.
    const int stars = std::clamp(q, 0, kMaxQuantiser);
    winui::SetText(Item(IDC_lblQDisp), std::string(static_cast<size_t>(stars), '*'));
    winui::SetInt(Item(IDC_lblQNum), q);
}

void TfrmDiags::SetDeblockMethod(int method) {
    // A method outside 0..2 changes nothing. A valid one is stored, and the radio buttons follow
    // only when the window exists; onDeblockChange is not called from here.
    if (method < 0 || method > 2) return;
    settings_.g_nDeblockMethod = method;
    if (Handle())
        winui::SetRadioIndex(Handle(), {IDC_rgDeBlockMethod0, IDC_rgDeBlockMethod1, IDC_rgDeBlockMethod2}, method);
}

std::vector<std::string> TfrmDiags::Lines() const {
    std::vector<std::string> lines;
    // Empty before the window exists.
    if (!Handle()) return lines;
    const HWND list = Item(IDC_ListBox1);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // A negative length (LB_ERR) skips that entry.
        if (length < 0) continue;
        // One extra character for the terminating null that LB_GETTEXT writes; it is cut off again
        // after the copy.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        lines.push_back(winui::WideToUtf8(text));
    }
    return lines;
}

// --- Window plumbing ---------------------------------------------------------

void TfrmDiags::Relabel() {
    winui::ApplyLabels(Handle(), *Strings(), kLabels);
    if (popupMenu1_) winui::ApplyMenuLabels(popupMenu1_, *Strings(), kPopupLabels);
}

bool TfrmDiags::OnInitDialog() {
    const HWND list = Item(IDC_ListBox1);
    if (!listFont_) {
        HDC screen = GetDC(nullptr);
        // Converts 8 points to pixels at the screen's DPI: at 96 dpi MulDiv gives 11, and the
        // minus sign asks for character height rather than cell height.
        const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
        ReleaseDC(nullptr, screen);
        // Created once and kept if the dialog is created again; the destructor deletes it.
        listFont_ = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    }
    // A new font resets the item height: the height comes second.
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), FALSE);
    SendMessageW(list, LB_SETITEMHEIGHT, 0, kListItemHeight);

    // The popup is built once with empty texts, which Relabel fills in straight after.
    if (!popupMenu1_) {
        popupMenu1_ = CreatePopupMenu();
        AppendMenuW(popupMenu1_, MF_STRING, IDM_PopupClear, L"");
        AppendMenuW(popupMenu1_, MF_STRING, IDM_PopupCancel, L"");
    }
    Relabel();

    // The check boxes are set from settings_ and the public flags, which FormCreate or earlier
    // calls may have changed.
    winui::Check(Item(IDC_cbShowExpo), settings_.bShowExpo);
    winui::Check(Item(IDC_cbShowTimes), settings_.bShowTimes);
    winui::Check(Item(IDC_cbDumpRTCData), settings_.bDumpRTCData);
    winui::Check(Item(IDC_cbShowBadFrames), g_bShowBadFrames);
    winui::Check(Item(IDC_cbReportAllFrames), bReportAllFrames);
    winui::Check(Item(IDC_cbCheckSpuriousEOI), bCheckSpuriousEOI);
    winui::Check(Item(IDC_cbForceBW), bForceBW);
    winui::Check(Item(IDC_cbShowQuant), bShowQuant);
    winui::Check(Item(IDC_cbPauseOnStop), bPauseOnStop);
    winui::Check(Item(IDC_cbEnableTKMSingleStep), bEnableTKMSingleStep);
    // Sets the radio buttons and writes the method back into settings_ when it is in range.
    SetDeblockMethod(settings_.g_nDeblockMethod);
    ShowBadFrameCount();
    lastQuantiser_ = -1;

    PlaceAtStoredPosition();
    return true;
}

// Returns true for every ID it recognises, even when the notification code is ignored; false
// leaves other IDs to the base class.
bool TfrmDiags::OnCommand(int id, int code, HWND) {
    switch (id) {
        case IDC_ListBox1:
            if (code == LBN_DBLCLK) ListBox1DblClick();
            return true;
        case IDC_Button1:
            if (code == BN_CLICKED) Button1Click();
            return true;
        case IDC_bTKMRestart:
            if (code == BN_CLICKED) bTKMRestartClick();
            return true;
        case IDC_rgDeBlockMethod0:
        case IDC_rgDeBlockMethod1:
        case IDC_rgDeBlockMethod2:
            // The method index is the offset from the first button, which relies on the three IDs
            // being consecutive.
            if (code == BN_CLICKED) rgDeBlockMethodClick(id - IDC_rgDeBlockMethod0);
            return true;
        case IDC_cbShowExpo:
        case IDC_cbShowTimes:
        case IDC_cbDumpRTCData:
        case IDC_cbForceBW:
        case IDC_cbShowBadFrames:
        case IDC_cbReportAllFrames:
        case IDC_cbCheckSpuriousEOI:
        case IDC_cbShowQuant:
        case IDC_cbPauseOnStop:
        case IDC_cbEnableTKMSingleStep:
            if (code == BN_CLICKED) CheckBoxClick(id);
            return true;
        // Menu commands arrive without a button notification code, so no code check applies.
        case IDM_PopupClear:
            PopupClearClick();
            return true;
        case IDM_PopupCancel:
            // Choosing Cancel only closes the menu.
            return true;
        case IDCANCEL:
            // Esc hides the window as the close box does.
            OnClose();
            return true;
        default:
            return false;
    }
}

bool TfrmDiags::OnContextMenu(HWND target, POINT screen) {
    // Only the list box gets the popup; false leaves other targets to the default handling.
    if (target != Item(IDC_ListBox1)) return false;
    ShowPopupMenu(popupMenu1_, screen);
    return true;
}

bool TfrmDiags::OnClose() {
    // The window lives as long as the main window: closing only hides it.
    ShowWindow(Handle(), SW_HIDE);
    return true;
}

void TfrmDiags::OnDestroy() {
    RECT rc{};
    // The position is only recorded when GetWindowRect succeeds; otherwise the earlier values are
    // kept.
    if (GetWindowRect(Handle(), &rc)) {
        nDiagWinX_ = rc.left;
        nDiagWinY_ = rc.top;
    }
}

// --- Handlers ----------------------------------------------------------------

void TfrmDiags::FormCreate() {
    // Each read uses the current value as its default, so a missing key keeps the member's value.
    nDiagWinX_ = file_.ReadInt(kWindow, "nDiagWinX", nDiagWinX_);
    nDiagWinY_ = file_.ReadInt(kWindow, "nDiagWinY", nDiagWinY_);
    // Any nonzero stored value is read as true.
    settings_.bShowExpo = file_.ReadInt(kSettings, "bShowExpo", settings_.bShowExpo ? 1 : 0) != 0;
    settings_.bShowTimes = file_.ReadInt(kSettings, "bShowTimes", settings_.bShowTimes ? 1 : 0) != 0;
    settings_.bDumpRTCData = file_.ReadInt(kSettings, "bDumpRTCData", settings_.bDumpRTCData ? 1 : 0) != 0;
    // Read whatever ShowDiags says: they are written back at the end, and a
    // hidden window must not replace the user's values with its defaults.
    g_bShowBadFrames = file_.ReadInt(kSettings, "g_bShowBadFrames", g_bShowBadFrames ? 1 : 0) != 0;
    bReportAllFrames = file_.ReadInt(kSettings, "bReportAllFrames", bReportAllFrames ? 1 : 0) != 0;
    bCheckSpuriousEOI = file_.ReadInt(kSettings, "bCheckSpuriousEOI", bCheckSpuriousEOI ? 1 : 0) != 0;
}

void TfrmDiags::FormDestroy() {
    // Nothing is reported: a read-only location keeps the old file.
    file_.WriteInt(kWindow, "nDiagWinX", nDiagWinX_);
    file_.WriteInt(kWindow, "nDiagWinY", nDiagWinY_);
    file_.WriteInt(kSettings, "g_bShowBadFrames", g_bShowBadFrames ? 1 : 0);
    file_.WriteInt(kSettings, "bReportAllFrames", bReportAllFrames ? 1 : 0);
    file_.WriteInt(kSettings, "bCheckSpuriousEOI", bCheckSpuriousEOI ? 1 : 0);
}

void TfrmDiags::Button1Click() {
    SendMessageW(Item(IDC_ListBox1), LB_RESETCONTENT, 0, 0);
    // Unlike the popup's Clear, this also resets the bad-frame count.
    badFrameCount_ = 0;
    ShowBadFrameCount();
}

void TfrmDiags::PopupClearClick() {
    // The list only: the count stays until the button clears it.
    SendMessageW(Item(IDC_ListBox1), LB_RESETCONTENT, 0, 0);
}

void TfrmDiags::ListBox1DblClick() {
    const std::string proposed = ProposedLogName();
    std::string chosen;
    // When the chooseSaveFile hook is set it replaces the system dialog; a false from either one
    // cancels the save.
    if (chooseSaveFile) {
        if (!chooseSaveFile(proposed, chosen)) return;
    } else if (!winui::ChooseSaveFile(Handle(), proposed, Tr(kDiagsSaveFilter), Tr(kDlgSaveTitle), L"log", chosen)) {
        return;
    }
    std::string text;
    for (const std::string& line : Lines()) {
        text += line;
        // Every line, the last included, ends with CRLF.
        text += "\r\n";
    }
    // The whole text is written in one call; on failure the message shows the path and the reason.
    const SaveResult result = SaveFileWhole(chosen, text.data(), text.size());
    if (!result.saved) {
        ShowMessage(Strings()->Format(kDiagsSaveFailed, chosen.c_str(), result.reason.c_str()), Tr(kStrError),
                    MB_OK | MB_ICONERROR);
    }
}

void TfrmDiags::bTKMRestartClick() {
    // Does nothing when no callback is set.
    if (onTkmRestart) onTkmRestart();
}

void TfrmDiags::rgDeBlockMethodClick(int method) {
    // Clicking the method that is already set does not fire onDeblockChange.
    if (settings_.g_nDeblockMethod == method) return;
    settings_.g_nDeblockMethod = method;
    if (onDeblockChange) onDeblockChange(method);
}

void TfrmDiags::CheckBoxClick(int id) {
    // The state is read after the click, so it is the new state.
    const bool on = winui::IsChecked(Item(id));
    switch (id) {
        case IDC_cbShowExpo:
            settings_.bShowExpo = on;
            break;
        case IDC_cbShowTimes:
            settings_.bShowTimes = on;
            break;
        case IDC_cbDumpRTCData:
            settings_.bDumpRTCData = on;
            break;
        case IDC_cbForceBW:
            bForceBW = on;
            break;
        case IDC_cbShowBadFrames:
            g_bShowBadFrames = on;
            break;
        case IDC_cbReportAllFrames:
            bReportAllFrames = on;
            break;
        case IDC_cbCheckSpuriousEOI:
            bCheckSpuriousEOI = on;
            break;
        case IDC_cbShowQuant:
            bShowQuant = on;
            break;
        case IDC_cbPauseOnStop:
            bPauseOnStop = on;
            break;
        case IDC_cbEnableTKMSingleStep:
            bEnableTKMSingleStep = on;
            break;
        default:
            break;
    }
    // Fires once for any check box, after its flag has been stored.
    if (onSwitchChange) onSwitchChange();
}

// --- Helpers -----------------------------------------------------------------

void TfrmDiags::PlaceAtStoredPosition() {
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    // A negative stored coordinate means none was stored, so the window keeps its current
    // coordinate on that axis.
    const int left = nDiagWinX_ >= 0 ? nDiagWinX_ : rc.left;
    const int top = nDiagWinY_ >= 0 ? nDiagWinY_ : rc.top;
    // A position from a screen no longer attached would put the window out
    // of reach: it then keeps its designed place.
    const RECT wanted{left, top, left + (rc.right - rc.left), top + (rc.bottom - rc.top)};
    // MONITOR_DEFAULTTONULL returns null when the rectangle touches no monitor.
    if (!MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL)) return;
    // Moves the window only; its size and Z order stay as they are.
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmDiags::ShowBadFrameCount() {
    winui::SetInt(Item(IDC_lblBadFrameCount), badFrameCount_);
}

std::string TfrmDiags::ProposedLogName() const {
    // An unset programPath gives an empty path, so the proposal becomes ".log".
    std::wstring path = programPath ? programPath() : std::wstring();
    const size_t slash = path.find_last_of(L"\\/:");
    const size_t dot = path.find_last_of(L'.');
    // The extension is cut only when the last dot comes after the last separator: a program path
    // ending in "dir.v2\player" keeps its full name and gets ".log" appended.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
    return winui::WideToUtf8(path + L".log");
}

}  // namespace ardeno
