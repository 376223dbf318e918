// The player's message window and about box, driven through their real
// controls: the message window inside its own modal loop, the about box
// modeless beside the test.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "player/AboutBox.h"
#include "player/Mymsg.h"
#include "player/PlayerCommands.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/WindowDriver.h"
#include "tests/win/WindowPicture.h"
#include "winui/Text.h"
#include "winui/Translations.h"

using namespace ardeno;

namespace {

// Each label shows the message of one number, as the tests below show: 0 shows IDC_lblNoDir, 1
// IDC_lblNotFound, 2 IDC_lblUnkFormat and 3 IDC_lblNoFrames. LookAt scans them in this order.
constexpr int kMessageLabels[] = {IDC_lblNoDir, IDC_lblNotFound, IDC_lblUnkFormat, IDC_lblNoFrames};

// Reads into a zeroed fixed buffer, so a failed read gives an empty string and text longer than
// 511 characters is cut short.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

// Labels failure messages, for example "language 2", so a failing expectation names the language
// it was checked in.
std::string LanguageName(int language) {
    std::string name = "language ";
    name += std::to_string(language);
    return name;
}

// GetWindowRect gives screen coordinates. Mapping the RECT as two POINTs from the screen (nullptr)
// into `window` gives the control's place in the window's client area, the frame that
// GetClientRect of `window` also uses.
RECT RectIn(HWND control, HWND window) {
    RECT rc{};
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The size a static control's text needs at the control's width, in its font.
SIZE TextNeeds(HWND label) {
    // Only the width comes from the control. DT_CALCRECT keeps it and grows `need.bottom` to the
    // wrapped height. `need.right` can still come out wider when a single word cannot be broken.
    RECT box{};
    GetClientRect(label, &box);
    const std::wstring text = TextOf(label);
    HDC dc = GetDC(label);
    // A DC obtained this way starts with the default font, not the label's. Selecting the label's
    // font measures what it actually draws, and the old object is put back before the DC is
    // released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT need{0, 0, box.right, 0};
    // DT_NOPREFIX measures an ampersand as a character, as a label showing it literally would.
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return {need.right, need.bottom};
}

// Fails for a label whose word-wrapped text does not fit inside it.
void ExpectFits(HWND window, int id, const char* where) {
    // EXPECT rather than ASSERT, so one overflow does not stop the checks of later controls and
    // languages.
    const HWND label = GetDlgItem(window, id);
    RECT box{};
    GetClientRect(label, &box);
    const SIZE need = TextNeeds(label);
    EXPECT_LE(need.cx, box.right) << where << ": control " << id << " is too narrow";
    EXPECT_LE(need.cy, box.bottom) << where << ": control " << id << " clips its last lines";
}

// Shows the message window modally; once its own loop runs, `look` sees the
// window and `finish` closes it the way a user does. Returns the window's
// result.
class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain visible popup stands in as the main window, so its centre and its enabled state
        // can be compared with the message window's.
        owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 60, 40, 900, 700, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // Restores English and the shipped Korean and Japanese tables that
        // LongestMessageFitsWrappedInEveryLanguage replaces, so later tests see the real
        // translations.
        PlayerStrings().SetLanguage(static_cast<int>(winui::Language::kEnglish));
        PlayerStrings().SetTable(winui::Language::kKorean, strings::KoreanTexts());
        PlayerStrings().SetTable(winui::Language::kJapanese, strings::JapaneseTexts());
        DestroyWindow(owner);
    }

    // `ShowMessage` blocks in the window's modal loop. The timer callbacks are static and get no
    // user data, so they reach this fixture through `current_`, which must be set before the timer
    // is armed.
    INT_PTR Show(TfrmMyMsg& window, int number, std::function<void(HWND)> look, std::function<void(HWND)> finish) {
        current_ = this;
        window_ = &window;
        look_ = std::move(look);
        finish_ = std::move(finish);
        closedByTest_ = false;
        // A thread timer with no window is dispatched by whichever message loop runs on this
        // thread, so it fires inside the modal loop.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &MessageWindowTest::Tick);
        window.ShowMessage(number);
        KillTimer(nullptr, timer);
        KillTimer(nullptr, safety_);
        // Cleared so a later Show does not kill a stale id.
        safety_ = 0;
        current_ = nullptr;
        // `closedByTest_` is set only by Safety, that is, when the window stayed open 3 seconds
        // after `finish` ran.
        EXPECT_FALSE(closedByTest_) << "the window did not close";
        return window.Result();
    }

