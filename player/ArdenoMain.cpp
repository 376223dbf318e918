// Ardeno: the player of the time-lapse camera's recordings.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "player/AboutBox.h"
#include "player/ArdenoIcon.h"
#include "player/Mymsg.h"
#include "player/PlayerSettings.h"
#include "player/Qxmain.h"
#include "player/Setreg.h"
#include "player/diagnostics/Diags.h"
#include "player/strings/PlayerStrings.h"
#include "winui/Controls.h"
#include "winui/DrawnIcon.h"
#include "winui/MessageLoop.h"
#include "winui/Text.h"

namespace {

// The settings file: the program's own path with the extension "ini".
std::string PlayerIniPath() {
    std::wstring program = ardeno::winui::RunningProgramPath();
    if (program.empty()) return {};
    const size_t slash = program.find_last_of(L"\\/");
    const size_t dot = program.find_last_of(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) program.resize(dot);
    return ardeno::winui::WideToUtf8(program + L".ini");
}

std::vector<std::string> CommandLineFiles() {
    std::vector<std::string> files;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return files;
    for (int i = 1; i < count; ++i) files.push_back(ardeno::winui::WideToUtf8(arguments[i]));
    LocalFree(arguments);
    return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    using namespace ardeno;
    const std::string iniPath = PlayerIniPath();
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                              ICC_UPDOWN_CLASS | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    HICON bigIcon = MakeArdenoIcon(GetSystemMetrics(SM_CXICON));
    HICON smallIcon = MakeArdenoIcon(GetSystemMetrics(SM_CXSMICON));
    winui::Dialog::escapedException = [](HWND owner, const std::exception& error) {
        winui::MessageBoxUtf8(owner, error.what(), PlayerStrings().Text(strings::kMainTitle), MB_OK | MB_ICONERROR);
    };

    // The five windows, in this order: main window, about box, camera
    // settings, diagnostics, message window. The main window's FormCreate
    // opens the command line's first recording, which may need the message
    // window: all exist before the main window's own window is made.
    PlayerSettings settings;
    TfrmQXMain main(settings, iniPath, CommandLineFiles(), instance);
    TAboutBox aboutBox(instance);
    TfrmMyMsg messages(nullptr, instance);
    TfrmSetCamReg cameraSettings(settings, &messages, instance);
    TfrmDiags diagnostics(settings, iniPath, instance);
    PlayerWindows windows;
    windows.messages = &messages;
    windows.diagnostics = &diagnostics;
    windows.showAbout = [&] { aboutBox.Show(main.Handle()); };
    windows.showCameraSettings = [&] { cameraSettings.ShowModal(main.Handle()); };
    main.SetWindows(windows);
    main.onCreated = [&](HWND hwnd) {
        messages.SetOwner(hwnd);
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    };
    if (!main.Create(nullptr)) return 1;
    // Shown when the settings file's ShowDiags says so (Ctrl+D shows it anyway).
    diagnostics.Start(main.Handle());
    // The recording named first may have ended the program already.
    MSG quit;
    if (!PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) ShowWindow(main.Handle(), show);
    const int code = winui::RunMessageLoop();
    if (IsWindow(main.Handle())) DestroyWindow(main.Handle());
    DestroyIcon(bigIcon);
    DestroyIcon(smallIcon);
    return code;
}
