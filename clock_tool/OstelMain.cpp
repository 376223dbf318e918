// Ostel: sets the time-lapse camera's clock, interval and options by writing
// its settings file to the camera's flash drive.
// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "clock_tool/FrmZPXSetClk.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    ardeno::TfrmZPXSetClk form(instance, ardeno::LocateIniFile());
    return form.ShowModal(nullptr) == -1 ? 1 : 0;
}