    // Posted rather than sent, so the keys go through the window's own loop, where the tests
    // expect Enter to press OK and Esc to cancel. The lParam holds a repeat count of 1 with the
    // scan code in bits 16 to 23. The key-up also sets bits 30 and 31, the previous-state and
    // transition flags.
    static void PressKey(HWND hwnd, UINT key) {
        const HWND target = GetFocus() ? GetFocus() : hwnd;
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(target, WM_KEYDOWN, key, scan | 1);
        PostMessageW(target, WM_KEYUP, key, scan | 0xC0000001);
    }
    // BM_CLICK makes the button notify its parent as a mouse click would.
    static void Click(HWND hwnd, int id) { SendMessageW(GetDlgItem(hwnd, id), BM_CLICK, 0, 0); }

    HWND owner = nullptr;

private:
    // Each timer is one-shot: it kills itself first and, while the window is not yet visible, arms
    // a fresh 50 ms timer. This repeats until the window shows, so `look` and `finish` run once
    // per Show.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        MessageWindowTest* self = current_;
        if (!self) return;
        const HWND hwnd = self->window_->Handle();
        if (!hwnd || !IsWindowVisible(hwnd)) {
            // Not up yet: look again shortly.
            SetTimer(nullptr, 0, 50, &MessageWindowTest::Tick);
            return;
        }
        self->look_(hwnd);
        self->finish_(hwnd);
        // A window that stays open would hang the test: close it, and fail.
        self->safety_ = SetTimer(nullptr, 0, 3000, &MessageWindowTest::Safety);
    }
    // Ending the dialog with -2 makes ShowMessage return, so Show can report the failure instead
    // of hanging.
    static void CALLBACK Safety(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        if (current_ && current_->window_->Handle()) {
            current_->closedByTest_ = true;
            EndDialog(current_->window_->Handle(), -2);
        }
    }

    // A single static slot, so only one Show can run at a time.
    static inline MessageWindowTest* current_ = nullptr;
    TfrmMyMsg* window_ = nullptr;
    std::function<void(HWND)> look_, finish_;
    UINT_PTR safety_ = 0;
    bool closedByTest_ = false;
};

// A snapshot taken inside the modal loop, while the window is up. `visible` lists label ids in
// kMessageLabels order, `shown` is the text of the last visible one, and `frame` is in screen
// coordinates.
struct Look {
    std::wstring caption, ok;
    std::vector<int> visible;
    std::wstring shown;
    bool ownerEnabled = true;
    RECT frame{};
};

Look LookAt(HWND hwnd, HWND owner) {
    Look look;
    look.caption = TextOf(hwnd);
    look.ok = TextOf(GetDlgItem(hwnd, IDC_bbOK));
    for (int id : kMessageLabels) {
        if (IsWindowVisible(GetDlgItem(hwnd, id))) {
            look.visible.push_back(id);
            look.shown = TextOf(GetDlgItem(hwnd, id));
        }
    }
    // Stored as bool so the tests compare it directly.
    look.ownerEnabled = IsWindowEnabled(owner) != FALSE;
    GetWindowRect(hwnd, &look.frame);
    return look;
}

