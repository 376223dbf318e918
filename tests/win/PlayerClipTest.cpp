// Every caption of the player's windows fits its control in every language:
// each window is opened, the translator walks through the five languages and
// each label, button, group box, check box and radio button is measured with
// the control's own font against its client rectangle.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "player/AboutBox.h"
#include "player/Mymsg.h"
#include "player/Qxmain.h"
#include "player/Setreg.h"
#include "player/diagnostics/Diags.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/ShownTexts.h"
#include "tests/win/WindowDriver.h"
#include "winui/Text.h"
#include "winui/Translations.h"

// The camera settings dialog and the main window each name a label
// IDC_lblTime; this file uses neither.
#include "player/SetregResource.h"
#undef IDC_lblTime
#include "player/PlayerCommands.h"

using namespace ardeno;

namespace {

// A caption that does not fit: what it says, and how far it runs over.
struct Clipped {
    int controlId;
    std::wstring text;
    SIZE over;
};

// The room a caption needs beside its text, and how DrawText lays it out,
// for the controls whose caption is text; nothing for the others.
struct Room {
    int horizontal = 0;  // box or margins beside the text
    int vertical = 0;
    UINT format = 0;
};

bool CaptionRoom(HWND control, Room& room) {
    const std::wstring cls = ardeno::testing::detail::ClassOf(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        switch (style & SS_TYPEMASK) {
            case SS_LEFT:
            case SS_CENTER:
            case SS_RIGHT:
                room.format = DT_WORDBREAK | DT_EXPANDTABS;
                break;
            case SS_LEFTNOWORDWRAP:
            case SS_SIMPLE:
                room.format = DT_SINGLELINE | DT_EXPANDTABS;
                break;
            default:
                return false;  // pictures, frames, owner drawn
        }
        if (style & SS_NOPREFIX) room.format |= DT_NOPREFIX;
        if (style & SS_EDITCONTROL) room.format |= DT_EDITCONTROL;
        return true;
    }
    if (_wcsicmp(cls.c_str(), L"Button") != 0 || (style & (BS_BITMAP | BS_ICON))) return false;
    const UINT multiLine = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            // The raised edge on each side.
            room.horizontal = 2 * GetSystemMetrics(SM_CXEDGE);
            room.vertical = 2 * GetSystemMetrics(SM_CYEDGE);
            room.format = multiLine;
            return true;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            // The box or circle and the gap before the text.
            room.horizontal = GetSystemMetrics(SM_CXMENUCHECK) + 4;
            room.format = multiLine;
            return true;
        case BS_GROUPBOX:
            // The caption starts a little way into the frame and needs the
            // same before the frame's right corner.
            room.horizontal = 16;
            room.format = DT_SINGLELINE;
            return true;
        default:
            return false;  // owner drawn speed buttons show pictures
    }
}

struct ClipWalk {
    std::set<int> neverShown;
    std::vector<Clipped> clipped;
    int measured = 0;
};

// How far `text` runs over `control` (nothing when it fits).
std::optional<SIZE> Overrun(HWND control, const Room& room, const std::wstring& text) {
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    // A wrapping caption wraps at the width it has; its height tells whether it fits.
    const int width = client.right - room.horizontal;
    RECT need{0, 0, width > 0 ? width : 1, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | room.format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const SIZE over{need.right + room.horizontal - client.right, need.bottom + room.vertical - client.bottom};
    if (over.cx > 0 || over.cy > 0) return over;
    return std::nullopt;
}

BOOL CALLBACK MeasureChild(HWND control, LPARAM param) {
    auto& walk = *reinterpret_cast<ClipWalk*>(param);
    Room room;
    if (walk.neverShown.count(GetDlgCtrlID(control)) || !CaptionRoom(control, room)) return TRUE;
    const std::wstring text = ardeno::testing::detail::WindowText(control);
    if (text.empty()) return TRUE;  // data labels, filled in by code
    ++walk.measured;
    if (const auto over = Overrun(control, room, text)) walk.clipped.push_back({GetDlgCtrlID(control), text, *over});
    return TRUE;
}

// Each language in turn; every caption of `window` measured in each, the
// hidden ones too (they show at other times) except those nothing ever
// shows, and the texts code puts into a control at other times (`later`:
// control and string id). Fails with the captions that do not fit.
void ExpectCaptionsFitInEveryLanguage(HWND window, int atLeast, const std::set<int>& neverShown = {},
                                      const std::vector<winui::Label>& later = {}) {
    ASSERT_NE(window, nullptr);
    for (int language = 1; language <= winui::kLanguageCount; ++language) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        wintest::PumpMessages();
        ClipWalk walk{neverShown, {}, 0};
        EnumChildWindows(window, MeasureChild, reinterpret_cast<LPARAM>(&walk));
        EXPECT_GE(walk.measured, atLeast);
        for (const winui::Label& label : later) {
            const HWND control = GetDlgItem(window, label.controlId);
            Room room;
            ASSERT_TRUE(control && CaptionRoom(control, room)) << "control " << label.controlId;
            const std::wstring text = PlayerStrings().WideText(label.stringId);
            if (const auto over = Overrun(control, room, text)) walk.clipped.push_back({label.controlId, text, *over});
        }
        for (const Clipped& clip : walk.clipped) {
            ADD_FAILURE() << "control " << clip.controlId << " \"" << winui::WideToUtf8(clip.text) << "\" runs "
                          << clip.over.cx << " px over its width and " << clip.over.cy << " px over its height";
        }
    }
    PlayerStrings().SetLanguage(1);
}

}  // namespace

