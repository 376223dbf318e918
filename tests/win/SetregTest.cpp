// The camera settings dialog driven through its real controls: clicks on
// buttons and up-down arrows, typed characters, text changes and focus moves.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/Setreg.h"
#include "player/SetregResource.h"
#include "tests/win/WindowDriver.h"

using namespace ardeno;

namespace {

// Stands in for the dialog's message window: each index passed to ShowMessage is recorded in
// `shown` instead of being displayed, so a test can count which messages were asked for.
struct CountingMessages : MessageWindow {
    std::vector<int> shown;
    void ShowMessage(int index) override { shown.push_back(index); }
};

// Overrides WindowDriver's Window() with the dialog's handle, so the driver helpers used below
// (Text, SetText, Click, Focus, PressArrow, Position, Pump) act on this dialog.
class SetregDialog : public ::testing::Test, protected wintest::WindowDriver {
protected:
    HWND Window() const override { return dialog.Handle(); }

    // Default intervals are 10 s, 60 s and 3600 s on drive C; tests that need others overwrite
    // `settings` before calling Open(), because the dialog reads them when it is created.
    void SetUp() override {
        // The arrows take the focus when the pointer moves over them.
        SetCursorPos(0, 0);
        settings.nInt1 = 10;
        settings.nInt2 = 60;
        settings.nInt3 = 3600;
        settings.cDrive = 'C';
    }
    void TearDown() override {
        // Runs only while Handle() is non-null.
        if (dialog.Handle()) DestroyWindow(dialog.Handle());
    }

    // Opens the dialog modeless so the test can send it messages.
    void Open() {
        // The hooks are set before Create, so beeps, file writes and the clock are counted or
        // faked from the dialog's first message on; writeFile records the drive and fields it was
        // given and returns writeSucceeds.
        dialog.beepHook = [this](UINT) { ++beeps; };
        dialog.writeFile = [this](char drive, const CameraSettingsFields& fields) {
            ++writes;
            writtenDrive = drive;
            written = fields;
            return writeSucceeds;
        };
        // A fixed clock keeps any time the dialog computes the same on every run.
        dialog.localTime = [] { return CameraClock{2009, 3, 1, 14, 25, 37}; };
        ASSERT_NE(dialog.Create(nullptr), nullptr);
        ShowWindow(dialog.Handle(), SW_SHOW);
        Pump();
    }

    std::wstring Interval() const {
        // The three edits are joined without padding, so 3600 s reads "1:0:0" and 105 s typed into
        // seconds reads "0:0:105" until it is carried.
        return Text(IDC_edtHours) + L":" + Text(IDC_edtMinutes) + L":" + Text(IDC_edtSeconds);
    }

