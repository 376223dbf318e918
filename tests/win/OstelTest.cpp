// The clock tool's window driven through its real controls: arrow clicks,
// text changes, focus moves and button clicks, read back from the controls,
// the values handed to the camera file writer and the ini file it leaves.
// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "camera_settings/CameraSettingsFile.h"
#include "clock_tool/FrmZPXSetClk.h"
#include "clock_tool/OstelResource.h"
#include "tests/win/WindowDriver.h"

using namespace ardeno;

namespace {

struct ShownBox {
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

class OstelWindow : public ::testing::Test, protected wintest::WindowDriver {
protected:
    // Supplies the dialog handle that the WindowDriver base works on.
    HWND Window() const override { return dialog; }

    void SetUp() override {
        // Registers the standard, date-picker and up-down control classes before the form creates
        // controls of those kinds.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&icc);
        // The arrows take the focus when the pointer moves over them.
        SetCursorPos(0, 0);
        wchar_t dir[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, dir);
        // The process id and a per-test counter give every test its own ini file, and the delete
        // below removes any leftover so each test starts without one.
        static int counter = 0;
        iniPath = std::wstring(dir) + L"ostel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter) + L".ini";
        DeleteFileW(iniPath.c_str());
    }
    void TearDown() override {
        form.reset();
        DeleteFileW(iniPath.c_str());
    }

    void Ini(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
        WritePrivateProfileStringW(section, key, value, iniPath.c_str());
    }
    int IniValue(const wchar_t* section, const wchar_t* key) const {
        // -12345 is the fallback for a missing key, letting tests check that a key was never
        // written.
        return static_cast<int>(GetPrivateProfileIntW(section, key, -12345, iniPath.c_str()));
    }

    // Hidden windows take the same messages; showing one costs Wine about
    // two seconds, so only the tests about focus and layout do.
    void Open(bool visible = false) {
        std::string path(iniPath.begin(), iniPath.end());
        form = std::make_unique<TfrmZPXSetClk>(GetModuleHandleW(nullptr), path);
        // The hooks replace the beep, the message box and the camera-file writer, so the tests
        // count beeps, record boxes that always answer IDOK, and capture what would be written;
        // writeSucceeds decides the write's result.
        form->beepHook = [this](UINT) { ++beeps; };
        form->messageBoxHook = [this](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            return IDOK;
        };
        form->writeSettings = [this](char drive, CameraSettingsWriter writer, const CameraSettingsFields& fields) {
            ++writes;
            writtenDrive = drive;
            writtenBy = writer;
            written = fields;
            return writeSucceeds;
        };
        ASSERT_NE(form->Create(nullptr), nullptr);
        dialog = form->Handle();
        if (visible) ShowWindow(dialog, SW_SHOW);
        Pump();
    }

