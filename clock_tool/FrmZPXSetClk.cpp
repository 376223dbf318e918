/*
 * Runs the clock tool's dialog, which writes a camera settings file to a chosen drive: date and
 * time from two pickers, a capture interval in hours, minutes and seconds, a banding choice and a
 * low-light cutoff. FormCreate loads the ini settings into the controls and FormDestroy saves the
 * window position and drive letter back. The interval edits and arrows report their events to
 * handlers that read the controls, pass the values to `entry_`, and show the returned IntervalStep
 * through kIntervalFields; `loading_` keeps the edits' change notifications from acting while the
 * dialog fills them itself. bWriteTimeClick gathers everything into CameraSettingsFields and calls
 * writeSettings.
 */
#include "clock_tool/FrmZPXSetClk.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "clock_tool/OstelIcon.h"
#include "clock_tool/OstelResource.h"
#include "clock_tool/OstelStrings.h"
#include "winui/Controls.h"
#include "winui/IntervalFields.h"
#include "winui/Subclass.h"
#include "winui/Text.h"

namespace ardeno {

using namespace winui;

namespace {

// Up to 12 hours with minutes and seconds, or 24 hours; never below 5 seconds.
constexpr IntervalLimits kIntervalLimits{12, true, 5};

// Control ids and the string keys Relabel applies to them.
constexpr winui::Label kLabels[] = {
    {0, kOstelCaption},
    {IDC_lblDCB, kOstelDriveLabel},
    {IDC_lblInterval, kOstelInterval},
    {IDC_lblHours, kOstelHours},
    {IDC_lblMinutes, kOstelMinutes},
    {IDC_lblSeconds, kOstelSeconds},
    {IDC_RB50, kOstel50Hz},
    {IDC_RB60, kOstel60Hz},
    {IDC_RBNone, kOstelNoBanding},
    {IDC_rgLowLight, kOstelLowLight},
    {IDC_rgLowLightOn, kOstelLowLightOn},
    {IDC_rgLowLightOff, kOstelLowLightOff},
    {IDC_lblDarker, kOstelDarker},
    {IDC_lblLighter, kOstelLighter},
    {IDC_lblLowLightCutoff, kOstelLowLightCutoff},
    {IDC_bWriteTime, kOstelOk},
    {IDC_bCancel, kOstelCancel},
};

// ASCII letters only; any other stored value leaves the drive box as it is.
bool IsDriveLetter(int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Pairs each interval edit with its up-down; Of looks a pair up from either id, as the edit key
// handler and the up-down mouse handler both do.
constexpr winui::IntervalFields kIntervalFields(IDC_edtHours, IDC_udHours, IDC_edtMinutes, IDC_udMinutes,
                                                IDC_edtSeconds, IDC_udSeconds);

}  // namespace

// --- Window ----------------------------------------------------------------

TfrmZPXSetClk::TfrmZPXSetClk(HINSTANCE instance, std::string iniPathUtf8)
    : Dialog(instance, IDD_frmZPXSetClk), ini_(std::move(iniPathUtf8)), entry_(kIntervalLimits) {
    // Held as a member so another writer can be put in its place.
    writeSettings = [](char drive, CameraSettingsWriter writer, const CameraSettingsFields& fields) {
        return WriteCameraSettingsFile(drive, writer, fields);
    };
    RegisterWindowClass(instance);
    UseStrings(OstelStrings());
}

TfrmZPXSetClk::~TfrmZPXSetClk() {
    // Destroyed here, while its handlers are still this class's, a modeless
    // window still saves its ini values.
    if (Handle()) DestroyWindow(Handle());
    // The icons belong to this object and are destroyed only after the window that shows them.
    if (iconBig_) DestroyIcon(iconBig_);
    if (iconSmall_) DestroyIcon(iconSmall_);
}

bool TfrmZPXSetClk::RegisterWindowClass(HINSTANCE instance) {
    return Dialog::RegisterDialogClass(instance, L"TfrmZPXSetClk", nullptr);
}

void TfrmZPXSetClk::Relabel() {
    ApplyLabels(Handle(), *Strings(), kLabels);
}

bool TfrmZPXSetClk::OnInitDialog() {
    FormCreate();
    return true;
}

void TfrmZPXSetClk::OnDestroy() {
    FormDestroy();
}

void TfrmZPXSetClk::FormCreate() {
    SetBackgroundColor(RGB(255, 255, 255));
    iconBig_ = MakeClockIcon(GetSystemMetrics(SM_CXICON));
    iconSmall_ = MakeClockIcon(GetSystemMetrics(SM_CXSMICON));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_));

