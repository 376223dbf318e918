// A picture of the camera settings dialog as it appears on screen, kept as
// build/artifacts/setreg.png (or in $ARDENO_ARTIFACTS) for a look by eye.
#include <gtest/gtest.h>
#include <windows.h>

#include "player/Setreg.h"
#include "player/SetregResource.h"
#include "tests/win/WindowDriver.h"
#include "tests/win/WindowPicture.h"

using namespace ardeno;

namespace {

TEST(SetregScreenshot, DialogIsPaintedAndSaved) {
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
    EXPECT_TRUE(wintest::SavePicture(picture, L"setreg.png"));
}

}  // namespace
