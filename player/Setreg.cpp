/*
 * Runs the camera settings dialog. intervals_ keeps one interval per switch position while entry_
 * edits the shown one; arrow clicks, typing and leaving an edit become IntervalSteps that ShowStep
 * shows. Banding, looping, exposure lock and resolution go into the settings as they are clicked.
 * FormShow fills the controls from the settings on each showing; OK copies intervals and drive
 * back and writes the camera file through writeFile; Cancel restores the two values saved on
 * showing. loading_ keeps the handlers from taking the dialog's own control updates as input, and
 * Finish keeps control states for the next showing.
 */
#include "player/Setreg.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "player/SetregResource.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"
#include "winui/IntervalFields.h"
#include "winui/Subclass.h"

namespace ardeno {

namespace setreg {

void KeepIntervalsRising(int32_t (&intervals)[3]) {
    // {5, 3, 4} becomes {5, 6, 7}; {5, 3, -1} becomes {5, 6, -1}.
    if (intervals[0] >= intervals[1]) intervals[1] = intervals[0] + 1;
    if (intervals[1] >= intervals[2] && intervals[2] != -1) intervals[2] = intervals[1] + 1;
}

KeyVerdict FilterKey(wchar_t key, int tag, int hours) {
    if (key == L'\r') return KeyVerdict::kMoveFocus;
    if (key == L'\b') return KeyVerdict::kPass;
    if (key >= L'0' && key <= L'9') {
        // Nothing can be added to 24 hours.
        return hours == IntervalEntry::kDayHours && (tag == 0 || tag == 1) ? KeyVerdict::kRefuse : KeyVerdict::kPass;
    }
    // Anything other than Enter, backspace and digits is refused.
    return KeyVerdict::kRefuse;
}

// With edtKeyPress's tags, Enter moves from hours or minutes to the minutes edit and from seconds
// to the hours edit.
int EnterTarget(int tag) {
    switch (tag) {
        case 0:
            return IDC_edtMinutes;
        case 1:
            return IDC_edtHours;
        case 2:
            return IDC_edtSeconds;
        default:
            return 0;
    }
}

int TimeOffsetOfItem(int item) {
    switch (item) {
        case 1:
            return 60;
        case 2:
            return 300;
        // Any other index gives no offset.
        default:
            return 0;
    }
}

}  // namespace setreg

namespace {

// Radio button i of the banding group stands for kFlickerValues[i].
constexpr int kFlickerValues[3] = {kBandingNone, kBanding60Hz, kBanding50Hz};
// Up to 12 hours with minutes and seconds; 24 hours in the third position only.
constexpr IntervalLimits kIntervalLimits{12, false, 0};
constexpr std::initializer_list<int> kSwitchIds = {IDC_rgSwitch0, IDC_rgSwitch1, IDC_rgSwitch2};
constexpr std::initializer_list<int> kFlickerIds = {IDC_rgFlicker0, IDC_rgFlicker1, IDC_rgFlicker2};
constexpr std::initializer_list<int> kResolutionIds = {IDC_rgResolutionSelect0, IDC_rgResolutionSelect1,
                                                       IDC_rgResolutionSelect2};

using namespace strings;

constexpr winui::Label kLabels[] = {
    {0, kSetregCaption},
    {IDC_rgSwitch, kSetregSwitch},
    {IDC_rgSwitch0, kSetregSwitch1},
    {IDC_rgSwitch1, kSetregSwitch2},
    {IDC_rgSwitch2, kSetregSwitch3},
    {IDC_lblHours, kSetregHours},
    {IDC_lblMinutes, kSetregMinutes},
    {IDC_lblSeconds, kSetregSeconds},
    {IDC_rgFlicker, kSetregBanding},
    {IDC_rgFlicker0, kSetregBandingNone},
    {IDC_rgFlicker1, kSetregBanding60},
    {IDC_rgFlicker2, kSetregBanding50},
    {IDC_cbLoop, kSetregLooping},
    {IDC_cbExpoLock, kSetregExposureLock},
    {IDC_cbIgnoreDark, kSetregIgnoreDark},
    {IDC_lblDrive, kSetregFlashDrive},
    {IDC_lblTime, kSetregSetTimeTo},
    {IDC_rgResolutionSelect, kSetregResolution},
    {IDC_rgResolutionSelect0, kSetregResolution1280},
    {IDC_rgResolutionSelect1, kSetregResolution640},
    {IDC_rgResolutionSelect2, kSetregResolution320},
    {IDC_bOK, kSetregOk},
    {IDC_bCancel, kSetregCancel},
};
constexpr int kTimeItems[] = {kSetregSystemTime, kSetregSystemTimePlus1, kSetregSystemTimePlus5};

CameraClock SystemLocalTime() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

constexpr winui::IntervalFields kIntervalFields(IDC_edtHours, IDC_udHours, IDC_edtMinutes, IDC_udMinutes,
                                                IDC_edtSeconds, IDC_udSeconds);

}  // namespace

using winui::Check;
using winui::GetRadioIndex;
using winui::IsChecked;
using winui::SetRadioIndex;
using winui::UpDownGetPos;
using winui::UpDownSetPos;
using winui::UpDownSetRange;

TfrmSetCamReg::TfrmSetCamReg(PlayerSettings& settings, MessageWindow* messages, HINSTANCE instance)
    : Dialog(instance, IDD_frmSetCamReg), settings_(settings), messages_(messages), entry_(kIntervalLimits) {
    UseStrings(PlayerStrings());
    // Default seams: the system's local time and the player's camera settings file; tests may
    // replace them.
    localTime = SystemLocalTime;
    writeFile = [](char drive, const CameraSettingsFields& fields) {
        return WriteCameraSettingsFile(drive, CameraSettingsWriter::kPlayer, fields);
    };
}

// --- Window plumbing --------------------------------------------------------

void TfrmSetCamReg::Relabel() {
    winui::ApplyLabels(Handle(), *Strings(), kLabels);
    winui::ApplyItems(Item(IDC_cbTime), *Strings(), kTimeItems);
}

bool TfrmSetCamReg::OnInitDialog() {
    result_ = 0;
    // The hours arrow's range is set by SetHoursMaximum, as it depends on the switch position.
    UpDownSetRange(Item(IDC_udMinutes), 0, 60);
    UpDownSetRange(Item(IDC_udSeconds), 0, 60);
    for (int id : {IDC_edtHours, IDC_edtMinutes, IDC_edtSeconds}) {
        winui::Subclass(Item(id), this, &TfrmSetCamReg::EditMessage);
    }
    for (int id : {IDC_udHours, IDC_udMinutes, IDC_udSeconds}) {
        winui::Subclass(Item(id), this, &TfrmSetCamReg::UpDownMessage);
    }

    drives_.Attach(Item(IDC_cbDrive));

    // What the previous showing left behind.
    SetRadioIndex(Handle(), kSwitchIds, switchPos_);
    winui::ComboSetIndex(Item(IDC_cbTime), timeItem_);
    if (flickerItem_ >= 0) SetRadioIndex(Handle(), kFlickerIds, flickerItem_);
    if (resolutionItem_ >= 0) SetRadioIndex(Handle(), kResolutionIds, resolutionItem_);
    Check(Item(IDC_cbLoop), loopTicked_);
    Check(Item(IDC_cbExpoLock), expoLockTicked_);

    FormShow();
    CentreOnOwner();
    return true;
}

// A listed control returns true whatever its notification code, so the base never handles it;
// other IDs return false.
bool TfrmSetCamReg::OnCommand(int id, int code, HWND) {
    switch (id) {
        case IDC_rgSwitch0:
        case IDC_rgSwitch1:
        case IDC_rgSwitch2:
            if (code == BN_CLICKED) rgSwitchClick();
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
        case IDC_rgFlicker0:
        case IDC_rgFlicker1:
        case IDC_rgFlicker2:
            if (code == BN_CLICKED) rgFlickerClick();
            return true;
        case IDC_cbLoop:
            if (code == BN_CLICKED) cbLoopClick();
            return true;
        case IDC_cbExpoLock:
            if (code == BN_CLICKED) cbExpoLockClick();
            return true;
        case IDC_cbDrive:
            if (code == CBN_SELCHANGE) cbDriveChange();
            return true;
        case IDC_rgResolutionSelect0:
        case IDC_rgResolutionSelect1:
        case IDC_rgResolutionSelect2:
            if (code == BN_CLICKED) rgResolutionSelectClick();
            return true;
        case IDOK:
            if (code == BN_CLICKED) bOKClick();
            return true;
        case IDCANCEL:
            if (code == BN_CLICKED) bCancelClick();
            return true;
        default:
            return false;
    }
}

bool TfrmSetCamReg::OnVScroll(HWND bar, int code, int) {
    // The up-downs report each step with SB_THUMBPOSITION (and SB_ENDSCROLL
    // when the button is let go).
    if (code != SB_THUMBPOSITION || !bar) return false;
    // The position is read from the up-down itself, not from the message.
    const int position = UpDownGetPos(bar);
    switch (GetDlgCtrlID(bar)) {
        case IDC_udHours:
            udHoursClick(position);
            return true;
        case IDC_udMinutes:
            udMinutesClick(position);
            return true;
        case IDC_udSeconds:
            udSecondsClick(position);
            return true;
        default:
            return false;
    }
}

bool TfrmSetCamReg::OnClose() {
    // Closing the window takes the Cancel path and restores the saved values.
    bCancelClick();
    return true;
}

LRESULT TfrmSetCamReg::EditMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter belongs to the key filter, not to the default button.
            LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam);
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        case WM_KEYDOWN:
            // Some edits hand Enter to the default button themselves; the
            // key's character still comes as WM_CHAR.
            if (wParam == VK_RETURN) return 0;
            break;
        case WM_CHAR:
            // false from edtKeyPress swallows the character by not passing it on.
            if (!edtKeyPress(hwnd, static_cast<wchar_t>(wParam))) return 0;
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT TfrmSetCamReg::UpDownMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Hovering an arrow moves the focus to its edit (see udMouseMove).
    if (message == WM_MOUSEMOVE) udMouseMove(GetDlgCtrlID(hwnd));
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// --- Handlers ---------------------------------------------------------------