TEST_F(MessageWindowTest, ShowsOnlyTheMessageOfItsNumberCentredOnItsOwner) {
    TfrmMyMsg window(owner);
    Look look;
    const auto see = [&](HWND hwnd) { look = LookAt(hwnd, owner); };

    // Number 1 selects the not-found label.
    EXPECT_EQ(Show(window, 1, see, [](HWND hwnd) { Click(hwnd, IDC_bbOK); }), IDOK);
    EXPECT_EQ(look.caption, L"Error");
    EXPECT_EQ(look.ok, L"OK");
    EXPECT_EQ(look.visible, std::vector<int>{IDC_lblNotFound});
    EXPECT_EQ(look.shown, L"File Not Found");
    // Modal: the main window takes no input until the message is closed.
    EXPECT_FALSE(look.ownerEnabled);
    // Once the modal loop has ended, the owner is enabled again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    RECT o{};
    GetWindowRect(owner, &o);
    // A tolerance of 1 absorbs rounding when odd widths are halved.
    EXPECT_NEAR((look.frame.left + look.frame.right) / 2, (o.left + o.right) / 2, 1);
    EXPECT_NEAR((look.frame.top + look.frame.bottom) / 2, (o.top + o.bottom) / 2, 1);

    // The next showing starts clean: only the new message. Enter presses OK.
    EXPECT_EQ(Show(window, 3, see, [](HWND hwnd) { PressKey(hwnd, VK_RETURN); }), IDOK);
    EXPECT_EQ(look.visible, std::vector<int>{IDC_lblNoFrames});
    EXPECT_EQ(look.shown, L"File Does Not Contain Any Frames");
    EXPECT_EQ(window.Message(), 3);

    // Asked again while open: the open window switches to the newer message.
    Look before;
    // Calls ShowMessage again from inside the loop already running. `before` and `look` catch the
    // window on either side of that call.
    const auto askAgain = [&](HWND hwnd) {
        before = LookAt(hwnd, owner);
        window.ShowMessage(2);
        look = LookAt(hwnd, owner);
    };
    // Closing through WM_CLOSE yields IDCANCEL, not IDOK.
    EXPECT_EQ(Show(window, 0, askAgain, [](HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }), IDCANCEL);
    EXPECT_EQ(before.visible, std::vector<int>{IDC_lblNoDir});
    EXPECT_EQ(look.visible, std::vector<int>{IDC_lblUnkFormat});
    EXPECT_EQ(look.shown, L"Unknown Format");

    // Numbers outside 0..3: an empty window, still closed by Esc.
    for (int number : {-1, 4, 1000}) {
        EXPECT_EQ(Show(window, number, see, [](HWND hwnd) { PressKey(hwnd, VK_ESCAPE); }), IDCANCEL) << number;
        EXPECT_TRUE(look.visible.empty()) << number;
        EXPECT_EQ(look.caption, L"Error");
    }
}

