// Pictures of the camera settings dialog as it appears on screen, one per
// language, kept as build/artifacts/setreg*.png (or in $ARDENO_ARTIFACTS)
// for a look by eye.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

#include "player/Setreg.h"
#include "player/SetregResource.h"
#include "player/strings/PlayerStrings.h"
#include "tests/win/WindowDriver.h"
#include "tests/win/WindowPicture.h"

using namespace ardeno;

namespace {

// Shows the dialog in the active language and saves what the screen shows as `name`.
void PaintAndSave(const std::wstring& name) {
    SetCursorPos(0, 0);
    PlayerSettings settings;
    settings.nInt1 = 30;
    settings.nInt2 = 300;
    settings.nInt3 = 3600;
    settings.nFlicker = 1000;
    settings.wCamMode = 1;
    settings.cDrive = 'E';
    TfrmSetCamReg dialog(settings);
    ASSERT_NE(dialog.Create(nullptr), nullptr);
    const HWND hwnd = dialog.Handle();
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(GetDlgItem(hwnd, IDC_edtSeconds));
    // Let the window and its controls paint.
    for (int i = 0; i < 20; ++i) {
        wintest::PumpMessages();
        UpdateWindow(hwnd);
        Sleep(25);
    }

    const wintest::WindowPicture picture = wintest::GrabWindow(hwnd);
    DestroyWindow(hwnd);
    ASSERT_GT(picture.width, 100);
    ASSERT_GT(picture.height, 100);
    // Text, frames and controls give many colours; a blank grab gives one.
    EXPECT_GT(picture.colours, 8u);
    EXPECT_TRUE(wintest::SavePicture(picture, name));
}

// setreg.png in English, setreg-<language>.png in each translation.
TEST(SetregScreenshot, DialogIsPaintedAndSavedInEachLanguage) {
    for (const auto& [language, name] :
         {std::pair{1, L"setreg.png"}, std::pair{2, L"setreg-zh-TW.png"}, std::pair{3, L"setreg-zh-CN.png"},
          std::pair{4, L"setreg-ja.png"}, std::pair{5, L"setreg-ko.png"}}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(PlayerStrings().SetLanguage(language));
        PaintAndSave(name);
    }
    PlayerStrings().SetLanguage(1);
}

}  // namespace