void TfrmSetCamReg::FormShow() {
    // While set, the change and click handlers ignore what filling the controls sets off.
    loading_ = true;
    intervals_[0] = settings_.nInt1;
    intervals_[1] = settings_.nInt2;
    intervals_[2] = settings_.nInt3;
    // Set before Show so that 24 hours is accepted only for the third position.
    SetHoursMaximum();
    ShowStep(entry_.Show(intervals_[switchPos_]));
    if (IsWindowVisible(Item(IDC_rgResolutionSelect))) {
        SetRadioIndex(Handle(), kResolutionIds, settings_.nResolution0);
    }

    // Kept for Cancel; rgFlickerClick writes nFlicker as soon as it is clicked.
    savedAviQuant_ = settings_.nAVIQuant;
    savedFlicker_ = settings_.nFlicker;
    // The drive goes into the settings only on OK.
    pendingDrive_ = settings_.cDrive;

    for (int i = 0; i < 3; ++i) {
        if (settings_.nFlicker == kFlickerValues[i]) SetRadioIndex(Handle(), kFlickerIds, i);
    }
    // A clear bit leaves its box as it was.
    if (settings_.wCamMode & 2) Check(Item(IDC_cbExpoLock), true);
    if (settings_.wCamMode & 1) Check(Item(IDC_cbLoop), true);

    drives_.SetLetter(pendingDrive_);
    if (settings_.nResolution0 >= 0 && settings_.nResolution0 <= 2) {
        SetRadioIndex(Handle(), kResolutionIds, settings_.nResolution0);
    }
    loading_ = false;
}

