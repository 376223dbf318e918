// The toolkit pieces the clock tool stands on: text conversion, numbers in
// edits and the drive selector over the test prefix's drives (E: is the
// camera's removable drive).
#include <gtest/gtest.h>
#include <windows.h>

#include "winui/Controls.h"
#include "winui/DriveSelector.h"
#include "winui/Text.h"

using namespace ardeno::winui;

TEST(WinuiText, Utf8AndUtf16RoundTrip) {
    const std::string utf8 = "Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7";  // Zürich 日本 📷
    const std::wstring wide = Utf8ToWide(utf8);
    EXPECT_EQ(std::wstring(L"Z\u00FCrich \u65E5\u672C \xD83D\xDCF7"), wide);
    EXPECT_EQ(utf8, WideToUtf8(wide));
    EXPECT_EQ(L"", Utf8ToWide(""));
    // A broken sequence becomes a replacement character, not a failure.
    EXPECT_EQ(std::wstring(L"a\uFFFDb"), Utf8ToWide("a\xC3"
                                                    "b"));
}

TEST(WinuiControls, NumbersInAWindowText) {
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    SetInt(edit, 42);
    EXPECT_EQ("42", GetText(edit));
    EXPECT_EQ(42, GetInt(edit).value_or(-1));
    for (const char* bad : {"", "-", "12a", " 7", "99999999999"}) {
        SetText(edit, bad);
        EXPECT_FALSE(GetInt(edit).has_value()) << bad;
    }
    SetText(edit, "-3");
    EXPECT_EQ(-3, GetInt(edit).value_or(0));
    DestroyWindow(edit);
}

TEST(WinuiDriveSelector, ListsTheDrivesAndFollowsALetter) {
    HWND combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 150, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(nullptr, combo);
    DriveSelector selector;
    selector.Attach(combo);
    ASSERT_GE(ComboCount(combo), 2);
    EXPECT_EQ(static_cast<int>(selector.Drives().size()), ComboCount(combo));
    EXPECT_EQ(selector.Drives()[0].letter, selector.Letter());

    ASSERT_TRUE(selector.SetLetter('e'));
    EXPECT_EQ('E', selector.Letter());
    EXPECT_EQ("e:", ComboGetItemText(combo, ComboGetIndex(combo)).substr(0, 2));
    ASSERT_TRUE(selector.SetLetter('C'));
    EXPECT_EQ('C', selector.Letter());
    // A drive the system does not have leaves the choice alone.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (drives & (1u << (letter - 'A'))) continue;
        EXPECT_FALSE(selector.SetLetter(letter)) << letter;
        break;
    }
    EXPECT_FALSE(selector.SetLetter('#'));
    EXPECT_EQ('C', selector.Letter());
    selector.Refresh();
    EXPECT_EQ('C', selector.Letter());
    DestroyWindow(combo);

    EXPECT_EQ("e: [CAMERA]", DriveItemText({'E', "CAMERA"}));
    EXPECT_EQ("c:", DriveItemText({'C', ""}));
}