TEST_F(MessageWindowTest, LongestMessageFitsWrappedInEveryLanguage) {
    // A translation three times as long as the English text must make the
    // window grow, not clip it.
    const std::string english(PlayerStrings().Text(strings::kMsgNoCameraFolder));
    const std::string longer = english + " " + english + " " + english;
    const winui::TextEntry longTable[] = {{strings::kMsgNoCameraFolder, longer.c_str()}};
    PlayerStrings().SetTable(winui::Language::kKorean, longTable);
    // Text without spaces breaks between characters.
    const winui::TextEntry japanese[] = {
        {strings::kMsgNoCameraFolder,
         "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9\xE8\xA8\xAD\xE5\xAE\x9A\xE7\x94\xA8\xE3\x81\xAE"
         "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x82\x92\xE4\xBD\x9C\xE6\x88\x90"
         "\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97"
         "\xE3\x81\x9F\xE3\x80\x82USB\xE3\x83\x95\xE3\x83\xA9\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA5"
         "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x96\xE3\x82\x92\xE9\x81\xB8\xE6\x8A\x9E"
         "\xE3\x81\x97\xE3\x80\x81\xE3\x83\x91\xE3\x82\xBD\xE3\x82\xB3\xE3\x83\xB3\xE3\x81\xAB"
         "\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x82\x8B"
         "\xE3\x81\x93\xE3\x81\xA8\xE3\x82\x92\xE7\xA2\xBA\xE8\xAA\x8D\xE3\x81\x97\xE3\x81\xA6"
         "\xE3\x81\x8F\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82"}};
    // Japanese is tested with text that has no spaces, for breaking between characters.
    PlayerStrings().SetTable(winui::Language::kJapanese, japanese);

    TfrmMyMsg window(owner);
    int englishHeight = 0;
    // Language 1 serves as the English baseline for height, picture and file name. The other
    // languages are compared with it.
    for (int language = 1; language <= winui::kLanguageCount; ++language) {
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        const std::string where = LanguageName(language);
        int labelHeight = 0;
        wintest::WindowPicture picture;
        // Number 0 shows IDC_lblNoDir, the label checked here, with the replaced entry's text.
        Show(
            window, 0,
            [&](HWND hwnd) {
                const HWND label = GetDlgItem(hwnd, IDC_lblNoDir);
                EXPECT_TRUE(IsWindowVisible(label)) << where;
                ExpectFits(hwnd, IDC_lblNoDir, where.c_str());
                RECT client{};
                GetClientRect(hwnd, &client);
                const RECT l = RectIn(label, hwnd);
                const RECT ok = RectIn(GetDlgItem(hwnd, IDC_bbOK), hwnd);
                EXPECT_GE(l.left, 0) << where;
                EXPECT_LE(l.right, client.right) << where;
                // Strictly below, so the OK button never overlaps the last line.
                EXPECT_GT(ok.top, l.bottom) << where << ": OK lies on the text";
                EXPECT_LE(ok.bottom, client.bottom) << where;
                EXPECT_NEAR((ok.left + ok.right) / 2, client.right / 2, 1) << where;
                labelHeight = l.bottom - l.top;
                RECT frame{};
                GetWindowRect(hwnd, &frame);
                // The window must grow by wrapping, never wider than the screen.
                EXPECT_LE(frame.right - frame.left, GetSystemMetrics(SM_CXSCREEN)) << where;
                if (language == 1) {
                    // About 400 ms of pumping and repainting, so the grab sees the finished
                    // drawing.
                    for (int i = 0; i < 20; ++i) {
                        wintest::PumpMessages();
                        UpdateWindow(hwnd);
                        Sleep(20);
                    }
                    picture = wintest::GrabWindow(hwnd);
                }
            },
            [](HWND hwnd) { Click(hwnd, IDC_bbOK); });
        if (language == 1) {
            englishHeight = labelHeight;
            // The English text wraps into several lines, with many colours of text.
            EXPECT_GT(picture.colours, 8u);
            EXPECT_TRUE(wintest::SavePicture(picture, L"mymsg.png"));
        }
        if (language == static_cast<int>(winui::Language::kKorean)) {
            // Korean carries the tripled text, so its label must be taller than English's.
            EXPECT_GT(labelHeight, englishHeight);
        }
    }
}

// --- The about box ----------------------------------------------------------

class AboutBoxTest : public ::testing::Test, protected wintest::WindowDriver {
protected:
    // WindowDriver's helpers (Text, Item, Click, PressKey, Pump) work on the window returned here.
    HWND Window() const override { return box.Handle(); }
    void TearDown() override { PlayerStrings().SetLanguage(static_cast<int>(winui::Language::kEnglish)); }

    // The box is modeless, so nothing runs its messages for it. Five short rounds of pumping let
    // it be created and painted before the checks.
    void ShowBox(HWND owner = nullptr) {
        box.Show(owner);
        for (int i = 0; i < 5; ++i) {
            Pump();
            Sleep(10);
        }
    }
    bool Shown() const { return box.Handle() && IsWindowVisible(box.Handle()); }

    TAboutBox box;
};