void TfrmSetCamReg::rgSwitchClick() {
    const int position = GetRadioIndex(Handle(), kSwitchIds);
    if (position < 0 || position == switchPos_) return;
    // The shown interval is saved to the old position before switching, then KeepIntervalsRising
    // runs over all three.
    intervals_[switchPos_] = entry_.TotalSeconds();
    switchPos_ = position;
    SetHoursMaximum();
    setreg::KeepIntervalsRising(intervals_);
    ShowStep(entry_.Show(intervals_[switchPos_]));
}

void TfrmSetCamReg::udHoursClick(int position) {
    ShowStep(entry_.HoursArrow(position));
}

void TfrmSetCamReg::edtHoursChange() {
    if (loading_) return;
    // Typed hours count on every change; minutes and seconds only when their edit is left.
    ShowStep(entry_.HoursTyped(ReadNumber(IDC_edtHours)));
}

void TfrmSetCamReg::udMinutesClick(int position) {
    ShowStep(entry_.MinutesArrow(position, ReadNumber(IDC_edtMinutes)));
}

// Typed minutes and seconds count once their edit is left.
void TfrmSetCamReg::edtMinutesExit() {
    ShowStep(entry_.MinutesLeft(ReadNumber(IDC_edtMinutes)));
}

void TfrmSetCamReg::udSecondsClick(int position) {
    ShowStep(entry_.SecondsArrow(position, ReadNumber(IDC_edtSeconds)));
}