TEST(PlayerClip, CameraSettingsCaptionsFitInEveryLanguage) {
    PlayerSettings settings;
    TfrmSetCamReg dialog(settings);
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    // 3 switch and 3 banding positions, 3 resolutions, 2 boxes, 5 labels, 3 groups, 2 buttons;
    // the box for dark frames stays hidden for good (it has no function).
    ExpectCaptionsFitInEveryLanguage(dialog.Handle(), 21, {IDC_cbIgnoreDark});
    DestroyWindow(dialog.Handle());
}

TEST(PlayerClip, MainWindowCaptionsFitInEveryLanguage) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::string ini = winui::WideToUtf8(std::wstring(temp) + L"ardeno-clip-test.ini");
    DeleteFileW(winui::Utf8ToWide(ini).c_str());
    PlayerSettings settings;
    TfrmQXMain window(settings, ini, {});
    window.closeWaitMs = 0;
    ASSERT_NE(window.Create(nullptr), nullptr);
    ShowWindow(window.Handle(), SW_SHOW);
    wintest::PumpMessages();
    // 5 groups, 3 play-list buttons, the threshold, the four search states,
    // the date/time title and the two titles that change with event mode.
    const std::vector<winui::Label> eventMode = {{IDC_lblCapIntervalTitle, strings::kMainShutdownDelay},
                                                 {IDC_lblElapsedTimeTitle, strings::kMainEventNumber}};
    ExpectCaptionsFitInEveryLanguage(window.Handle(), 16, {}, eventMode);
    DestroyWindow(window.Handle());
    DeleteFileW(winui::Utf8ToWide(ini).c_str());
}

TEST(PlayerClip, MessageWindowAndAboutBoxCaptionsFitInEveryLanguage) {
    // The four messages at the label's designed size (the window grows a
    // label that needs more when it shows it), and OK.
    TfrmMyMsg messages;
    ASSERT_NE(messages.Create(nullptr), nullptr);
    ExpectCaptionsFitInEveryLanguage(messages.Handle(), 5);
    DestroyWindow(messages.Handle());

    // Product name, version, maker's line and OK.
    TAboutBox about;
    about.Show(nullptr);
    wintest::PumpMessages();
    ExpectCaptionsFitInEveryLanguage(about.Handle(), 4);
    DestroyWindow(about.Handle());
}

TEST(PlayerClip, DiagnosticsCaptionsFitInEveryLanguage) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::string ini = winui::WideToUtf8(std::wstring(temp) + L"ardeno-clip-diags.ini");
    DeleteFileW(winui::Utf8ToWide(ini).c_str());
    {
        PlayerSettings settings;
        TfrmDiags diags(settings, ini);
        ASSERT_NE(diags.Start(nullptr), nullptr);
        // 2 groups, 10 check boxes, 3 radio buttons, 2 buttons and 5 labels
        // (the three time titles hidden but measured).
        ExpectCaptionsFitInEveryLanguage(diags.Handle(), 22);
    }
    DeleteFileW(winui::Utf8ToWide(ini).c_str());
}
