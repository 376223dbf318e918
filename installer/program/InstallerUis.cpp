/*
 * Two front ends for an installation. SilentUi writes each message to standard error and answers
 * every question negatively. ProgressWindowUi shows a centered window with a size line, a caption
 * and a progress bar, and asks its questions through message boxes. Progress uses a 0 to 1000
 * scale: BeginPhase stores a phase's maximum and SetProgress scales positions against it. Both
 * progress calls pump waiting messages, because the installation runs on the window's own thread.
 */
#include "installer/program/InstallerUis.h"

#include <commctrl.h>

#include "installer/actions/AnsiText.h"
#include "winui/Controls.h"
#include "winui/MessageLoop.h"

namespace ardeno::installer {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorvexInstallProgress";
constexpr int kClientWidth = 511;
constexpr int kClientHeight = 120;
constexpr int kMargin = 7;

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The installation runs on this thread: closing waits for its end.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// A windowed process may have no error handle, so it falls back to the parent's console, if there
// is one, and writes there.
void WriteToStandardError(const std::string& text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        error = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (error == INVALID_HANDLE_VALUE) return;
    }
    std::string line = text;
    // Texts separate their lines with "\r", which becomes "\n" here.
    for (char& c : line)
        if (c == '\r') c = '\n';
    line += '\n';
    DWORD written = 0;
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Cancelling means a missing volume can never be supplied in a silent run.
VolumeAnswer SilentUi::AskForVolume(const std::string& text) {
    WriteToStandardError(text);
    return VolumeAnswer::kCancel;
}

void SilentUi::ReportError(const std::string& text, const std::string&) {
    WriteToStandardError(text);
}

bool SilentUi::AskContinueAfterError(const std::string& text) {
    WriteToStandardError(text);
    // False stops the installation at the first error that asks.
    return false;
}

ProgressWindowUi::ProgressWindowUi() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ProgressProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    // Grows the rectangle so the client area is exactly 511 by 120.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centered on the primary screen.
    window_ = CreateWindowExW(0, kWindowClass, L"", style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr, instance,
                              nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Each control spans the client width minus both margins, at the given top.
    auto child = [&](const wchar_t* kind, DWORD childStyle, int top, int height) {
        HWND control = CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | childStyle, kMargin, top,
                                       kClientWidth - 2 * kMargin, height, window_, nullptr, instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };
    sizeLine_ = child(L"STATIC", SS_LEFT | SS_NOPREFIX, kMargin, 16);
    caption_ = child(L"STATIC", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 40, 16);
    bar_ = child(PROGRESS_CLASSW, 0, 60, 23);
    // Permille range, so a phase of any size maps onto 0 to 1000.
    SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

ProgressWindowUi::~ProgressWindowUi() {
    if (window_) DestroyWindow(window_);
}

void ProgressWindowUi::SetTitle(const std::string& title) {
    title_ = title;
    winui::SetText(window_, title);
}

void ProgressWindowUi::BeginPhase(const std::string& caption, uint64_t maximum) {
    maximum_ = maximum;
    winui::SetText(caption_, caption);
    // A phase with nothing to do shows as done.
    SendMessageW(bar_, PBM_SETPOS, maximum == 0 ? 1000 : 0, 0);
    winui::PumpWaitingMessages();
}

void ProgressWindowUi::SetCaption(const std::string& caption) {
    winui::SetText(caption_, caption);
}

void ProgressWindowUi::SetProgress(uint64_t position) {
    // With a maximum of 4000, position 1000 gives 250; positions past the maximum clamp to 1000,
    // and a zero maximum shows as done.
    const uint64_t permille = maximum_ == 0 ? 1000 : std::min<uint64_t>(1000, position * 1000 / maximum_);
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
    winui::PumpWaitingMessages();
}

// The flag is ignored here.
void ProgressWindowUi::ShowSizeLine(const std::string& text, bool) {
    winui::SetText(sizeLine_, text);
}

VolumeAnswer ProgressWindowUi::AskForVolume(const std::string& text) {
    if (winui::MessageBoxUtf8(window_, text, title_, MB_RETRYCANCEL | MB_ICONQUESTION) == IDRETRY)
        return VolumeAnswer::kRetry;
    // Run reads this flag to tell a cancellation from a damaged package.
    cancelled_ = true;
    return VolumeAnswer::kCancel;
}

// The caller's caption is used here, not the window title.
void ProgressWindowUi::ReportError(const std::string& text, const std::string& caption) {
    winui::MessageBoxUtf8(window_, text, caption, MB_OK | MB_ICONERROR);
}

bool ProgressWindowUi::AskContinueAfterError(const std::string& text) {
    // Yes continues the installation; No or closing the box stops it.
    return winui::MessageBoxUtf8(window_, text, title_, MB_YESNO | MB_ICONERROR) == IDYES;
}

}  // namespace ardeno::installer