    std::wstring Interval() const {
        // Joins the three edits as the user sees them, without zero padding, as 3725 seconds
        // showing as 1:2:5 proves.
        return Text(IDC_edtHours) + L":" + Text(IDC_edtMinutes) + L":" + Text(IDC_edtSeconds);
    }
    // Moving the focus to Cancel takes it from the edit being typed in; the floor and carry checks
    // below rely on that.
    void Leave() { Focus(IDC_bCancel); }
    void SetPicker(int id, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
        SYSTEMTIME st{};
        st.wYear = year;
        st.wMonth = month;
        st.wDay = day;
        st.wHour = hour;
        st.wMinute = minute;
        st.wSecond = second;
        // Sets every field on either picker, although the form takes only the date from the first
        // and only the time from the second.
        SendMessageW(Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }

    std::wstring iniPath;
    std::unique_ptr<TfrmZPXSetClk> form;
    HWND dialog = nullptr;
    // Filled by the hooks in Open: beeps counts beepHook calls, boxes every message box, and the
    // write fields the last values handed to the writer.
    int beeps = 0;
    std::vector<ShownBox> boxes;
    int writes = 0;
    bool writeSucceeds = true;
    char writtenDrive = 0;
    CameraSettingsWriter writtenBy = CameraSettingsWriter::kPlayer;
    CameraSettingsFields written;
};

}  // namespace

TEST_F(OstelWindow, ShowsEveryControlWithItsCaptionAndTheDefaults) {
    Open(true);
    EXPECT_EQ(L"Set Timelapse Camera Date and Time", [&] {
        wchar_t text[128] = {};
        GetWindowTextW(dialog, text, 128);
        return std::wstring(text);
    }());
    wchar_t cls[64] = {};
    GetClassNameW(dialog, cls, 64);
    EXPECT_STREQ(L"TfrmZPXSetClk", cls);
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    // A fixed dialog: system menu only, no minimize, maximize or sizing border.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

    EXPECT_EQ(L"Select Drive Letter for  USB Flash Drive", Text(IDC_lblDCB));
    EXPECT_EQ(L"Set Custom Time Interval", Text(IDC_lblInterval));
    EXPECT_EQ(L"&Hours", Text(IDC_lblHours));
    EXPECT_EQ(L"&Minutes", Text(IDC_lblMinutes));
    EXPECT_EQ(L"&Seconds", Text(IDC_lblSeconds));
    EXPECT_EQ(L"&50Hz", Text(IDC_RB50));
    EXPECT_EQ(L"&60Hz", Text(IDC_RB60));
    EXPECT_EQ(L"&None", Text(IDC_RBNone));
    EXPECT_EQ(L"Low Light Record Option", Text(IDC_rgLowLight));
    EXPECT_EQ(L"ON", Text(IDC_rgLowLightOn));
    EXPECT_EQ(L"OFF", Text(IDC_rgLowLightOff));
    for (int id : {IDC_ScrollBar1, IDC_lblDarker, IDC_lblLighter, IDC_lblLowLightCutoff}) {
        EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
    }
    EXPECT_EQ(L"Darker", Text(IDC_lblDarker));
    EXPECT_EQ(L"Lighter", Text(IDC_lblLighter));
    EXPECT_EQ(L"Low Light Cutoff", Text(IDC_lblLowLightCutoff));
    EXPECT_EQ(50, GetScrollPos(Item(IDC_ScrollBar1), SB_CTL));
    // Enter writes, Esc cancels.
    EXPECT_EQ(IDOK, LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)));
    EXPECT_EQ(IDC_bWriteTime, IDOK);
    EXPECT_EQ(IDC_bCancel, IDCANCEL);

    // No ini file: 3600 s, no banding, cut-off 100 shown as OFF, drive C.
    EXPECT_EQ(L"1:0:0", Interval());
    EXPECT_EQ(1, Position(IDC_udHours));
    EXPECT_TRUE(Checked(IDC_RBNone));
    EXPECT_FALSE(Checked(IDC_RB50));
    EXPECT_TRUE(Checked(IDC_rgLowLightOff));
    EXPECT_FALSE(Checked(IDC_rgLowLightOn));
    // Only the first two characters are compared, since the drive list's text may carry more after
    // the letter.
    EXPECT_EQ(L"c:", Text(IDC_DCB).substr(0, 2));
    EXPECT_TRUE(Enabled(IDC_edtMinutes));
    EXPECT_TRUE(Enabled(IDC_edtSeconds));