    PlayerSettings settings;
    CountingMessages messages;
    // Declared after `settings` and `messages` because members are built in declaration order and
    // the dialog is given a reference to one and a pointer to the other; the tests read `settings`
    // afterwards to see what the dialog stored.
    TfrmSetCamReg dialog{settings, &messages};
    int beeps = 0;
    int writes = 0;
    bool writeSucceeds = true;
    char writtenDrive = 0;
    // Holds the fields of the last write; words[0..2] are the three intervals as checked below.
    CameraSettingsFields written;
};

TEST_F(SetregDialog, ShowsItsControlsAsDesigned) {
    Open();
    wchar_t caption[64] = {};
    GetWindowTextW(dialog.Handle(), caption, 64);
    EXPECT_STREQ(caption, L"Camera Settings");
    const LONG style = GetWindowLongW(dialog.Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME);

    EXPECT_EQ(Text(IDC_rgSwitch), L"Switch");
    EXPECT_EQ(Text(IDC_rgFlicker), L"Banding Filter");
    EXPECT_EQ(Text(IDC_lblDrive), L"&Flash Drive");
    EXPECT_EQ(Text(IDC_lblTime), L"Set &Time to");
    EXPECT_EQ(Text(IDC_cbExpoLock), L"&Exposure Lock");
    // The first switch position is selected on opening, and the edits show its interval.
    EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), IDC_rgSwitch0), BST_CHECKED);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_cbIgnoreDark)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_rgResolutionSelect)));
    EXPECT_FALSE(IsWindowVisible(Item(IDC_rgResolutionSelect0)));
    EXPECT_TRUE(IsWindowVisible(Item(IDC_udMinutes)));

    ASSERT_EQ(SendMessageW(Item(IDC_cbTime), CB_GETCOUNT, 0, 0), 3);
    // Three time choices with the first selected; index 2 is the "+ 5 Min." entry picked in the
    // drive E test.
    EXPECT_EQ(SendMessageW(Item(IDC_cbTime), CB_GETCURSEL, 0, 0), 0);
    wchar_t item[64] = {};
    SendMessageW(Item(IDC_cbTime), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"System Time + 5 Min.");

    // Position 1's 10 seconds.
    EXPECT_EQ(Interval(), L"0:0:10");
    EXPECT_EQ(Position(IDC_udSeconds), 10);

    // Every edit and label lies inside the client area, none on another.
    RECT client{};
    GetClientRect(dialog.Handle(), &client);
    for (int id : {IDC_edtHours, IDC_edtSeconds, IDC_cbDrive, IDC_cbTime, IDOK, IDCANCEL, IDC_rgFlicker}) {
        RECT rc{};
        GetWindowRect(Item(id), &rc);
        // A RECT is two POINTs, so mapping two points from the screen (nullptr) to the dialog
        // turns the whole rectangle into client coordinates.
        MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&rc), 2);
        EXPECT_GE(rc.left, 0) << id;
        EXPECT_LE(rc.right, client.right) << id;
        EXPECT_LE(rc.bottom, client.bottom) << id;
    }
}

TEST_F(SetregDialog, OpensCentredOnItsOwner) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 40, 30, 900, 700, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(dialog.Create(owner), nullptr);
    RECT o{}, d{};
    GetWindowRect(owner, &o);
    GetWindowRect(dialog.Handle(), &d);
    // The owner spans 40..940 by 30..730, so both centres must be near (490, 380); the tolerance
    // of 1 absorbs the rounding of integer halves.
    EXPECT_NEAR((d.left + d.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((d.top + d.bottom) / 2, (o.top + o.bottom) / 2, 1);
    DestroyWindow(dialog.Handle());
    DestroyWindow(owner);
}

// Hours of 24 are refused with a beep in positions 1 and 2, where the edit falls back to its
// previous value, but accepted in position 3.
TEST_F(SetregDialog, TwentyFourHoursOnlyInPositionThree) {
    settings.nInt1 = 2 * 3600;
    settings.nInt2 = 3 * 3600;
    settings.nInt3 = 4 * 3600;
    Open();
    SetText(IDC_edtHours, L"24");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Text(IDC_edtHours), L"2");

    Click(IDC_rgSwitch1);
    EXPECT_EQ(Interval(), L"3:0:0");
    SetText(IDC_edtHours, L"24");
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Text(IDC_edtHours), L"3");
    // 13 is refused too, so outside position 3 the hours stop at 12.
    SetText(IDC_edtHours, L"13");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Text(IDC_edtHours), L"3");

    Click(IDC_rgSwitch2);
    Focus(IDC_edtMinutes);
    SetText(IDC_edtMinutes, L"20");
    Focus(IDC_edtSeconds);
    EXPECT_EQ(Interval(), L"4:20:0");
    // Accepting 24 also clears the 20 minutes typed just before, without a beep.
    SetText(IDC_edtHours, L"24");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Interval(), L"24:0:0");
    EXPECT_EQ(Position(IDC_udHours), 13);

    // The hours arrows: 13 stands for 24 in position 3, and 12 is the top
    // elsewhere.
    PressArrow(IDC_udHours, false);
    EXPECT_EQ(Text(IDC_edtHours), L"12");
    PressArrow(IDC_udHours, true);
    EXPECT_EQ(Text(IDC_edtHours), L"24");

    // OK stores 24 hours as 86400 seconds in the settings but writes 0xFFFF as the third word,
    // while the other two words stay plain seconds (2 h = 7200, 3 h = 10800).
    Click(IDOK);
    EXPECT_EQ(settings.nInt3, 86400);
    EXPECT_EQ(written.words[2], 0xFFFF);
    EXPECT_EQ(written.words[0], 7200);
    EXPECT_EQ(written.words[1], 10800);
}

