// The player's diagnostics window, driven through its real controls: its
// settings keys, the list with its bad-frame count, Clear and the popup,
// the saved list, the quantiser display and the switches other parts read.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "player/PlayerSettings.h"
#include "player/diagnostics/Diags.h"
#include "player/diagnostics/DiagsResource.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/ShownTexts.h"
#include "tests/win/WindowDriver.h"
#include "tests/win/WindowPicture.h"
#include "winui/Text.h"

using namespace ardeno;

namespace {

// GetTempPathW returns the folder with a trailing backslash, so callers append a bare file name
// straight after it.
std::wstring TempFolder() {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    return dir;
}

// A file that cannot be opened reads as "<missing>", so it never matches an expected content, not
// even "". An empty file skips ReadFile and gives "". The resize to `got` drops the unfilled tail
// after a short read.
std::string ReadWhole(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(static_cast<size_t>(GetFileSize(file, nullptr)), '\0');
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// The fixture is also the WindowDriver. Its Window() override tells the driver's helpers which
// window to act on, and gives nullptr between Close and the next Open.
class Diags : public ::testing::Test, public wintest::WindowDriver {
protected:
    void SetUp() override {
        SetCursorPos(0, 0);
        // Each test starts without the ini file, so every stored value comes from the test's own
        // Store calls.
        iniWide = TempFolder() + L"ardeno-diags-test.ini";
        ini = winui::WideToUtf8(iniWide);
        DeleteFileW(iniWide.c_str());
    }
    void TearDown() override {
        // The window is destroyed before the file is deleted, because the tests show it writing
        // its settings to the file on the way out. Deleting first would let that write bring the
        // file back.
        diags.reset();
        DeleteFileW(iniWide.c_str());
    }
    HWND Window() const override { return diags ? diags->Handle() : nullptr; }

    // The window as the player makes it: settings loaded, then created.
    void Open() {
        // Settings are reset to defaults before loading, so a key missing from the file does not
        // keep a value from an earlier Open in the same test. They are loaded before the window is
        // made from them.
        settings = PlayerSettings();
        settings.Load(ProfileFile(ini));
        diags = std::make_unique<TfrmDiags>(settings, ini);
        ASSERT_NE(diags->Start(nullptr), nullptr);
        Pump();
    }
    void Close() {
        // Destroying the window is what writes the switches and position back. The tests read them
        // with Stored only after Close.
        diags.reset();
        Pump();
    }
    // -99 marks a key that was never written, so it cannot be mistaken for a stored 0 or 1.
    int Stored(const char* section, const char* key) const { return ProfileFile(ini).ReadInt(section, key, -99); }
    void Store(const char* section, const char* key, int value) const {
        // ASSERT in a void helper only leaves the helper on failure. The test goes on but is
        // marked as failed.
        ASSERT_TRUE(ProfileFile(ini).WriteInt(section, key, value));
    }
    // Right-click on the list and the popup's item `index` chosen with the keyboard.
    void PopupItem(int index) {
        // The keys are posted before the right-click because the popup runs its own loop inside
        // the sent mouse message and finds them waiting in the queue. The first VK_DOWN highlights
        // item 0, so item `index` needs index+1 presses: item 1 needs two.
        for (int i = 0; i <= index; ++i) PostKeyToMenu(VK_DOWN);
        PostKeyToMenu(VK_RETURN);
        SendMessageW(Item(IDC_ListBox1), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
        SendMessageW(Item(IDC_ListBox1), WM_RBUTTONUP, 0, MAKELPARAM(20, 10));
        Pump();
    }
    void PostKeyToMenu(UINT key) {
        // The lParam of 1 is a repeat count of one. 0xC0000001 also sets the previous-state and
        // transition bits that every key-up carries.
        PostMessageW(Window(), WM_KEYDOWN, key, 1);
        PostMessageW(Window(), WM_KEYUP, key, 0xC0000001);
    }
    void DoubleClickList() {
        // The double-click lands inside the list, and that starts the save path tested below.
        SendMessageW(Item(IDC_ListBox1), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 5));
        Pump();
    }

    // The wide form is for the file functions; the UTF-8 form `ini` is for ProfileFile and
    // TfrmDiags.
    std::wstring iniWide;
    std::string ini;
    // Declared before `diags`, so it is destroyed after the window.
    PlayerSettings settings;
    std::unique_ptr<TfrmDiags> diags;
};

TEST_F(Diags, StoredSwitchesSurviveAHiddenRunAndFollowTheUserWhenShown) {
    // ShowDiags 0: the window stays hidden, yet the stored 1s are read and
    // written back rather than replaced by 0.
    Store("settings", "ShowDiags", 0);
    // Every stored switch is 1, against defaults of 0, so a write-back of defaults would show as 0
    // after Close.
    Store("settings", "g_bShowBadFrames", 1);
    Store("settings", "bReportAllFrames", 1);
    Store("settings", "bCheckSpuriousEOI", 1);
    Store("settings", "bShowTimes", 1);
    Store("settings", "bDumpRTCData", 1);
    Store("window", "nDiagWinX", 120);
    Store("window", "nDiagWinY", 90);
    Open();
    EXPECT_FALSE(diags->IsShown());
    EXPECT_FALSE(IsWindowVisible(Window()));
    EXPECT_TRUE(diags->g_bShowBadFrames);
    EXPECT_TRUE(diags->bReportAllFrames);
    EXPECT_TRUE(diags->bCheckSpuriousEOI);
    EXPECT_TRUE(settings.bShowTimes);
    EXPECT_TRUE(settings.bDumpRTCData);
    // bShowExpo was never stored, so it keeps its default.
    EXPECT_FALSE(settings.bShowExpo);
    // Hidden, nothing lands in the list and nothing is counted.
    diags->AddLine("not shown");
    diags->AddBadFrame(3, 0x100);
    EXPECT_TRUE(diags->Lines().empty());
    EXPECT_EQ(diags->BadFrameCount(), 0);
    // Closing the hidden window must still write back the 1s and the position.
    Close();
    EXPECT_EQ(Stored("settings", "g_bShowBadFrames"), 1);
    EXPECT_EQ(Stored("settings", "bReportAllFrames"), 1);
    EXPECT_EQ(Stored("settings", "bCheckSpuriousEOI"), 1);
    EXPECT_EQ(Stored("window", "nDiagWinX"), 120);
    EXPECT_EQ(Stored("window", "nDiagWinY"), 90);

    // ShowDiags 1: shown where it was, boxes ticked from the file; what the
    // user changes is stored at the end.
    // ("settings" wins over "window".)
    Store("window", "ShowDiags", 1);
    // Only the "window" section says ShowDiags 1 here, and the window stays hidden.
    Open();
    EXPECT_FALSE(diags->IsShown());
    Close();
    Store("settings", "ShowDiags", 1);
    Open();
    ASSERT_TRUE(diags->IsShown());
    // The position comes from the 120,90 stored above.
    RECT rc{};
    GetWindowRect(Window(), &rc);
    EXPECT_EQ(rc.left, 120);
    EXPECT_EQ(rc.top, 90);
    EXPECT_TRUE(Checked(IDC_cbShowBadFrames));
    EXPECT_TRUE(Checked(IDC_cbReportAllFrames));
    EXPECT_TRUE(Checked(IDC_cbCheckSpuriousEOI));
    EXPECT_TRUE(Checked(IDC_cbShowTimes));
    EXPECT_TRUE(Checked(IDC_cbDumpRTCData));
    EXPECT_FALSE(Checked(IDC_cbShowExpo));
    // Each click flips a box. Bad frames and times go from ticked to clear, and expo goes from
    // clear to ticked.
    Click(IDC_cbShowBadFrames);
    Click(IDC_cbShowExpo);
    Click(IDC_cbShowTimes);
    EXPECT_FALSE(diags->g_bShowBadFrames);
    EXPECT_TRUE(settings.bShowExpo);
    EXPECT_FALSE(settings.bShowTimes);
    // The switches that are not stored.
    for (int id : {IDC_cbForceBW, IDC_cbPauseOnStop, IDC_cbEnableTKMSingleStep, IDC_cbShowQuant}) Click(id);
    EXPECT_TRUE(diags->bForceBW);
    EXPECT_TRUE(diags->bPauseOnStop);
    EXPECT_TRUE(diags->bEnableTKMSingleStep);
    EXPECT_TRUE(diags->bShowQuant);
    // The close box only hides it.
    SendMessageW(Window(), WM_CLOSE, 0, 0);
    // The handle survives WM_CLOSE, so Show can bring the same window back.
    EXPECT_FALSE(diags->IsShown());
    ASSERT_NE(Window(), nullptr);
    diags->Show();
    EXPECT_TRUE(diags->IsShown());
    // The window is moved while it is shown, so the position written at Close must be the new one,
    // 200,150.
    SetWindowPos(Window(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Close();
    EXPECT_EQ(Stored("settings", "g_bShowBadFrames"), 0);
    // This switch was never clicked, so it keeps the 1 from the file.
    EXPECT_EQ(Stored("settings", "bReportAllFrames"), 1);
    EXPECT_EQ(Stored("window", "nDiagWinX"), 200);
    EXPECT_EQ(Stored("window", "nDiagWinY"), 150);

    // A position from a screen no longer there leaves the window reachable.
    Store("window", "nDiagWinX", 30000);
    // 30000,30000 lies outside any monitor here.
    Store("window", "nDiagWinY", 30000);
    Open();
    // With MONITOR_DEFAULTTONULL the call returns null for a window on no monitor, so a non-null
    // result shows the window was pulled onto a screen.
    EXPECT_NE(MonitorFromWindow(Window(), MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(Diags, BadFramesAreListedAndCountedUntilTheButtonClearsThem) {
    Store("settings", "ShowDiags", 1);
    Open();
    ASSERT_TRUE(diags->IsShown());
    // The list in Courier New with 14-pixel lines.
    EXPECT_EQ(SendMessageW(Item(IDC_ListBox1), LB_GETITEMHEIGHT, 0, 0), 14);
    LOGFONTW font{};
    // WM_GETFONT returns the list's HFONT, and GetObjectW fills the LOGFONTW whose face name is
    // checked.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Item(IDC_ListBox1), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Courier New");

    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"0");
    // AddBadFrame pads the frame number to five places and writes the value as 8 lower-case hex
    // digits: 12 and 0x1a2b give "   12: 00001a2b". 123456 is wider than five and shows in full.
    // AddLine is not counted, so the count is 2.
    diags->AddLine("--- Frame 11 -----");
    diags->AddBadFrame(12, 0x1a2bu);
    diags->AddBadFrame(123456, 0xfedcba98u);
    EXPECT_EQ(diags->Lines(), (std::vector<std::string>{"--- Frame 11 -----", "   12: 00001a2b", "123456: fedcba98"}));
    EXPECT_EQ(diags->BadFrameCount(), 2);
    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"2");

    // The popup's Clear empties the list and keeps the count; Cancel does nothing.
    PopupItem(1);
    // The second popup item is Cancel, and the three lines stay.
    EXPECT_EQ(diags->Lines().size(), 3u);
    PopupItem(0);
    EXPECT_TRUE(diags->Lines().empty());
    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"2");
    // Clear kept the count, so counting goes on from 2 to 3.
    diags->AddBadFrame(7, 0x10u);
    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"3");
    // The button clears both.
    Click(IDC_Button1);
    EXPECT_TRUE(diags->Lines().empty());
    EXPECT_EQ(diags->BadFrameCount(), 0);
    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"0");
    // After the button the count starts again from 0.
    diags->AddBadFrame(8, 0x20u);
    EXPECT_EQ(Text(IDC_lblBadFrameCount), L"1");
}

TEST_F(Diags, ADoubleClickSavesTheWholeListOrSaysWhyNot) {
    Store("settings", "ShowDiags", 1);
    Open();
    const std::wstring saved = TempFolder() + L"ardeno-diags-list.log";
    DeleteFileW(saved.c_str());
    std::string proposed;
    std::string answer = winui::WideToUtf8(saved);
    // The hook stands in for the save dialog. It records the proposed name, hands back `answer`
    // through `chosen`, and returns true for accepted.
    diags->chooseSaveFile = [&](const std::string& name, std::string& chosen) {
        proposed = name;
        chosen = answer;
        return true;
    };
    std::vector<std::wstring> messages;
    // Messages are collected instead of shown, and each answers IDOK, so the test never blocks.
    diags->messageBoxHook = [&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        messages.push_back(text);
        return IDOK;
    };

    // An empty list makes an empty file.
    DoubleClickList();
    // The proposed name is the test program's path with its extension changed to ".log":
    // runner.exe becomes runner.log.
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring expected = exe;
    expected.replace(expected.find_last_of(L'.'), std::wstring::npos, L".log");
    EXPECT_EQ(proposed, winui::WideToUtf8(expected));
    EXPECT_NE(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadWhole(saved), "");

    diags->AddLine("Stopped");
    diags->AddBadFrame(12, 0x1a2bu);
    DoubleClickList();
    // Lines are joined with CRLF, and the last line ends with one too.
    EXPECT_EQ(ReadWhole(saved), "Stopped\r\n   12: 00001a2b\r\n");
    EXPECT_TRUE(messages.empty());

    // A folder that does not exist: told, the old file untouched, no leftovers.
    answer = winui::WideToUtf8(TempFolder() + L"no-such-folder\\list.log");
    // The extra line means any save that did reach the old file would change its content, so the
    // unchanged content proves nothing was written.
    diags->AddLine("more");
    DoubleClickList();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(L"no-such-folder\\list.log"), std::wstring::npos);
    EXPECT_EQ(ReadWhole(saved), "Stopped\r\n   12: 00001a2b\r\n");

    // Cancelled: nothing written.
    answer = winui::WideToUtf8(saved);
    diags->chooseSaveFile = [](const std::string&, std::string&) { return false; };
    DoubleClickList();
    EXPECT_EQ(ReadWhole(saved), "Stopped\r\n   12: 00001a2b\r\n");
    DeleteFileW(saved.c_str());
}

TEST_F(Diags, QuantiserTimesDeblockGroupAndRestartReachTheirOwners) {
    Store("settings", "ShowDiags", 1);
    Store("settings", "g_nDeblockMethod", 2);
    Open();
    // The quantiser shows only with its box ticked, and only when it changed.
    diags->ShowQuantiser(5);
    EXPECT_EQ(Text(IDC_lblQNum), L"");
    Click(IDC_cbShowQuant);
    diags->ShowQuantiser(5);
    EXPECT_EQ(Text(IDC_lblQDisp), L"*****");
    EXPECT_EQ(Text(IDC_lblQNum), L"5");
    // The number is overwritten by hand. Passing the same 5 again leaves "x", which shows an
    // unchanged quantiser is not redrawn.
    SetWindowTextW(Item(IDC_lblQNum), L"x");
    diags->ShowQuantiser(5);
    EXPECT_EQ(Text(IDC_lblQNum), L"x");
    // One star per step, so 31 gives 31 stars. That is the longest row checked.
    diags->ShowQuantiser(31);
    EXPECT_EQ(Text(IDC_lblQDisp), std::wstring(31, L'*'));
    EXPECT_EQ(Text(IDC_lblQNum), L"31");
    // The longest row fits its label.
    {
        // The label's own font is selected into the DC, because GetDC returns the default font and
        // would measure the row wrongly.
        const HWND label = Item(IDC_lblQDisp);
        HDC dc = GetDC(label);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE need{};
        GetTextExtentPoint32W(dc, std::wstring(31, L'*').c_str(), 31, &need);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        RECT box{};
        GetClientRect(label, &box);
        EXPECT_LE(need.cx, box.right);
    }
    diags->ShowTimes(17, 3);
    EXPECT_EQ(Text(IDC_lblDecTime), L"17");
    EXPECT_EQ(Text(IDC_lblDispTime), L"3");

    // The radio group follows the setting, tells the main window what the
    // user picked, and mirrors the menu item without telling back.
    std::vector<int> picked;
    diags->onDeblockChange = [&](int method) { picked.push_back(method); };
    // g_nDeblockMethod 2 from the file ticks the third button.
    EXPECT_TRUE(Checked(IDC_rgDeBlockMethod2));
    Click(IDC_rgDeBlockMethod1);
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(settings.g_nDeblockMethod, 1);
    EXPECT_TRUE(Checked(IDC_rgDeBlockMethod1));
    EXPECT_FALSE(Checked(IDC_rgDeBlockMethod2));
    // This is the menu's path. It moves the tick and the setting but does not call
    // onDeblockChange, so `picked` stays {1}.
    diags->SetDeblockMethod(0);
    EXPECT_TRUE(Checked(IDC_rgDeBlockMethod0));
    EXPECT_FALSE(Checked(IDC_rgDeBlockMethod1));
    EXPECT_EQ(settings.g_nDeblockMethod, 0);
    EXPECT_EQ(picked, std::vector<int>{1});

    int restarts = 0;
    diags->onTkmRestart = [&] { ++restarts; };
    Click(IDC_bTKMRestart);
    EXPECT_EQ(restarts, 1);

    // The window in use, for a look by eye.
    diags->AddLine("--- Frame 41 -----");
    // These lines and bad frames fill the list for the picture and for the eye.
    diags->AddLine("00:12:07.45");
    diags->AddLine("FrmInt =   1000 MS");
    diags->AddLine("CamRdy  =    1");
    diags->AddLine("Lum     =  118");
    diags->AddBadFrame(42, 0x0003f200u);
    diags->AddLine("Frm 43, BHC = 1");
    diags->AddBadFrame(57, 0x0004c810u);
    diags->ShowQuantiser(9);
    diags->ScrollToEnd();
    SetWindowPos(Window(), HWND_TOP, 40, 30, 0, 0, SWP_NOSIZE);
    SetForegroundWindow(Window());
    // Pumping and repainting for about 400 ms lets the drawing reach the screen before it is
    // grabbed.
    for (int i = 0; i < 20; ++i) {
        Pump();
        UpdateWindow(Window());
        Sleep(20);
    }
    const wintest::WindowPicture picture = wintest::GrabWindow(Window());
    // More than 8 colours is a check that something was drawn and the grab is not a blank window.
    EXPECT_GT(picture.colours, 8u);
    EXPECT_TRUE(wintest::SavePicture(picture, L"diags.png"));
    // And in Japanese, whose captions are the widest.
    ASSERT_TRUE(PlayerStrings().SetLanguage(static_cast<int>(winui::Language::kJapanese)));
    for (int i = 0; i < 10; ++i) {
        Pump();
        UpdateWindow(Window());
        Sleep(20);
    }
    EXPECT_TRUE(wintest::SavePicture(wintest::GrabWindow(Window()), L"diags-ja.png"));
    PlayerStrings().SetLanguage(1);
}

TEST_F(Diags, EveryCaptionComesFromTheTablesInEachLanguage) {
    Store("settings", "ShowDiags", 1);
    Open();
    // The data controls are filled so they carry text. They are left out of the check through
    // `data`, because their text comes from values, not from the tables.
    diags->AddBadFrame(1, 2u);
    Click(IDC_cbShowQuant);
    diags->ShowQuantiser(4);
    diags->ShowTimes(1, 2);
    const std::set<int> data = {IDC_ListBox1,   IDC_lblBadFrameCount, IDC_lblQNum, IDC_lblQDisp,
                                IDC_lblDecTime, IDC_lblDispTime,      IDC_lblSkip};
    // Languages are numbered from 1 to kLanguageCount inclusive.
    for (int language = 1; language <= winui::kLanguageCount; ++language) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        std::set<std::wstring> table;
        // All texts of the current language, used to test each shown caption for an exact match.
        for (int id : PlayerStrings().Ids()) table.insert(PlayerStrings().WideText(id));
        const std::vector<ardeno::testing::ShownText> shown = ardeno::testing::ShownTexts(Window(), data);
        // The lower bound catches a walk that finds almost no captions, which would pass the loop
        // below trivially.
        EXPECT_GE(shown.size(), 23u);
        for (const ardeno::testing::ShownText& text : shown) {
            EXPECT_TRUE(table.count(text.text)) << "control " << text.controlId << ": " << winui::WideToUtf8(text.text);
        }
        wchar_t caption[64] = {};
        GetWindowTextW(Window(), caption, 64);
        // The window title must also follow the language.
        EXPECT_EQ(caption, PlayerStrings().WideText(strings::kDiagsCaption));
    }
    PlayerStrings().SetLanguage(1);
}

}  // namespace
