// Windows-side driver of the end-to-end tests: finds a running program's
// window and works its controls with the messages a user's actions send.
//
//   windriver ostel-wait
//   windriver ostel-write <drive> <hours> <minutes> <seconds> <yyyy-mm-dd> <hh:mm:ss> success|error
// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clock_tool/OstelResource.h"

namespace {

constexpr wchar_t kOstelClass[] = L"TfrmZPXSetClk";
constexpr wchar_t kOstelCaption[] = L"Set Timelapse Camera Date and Time";

HWND WaitForWindow(const wchar_t* cls, const wchar_t* caption, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND hwnd = FindWindowW(cls, caption);
        if (hwnd && IsWindowVisible(hwnd)) return hwnd;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(100);
    }
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

std::wstring Wide(const char* s) {
    return std::wstring(s, s + std::strlen(s));
}

std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += (c < 128 && c != L'\r') ? static_cast<char>(c) : (c == L'\r' ? '\0' : '?');
    std::string clean;
    for (char c : out) {
        if (c) clean += c;
    }
    return clean;
}

// A SYSTEMTIME for a picker lives in the program's own memory.
bool SetPicker(HWND picker, DWORD pid, const SYSTEMTIME& value) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(value), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool ok = remote && WriteProcessMemory(process, remote, &value, sizeof(value), nullptr);
    if (ok) ok = SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote)) != 0;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

// Typing into an edit, then leaving it.
void TypeAndLeave(HWND edit, const wchar_t* text, bool leave) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (leave) SendMessageW(edit, WM_KILLFOCUS, 0, 0);
}

struct BoxSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (pid == search->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        BoxSearch search{pid, nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(100);
    }
}

BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(WindowText(hwnd));
    return TRUE;
}

bool WaitForExit(DWORD pid, DWORD timeoutMs) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;  // already gone
    const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

int Fail(const char* what) {
    std::printf("windriver: FAIL: %s\n", what);
    std::fflush(stdout);
    return 1;
}

int OstelWait() {
    HWND window = WaitForWindow(kOstelClass, kOstelCaption, 30000);
    if (!window) return Fail("no clock tool window");
    std::printf("window %p\n", static_cast<void*>(window));
    return 0;
}

int OstelWrite(char** argv) {
    const char drive = argv[0][0];
    const std::wstring hours = Wide(argv[1]), minutes = Wide(argv[2]), seconds = Wide(argv[3]);
    SYSTEMTIME date{}, time{};
    if (std::sscanf(argv[4], "%hu-%hu-%hu", &date.wYear, &date.wMonth, &date.wDay) != 3) return Fail("bad date");
    if (std::sscanf(argv[5], "%hu:%hu:%hu", &time.wHour, &time.wMinute, &time.wSecond) != 3) return Fail("bad time");
    time.wYear = date.wYear;
    time.wMonth = date.wMonth;
    time.wDay = date.wDay;
    const bool expectSuccess = std::strcmp(argv[6], "success") == 0;

    HWND window = WaitForWindow(kOstelClass, kOstelCaption, 30000);
    if (!window) return Fail("no clock tool window");
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);

    if (!SetPicker(GetDlgItem(window, IDC_DateTimePicker1), pid, date)) return Fail("date picker");
    if (!SetPicker(GetDlgItem(window, IDC_DateTimePicker2), pid, time)) return Fail("time picker");
    TypeAndLeave(GetDlgItem(window, IDC_edtHours), hours.c_str(), false);
    TypeAndLeave(GetDlgItem(window, IDC_edtMinutes), minutes.c_str(), true);
    TypeAndLeave(GetDlgItem(window, IDC_edtSeconds), seconds.c_str(), true);
    SendMessageW(GetDlgItem(window, IDC_RB60), BM_CLICK, 0, 0);

    HWND dcb = GetDlgItem(window, IDC_DCB);
    const wchar_t prefix[] = {static_cast<wchar_t>(drive | 0x20), L':', 0};
    if (SendMessageW(dcb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix)) == CB_ERR) {
        return Fail("drive not in the drive selector");
    }
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_DCB, CBN_SELCHANGE), reinterpret_cast<LPARAM>(dcb));

    // Posted: the click ends in a modal message box.
    PostMessageW(GetDlgItem(window, IDC_bWriteTime), BM_CLICK, 0, 0);
    HWND box = WaitForMessageBox(pid, 20000);
    if (!box) return Fail("no message box");
    std::vector<std::wstring> texts;
    EnumChildWindows(box, CollectTexts, reinterpret_cast<LPARAM>(&texts));
    std::printf("box \"%s\"\n", Narrow(WindowText(box)).c_str());
    for (const std::wstring& text : texts) {
        if (!text.empty()) std::printf("text \"%s\"\n", Narrow(text).c_str());
    }
    const std::wstring caption = WindowText(box);
    const std::wstring wanted = expectSuccess ? L"Camera Setup Successfully Written"
                                              : L"Could not create directory for Camera Settings\nPlease make sure "
                                                L"you have selected the flash drive\nand connected it to the PC";
    bool textFound = false;
    for (std::wstring text : texts) {
        std::wstring clean;
        for (wchar_t c : text) {
            if (c != L'\r') clean += c;
        }
        textFound = textFound || clean == wanted;
    }
    if (caption != (expectSuccess ? L"Success" : L"Error")) return Fail("message box caption");
    if (!textFound) return Fail("message box text");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    if (expectSuccess) {
        if (!WaitForExit(pid, 20000)) return Fail("the clock tool did not end after writing");
        std::printf("ended after success\n");
        return 0;
    }
    // After a failed write the tool stays open for another try.
    Sleep(1000);
    if (!IsWindow(window) || !IsWindowVisible(window) || WaitForExit(pid, 0)) return Fail("the clock tool ended");
    std::printf("still open after the error\n");
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!WaitForExit(pid, 20000)) return Fail("the clock tool did not end on close");
    std::printf("ended on close\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "ostel-wait") == 0) return OstelWait();
    if (argc >= 9 && std::strcmp(argv[1], "ostel-write") == 0) return OstelWrite(argv + 2);
    std::printf(
        "usage: windriver ostel-wait\n"
        "       windriver ostel-write <drive> <hours> <minutes> <seconds> <yyyy-mm-dd> <hh:mm:ss> success|error\n");
    return 2;
}