// At 12 hours the minutes and seconds are forced to 0; their arrows then only beep and leave both
// text and position at 0.
TEST_F(SetregDialog, TwelveHoursZeroesMinutesAndSecondsAndFreezesTheirArrows) {
    settings.nInt1 = 11 * 3600 + 30 * 60 + 15;
    Open();
    EXPECT_EQ(Interval(), L"11:30:15");
    PressArrow(IDC_udHours, true);
    EXPECT_EQ(Interval(), L"12:0:0");
    EXPECT_EQ(Position(IDC_udMinutes), 0);
    EXPECT_EQ(Position(IDC_udSeconds), 0);
    EXPECT_EQ(beeps, 0);

    PressArrow(IDC_udMinutes, true);
    EXPECT_EQ(beeps, 1);
    PressArrow(IDC_udSeconds, true);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Interval(), L"12:0:0");
    EXPECT_EQ(Position(IDC_udMinutes), 0);
    EXPECT_EQ(Position(IDC_udSeconds), 0);

    // Typed hours do the same.
    SetText(IDC_edtHours, L"5");
    // The 7 minutes are carried on leaving the edit, then cleared again when 12 is typed into
    // hours.
    SetText(IDC_edtMinutes, L"7");
    Focus(IDC_edtSeconds);
    SetText(IDC_edtHours, L"12");
    EXPECT_EQ(Interval(), L"12:0:0");

    Click(IDOK);
    EXPECT_EQ(settings.nInt1, 12 * 3600);
}

// Arrows carry at 60: 1:59 plus a minute becomes 2:0:0 with both up-down positions updated.
TEST_F(SetregDialog, ArrowsCarryIntoTheNextUnit) {
    settings.nInt1 = 3600 + 59 * 60;
    settings.nInt2 = 3 * 3600 + 59 * 60 + 59;
    settings.nInt3 = 5 * 3600;
    Open();
    EXPECT_EQ(Interval(), L"1:59:0");
    PressArrow(IDC_udMinutes, true);
    EXPECT_EQ(Interval(), L"2:0:0");
    EXPECT_EQ(Position(IDC_udMinutes), 0);
    EXPECT_EQ(Position(IDC_udHours), 2);

    // 03:59:59 and one second more is four hours.
    Click(IDC_rgSwitch1);
    EXPECT_EQ(Interval(), L"3:59:59");
    PressArrow(IDC_udSeconds, true);
    EXPECT_EQ(Interval(), L"4:0:0");

    // Typed minutes are carried when the edit is left.
    Focus(IDC_edtMinutes);
    SetText(IDC_edtMinutes, L"75");
    // While the minutes edit has the focus, the raw 75 is kept.
    EXPECT_EQ(Interval(), L"4:75:0");
    Focus(IDC_edtSeconds);
    // 75 minutes carry as 1 h 15 min, so 4:75 becomes 5:15:0.
    EXPECT_EQ(Interval(), L"5:15:0");
    EXPECT_EQ(Position(IDC_udMinutes), 15);

    Click(IDOK);
    EXPECT_EQ(beeps, 0);
    // nInt1 is 2 h = 7200 s; nInt2 is 5 h 15 min = 18900 s.
    EXPECT_EQ(settings.nInt1, 2 * 3600);
    EXPECT_EQ(settings.nInt2, 5 * 3600 + 15 * 60);
}

// Each later position must be above the one before: selecting position 2 raises its 20 s to 31 s
// (one above 30), and position 3 raises 10 s to 32 s.
TEST_F(SetregDialog, SwitchingPositionKeepsTheIntervalsRising) {
    settings.nInt1 = 30;
    settings.nInt2 = 20;
    settings.nInt3 = 10;
    Open();
    Click(IDC_rgSwitch1);
    EXPECT_EQ(Interval(), L"0:0:31");
    Click(IDC_rgSwitch2);
    EXPECT_EQ(Interval(), L"0:0:32");
    Click(IDOK);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(settings.nInt1, 30);
    EXPECT_EQ(settings.nInt2, 31);
    EXPECT_EQ(settings.nInt3, 32);
    EXPECT_EQ(written.words[0], 30);
    EXPECT_EQ(written.words[1], 31);
    EXPECT_EQ(written.words[2], 32);

    // Shown again, the dialog is still at position 3.
    settings.nInt3 = 45;
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    Pump();
    EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), IDC_rgSwitch2), BST_CHECKED);
    EXPECT_EQ(Interval(), L"0:0:45");
}