TEST_F(AboutBoxTest, ShowsTheVersionResourceReadAfreshOnEveryShowing) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    ShowBox(owner);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(GetWindow(box.Handle(), GW_OWNER), owner);
    // Not modal: the main window goes on working.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(TextOf(box.Handle()), L"About");
    EXPECT_EQ(Text(IDC_ProductName), L"Viewer for TKC Cameras");
    // With its default path, the box reads the running test program's own version resource.
    EXPECT_EQ(Text(IDC_Version), L"Version 1.86.0.0");  // win_tests.exe's own resource
    EXPECT_EQ(Text(IDC_Copyright), PlayerStrings().WideText(strings::kAboutMaker));
    EXPECT_EQ(Text(IDC_OKButton), L"OK");
    // `VersionReads` counts how often the resource was read. After one showing it is 1.
    EXPECT_EQ(box.VersionReads(), 1);
    EXPECT_TRUE(box.HoldsVersionBlock());

    // OK hides the box and lets the version go.
    Click(IDC_OKButton);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(box.HoldsVersionBlock());

    // The next showing reads again: another file's version shows at once.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // Pointing the box at a system DLL gives a version that must differ from the test program's.
    box.programPath = [&] { return std::wstring(system) + L"\\kernel32.dll"; };
    ShowBox(owner);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(box.VersionReads(), 2);
    // rfind from position 0 tests that the text starts with "Version ".
    EXPECT_EQ(Text(IDC_Version).rfind(L"Version ", 0), 0u) << winui::WideToUtf8(Text(IDC_Version));
    EXPECT_NE(Text(IDC_Version), L"Version 1.86.0.0");
    // Shown already: showing again only brings it forward.
    ShowBox(owner);
    // A second showing while visible does not read again, so the count stays 2.
    EXPECT_EQ(box.VersionReads(), 2);
    // The close box.
    SendMessageW(box.Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(box.HoldsVersionBlock());

    // A file without a version resource shows none; Esc closes.
    box.programPath = [] { return std::wstring(L"C:\\no such folder\\Ardeno.exe"); };
    ShowBox(owner);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Text(IDC_Version), L"");
    EXPECT_FALSE(box.HoldsVersionBlock());
    PressKey(IDC_OKButton, VK_ESCAPE);
    EXPECT_FALSE(Shown());
    // The showing of the missing file left the count at 2.
    EXPECT_EQ(box.VersionReads(), 2);
    DestroyWindow(owner);
}

TEST_F(AboutBoxTest, KeepsItsDesignedSizeCentredOnTheScreen) {
    ShowBox();
    ASSERT_TRUE(Shown());
    const HWND hwnd = box.Handle();
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    RECT client{};
    GetClientRect(hwnd, &client);
    // The client size and icon size are checked as exact pixel values.
    EXPECT_EQ(client.right, 298);
    EXPECT_EQ(client.bottom, 213);
    RECT image{};
    GetClientRect(Item(IDC_AboutImage1), &image);
    EXPECT_EQ(image.right, 32);
    EXPECT_EQ(image.bottom, 32);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    // With no owner, the box is centred on the screen.
    EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
    // DM_GETDEFID packs the default button's id with DC_HASDEFID, so Enter presses OK.
    EXPECT_EQ(SendMessageW(hwnd, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_OKButton, DC_HASDEFID));

    // The panel frames the icon and the three labels; OK lies below it.
    const RECT panel = RectIn(Item(IDC_Panel1), hwnd);
    for (int id : {IDC_AboutImage1, IDC_ProductName, IDC_Version, IDC_Copyright}) {
        const RECT rc = RectIn(Item(id), hwnd);
        // Strict inequalities: each control lies wholly inside the panel, not touching its edges.
        EXPECT_TRUE(rc.left > panel.left && rc.top > panel.top && rc.right < panel.right && rc.bottom < panel.bottom)
            << id;
    }
    EXPECT_GT(RectIn(Item(IDC_OKButton), hwnd).top, panel.bottom);
    // The labels above the panel in the z-order, so the panel never paints over them.
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == Item(IDC_Panel1)) {
            EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), nullptr);
        }
    }

    // No text clipped, in any language, with the version's format translated too.
    for (int language = 1; language <= winui::kLanguageCount; ++language) {
        // Switching language relabels the box while it is open. The version text must stay filled,
        // since its format is translated as well.
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        const std::string where = LanguageName(language);
        EXPECT_FALSE(Text(IDC_Version).empty()) << where;
        for (int id : {IDC_ProductName, IDC_Version, IDC_Copyright, IDC_OKButton}) ExpectFits(hwnd, id, where.c_str());
    }
    // Back to English before the picture is taken.
    PlayerStrings().SetLanguage(static_cast<int>(winui::Language::kEnglish));

    // A picture for a look by eye.
    SetForegroundWindow(hwnd);
    for (int i = 0; i < 20; ++i) {
        Pump();
        UpdateWindow(hwnd);
        Sleep(20);
    }
    const wintest::WindowPicture picture = wintest::GrabWindow(hwnd);
    EXPECT_GT(picture.colours, 8u);
    EXPECT_TRUE(wintest::SavePicture(picture, L"aboutbox.png"));
    // Closes the box so the fixture ends with it hidden.
    Click(IDC_OKButton);
}

}  // namespace
