#include "clock_tool/FrmZPXSetClk.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "clock_tool/OstelResource.h"
#include "clock_tool/OstelStrings.h"
#include "winui/Controls.h"
#include "winui/Subclass.h"
#include "winui/Text.h"

namespace ardeno {

using namespace winui;

namespace {

constexpr int kLongestHours = 24;
constexpr int kHoursUpDownMax = 13;  // the hours arrow's top position means 24 hours
constexpr int kIntervalOf24Hours = 65535;
constexpr int kShortestSeconds = 5;
constexpr int kFlicker50Hz = 1000;
constexpr int kFlicker60Hz = 833;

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

bool IsDriveLetter(int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HoursToUpDown(int hours) {
    return hours == kLongestHours ? kHoursUpDownMax : hours;
}

// A clock face with a small camera lens at its foot, drawn to fit `box`.
void DrawClockGlyph(HDC dc, const RECT& box) {
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const int size = std::min(width, height);
    if (size < 8) return;
    const int cx = box.left + width / 2;
    const int cy = box.top + height / 2;
    const int r = size / 2 - std::max(1, size / 32);
    const int ring = std::max(1, size / 14);

    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH blue = CreateSolidBrush(RGB(0x1F, 0x5F, 0xAF));
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    HBRUSH face = CreateSolidBrush(RGB(0xF4, 0xF8, 0xFF));
    SelectObject(dc, face);
    Ellipse(dc, cx - r + ring, cy - r + ring, cx + r - ring + 1, cy + r - ring + 1);

    // Hour marks.
    HPEN mark = CreatePen(PS_SOLID, std::max(1, size / 28), RGB(0x30, 0x30, 0x30));
    SelectObject(dc, mark);
    const double pi = 3.14159265358979;
    for (int i = 0; i < 12; ++i) {
        const double a = i * pi / 6;
        const double outer = r - ring - std::max(1, size / 24);
        const double inner = outer - ((i % 3 == 0) ? size / 9.0 : size / 16.0);
        MoveToEx(dc, cx + static_cast<int>(std::lround(std::sin(a) * inner)),
                 cy - static_cast<int>(std::lround(std::cos(a) * inner)), nullptr);
        LineTo(dc, cx + static_cast<int>(std::lround(std::sin(a) * outer)),
               cy - static_cast<int>(std::lround(std::cos(a) * outer)));
    }

    // Hands at ten past ten.
    HPEN hand = CreatePen(PS_SOLID, std::max(2, size / 14), RGB(0x20, 0x20, 0x20));
    SelectObject(dc, hand);
    const double hourAngle = (10 + 10 / 60.0) * pi / 6;
    const double minuteAngle = 10 * pi / 30;
    MoveToEx(dc, cx, cy, nullptr);
    LineTo(dc, cx + static_cast<int>(std::lround(std::sin(hourAngle) * r * 0.45)),
           cy - static_cast<int>(std::lround(std::cos(hourAngle) * r * 0.45)));
    MoveToEx(dc, cx, cy, nullptr);
    LineTo(dc, cx + static_cast<int>(std::lround(std::sin(minuteAngle) * r * 0.68)),
           cy - static_cast<int>(std::lround(std::cos(minuteAngle) * r * 0.68)));

    // The hub, red like a recording light.
    HBRUSH hub = CreateSolidBrush(RGB(0xD0, 0x30, 0x30));
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, hub);
    const int h = std::max(2, size / 12);
    Ellipse(dc, cx - h, cy - h, cx + h + 1, cy + h + 1);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(face);
    DeleteObject(mark);
    DeleteObject(hand);
    DeleteObject(hub);
}

// The window's icon, drawn with the same glyph.
HICON MakeClockIcon(int size) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP color = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    const RECT box{0, 0, size, size};