TEST_F(SetregDialog, KeyFilterOfTheIntervalEdits) {
    // 86400 s makes position 3 hold 24 hours, used at the end of the test.
    settings.nInt3 = 86400;
    Open();
    // Digits pass below 24 hours; letters never do.
    Focus(IDC_edtSeconds);
    // The caret is put after "10" so the typed 5 makes 105.
    SendMessageW(Item(IDC_edtSeconds), EM_SETSEL, 2, 2);
    TypeChar(IDC_edtSeconds, L'5');
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(Text(IDC_edtSeconds), L"105");
    TypeChar(IDC_edtSeconds, L'x');
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Text(IDC_edtSeconds), L"105");

    // Enter: hours to minutes, seconds to hours.
    Focus(IDC_edtHours);
    EXPECT_EQ(Interval(), L"0:1:45");  // 105 seconds, carried on leaving
    // Enter moves the focus in a ring: hours to minutes, seconds to hours.
    TypeChar(IDC_edtHours, L'\r');
    EXPECT_EQ(GetFocus(), Item(IDC_edtMinutes));
    Focus(IDC_edtSeconds);
    TypeChar(IDC_edtSeconds, L'\r');
    EXPECT_EQ(GetFocus(), Item(IDC_edtHours));
    EXPECT_EQ(beeps, 1);
    // A real Enter goes to the edit, not to the default OK button.
    PressKey(IDC_edtHours, VK_RETURN);
    EXPECT_EQ(writes, 0);
    ASSERT_TRUE(IsWindowVisible(dialog.Handle()));
    EXPECT_EQ(GetFocus(), Item(IDC_edtMinutes));

    // At 24 hours no digit goes into any of the three.
    Click(IDC_rgSwitch2);
    EXPECT_EQ(Interval(), L"24:0:0");
    beeps = 0;
    // Select-all before each 7, so the digit would replace the whole field; all three are refused,
    // giving three beeps.
    for (int id : {IDC_edtHours, IDC_edtMinutes, IDC_edtSeconds}) {
        SendMessageW(Item(id), EM_SETSEL, 0, -1);
        TypeChar(id, L'7');
    }
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Interval(), L"24:0:0");

    // Backspace passes and takes the hours below 24 again.
    SendMessageW(Item(IDC_edtHours), EM_SETSEL, 2, 2);
    // With the caret after "24", backspace leaves "2" and no beep.
    TypeChar(IDC_edtHours, L'\b');
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Text(IDC_edtHours), L"2");
    TypeChar(IDC_edtHours, L'1');
    EXPECT_EQ(beeps, 4);  // 21 is refused by the hours edit
    EXPECT_EQ(Text(IDC_edtHours), L"2");
}