void TfrmSetCamReg::edtSecondsExit() {
    ShowStep(entry_.SecondsLeft(ReadNumber(IDC_edtSeconds)));
}

bool TfrmSetCamReg::edtKeyPress(HWND edit, wchar_t key) {
    // Seconds are tag 1, hours and minutes tag 0.
    const int tag = GetDlgCtrlID(edit) == IDC_edtSeconds ? 1 : 0;
    switch (setreg::FilterKey(key, tag, entry_.Hours())) {
        case setreg::KeyVerdict::kPass:
            return true;
        case setreg::KeyVerdict::kMoveFocus:
            SetFocus(Item(setreg::EnterTarget(tag)));
            return false;
        case setreg::KeyVerdict::kRefuse:
        default:
            Beep();
            return false;
    }
}

void TfrmSetCamReg::udMouseMove(int upDownId) {
    const auto& controls = kIntervalFields.Of(upDownId);
    // The arrows start from what the edit shows; once focused, the edit
    // and the arrows stay in step.
    if (GetFocus() == Item(controls.edit)) return;
    SetFocus(Item(controls.edit));
    const std::optional<int> value = ReadNumber(controls.edit);
    // The arrow is moved to the edit's value, so the next click steps from what is shown.
    if (value) UpDownSetPos(Item(upDownId), entry_.ArrowPosition(controls.field, *value));
}

void TfrmSetCamReg::rgFlickerClick() {
    if (loading_) return;
    const int item = GetRadioIndex(Handle(), kFlickerIds);
    if (item >= 0) settings_.nFlicker = kFlickerValues[item];
}

void TfrmSetCamReg::cbLoopClick() {
    if (loading_) return;
    if (IsChecked(Item(IDC_cbLoop))) {
        settings_.wCamMode |= 1;
    } else {
        // Clears only bit 0, leaving the other mode bits.
        settings_.wCamMode &= ~1;
    }
}

void TfrmSetCamReg::cbExpoLockClick() {
    if (loading_) return;
    if (IsChecked(Item(IDC_cbExpoLock))) {
        settings_.wCamMode |= 2;
    } else {
        settings_.wCamMode &= ~2;
    }
}

void TfrmSetCamReg::cbDriveChange() {
    const char letter = drives_.Letter();
    // A letter of 0 keeps the drive chosen before.
    if (letter) pendingDrive_ = letter;
}

void TfrmSetCamReg::rgResolutionSelectClick() {
    const int item = GetRadioIndex(Handle(), kResolutionIds);
    if (item < 0) return;
    // All four resolution fields get the same index.
    settings_.nResolution0 = settings_.nResolution1 = settings_.nResolution2 = settings_.nResolution3 = item;
}

void TfrmSetCamReg::bOKClick() {
    // Text typed into an edit that still has the focus counts as entered.
    const HWND focus = GetFocus();
    // An edit still focused has not had its kill-focus notification, so its value is applied here.
    if (focus == Item(IDC_edtMinutes)) edtMinutesExit();
    if (focus == Item(IDC_edtSeconds)) edtSecondsExit();

    intervals_[switchPos_] = entry_.TotalSeconds();
    settings_.cDrive = pendingDrive_;
    settings_.nInt1 = intervals_[0];
    settings_.nInt2 = intervals_[1];
    settings_.nInt3 = intervals_[2];
    // On a failed write the message is shown but the dialog still closes with IDOK, with the
    // settings already updated.
    if (!writeFile(pendingDrive_, BuildFields())) {
        if (messages_) {
            // Index 0 is the message that the camera's folder could not be created.
            messages_->ShowMessage(0);
        } else {
            ShowMessage(Tr(kMsgNoCameraFolder), Tr(kStrError), MB_OK | MB_ICONERROR);
        }
    }
    Finish(IDOK);
}