    // Both pickers start at the current date and time.
    SYSTEMTIME now{}, date{}, time{};
    GetLocalTime(&now);
    ASSERT_EQ(GDT_VALID,
              SendMessageW(Item(IDC_DateTimePicker1), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)));
    ASSERT_EQ(GDT_VALID,
              SendMessageW(Item(IDC_DateTimePicker2), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
    EXPECT_EQ(now.wYear, date.wYear);
    EXPECT_EQ(now.wMonth, date.wMonth);
    // Both sides are counted in minutes; the second picker may be a minute behind if the clock
    // turned between creating the form and reading the time.
    EXPECT_EQ(now.wHour * 60 + now.wMinute, time.wHour * 60 + time.wMinute + (now.wMinute != time.wMinute ? 1 : 0));
}

TEST_F(OstelWindow, NoCaptionIsClipped) {
    Open(true);
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    const int box = GetSystemMetrics(SM_CXMENUCHECK) + 4;  // a radio button's circle and gap
    for (int id : {IDC_lblDCB, IDC_lblHours, IDC_lblMinutes, IDC_lblSeconds, IDC_RB50, IDC_RB60, IDC_RBNone,
                   IDC_rgLowLightOn, IDC_rgLowLightOff, IDC_bWriteTime, IDC_bCancel}) {
        std::wstring text = Text(id);
        // Mnemonic ampersands are not drawn, so they are removed before measuring.
        text.erase(std::remove(text.begin(), text.end(), L'&'), text.end());
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        RECT rc{};
        GetClientRect(Item(id), &rc);
        const bool radio = (GetWindowLongW(Item(id), GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
        // A radio button draws its circle before the text, so its width needs that extra room.
        EXPECT_LE(extent.cx + (radio ? box : 0), rc.right) << "control " << id;
        EXPECT_LE(extent.cy, rc.bottom) << "control " << id;
    }
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
}

TEST_F(OstelWindow, PointerOnAnArrowFocusesItsEditAndTheKeysStepIt) {
    Ini(L"settings", L"nInterval", L"65");
    Open(true);
    SetForegroundWindow(dialog);
    HWND upDown = Item(IDC_udMinutes);
    // Sent straight to the arrows; the cursor was parked at 0,0 in SetUp so the real pointer does
    // not move the focus first.
    SendMessageW(upDown, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(Item(IDC_edtMinutes), GetFocus());
    // 65 seconds loads as 0:1:5, so the minute arrow stands at 1.
    EXPECT_EQ(1, Position(IDC_udMinutes));
    // Up and Down in an edit step from the value shown there.
    Type(IDC_edtSeconds, L"40");
    SendMessageW(Item(IDC_edtSeconds), WM_KEYDOWN, VK_UP, 1);
    SendMessageW(Item(IDC_edtSeconds), WM_KEYUP, VK_UP, 1);
    Pump();
    // The typed 40 stepped up by one gives 41; the minute stays at 1.
    EXPECT_EQ(L"0:1:41", Interval());
    Type(IDC_edtHours, L"1");
    SendMessageW(Item(IDC_edtHours), WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(Item(IDC_edtHours), WM_KEYUP, VK_DOWN, 1);
    Pump();
    // Hours 1 stepped down is 0, bringing back 0:1:41.
    EXPECT_EQ(L"0:1:41", Interval());
}

TEST_F(OstelWindow, TwelveHoursZeroesAndDisablesMinutesAndSeconds) {
    Ini(L"settings", L"nInterval", L"3725");  // 1:02:05
    Open();
    EXPECT_EQ(L"1:2:5", Interval());
    // Twelve hours takes no minutes or seconds, so the 2 and the 5 are cleared.
    Type(IDC_edtHours, L"12");
    EXPECT_EQ(L"12:0:0", Interval());
    for (int id : {IDC_edtMinutes, IDC_edtSeconds, IDC_udMinutes, IDC_udSeconds}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(0, beeps);
    // Back below 12 the fields come back.
    Type(IDC_edtHours, L"3");
    EXPECT_EQ(L"3:0:0", Interval());
    for (int id : {IDC_edtMinutes, IDC_edtSeconds, IDC_udMinutes, IDC_udSeconds}) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(OstelWindow, AtTwelveHoursTheMinuteAndSecondArrowsBeepAndStayAtZero) {
    Ini(L"settings", L"nInterval", L"45000");  // 12:30:00 loads as 12 hours
    Open();
    EXPECT_EQ(L"12:0:0", Interval());
    EXPECT_FALSE(Enabled(IDC_edtMinutes));
    EXPECT_FALSE(Enabled(IDC_edtSeconds));
    // The minute and second fields are disabled, so each up click is refused with one beep.
    ClickArrow(IDC_udMinutes, true);
    ClickArrow(IDC_udSeconds, true);
    EXPECT_EQ(2, beeps);
    EXPECT_EQ(0, Position(IDC_udMinutes));
    EXPECT_EQ(0, Position(IDC_udSeconds));
    EXPECT_EQ(L"12:0:0", Interval());
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    // 12 × 3600 = 43200 seconds.
    EXPECT_EQ(43200, written.words[0]);
}

TEST_F(OstelWindow, SecondsKeepTheirFiveSecondFloor) {
    Ini(L"settings", L"nInterval", L"6");
    Open();
    EXPECT_EQ(L"0:0:6", Interval());
    // 6 seconds down one is 5; the next step down is refused and stays at the floor.
    ClickArrow(IDC_udSeconds, false);
    EXPECT_EQ(L"0:0:5", Interval());
    ClickArrow(IDC_udSeconds, false);
    EXPECT_EQ(L"0:0:5", Interval());
    EXPECT_EQ(5, Position(IDC_udSeconds));

    // By leaving the edit.
    Type(IDC_edtSeconds, L"2");
    Leave();
    EXPECT_EQ(L"0:0:5", Interval());
    EXPECT_EQ(5, Position(IDC_udSeconds));

    // With a minute set, seconds may be zero; taking the minute away again
    // brings the floor back.
    ClickArrow(IDC_udMinutes, true);
    // Zero seconds is allowed here because the minute keeps the interval above zero.
    Type(IDC_edtSeconds, L"0");
    Leave();
    EXPECT_EQ(L"0:1:0", Interval());
    // 0:1:0 down a minute would be zero in all, so the floor puts 5 seconds back.
    ClickArrow(IDC_udMinutes, false);
    EXPECT_EQ(L"0:0:5", Interval());

    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    EXPECT_EQ(5, written.words[0]);
}

TEST_F(OstelWindow, TypingZeroHoursInAnAllZeroIntervalSetsFiveSeconds) {
    Open();
    EXPECT_EQ(L"1:0:0", Interval());
    // Hours 0 with minutes and seconds at 0 would be an empty interval, so 5 seconds are filled
    // in.
    Type(IDC_edtHours, L"0");
    EXPECT_EQ(L"0:0:5", Interval());
    EXPECT_EQ(5, Position(IDC_udSeconds));
    // An emptied edit is left alone until something is typed.
    Type(IDC_edtHours, L"");
    EXPECT_EQ(L":0:5", Interval());
    EXPECT_EQ(0, beeps);
}

TEST_F(OstelWindow, ThirteenHoursIsRefusedAndTwentyFourAccepted) {
    Ini(L"settings", L"nInterval", L"7200");
    Open();
    // Loaded as 7200 seconds, so the refused 13 restores the previous 2 hours and beeps.
    Type(IDC_edtHours, L"13");
    EXPECT_EQ(1, beeps);
    EXPECT_EQ(L"2:0:0", Interval());
    Type(IDC_edtHours, L"99");
    EXPECT_EQ(2, beeps);
    EXPECT_EQ(L"2", Text(IDC_edtHours));

    // 24 is accepted without a beep; the hour arrow's position for it is 13, one past 12.
    Type(IDC_edtHours, L"24");
    EXPECT_EQ(2, beeps);
    EXPECT_EQ(L"24:0:0", Interval());
    EXPECT_FALSE(Enabled(IDC_edtMinutes));
    EXPECT_EQ(13, Position(IDC_udHours));
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    // 24 hours is written as 65535, not as 86400 seconds.
    EXPECT_EQ(65535, written.words[0]);
}

TEST_F(OstelWindow, HoursArrowAtItsTopShowsAndWritesTwentyFourHours) {
    Ini(L"settings", L"nInterval", L"39600");  // 11 hours
    Open();
    ClickArrow(IDC_udHours, true);
    EXPECT_EQ(L"12:0:0", Interval());
    ClickArrow(IDC_udHours, true);
    // The step after 12 lands on position 13, which the edit shows as 24 hours.
    EXPECT_EQ(13, Position(IDC_udHours));
    EXPECT_EQ(L"24:0:0", Interval());
    // No wrap at the top.
    ClickArrow(IDC_udHours, true);
    EXPECT_EQ(L"24:0:0", Interval());
    EXPECT_EQ(0, beeps);

    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    EXPECT_EQ(65535, written.words[0]);
    // A successful write closes the window and saves the ini, here with the 24-hour value 65535.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(65535, IniValue(L"settings", L"nInterval"));
}

TEST_F(OstelWindow, StepsPastFiftyNineCarryIntoTheNextUnit) {
    Ini(L"settings", L"nInterval", L"3599");  // 0:59:59
    Open(true);
    // 3599 + 1 = 3600 seconds, so seconds and minutes both carry and all three arrows follow.
    ClickArrow(IDC_udSeconds, true);
    EXPECT_EQ(L"1:0:0", Interval());
    EXPECT_EQ(0, Position(IDC_udSeconds));
    EXPECT_EQ(0, Position(IDC_udMinutes));
    EXPECT_EQ(1, Position(IDC_udHours));
    // The next step continues from the shown value.
    ClickArrow(IDC_udSeconds, true);
    EXPECT_EQ(L"1:0:1", Interval());

    // 11:59 plus a minute is 12 hours, which takes no minutes or seconds.
    Type(IDC_edtHours, L"11");
    Type(IDC_edtMinutes, L"59");
    Leave();
    ClickArrow(IDC_udMinutes, true);
    EXPECT_EQ(L"12:0:0", Interval());
    EXPECT_FALSE(Enabled(IDC_edtMinutes));

    // Typed minutes of 60 or more carry into hours when the edit is left.
    Type(IDC_edtHours, L"2");
    // 135 minutes is 2 hours 15, so 2 hours becomes 4:15:0; then 130 seconds is 2 minutes 10,
    // giving 4:17:10.
    Type(IDC_edtMinutes, L"135");
    Leave();
    EXPECT_EQ(L"4:15:0", Interval());
    EXPECT_EQ(15, Position(IDC_udMinutes));
    Type(IDC_edtSeconds, L"130");
    Leave();
    EXPECT_EQ(L"4:17:10", Interval());

    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    // 4 × 3600 + 17 × 60 + 10 = 15430 seconds.
    EXPECT_EQ(4 * 3600 + 17 * 60 + 10, written.words[0]);
}

TEST_F(OstelWindow, LowLightCutOffThirtyLoadsAsOffAndWritesFifty) {
    // A stored cut-off of 30 shows as OFF; the form then uses 50, which is written as 4096 and
    // saved back to the ini as 50.
    Ini(L"settings", L"nLightCutOff", L"30");
    Open();
    EXPECT_TRUE(Checked(IDC_rgLowLightOff));
    EXPECT_EQ(50, form->LightCutOff());
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    EXPECT_EQ(4096, written.words[2]);
    EXPECT_EQ(50, IniValue(L"settings", L"nLightCutOff"));
}

TEST_F(OstelWindow, LowLightOnWritesZeroCutOff) {
    // 24 loads as ON; OFF then gives 50 and ON gives 0, which is both written and saved.
    Ini(L"settings", L"nLightCutOff", L"24");
    Open();
    EXPECT_TRUE(Checked(IDC_rgLowLightOn));
    Click(IDC_rgLowLightOff);
    EXPECT_EQ(50, form->LightCutOff());
    Click(IDC_rgLowLightOn);
    EXPECT_EQ(0, form->LightCutOff());
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    EXPECT_EQ(0, written.words[2]);
    EXPECT_EQ(0, IniValue(L"settings", L"nLightCutOff"));
}

TEST_F(OstelWindow, HiddenScrollBarSetsTheCutOff) {
    Open();
    // What the bar's arrows and thumb send; the bar follows.
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 80), reinterpret_cast<LPARAM>(Item(IDC_ScrollBar1)));
    EXPECT_EQ(80, form->LightCutOff());
    SendMessageW(dialog, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(Item(IDC_ScrollBar1)));
    EXPECT_EQ(81, form->LightCutOff());
    EXPECT_EQ(81, GetScrollPos(Item(IDC_ScrollBar1), SB_CTL));
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    // Cut-off 50 writes 4096 and each step above it adds 82, so 81 writes 31 × 82 + 4096 = 6638.
    EXPECT_EQ((81 - 50) * 82 + 4096, written.words[2]);
}

TEST_F(OstelWindow, SuccessfulWriteReportsEndsAndSavesTheIni) {
    // 69 is the ASCII code of E, so the drive list starts at e:.
    Ini(L"settings", L"cDrive", L"69");
    Ini(L"settings", L"nFlicker", L"0");
    Open();
    EXPECT_EQ(L"e:", Text(IDC_DCB).substr(0, 2));
    Type(IDC_edtHours, L"0");
    Type(IDC_edtMinutes, L"2");
    Leave();
    Type(IDC_edtSeconds, L"30");
    Leave();
    Click(IDC_RB60);
    SetPicker(IDC_DateTimePicker1, 2009, 3, 1, 8, 0, 0);
    SetPicker(IDC_DateTimePicker2, 2020, 6, 6, 14, 25, 37);
    Click(IDC_bWriteTime);

    ASSERT_EQ(1, writes);
    EXPECT_EQ('E', writtenDrive);
    EXPECT_EQ(CameraSettingsWriter::kClockTool, writtenBy);
    // Word 0 is the interval, 2 × 60 + 30 = 150 seconds; word 2 is 4096 for cut-off 50; word 4 is
    // 833 for 60Hz.
    const uint16_t expected[8] = {150, 32766, 4096, 180, 833, 60, 2, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(expected[i], written.words[i]) << "word " << i;
    // Date from the first picker, time from the second.
    EXPECT_EQ(29490, DosTimeWord(written.clock));
    // As a DOS date 2009-03-01 is (2009 − 1980) × 512 + 3 × 32 + 1 = 14848 + 96 + 1 = 14945.
    EXPECT_EQ(14945, DosDateWord(written.clock));

    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Success", boxes[0].caption);
    EXPECT_EQ(L"Camera Setup Successfully Written", boxes[0].text);
    // MB_ICONMASK keeps only the icon bits of the box's flags.
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), boxes[0].flags & MB_ICONMASK);

    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(150, IniValue(L"settings", L"nInterval"));
    EXPECT_EQ(833, IniValue(L"settings", L"nFlicker"));
    EXPECT_EQ(69, IniValue(L"settings", L"cDrive"));
    EXPECT_EQ(50, IniValue(L"settings", L"nLightCutOff"));
    // The window position is saved on close as well.
    EXPECT_NE(-12345, IniValue(L"window", L"x"));
    EXPECT_NE(-12345, IniValue(L"window", L"y"));
}

TEST_F(OstelWindow, EnterWritesWhatIsTypedInTheFocusedEdit) {
    Open();
    Type(IDC_edtMinutes, L"7");
    // Enter in a dialog: the default button's command, the edit keeps the focus.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDOK)));
    ASSERT_EQ(1, writes);
    // The default 3600 seconds plus the typed 7 minutes: 3600 + 420 = 4020.
    EXPECT_EQ(3600 + 7 * 60, written.words[0]);
}

TEST_F(OstelWindow, FailedWriteShowsTheErrorAndStaysOpen) {
    writeSucceeds = false;
    Open();
    Click(IDC_RB50);
    Click(IDC_bWriteTime);
    ASSERT_EQ(1, writes);
    // 50Hz writes 1000 in word 4, where 60Hz wrote 833.
    EXPECT_EQ(1000, written.words[4]);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"Error", boxes[0].caption);
    EXPECT_EQ(
        L"Could not create directory for Camera Settings\nPlease make sure you have selected the flash drive\n"
        L"and connected it to the PC",
        boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[0].flags & MB_ICONMASK);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(-12345, IniValue(L"settings", L"nFlicker")) << "the ini is written only at the end";

    // Cancel ends the program and saves.
    Click(IDC_bCancel);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(1000, IniValue(L"settings", L"nFlicker"));
    // 67 is the ASCII code of C, the default drive, saved along with the 50Hz choice.
    EXPECT_EQ(67, IniValue(L"settings", L"cDrive"));
}

TEST_F(OstelWindow, ClosingTheWindowSavesThePosition) {
    Ini(L"window", L"x", L"40");
    Ini(L"window", L"y", L"30");
    Ini(L"settings", L"nFlicker", L"1000");
    Open();
    RECT rc{};
    GetWindowRect(dialog, &rc);
    // The window opens at the x and y stored in the ini.
    EXPECT_EQ(40, rc.left);
    EXPECT_EQ(30, rc.top);
    EXPECT_TRUE(Checked(IDC_RB50));
    SetWindowPos(dialog, nullptr, 70, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(70, IniValue(L"window", L"x"));
    EXPECT_EQ(90, IniValue(L"window", L"y"));
    EXPECT_EQ(1000, IniValue(L"settings", L"nFlicker"));
    // The default interval is saved even though nothing was changed and nothing was written.
    EXPECT_EQ(3600, IniValue(L"settings", L"nInterval"));
    EXPECT_EQ(0, writes);
}

TEST_F(OstelWindow, AnyIniContentGivesAUsableWindow) {
    // Off every screen, intervals the fields cannot show, a drive that is no
    // letter, numbers that are no numbers.
    Ini(L"window", L"x", L"2000000000");
    Ini(L"window", L"y", L"-2000000000");
    Ini(L"settings", L"cDrive", L"-5");
    Ini(L"settings", L"nInterval", L"50000");
    Ini(L"settings", L"nLightCutOff", L"junk");
    Ini(L"settings", L"nFlicker", L"833833833833");
    Open();
    RECT rc{}, screen{};
    GetWindowRect(dialog, &rc);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    RECT overlap{};
    EXPECT_TRUE(IntersectRect(&overlap, &rc, &screen)) << "the window stays reachable";
    // 50000 seconds is beyond what the fields can show, so the default of one hour is used.
    EXPECT_EQ(L"1:0:0", Interval());
    EXPECT_EQ(L"c:", Text(IDC_DCB).substr(0, 2));
    EXPECT_TRUE(Checked(IDC_rgLowLightOn));  // read as 0
    EXPECT_TRUE(Checked(IDC_RBNone));
    form.reset();

    DeleteFileW(iniPath.c_str());
    Ini(L"settings", L"nInterval", L"-7");
    Open();
    EXPECT_EQ(L"1:0:0", Interval());
    form.reset();

    DeleteFileW(iniPath.c_str());
    Ini(L"settings", L"nInterval", L"0");
    Open();
    // A stored interval of zero loads as the 5-second floor.
    EXPECT_EQ(L"0:0:5", Interval());
    form.reset();

    DeleteFileW(iniPath.c_str());
    Ini(L"settings", L"nInterval", L"86400");
    Open();
    // 86400 seconds loads as 24 hours, with minutes and seconds disabled, and is written as 65535.
    EXPECT_EQ(L"24:0:0", Interval());
    EXPECT_FALSE(Enabled(IDC_edtSeconds));
    Click(IDC_bWriteTime);
    EXPECT_EQ(65535, written.words[0]);
}