    // The camera stores DOS dates, which cover 1980 ... 2107.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    SYSTEMTIME first{};
    first.wYear = 1980;
    first.wMonth = 1;
    first.wDay = 1;
    SYSTEMTIME last{};
    last.wYear = 2107;
    last.wMonth = 12;
    last.wDay = 31;
    last.wHour = 23;
    last.wMinute = 59;
    last.wSecond = 59;
    // Picker 1 supplies the date and picker 2 the time when writing; both start at the current
    // local time.
    for (int id : {IDC_DateTimePicker1, IDC_DateTimePicker2}) {
        DateTimeSetRange(Item(id), first, last);
        DateTimeSet(Item(id), now);
    }

    // With the limits above this is 13: positions 0 ... 12 for hours and 13 for 24 hours.
    UpDownSetRange(Item(IDC_udHours), 0, entry_.HoursArrowTop());
    // Up to 60, so an up step from 59 reports 60 to the entry's arrow step.
    UpDownSetRange(Item(IDC_udMinutes), 0, 60);
    UpDownSetRange(Item(IDC_udSeconds), 0, 60);
    // Subclassed for the mouse move that syncs an arrow to its edit.
    for (int id : {IDC_udHours, IDC_udMinutes, IDC_udSeconds}) Subclass(Item(id), this, &TfrmZPXSetClk::UpDownMessage);
    for (int id : {IDC_edtHours, IDC_edtMinutes, IDC_edtSeconds}) {
        SendMessageW(Item(id), EM_SETLIMITTEXT, 6, 0);
        Subclass(Item(id), this, &TfrmZPXSetClk::EditMessage);
    }
    ScrollBarSetRange(Item(IDC_ScrollBar1), 0, 100);
    ScrollBarSetPos(Item(IDC_ScrollBar1), 50);

    settings_.Load(ini_);
    PlaceWindow();
    dcb_.Attach(Item(IDC_DCB));
    if (IsDriveLetter(settings_.cDrive)) dcb_.SetLetter(static_cast<char>(settings_.cDrive));

    // Any stored value other than the two banding constants selects no banding.
    if (settings_.nFlicker == kBanding60Hz) {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 1);
    } else if (settings_.nFlicker == kBanding50Hz) {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 0);
    } else {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 2);
    }

    // The stored cutoff is reduced to the on or off constant, below 25 meaning on; the scroll
    // bar's position is not taken from it.
    settings_.nLightCutOff = settings_.nLightCutOff < 25 ? kCutOffLowLightOn : kCutOffLowLightOff;
    SetRadioIndex(Handle(), {IDC_rgLowLightOn, IDC_rgLowLightOff}, settings_.nLightCutOff == kCutOffLowLightOn ? 0 : 1);

    // Keeps edtHoursChange from judging the hours text while it is filled from the settings.
    loading_ = true;
    // The ini keeps 24 hours as the camera file does. An interval the fields
    // cannot show (negative, 13 ... 23 hours, beyond 24 hours) falls back to
    // the default.
    const int32_t stored = settings_.nInterval == kDayIntervalWord ? kDaySeconds : settings_.nInterval;
    // The fallback is the default settings' interval, not the stored one.
    ShowFields(entry_.Load(stored, ClockToolSettings().nInterval));
    // The arrows stay enabled, so that they beep.
    if (entry_.IsLong()) EnableMinutesSeconds(false, false);
    loading_ = false;
}