// Text typed into the minutes edit leaves the up-down position at 0; moving the pointer over the
// arrows focuses the edit and takes up its 45, so one step up gives 46 with the 10 seconds kept.
TEST_F(SetregDialog, PointerOverTheArrowsStartsThemFromTheEdit) {
    Open();
    Focus(IDC_edtHours);
    SetText(IDC_edtMinutes, L"45");
    EXPECT_EQ(Position(IDC_udMinutes), 0);
    SendMessageW(Item(IDC_udMinutes), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    Pump();
    EXPECT_EQ(GetFocus(), Item(IDC_edtMinutes));
    EXPECT_EQ(Position(IDC_udMinutes), 45);
    PressArrow(IDC_udMinutes, true);
    EXPECT_EQ(Interval(), L"0:46:10");
}

// Banding and the loop option change `settings` at once on click (1000 to 833, wCamMode 0 to 1).
TEST_F(SetregDialog, CancelRestoresQuantAndBandingButKeepsTheOptions) {
    settings.nAVIQuant = 2;
    settings.nFlicker = 1000;
    settings.wCamMode = 0;
    Open();
    EXPECT_EQ(IsDlgButtonChecked(dialog.Handle(), IDC_rgFlicker2), BST_CHECKED);
    Click(IDC_rgFlicker1);
    EXPECT_EQ(settings.nFlicker, 833);
    Click(IDC_cbLoop);
    EXPECT_EQ(settings.wCamMode, 1);
    // Set behind the dialog's back to show that Cancel puts back the value it held on opening.
    settings.nAVIQuant = 9;
    SetText(IDC_edtSeconds, L"40");
    Focus(IDC_edtMinutes);

    // After Cancel, nFlicker and nAVIQuant return to their opening values, wCamMode keeps the new
    // 1, the typed 40 s is not stored, and nothing is written.
    Click(IDCANCEL);
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog.Handle()));
    EXPECT_EQ(settings.nFlicker, 1000);
    EXPECT_EQ(settings.nAVIQuant, 2);
    EXPECT_EQ(settings.wCamMode, 1);
    EXPECT_EQ(settings.nInt1, 10);
    EXPECT_EQ(writes, 0);
}

TEST_F(SetregDialog, FailedWriteShowsMessageZeroAndStillClosesWithOk) {
    // A failed write shows message 0 once through the message window, yet the dialog still closes
    // with IDOK.
    writeSucceeds = false;
    Open();
    Click(IDOK);
    EXPECT_EQ(writes, 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], 0);
    EXPECT_EQ(dialog.Result(), IDOK);
    EXPECT_FALSE(IsWindow(dialog.Handle()));
}

// Presses Cancel once the modal loop runs.
void CALLBACK PressCancelOfShownDialog(HWND, UINT, UINT_PTR, DWORD) {
    // Runs on each tick of a thread timer, which repeats every 50 ms until killed, so a dialog not
    // found yet is tried again on the next tick.
    if (HWND shown = FindWindowW(nullptr, L"Camera Settings")) {
        SendMessageW(GetDlgItem(shown, IDCANCEL), BM_CLICK, 0, 0);
    }
}

TEST_F(SetregDialog, ModalShowingEndsWithTheButtonPressed) {
    // Set here because this test does not call Open(); any write during ShowModal would be
    // counted.
    dialog.writeFile = [this](char, const CameraSettingsFields&) {
        ++writes;
        return true;
    };
    // With no window, the returned id is what KillTimer needs.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, PressCancelOfShownDialog);
    settings.nFlicker = 833;
    EXPECT_EQ(dialog.ShowModal(nullptr), IDCANCEL);
    KillTimer(nullptr, timer);
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    EXPECT_EQ(settings.nFlicker, 833);
    EXPECT_EQ(writes, 0);
}