    // Mask: white (transparent) outside the dial.
    HGDIOBJ old = SelectObject(dc, mask);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    const int r = size / 2 - std::max(1, size / 32);
    Ellipse(dc, size / 2 - r, size / 2 - r, size / 2 + r + 1, size / 2 + r + 1);
    // Colour: black outside so the screen shows through.
    SelectObject(dc, color);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawClockGlyph(dc, box);
    SelectObject(dc, old);
    DeleteDC(dc);

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

}  // namespace

// --- Settings --------------------------------------------------------------

void ClockToolSettings::Load(const ProfileFile& file) {
    x = file.ReadInt("window", "x", -1);
    y = file.ReadInt("window", "y", -1);
    cDrive = file.ReadInt("settings", "cDrive", 'C');
    nInterval = file.ReadInt("settings", "nInterval", 3600);
    nLightCutOff = file.ReadInt("settings", "nLightCutOff", 100);
    nFlicker = file.ReadInt("settings", "nFlicker", 0);
}

void ClockToolSettings::Save(const ProfileFile& file) const {
    file.WriteInt("window", "x", x);
    file.WriteInt("window", "y", y);
    file.WriteInt("settings", "cDrive", cDrive);
    file.WriteInt("settings", "nInterval", nInterval);
    file.WriteInt("settings", "nLightCutOff", nLightCutOff);
    file.WriteInt("settings", "nFlicker", nFlicker);
}

std::wstring ChooseIniPath(const std::wstring& programPath, const std::wstring& currentDirectory,
                           const std::function<bool(const std::wstring&)>& canOpen) {
    const size_t slash = programPath.find_last_of(L"\\/");
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : programPath.substr(0, slash + 1);
    std::wstring name = slash == std::wstring::npos ? programPath : programPath.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    name += L".ini";

    if (!currentDirectory.empty()) {
        std::wstring here = currentDirectory;
        if (here.back() != L'\\' && here.back() != L'/') here += L'\\';
        here += name;
        if (canOpen(here)) return here;
    }
    return directory + name;
}

std::string LocateIniFile() {
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return {};
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    std::wstring current;
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed > 0) {
        current.resize(needed);
        const DWORD length = GetCurrentDirectoryW(needed, current.data());
        current.resize(length < needed ? length : 0);
    }
    const std::wstring path = ChooseIniPath(program, current, [](const std::wstring& candidate) {
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    });
    return WideToUtf8(path);
}

// --- Window ----------------------------------------------------------------

TfrmZPXSetClk::TfrmZPXSetClk(HINSTANCE instance, std::string iniPathUtf8)
    : Dialog(instance, IDD_frmZPXSetClk), ini_(std::move(iniPathUtf8)) {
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
    for (int id : {IDC_DateTimePicker1, IDC_DateTimePicker2}) {
        DateTimeSetRange(Item(id), first, last);
        DateTimeSet(Item(id), now);
    }

    UpDownSetRange(Item(IDC_udHours), 0, kHoursUpDownMax);
    UpDownSetRange(Item(IDC_udMinutes), 0, 60);
    UpDownSetRange(Item(IDC_udSeconds), 0, 60);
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

    if (settings_.nFlicker == kFlicker60Hz) {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 1);
    } else if (settings_.nFlicker == kFlicker50Hz) {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 0);
    } else {
        SetRadioIndex(Handle(), {IDC_RB50, IDC_RB60, IDC_RBNone}, 2);
    }

    settings_.nLightCutOff = settings_.nLightCutOff < 25 ? 0 : 50;
    SetRadioIndex(Handle(), {IDC_rgLowLightOn, IDC_rgLowLightOff}, settings_.nLightCutOff == 0 ? 0 : 1);

    loading_ = true;
    int interval = settings_.nInterval;
    if (interval == kIntervalOf24Hours) {
        hours_ = kLongestHours;
        minutes_ = seconds_ = 0;
    } else {
        // An interval the fields cannot show (negative, 13 ... 23 hours,
        // beyond 24 hours) falls back to the default.
        if (interval < 0 || (interval / 3600 > 12 && interval / 3600 != kLongestHours)) interval = 3600;
        hours_ = interval / 3600;
        minutes_ = (interval / 60) % 60;
        seconds_ = interval % 60;
    }
    if (IsLongInterval()) {
        minutes_ = seconds_ = 0;
    } else if (hours_ == 0 && minutes_ == 0 && seconds_ < kShortestSeconds) {
        seconds_ = kShortestSeconds;
    }
    ShowInterval();
    if (IsLongInterval()) EnableMinutesSeconds(false, false);
    loading_ = false;
}

