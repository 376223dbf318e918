// The driver's commands for the installer's end-to-end test: what a shell
// link holds, and a file held open the way a running program holds it.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include "tools/windriver/InstallerChecks.h"

#include <cstdio>
#include <string>

#include "winui/Text.h"

int ShowLink(const char* pathUtf8) {
    // COM is needed for the shell link object. After a successful initialisation, every path
    // reaches CoUninitialize.
    if (FAILED(CoInitialize(nullptr))) return 1;
    int status = 1;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // The three calls short-circuit: nothing prints unless the object was created, exposes
    // IPersistFile and loaded the file.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(ardeno::winui::Utf8ToWide(pathUtf8).c_str(), STGM_READ))) {
        wchar_t text[MAX_PATH * 4] = {};
        auto print = [](const char* name, const wchar_t* value) {
            std::printf("%s=%s\n", name, ardeno::winui::WideToUtf8(value).c_str());
        };
        // SLGP_RAWPATH returns the target as stored, without expanding environment variables.
        link->GetPath(text, MAX_PATH * 4, nullptr, SLGP_RAWPATH);
        print("target", text);
        // The buffer is cleared before each getter, so a getter that writes nothing prints an
        // empty value rather than the previous field's.
        text[0] = 0;
        link->GetArguments(text, MAX_PATH * 4);
        print("arguments", text);
        text[0] = 0;
        link->GetWorkingDirectory(text, MAX_PATH * 4);
        print("folder", text);
        text[0] = 0;
        link->GetDescription(text, MAX_PATH * 4);
        print("description", text);
        int icon = 0;
        text[0] = 0;
        link->GetIconLocation(text, MAX_PATH * 4, &icon);
        print("icon", text);
        std::printf("iconIndex=%d\n", icon);
        status = 0;
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return status;
}

int HoldFile(const char* pathUtf8, int seconds) {
    // Share mode 0: while the handle is held, any other attempt to open the file fails with a
    // sharing violation.
    HANDLE handle = CreateFileW(ardeno::winui::Utf8ToWide(pathUtf8).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 1;
    std::printf("holding\n");
    // Flushed so that a caller reading the pipe sees "holding" before the sleep begins.
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    CloseHandle(handle);
    return 0;
}

int AnswerMessageBox(const char* captionUtf8, int seconds) {
    const std::wstring caption = ardeno::winui::Utf8ToWide(captionUtf8);
    // Polls ten times a second, so seconds * 10 rounds cover the wait. "#32770" is the window
    // class of dialogs, message boxes among them.
    for (int waited = 0; waited < seconds * 10; ++waited) {
        HWND box = FindWindowW(L"#32770", caption.c_str());
        if (box) {
            // A message box's text is its static control 0xFFFF.
            wchar_t text[2048] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 2048);
            std::printf("text=%s\n", ardeno::winui::WideToUtf8(text).c_str());
            std::fflush(stdout);
            // Posted rather than sent, so this process does not wait on the box's modal loop.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