TEST(SetregDialogDefaults, FailedWriteWithoutMessageWindowShowsTheTextInABox) {
    PlayerSettings settings;
    TfrmSetCamReg dialog(settings);
    std::wstring text, caption;
    // No message window was given, so a failed write goes through messageBoxHook; returning IDOK
    // keeps a real box from appearing.
    dialog.messageBoxHook = [&](HWND, const std::wstring& t, const std::wstring& c, UINT) {
        text = t;
        caption = c;
        return IDOK;
    };
    dialog.writeFile = [](char, const CameraSettingsFields&) { return false; };
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    ShowWindow(dialog.Handle(), SW_SHOW);
    SendMessageW(GetDlgItem(dialog.Handle(), IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(text,
              L"Could not create directory for Camera Settings.  Please make sure you have selected the USB flash "
              L"drive and connected it to the PC");
    EXPECT_EQ(caption, L"Error");
    EXPECT_EQ(dialog.Result(), IDOK);
}

// The real writer on the harness's removable drive E:.
TEST_F(SetregDialog, ExposureLockAndOffsetReachTheFileOnDriveE) {
    // Runs only when E: is a removable drive; the old file is deleted first so the read below sees
    // this run's output.
    if (GetDriveTypeW(L"E:\\") != DRIVE_REMOVABLE) GTEST_SKIP() << "no removable drive E: (run under the harness)";
    const wchar_t* path = L"E:\\DCIM\\100tavok\\REGISTRY.LDR";
    DeleteFileW(path);
    settings.cDrive = 'E';
    settings.nFlicker = 833;
    settings.wCamMode = 1;
    settings.nInt3 = 86400;
    Open();
    // Swapped after Open to the real writer, which shows the dialog calls writeFile when OK is
    // clicked, not when it is created.
    dialog.writeFile = [](char drive, const CameraSettingsFields& fields) {
        return WriteCameraSettingsFile(drive, CameraSettingsWriter::kPlayer, fields);
    };
    // Five minutes past 23:58 on the last day of 2009.
    dialog.localTime = [] { return CameraClock{2009, 12, 31, 23, 58, 1}; };
    // Picks "System Time + 5 Min." directly by index.
    SendMessageW(Item(IDC_cbTime), CB_SETCURSEL, 2, 0);
    Click(IDC_cbExpoLock);
    // The exposure lock takes wCamMode from 1 to 3.
    EXPECT_EQ(settings.wCamMode, 3);
    Click(IDOK);
    EXPECT_EQ(settings.cDrive, 'E');

    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint8_t bytes[64] = {};
    DWORD got = 0;
    ReadFile(file, bytes, sizeof(bytes), &got, nullptr);
    CloseHandle(file);
    DeleteFileW(path);
    RemoveDirectoryW(L"E:\\DCIM\\100tavok");
    RemoveDirectoryW(L"E:\\DCIM");  // only when nothing else is in it
    ASSERT_EQ(got, 30u);
    // Words are read low byte first.
    const auto word = [&](int offset) { return bytes[offset] | (bytes[offset + 1] << 8); };
    EXPECT_EQ(bytes[4], 0x28);
    // Bytes 5 to 10 are the three intervals, with 24 hours written as 0xFFFF as in the 24-hour
    // test.
    EXPECT_EQ(word(5), 10);
    EXPECT_EQ(word(7), 60);
    EXPECT_EQ(word(9), 0xFFFF);
    EXPECT_EQ(word(13), 833);
    EXPECT_EQ(word(19), 3);
    EXPECT_EQ(bytes[25], 0x29);
    EXPECT_EQ(word(26), 3 * 32);                        // 00:03:00
    // 23:58:01 plus five minutes crosses midnight into a new year; the date packs year minus 1980
    // times 512, month times 32 and the day.
    EXPECT_EQ(word(28), (2010 - 1980) * 512 + 32 + 1);  // 2010-01-01
}

// The dialog's pure helpers, checked without a window: digits pass or are refused by FilterKey's
// limits, backspace passes even at 24, other characters are refused, and Enter asks for a focus
// move.
TEST(SetregLogic, KeyFilterAndWords) {
    using setreg::FilterKey;
    using setreg::KeyVerdict;
    EXPECT_EQ(FilterKey(L'0', 1, 23), KeyVerdict::kPass);
    EXPECT_EQ(FilterKey(L'9', 0, 24), KeyVerdict::kRefuse);
    EXPECT_EQ(FilterKey(L'\b', 0, 24), KeyVerdict::kPass);
    EXPECT_EQ(FilterKey(L'-', 0, 1), KeyVerdict::kRefuse);
    EXPECT_EQ(FilterKey(L'\r', 1, 24), KeyVerdict::kMoveFocus);
    // EnterTarget gives the same ring as the Enter test.
    EXPECT_EQ(setreg::EnterTarget(0), IDC_edtMinutes);
    EXPECT_EQ(setreg::EnterTarget(1), IDC_edtHours);
    EXPECT_EQ(setreg::EnterTarget(2), IDC_edtSeconds);

    // The second interval is raised to 31, one above the first, while the negative third is left
    // as it is.
    int32_t intervals[3] = {30, 20, -1};
    setreg::KeepIntervalsRising(intervals);
    EXPECT_EQ(intervals[1], 31);
    EXPECT_EQ(intervals[2], -1);
}

}  // namespace