void TfrmSetCamReg::bCancelClick() {
    // Only these two values are restored; other settings written by the click handlers are left as
    // they are.
    settings_.nAVIQuant = savedAviQuant_;
    settings_.nFlicker = savedFlicker_;
    Finish(IDCANCEL);
}

// --- Helpers ----------------------------------------------------------------

void TfrmSetCamReg::Finish(INT_PTR result) {
    // No selection (-1) is kept as item 0.
    timeItem_ = std::max(0, winui::ComboGetIndex(Item(IDC_cbTime)));
    // -1 when no banding button is checked; OnInitDialog then leaves the group alone.
    flickerItem_ = GetRadioIndex(Handle(), kFlickerIds);
    resolutionItem_ = GetRadioIndex(Handle(), kResolutionIds);
    loopTicked_ = IsChecked(Item(IDC_cbLoop));
    expoLockTicked_ = IsChecked(Item(IDC_cbExpoLock));
    result_ = result;
    Close(result);
}

void TfrmSetCamReg::CentreOnOwner() {
    RECT area{};
    const HWND owner = GetWindow(Handle(), GW_OWNER);
    // A hidden or minimised owner is not used; the dialog is centred on the work area instead.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    // Work area 1920 wide and dialog 400 wide: x = 0 + (1920 - 400) / 2 = 760.
    const int x = area.left + ((area.right - area.left) - (rc.right - rc.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (rc.bottom - rc.top)) / 2;
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CameraSettingsFields TfrmSetCamReg::BuildFields() const {
    CameraSettingsFields fields = DefaultFields(CameraSettingsWriter::kPlayer);
    // The third interval word is built with its own flag, as 24 hours belongs to that position
    // only.
    for (int i = 0; i < 3; ++i) fields.words[i] = PlayerIntervalWord(intervals_[i], i == 2);
    // Clamped into 0..65535 so the value fits the 16-bit word.
    fields.words[4] = static_cast<uint16_t>(std::clamp<int32_t>(settings_.nFlicker, 0, 0xFFFF));
    fields.words[7] = PlayerOptionsWord(settings_.wCamMode);
    // The time item read now is added to the clock, e.g. item 2 gives local time plus 300 seconds.
    fields.clock = AddSeconds(localTime(), setreg::TimeOffsetOfItem(winui::ComboGetIndex(Item(IDC_cbTime))));
    // Resolution is written only when the resolution group is shown.
    fields.writeResolution = IsWindowVisible(Item(IDC_rgResolutionSelect)) != FALSE;
    const int32_t resolutions[4] = {settings_.nResolution0, settings_.nResolution1, settings_.nResolution2,
                                    settings_.nResolution3};
    for (int i = 0; i < 4; ++i) fields.resolution[i] = static_cast<uint8_t>(resolutions[i]);
    return fields;
}

void TfrmSetCamReg::ShowStep(const IntervalStep& step) {
    if (step.beep) Beep();
    // The edits' change notifications come from here, not from typing.
    const bool wasLoading = std::exchange(loading_, true);
    kIntervalFields.Show(Handle(), entry_, step);
    loading_ = wasLoading;
}

std::optional<int> TfrmSetCamReg::ReadNumber(int editId) const {
    // An empty edit counts as 0, not as a failed read.
    if (GetWindowTextLengthW(Item(editId)) == 0) return 0;
    const std::optional<int> number = winui::GetInt(Item(editId));
    // Negative numbers and numbers over 999999 count as nothing.
    if (!number || *number < 0 || *number > 999999) return std::nullopt;
    return number;
}

// 24 hours, the hours arrow's top position, belong to the third position only.
void TfrmSetCamReg::SetHoursMaximum() {
    // Index 2 is the third switch position.
    entry_.AllowDay(switchPos_ == 2);
    UpDownSetRange(Item(IDC_udHours), 0, entry_.HoursArrowTop());
}

}  // namespace ardeno