void TfrmZPXSetClk::PlaceWindow() {
    // -1 in either coordinate means no position was saved.
    if (settings_.x == -1 || settings_.y == -1) return;
    RECT rect{};
    GetWindowRect(Handle(), &rect);
    RECT wanted{settings_.x, settings_.y, settings_.x + (rect.right - rect.left),
                settings_.y + (rect.bottom - rect.top)};
    // A position from another screen layout would put the window out of reach.
    if (settings_.x < -32000 || settings_.y < -32000 || settings_.x > 32000 || settings_.y > 32000 ||
        !MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL)) {
        return;
    }
    // Only moved; SWP_NOSIZE keeps the dialog's own size.
    SetWindowPos(Handle(), nullptr, settings_.x, settings_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmZPXSetClk::FormDestroy() {
    RECT rect{};
    // A position is saved only when the rectangle could be read, and a drive only when one is
    // chosen, so an empty box keeps the stored letter.
    if (GetWindowRect(Handle(), &rect)) {
        settings_.x = rect.left;
        settings_.y = rect.top;
    }
    if (const char letter = dcb_.Letter()) settings_.cDrive = static_cast<unsigned char>(letter);
    settings_.Save(ini_);
}

void TfrmZPXSetClk::EnableMinutesSeconds(bool enabled, bool upDownsToo) {
    Enable(Item(IDC_edtMinutes), enabled);
    Enable(Item(IDC_edtSeconds), enabled);
    if (upDownsToo) {
        Enable(Item(IDC_udMinutes), enabled);
        Enable(Item(IDC_udSeconds), enabled);
    }
}

// --- Messages --------------------------------------------------------------

bool TfrmZPXSetClk::OnCommand(int id, int code, HWND) {
    // Minutes and seconds act only when their edit loses the focus, hours on every change; handled
    // ids return true whatever the code, others false.
    switch (id) {
        case IDC_bWriteTime:
            if (code == BN_CLICKED) bWriteTimeClick();
            return true;
        case IDC_bCancel:
            if (code == BN_CLICKED) bCancelClick();
            return true;
        case IDC_edtHours:
            if (code == EN_CHANGE) edtHoursChange();
            return true;
        case IDC_edtMinutes:
            if (code == EN_KILLFOCUS) edtMinutesExit();
            return true;
        case IDC_edtSeconds:
            if (code == EN_KILLFOCUS) edtSecondsExit();
            return true;
        case IDC_rgLowLightOn:
        case IDC_rgLowLightOff:
            if (code == BN_CLICKED) rgLowLightClick();
            return true;
        default:
            return false;
    }
}

// Codes other than SB_THUMBPOSITION count as handled for a control's bar and as unhandled for a
// window scroll bar, whose handle is null.
bool TfrmZPXSetClk::OnVScroll(HWND bar, int code, int) {
    // An up-down reports each step with SB_THUMBPOSITION, then SB_ENDSCROLL.
    if (code != SB_THUMBPOSITION) return bar != nullptr;
    if (bar == Item(IDC_udHours)) {
        udHoursClick();
    } else if (bar == Item(IDC_udMinutes)) {
        udMinutesClick();
    } else if (bar == Item(IDC_udSeconds)) {
        udSecondsClick();
    } else {
        return false;
    }
    return true;
}

bool TfrmZPXSetClk::OnHScroll(HWND bar, int code, int pos) {
    if (bar != Item(IDC_ScrollBar1)) return false;
    ScrollBar1Change(code, pos);
    return true;
}

bool TfrmZPXSetClk::OnDrawItem(int id, const DRAWITEMSTRUCT& item) {
    if (id != IDC_Image2) return false;
    Image2Paint(item);
    return true;
}

LRESULT TfrmZPXSetClk::UpDownMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Hovering an arrow first moves it to its edit's value, so the click that follows steps from
    // what is shown.
    if (message == WM_MOUSEMOVE) UpDownMouseMove(GetDlgCtrlID(hwnd));
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The arrows have no buddy (so they work while their edit is disabled); the
// Up and Down keys in an edit step its arrow, from the value shown.
LRESULT TfrmZPXSetClk::EditMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Both the key-down and the key-up are kept from the edit and handed to its arrow.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_UP || wParam == VK_DOWN)) {
        EditArrowKey(GetDlgCtrlID(hwnd), message, wParam, lParam);
        return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void TfrmZPXSetClk::EditArrowKey(int editId, UINT message, WPARAM key, LPARAM flags) {
    const auto& controls = kIntervalFields.Of(editId);
    HWND upDown = Item(controls.upDown);
    if (message == WM_KEYDOWN) {
        const std::optional<int> value = GetInt(Item(editId));
        // Only key-down repositions the arrow; a negative or non-numeric edit leaves it where it
        // was, and the forwarded key then steps it as its own key would.
        if (value && *value >= 0) UpDownSetPos(upDown, entry_.ArrowPosition(controls.field, *value));
    }
    SendMessageW(upDown, message, key, flags);
}

// --- Interval entry --------------------------------------------------------

void TfrmZPXSetClk::udHoursClick() {
    ShowStep(entry_.HoursArrow(UpDownGetPos(Item(IDC_udHours))));
}

void TfrmZPXSetClk::edtHoursChange() {
    if (loading_) return;
    HWND edit = Item(IDC_edtHours);
    // An emptied edit is left alone until something is typed.
    if (GetWindowTextLengthW(edit) == 0) return;
    ShowStep(entry_.HoursTyped(GetInt(edit)));
}

void TfrmZPXSetClk::udMinutesClick() {
    // The edit's text goes along so a value of 60 or more shown there is carried before the step.
    ShowStep(entry_.MinutesArrow(UpDownGetPos(Item(IDC_udMinutes)), GetInt(Item(IDC_edtMinutes))));
}

void TfrmZPXSetClk::udSecondsClick() {
    ShowStep(entry_.SecondsArrow(UpDownGetPos(Item(IDC_udSeconds)), GetInt(Item(IDC_edtSeconds))));
}

// Typed minutes and seconds count once their edit is left.
void TfrmZPXSetClk::edtMinutesExit() {
    ShowStep(entry_.MinutesLeft(GetInt(Item(IDC_edtMinutes))));
}

void TfrmZPXSetClk::edtSecondsExit() {
    ShowStep(entry_.SecondsLeft(GetInt(Item(IDC_edtSeconds))));
}

void TfrmZPXSetClk::ShowStep(const IntervalStep& step) {
    if (step.beep) Beep();
    ShowFields(step);
    // Whenever the hours were judged, 12 and 24 hours lock minutes and seconds.
    if (step.arrows & kHoursField) EnableMinutesSeconds(!entry_.IsLong(), true);
}

void TfrmZPXSetClk::ShowFields(const IntervalStep& step) {
    // The edits' change notifications come from here, not from typing.
    const bool wasLoading = std::exchange(loading_, true);
    kIntervalFields.Show(Handle(), entry_, step);
    loading_ = wasLoading;
}

void TfrmZPXSetClk::UpDownMouseMove(int upDownId) {
    const auto& controls = kIntervalFields.Of(upDownId);
    HWND edit = Item(controls.edit);
    // Focus moves only to an edit that can take it; at the top hours or 24 hours the disabled
    // edits leave it where it is.
    if (IsWindowEnabled(edit) && IsWindowVisible(edit) && GetFocus() != edit) SetFocus(edit);
    const std::optional<int> value = GetInt(edit);
    if (!value || *value < 0) return;
    UpDownSetPos(Item(upDownId), entry_.ArrowPosition(controls.field, *value));
}

// --- Other controls --------------------------------------------------------

void TfrmZPXSetClk::rgLowLightClick() {
    // The radio buttons store the on or off constant, while the scroll bar stores its raw 0 ...
    // 100 position in the same field; whichever is used last is what gets written.
    settings_.nLightCutOff = IsChecked(Item(IDC_rgLowLightOn)) ? kCutOffLowLightOn : kCutOffLowLightOff;
}

void TfrmZPXSetClk::ScrollBar1Change(int code, int pos) {
    HWND bar = Item(IDC_ScrollBar1);
    int value = ScrollBarGetPos(bar);
    // Line steps move by 1 and page steps by 10; SB_ENDSCROLL and other codes change nothing. From
    // 95, a page step right gives 105, clamped to 100.
    switch (code) {
        case SB_LINELEFT:
            value -= 1;
            break;
        case SB_LINERIGHT:
            value += 1;
            break;
        case SB_PAGELEFT:
            value -= 10;
            break;
        case SB_PAGERIGHT:
            value += 10;
            break;
        case SB_LEFT:
            value = 0;
            break;
        case SB_RIGHT:
            value = 100;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            value = pos;
            break;
        default:
            return;
    }
    value = std::clamp(value, 0, 100);
    ScrollBarSetPos(bar, value);
    settings_.nLightCutOff = value;
}

uint16_t TfrmZPXSetClk::FlickerFromButtons() const {
    // 60 Hz is checked first; with neither button checked the value is no banding.
    if (IsChecked(Item(IDC_RB60))) return kBanding60Hz;
    if (IsChecked(Item(IDC_RB50))) return kBanding50Hz;
    return kBandingNone;
}

void TfrmZPXSetClk::bWriteTimeClick() {
    // Enter presses this button without the edit losing the focus; take
    // what is typed there as leaving it would.
    HWND focus = GetFocus();
    if (focus == Item(IDC_edtMinutes)) edtMinutesExit();
    if (focus == Item(IDC_edtSeconds)) edtSecondsExit();

    SYSTEMTIME date{}, time{};
    DateTimeGet(Item(IDC_DateTimePicker1), &date);
    DateTimeGet(Item(IDC_DateTimePicker2), &time);
    // Starts from the clock tool's defaults; only the clock and words 0, 2 and 4 are overwritten
    // here.
    CameraSettingsFields fields = DefaultFields(CameraSettingsWriter::kClockTool);
    fields.clock.year = date.wYear;
    fields.clock.month = date.wMonth;
    fields.clock.day = date.wDay;
    fields.clock.hours = time.wHour;
    fields.clock.minutes = time.wMinute;
    fields.clock.seconds = time.wSecond;

    const char drive = dcb_.Letter();
    fields.words[0] = ClockToolIntervalWord(entry_.Hours(), entry_.Minutes(), entry_.Seconds());
    // Interval and banding are kept in the settings even when the write below fails, so the ini
    // saves them on close.
    settings_.nInterval = fields.words[0];
    fields.words[2] = ClockToolCutOffWord(settings_.nLightCutOff);
    fields.words[4] = FlickerFromButtons();
    settings_.nFlicker = fields.words[4];

    // No chosen drive skips writing and shows the same message as a failed write; the dialog
    // closes only on success.
    if (drive && writeSettings(drive, CameraSettingsWriter::kClockTool, fields)) {
        ShowMessage(Tr(kOstelWritten), Tr(kOstelSuccess), MB_OK | MB_ICONINFORMATION);
        Close(IDOK);
    } else {
        ShowMessage(Tr(kOstelNoCameraFolder), Tr(kOstelError), MB_OK | MB_ICONERROR);
    }
}

void TfrmZPXSetClk::bCancelClick() {
    Close(IDCANCEL);
}

void TfrmZPXSetClk::Image2Paint(const DRAWITEMSTRUCT& item) {
    // The white fill clears the item before the clock is drawn over it.
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawClockGlyph(item.hDC, item.rcItem);
}

}  // namespace ardeno