void TfrmZPXSetClk::PlaceWindow() {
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
    SetWindowPos(Handle(), nullptr, settings_.x, settings_.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmZPXSetClk::FormDestroy() {
    RECT rect{};
    if (GetWindowRect(Handle(), &rect)) {
        settings_.x = rect.left;
        settings_.y = rect.top;
    }
    if (const char letter = dcb_.Letter()) settings_.cDrive = static_cast<unsigned char>(letter);
    settings_.Save(ini_);
}

void TfrmZPXSetClk::ShowInterval() {
    SetInt(Item(IDC_edtHours), hours_);
    SetInt(Item(IDC_edtMinutes), minutes_);
    SetInt(Item(IDC_edtSeconds), seconds_);
    UpDownSetPos(Item(IDC_udHours), HoursToUpDown(hours_));
    UpDownSetPos(Item(IDC_udMinutes), minutes_);
    UpDownSetPos(Item(IDC_udSeconds), seconds_);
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
            if (code == EN_CHANGE) edtMinutesChange();
            if (code == EN_KILLFOCUS) edtMinutesExit();
            return true;
        case IDC_edtSeconds:
            if (code == EN_CHANGE) edtSecondsChange();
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
    if (message == WM_MOUSEMOVE) UpDownMouseMove(GetDlgCtrlID(hwnd));
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The arrows have no buddy (so they work while their edit is disabled); the
// Up and Down keys in an edit step its arrow, from the value shown.
LRESULT TfrmZPXSetClk::EditMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && (wParam == VK_UP || wParam == VK_DOWN)) {
        EditArrowKey(GetDlgCtrlID(hwnd), message, wParam, lParam);
        return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void TfrmZPXSetClk::EditArrowKey(int editId, UINT message, WPARAM key, LPARAM flags) {
    const int upDownId = editId == IDC_edtHours     ? IDC_udHours
                         : editId == IDC_edtMinutes ? IDC_udMinutes
                                                    : IDC_udSeconds;
    HWND upDown = Item(upDownId);
    if (message == WM_KEYDOWN) {
        const std::optional<int> value = GetInt(Item(editId));
        if (value && *value >= 0) {
            UpDownSetPos(upDown, upDownId == IDC_udHours ? HoursToUpDown(*value) : *value % 60);
        }
    }
    SendMessageW(upDown, message, key, flags);
}

// --- Interval entry --------------------------------------------------------

void TfrmZPXSetClk::udHoursClick() {
    const int pos = UpDownGetPos(Item(IDC_udHours));
    hours_ = pos == kHoursUpDownMax ? kLongestHours : pos;
    SetInt(Item(IDC_edtHours), hours_);
}

void TfrmZPXSetClk::edtHoursChange() {
    if (loading_) return;
    HWND edit = Item(IDC_edtHours);
    if (GetWindowTextLengthW(edit) == 0) return;
    const std::optional<int> value = GetInt(edit);
    if (!value || *value < 0 || (*value >= 13 && *value != kLongestHours)) {
        Beep();
        // Restoring the text comes back here with a valid value.
        SetInt(edit, hours_);
        return;
    }
    hours_ = *value;
    UpDownSetPos(Item(IDC_udHours), HoursToUpDown(hours_));
    if (IsLongInterval()) {
        minutes_ = seconds_ = 0;
        SetInt(Item(IDC_edtMinutes), 0);
        SetInt(Item(IDC_edtSeconds), 0);
        UpDownSetPos(Item(IDC_udMinutes), 0);
        UpDownSetPos(Item(IDC_udSeconds), 0);
        EnableMinutesSeconds(false, true);
    } else if (hours_ != 0 || minutes_ != 0 || seconds_ != 0) {
        EnableMinutesSeconds(true, true);
    } else {
        SetSeconds(kShortestSeconds);
        EnableMinutesSeconds(true, true);
    }
}

void TfrmZPXSetClk::udMinutesClick() {
    if (IsLongInterval()) {
        Beep();
        UpDownSetPos(Item(IDC_udMinutes), 0);
        return;
    }
    spinning_ = true;
    const std::optional<int> typed = GetInt(Item(IDC_edtMinutes));
    if (typed && *typed >= 60) CarryIntoHours(*typed / 60);
    if (!IsLongInterval()) {
        minutes_ = UpDownGetPos(Item(IDC_udMinutes));
        SetInt(Item(IDC_edtMinutes), minutes_);
        KeepMinimumInterval();
    }
    spinning_ = false;
}

void TfrmZPXSetClk::udSecondsClick() {
    if (IsLongInterval()) {
        Beep();
        UpDownSetPos(Item(IDC_udSeconds), 0);
        return;
    }
    spinning_ = true;
    const std::optional<int> typed = GetInt(Item(IDC_edtSeconds));
    if (typed && *typed >= 60) CarryIntoMinutes(*typed / 60);
    if (!IsLongInterval()) {
        int pos = UpDownGetPos(Item(IDC_udSeconds));
        if (pos < kShortestSeconds && minutes_ == 0 && hours_ == 0) {
            pos = kShortestSeconds;
            UpDownSetPos(Item(IDC_udSeconds), pos);
        }
        seconds_ = pos;
        SetInt(Item(IDC_edtSeconds), seconds_);
    }
    spinning_ = false;
}

void TfrmZPXSetClk::edtMinutesChange() {
    if (!spinning_ || loading_) return;
    const std::optional<int> value = GetInt(Item(IDC_edtMinutes));
    if (!value || *value < 60) return;
    CarryIntoHours(*value / 60);
    if (IsLongInterval()) return;
    minutes_ = *value % 60;
    SetInt(Item(IDC_edtMinutes), minutes_);
    // The arrow continues from the shown value, not from 60.
    UpDownSetPos(Item(IDC_udMinutes), minutes_);
}

void TfrmZPXSetClk::edtSecondsChange() {
    if (!spinning_ || loading_) return;
    const std::optional<int> value = GetInt(Item(IDC_edtSeconds));
    if (!value || *value < 60) return;
    CarryIntoMinutes(*value / 60);
    if (IsLongInterval()) return;
    seconds_ = *value % 60;
    SetInt(Item(IDC_edtSeconds), seconds_);
    UpDownSetPos(Item(IDC_udSeconds), seconds_);
}

void TfrmZPXSetClk::edtMinutesExit() {
    if (IsLongInterval()) return;
    HWND edit = Item(IDC_edtMinutes);
    const std::optional<int> value = GetInt(edit);
    if (!value || *value < 0) {
        SetInt(edit, minutes_);
    } else if (*value >= 60) {
        CarryIntoHours(*value / 60);
        if (IsLongInterval()) return;
        minutes_ = *value % 60;
        SetInt(edit, minutes_);
    } else {
        minutes_ = *value;
    }
    UpDownSetPos(Item(IDC_udMinutes), minutes_);
    KeepMinimumInterval();
}

void TfrmZPXSetClk::edtSecondsExit() {
    if (IsLongInterval()) return;
    HWND edit = Item(IDC_edtSeconds);
    const std::optional<int> value = GetInt(edit);
    if (!value || *value < 0) {
        SetInt(edit, seconds_);
    } else if (*value >= 60) {
        CarryIntoMinutes(*value / 60);
        if (IsLongInterval()) return;
        seconds_ = *value % 60;
        SetInt(edit, seconds_);
    } else {
        seconds_ = *value;
        if (seconds_ < kShortestSeconds && minutes_ == 0 && hours_ == 0) {
            seconds_ = kShortestSeconds;
            SetInt(edit, seconds_);
        }
    }
    UpDownSetPos(Item(IDC_udSeconds), seconds_);
}

void TfrmZPXSetClk::CarryIntoHours(int carry) {
    if (carry <= 0) return;
    // The hours edit checks the sum: more than 12 (other than 24) is refused.
    SetInt(Item(IDC_edtHours), hours_ + carry);
}

void TfrmZPXSetClk::CarryIntoMinutes(int carry) {
    if (carry <= 0) return;
    int minutes = minutes_ + carry;
    if (minutes >= 60) {
        CarryIntoHours(minutes / 60);
        if (IsLongInterval()) return;
        minutes %= 60;
    }
    minutes_ = minutes;
    SetInt(Item(IDC_edtMinutes), minutes_);
    UpDownSetPos(Item(IDC_udMinutes), minutes_);
}

void TfrmZPXSetClk::SetSeconds(int seconds) {
    seconds_ = seconds;
    SetInt(Item(IDC_edtSeconds), seconds_);
    UpDownSetPos(Item(IDC_udSeconds), seconds_);
}

// Stepping the minutes down to an all-zero interval would leave nothing to
// record; the interval keeps its 5-second floor.
void TfrmZPXSetClk::KeepMinimumInterval() {
    if (hours_ == 0 && minutes_ == 0 && seconds_ < kShortestSeconds) SetSeconds(kShortestSeconds);
}

void TfrmZPXSetClk::UpDownMouseMove(int upDownId) {
    const int editId = upDownId == IDC_udHours     ? IDC_edtHours
                       : upDownId == IDC_udMinutes ? IDC_edtMinutes
                                                   : IDC_edtSeconds;
    HWND edit = Item(editId);
    if (IsWindowEnabled(edit) && IsWindowVisible(edit) && GetFocus() != edit) SetFocus(edit);
    const std::optional<int> value = GetInt(edit);
    if (!value || *value < 0) return;
    UpDownSetPos(Item(upDownId), upDownId == IDC_udHours ? HoursToUpDown(*value) : *value % 60);
}

// --- Other controls --------------------------------------------------------

void TfrmZPXSetClk::rgLowLightClick() {
    settings_.nLightCutOff = IsChecked(Item(IDC_rgLowLightOn)) ? 0 : 50;
}

void TfrmZPXSetClk::ScrollBar1Change(int code, int pos) {
    HWND bar = Item(IDC_ScrollBar1);
    int value = ScrollBarGetPos(bar);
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

int TfrmZPXSetClk::FlickerFromButtons() const {
    if (IsChecked(Item(IDC_RB60))) return kFlicker60Hz;
    if (IsChecked(Item(IDC_RB50))) return kFlicker50Hz;
    return 0;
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
    CameraSettingsFields fields;
    const std::array<uint16_t, 8> words = DefaultWords(CameraSettingsWriter::kClockTool);
    std::copy(words.begin(), words.end(), fields.words);
    fields.clock.year = date.wYear;
    fields.clock.month = date.wMonth;
    fields.clock.day = date.wDay;
    fields.clock.hours = time.wHour;
    fields.clock.minutes = time.wMinute;
    fields.clock.seconds = time.wSecond;

    const char drive = dcb_.Letter();
    const int interval = hours_ == kLongestHours ? kIntervalOf24Hours : hours_ * 3600 + minutes_ * 60 + seconds_;
    fields.words[0] = static_cast<uint16_t>(interval);
    settings_.nInterval = interval;
    fields.words[2] = static_cast<uint16_t>(std::max(0, (settings_.nLightCutOff - 50) * 82 + 4096));
    const int flicker = FlickerFromButtons();
    fields.words[4] = static_cast<uint16_t>(flicker);
    settings_.nFlicker = flicker;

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
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawClockGlyph(item.hDC, item.rcItem);
}

}  // namespace ardeno
