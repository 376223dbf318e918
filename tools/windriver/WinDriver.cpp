// Windows-side driver of the end-to-end tests: finds a running program's
// window and works its controls with the messages a user's actions send.
//
//   windriver ostel-wait
//   windriver ostel-write <drive> <hours> <minutes> <seconds> <yyyy-mm-dd> <hh:mm:ss> success|error
//   windriver player STEP...
//   windriver sound-rate <buffers> <in flight>
//   windriver lnk <path>             (InstallerChecks.cpp)
//   windriver hold <path> <seconds>
//   windriver message-ok <caption> <seconds>
// The player's steps run in order until one fails; kPlayerSteps lists them
// (controls are named as in PlayerCommands.h, texts as in StringIds.h).
// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clock_tool/OstelResource.h"
#include "player/PlayerCommands.h"
#include "player/diagnostics/DiagsResource.h"
#include "player/strings/PlayerStrings.h"
#include "tools/windriver/InstallerChecks.h"
#include "winui/Text.h"

namespace {

constexpr wchar_t kOstelClass[] = L"TfrmZPXSetClk";
constexpr wchar_t kOstelCaption[] = L"Set Timelapse Camera Date and Time";

// Polls every 100 ms until a visible window of that class and caption exists. The unsigned tick
// difference stays correct across GetTickCount wrap-around.
HWND WaitForWindow(const wchar_t* cls, const wchar_t* caption, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND hwnd = FindWindowW(cls, caption);
        if (hwnd && IsWindowVisible(hwnd)) return hwnd;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(100);
    }
}

// Reads at most 1023 characters; longer texts are cut short.
std::wstring WindowText(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

// Widens each byte on its own, so only ASCII arguments come through unchanged.
std::wstring Wide(const char* s) {
    return std::wstring(s, s + std::strlen(s));
}

// Keeps ASCII, drops carriage returns and turns every other character into '?'. Example: L"Ä\r\nx"
// becomes "?\nx", because '\r' is first mapped to '\0' and the second loop drops it.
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
    // DTM_SETSYSTEMTIME reads its SYSTEMTIME through a pointer that must be valid in the picker's
    // process. The value is therefore copied into memory allocated there and freed once the
    // synchronous send returns.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(value), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool ok = remote && WriteProcessMemory(process, remote, &value, sizeof(value), nullptr);
    // A zero result means the picker rejected the value, which fails the step.
    if (ok) ok = SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(remote)) != 0;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

// Typing into an edit, then leaving it.
void TypeAndLeave(HWND edit, const wchar_t* text, bool leave) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    // WM_KILLFOCUS is sent directly without moving the real focus, so the window runs what it does
    // when the user leaves the edit.
    if (leave) SendMessageW(edit, WM_KILLFOCUS, 0, 0);
}

struct BoxSearch {
    DWORD pid;
    HWND found;
};

// EnumWindows callback. Returning FALSE stops the enumeration at the first visible dialog-class
// window owned by the process.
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

// Unlike WaitForWindow, this matches on the owning process rather than a caption, since the box's
// caption depends on the outcome.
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

// Collects every static control's text, empty ones included, in enumeration order.
BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (_wcsicmp(cls, L"Static") == 0) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(WindowText(hwnd));
    return TRUE;
}

bool WaitForExit(DWORD pid, DWORD timeoutMs) {
    // A process that can no longer be opened is counted as ended. A timeout of 0 only tests
    // whether it has ended.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;  // already gone
    const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Prints on standard output and flushes, so the failure appears in the log in order with the step
// lines before it.
int Fail(const char* what) {
    std::printf("windriver: FAIL: %s\n", what);
    std::fflush(stdout);
    return 1;
}

// Waits up to 30 s for the clock tool's main window and prints its handle.
int OstelWait() {
    HWND window = WaitForWindow(kOstelClass, kOstelCaption, 30000);
    if (!window) return Fail("no clock tool window");
    std::printf("window %p\n", static_cast<void*>(window));
    return 0;
}

// argv starts at the drive letter. main checks argc >= 9, so all seven words are present.
int OstelWrite(char** argv) {
    const char drive = argv[0][0];
    const std::wstring hours = Wide(argv[1]), minutes = Wide(argv[2]), seconds = Wide(argv[3]);
    SYSTEMTIME date{}, time{};
    if (std::sscanf(argv[4], "%hu-%hu-%hu", &date.wYear, &date.wMonth, &date.wDay) != 3) return Fail("bad date");
    if (std::sscanf(argv[5], "%hu:%hu:%hu", &time.wHour, &time.wMinute, &time.wSecond) != 3) return Fail("bad time");
    // The time picker gets a SYSTEMTIME carrying the same date as well as the parsed time.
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
    // The hours edit is only set, while minutes and seconds also receive the leave message, as if
    // the user had tabbed out of them.
    TypeAndLeave(GetDlgItem(window, IDC_edtHours), hours.c_str(), false);
    TypeAndLeave(GetDlgItem(window, IDC_edtMinutes), minutes.c_str(), true);
    TypeAndLeave(GetDlgItem(window, IDC_edtSeconds), seconds.c_str(), true);
    SendMessageW(GetDlgItem(window, IDC_RB60), BM_CLICK, 0, 0);

    HWND dcb = GetDlgItem(window, IDC_DCB);
    // Example: drive 'E' gives L"e:", since OR-ing 0x20 lowers an ASCII letter. CB_SELECTSTRING
    // with -1 searches the whole list for an item starting with that prefix.
    const wchar_t prefix[] = {static_cast<wchar_t>(drive | 0x20), L':', 0};
    if (SendMessageW(dcb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix)) == CB_ERR) {
        return Fail("drive not in the drive selector");
    }
    // Selecting by message raises no notification, so CBN_SELCHANGE is sent to the window the way
    // the combo box would send it.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_DCB, CBN_SELCHANGE), reinterpret_cast<LPARAM>(dcb));

    // Posted: the click ends in a modal message box.
    PostMessageW(GetDlgItem(window, IDC_bWriteTime), BM_CLICK, 0, 0);
    // The box belongs to the tool's process and is found by its dialog class, whatever its
    // caption.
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
    // Carriage returns are removed before comparing, so "\r\n" breaks in the box's text match the
    // "\n" in wanted.
    for (std::wstring text : texts) {
        std::wstring clean;
        for (wchar_t c : text) {
            if (c != L'\r') clean += c;
        }
        textFound = textFound || clean == wanted;
    }
    // The caption is checked before the text, so a wrong outcome is reported as a caption failure.
    if (caption != (expectSuccess ? L"Success" : L"Error")) return Fail("message box caption");
    if (!textFound) return Fail("message box text");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);

    // On success the tool should end by itself once the box is dismissed.
    if (expectSuccess) {
        if (!WaitForExit(pid, 20000)) return Fail("the clock tool did not end after writing");
        std::printf("ended after success\n");
        return 0;
    }
    // After a failed write the tool stays open for another try.
    Sleep(1000);
    // WaitForExit with a timeout of 0 returns true at once if the process has already ended, which
    // fails the step.
    if (!IsWindow(window) || !IsWindowVisible(window) || WaitForExit(pid, 0)) return Fail("the clock tool ended");
    std::printf("still open after the error\n");
    // Closes the tool the way its close button would, then requires the process to end.
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!WaitForExit(pid, 20000)) return Fail("the clock tool did not end on close");
    std::printf("ended on close\n");
    return 0;
}

// --- The player ---------------------------------------------------------------

constexpr wchar_t kPlayerClass[] = L"TfrmQXMain";
// The file name box of the save dialog: a combo box (cmb13) on Windows, an
// edit (edt1) in some builds of the common dialogs.
constexpr int kFileNameCombo = 0x47C;
// The second of the two ids WaitForDialog accepts for the save dialog; Save tries the combo box
// first and falls back to this.
constexpr int kFileNameEdit = 0x480;

struct NamedId {
    const char* name;
    int id;
};
// Names accepted on the command line for player controls and menu commands. PlayerId falls back to
// a number for any name not listed.
constexpr NamedId kPlayerIds[] = {
    {"sbStop", IDC_sbStop},
    {"sbPause", IDC_sbPause},
    {"sbBackward", IDC_sbBackward},
    {"sbPrevious", IDC_sbPrevious},
    {"sbNext", IDC_sbNext},
    {"sbForward", IDC_sbForward},
    {"sbPrevEvent", IDC_sbPrevEvent},
    {"sbNextEvent", IDC_sbNextEvent},
    {"sbSearchBackward", IDC_sbSearchBackward},
    {"sbStopSearch", IDC_sbStopSearch},
    {"sbSearchForward", IDC_sbSearchForward},
    {"edtMotionThreshold", IDC_edtMotionThreshold},
    {"lblRate", IDC_lblRate},
    {"lblSrchMsg", IDC_lblSrchMsg},
    {"lblSearchForward", IDC_lblSearchForward},
    {"lblSearchBackward", IDC_lblSearchBackward},
    {"lblSearchFound", IDC_lblSearchFound},
    {"lblDate", IDC_lblDate},
    {"lblTime", IDC_lblTime},
    {"lblElapsedTime", IDC_lblElapsedTime},
    {"lbPlayList", IDC_lbPlayList},
    {"gbSeek", IDC_gbSeek},
    {"gbPlayList", IDC_gbPlayList},
    {"gbMotion", IDC_gbMotion},
    {"Thresh", IDC_Thresh},
    {"tbWhere", IDC_tbWhere},
    {"pbWhere", IDC_pbWhere},
    {"IDM_Zoom1X1", IDM_Zoom1X1},
    {"IDM_N2xzoom1", IDM_N2xzoom1},
    {"IDM_Varzoom1", IDM_Varzoom1},
    {"IDM_About1", IDM_About1},
    {"IDM_SaveCurrent1", IDM_SaveCurrent1},
};

// The diagnostics window's controls the steps use.
constexpr NamedId kDiagsIds[] = {
    {"cbShowQuant", IDC_cbShowQuant}, {"cbShowTimes", IDC_cbShowTimes}, {"lblQNum", IDC_lblQNum},
    {"lblQDisp", IDC_lblQDisp},       {"ListBox1", IDC_ListBox1},
};

// The player's texts the steps compare, in the language the driver is told.
constexpr NamedId kStringIds[] = {
    {"kMainSeek", ardeno::strings::kMainSeek},           {"kMainPlayList", ardeno::strings::kMainPlayList},
    {"kMainThreshold", ardeno::strings::kMainThreshold}, {"kFmtFrame", ardeno::strings::kFmtFrame},
    {"kFmtZoomWhole", ardeno::strings::kFmtZoomWhole},   {"kFmtZoomFraction", ardeno::strings::kFmtZoomFraction},
};

// The text is taken from the driver's own PlayerStrings, in whatever language the last "language"
// step set.
std::wstring Translated(int id) {
    return ardeno::PlayerStrings().WideText(id);
}

// Returns -1 for an unknown name, on which callers fail the step.
int StringId(const std::string& name) {
    for (const NamedId& n : kStringIds) {
        if (name == n.name) return n.id;
    }
    return -1;
}

// A name not in the table is read as a number, and a non-numeric name gives 0.
int PlayerId(const char* name) {
    for (const NamedId& n : kPlayerIds) {
        if (std::strcmp(n.name, name) == 0) return n.id;
    }
    return std::atoi(name);
}

// Arguments as UTF-8, whatever the code page of the narrow command line.
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> out;
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return out;
    for (int i = 0; i < count; ++i) out.push_back(ardeno::winui::WideToUtf8(args[i]));
    LocalFree(args);
    return out;
}

std::wstring WideUtf8(const std::string& s) {
    return ardeno::winui::Utf8ToWide(s);
}

// One line of the log: line breaks shown as "|".
std::string Utf8(const std::wstring& s) {
    std::string text = ardeno::winui::WideToUtf8(s);
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = '|';
    }
    return text;
}

// Milliseconds from the performance counter. The frequency is read once, on the first call.
double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A buffer in the player's own memory: status bar panels answer into it.
class RemoteBuffer {
public:
    // Opens the player's process and allocates `bytes` in it. Valid() reports whether both
    // succeeded. Copying is deleted because the destructor frees the allocation and closes the
    // handle.
    RemoteBuffer(DWORD pid, size_t bytes) : bytes_(bytes) {
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, pid);
        if (process_) remote_ = VirtualAllocEx(process_, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        if (remote_) VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    LPARAM Address() const { return reinterpret_cast<LPARAM>(remote_); }
    bool Valid() const { return remote_ != nullptr; }
    std::wstring ReadText() const {
        // One extra element beyond the buffer's size is forced to zero, so the text ends even if
        // the control filled every byte. Example: 1024 bytes give 512 characters plus the
        // terminator.
        std::vector<wchar_t> local(bytes_ / sizeof(wchar_t) + 1, L'\0');
        SIZE_T read = 0;
        // A failed read yields an empty string.
        if (!ReadProcessMemory(process_, remote_, local.data(), bytes_, &read)) return {};
        local.back() = L'\0';
        return local.data();
    }

private:
    HANDLE process_ = nullptr;
    void* remote_ = nullptr;
    size_t bytes_;
};

struct DialogSearch {
    DWORD pid;
    int childId;  // a dialog of the process with this control (0: any)
    // A second control id that also qualifies a dialog (0 for none). Save uses it because the file
    // name box is a combo box or an edit.
    int otherChildId;
    // This window is skipped, so that a box raised over an already known dialog can be told apart
    // from it.
    HWND except;
    HWND found;
};

BOOL CALLBACK FindDialogWithChild(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (pid != search->pid || hwnd == search->except || wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(hwnd)) {
        return TRUE;
    }
    // With childId 0, any visible dialog of the process matches.
    if (search->childId == 0 || GetDlgItem(hwnd, search->childId) ||
        (search->otherChildId && GetDlgItem(hwnd, search->otherChildId))) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Polls every 20 ms. A timeout of 0 gives only a search or two before returning null.
HWND WaitForDialog(DWORD pid, int childId, int otherChildId, DWORD timeoutMs, HWND except = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        DialogSearch search{pid, childId, otherChildId, except, nullptr};
        EnumWindows(FindDialogWithChild, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(20);
    }
}

// Keeps the non-empty texts of visible static and button controls, so a box's buttons are listed
// with its messages.
BOOL CALLBACK CollectVisibleTexts(HWND hwnd, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    if (IsWindowVisible(hwnd) && (_wcsicmp(cls, L"Static") == 0 || _wcsicmp(cls, L"Button") == 0)) {
        const std::wstring text = WindowText(hwnd);
        if (!text.empty()) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
    }
    return TRUE;
}

// A control's own text, asked of the control (GetWindowText of another
// process's window gives only the text the window manager holds).
std::wstring ControlText(HWND hwnd) {
    wchar_t text[1024] = {};
    SendMessageW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

void PrintDialogTexts(HWND box) {
    std::vector<std::wstring> texts;
    EnumChildWindows(box, CollectVisibleTexts, reinterpret_cast<LPARAM>(&texts));
    for (const std::wstring& text : texts) std::printf("text \"%s\"\n", Utf8(text).c_str());
}

// Prints the window's screen position and size: left, top, width, height.
void PrintRect(const char* what, HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    std::printf("rect %s %ld %ld %ld %ld\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The player's steps and how many arguments each takes.
struct StepKind {
    const char* name;
    size_t arguments;
};
// Run finds steps here by name. Each count must match what Step reads from args, because Step
// indexes args without checking.
constexpr StepKind kPlayerSteps[] = {
    {"expect-none", 0},   {"wait", 0},         {"expect-caption", 1},
    {"expect-status", 2}, {"expect-text", 2},  {"expect-visible", 2},
    {"language", 1},      {"expect-tr", 2},    {"expect-status-format", 3},
    {"print-status", 1},  {"print-texts", 0},  {"playing", 0},
    {"click", 1},         {"type", 2},         {"seek", 1},
    {"speed", 1},         {"command", 1},      {"picture-click", 0},
    {"rect", 0},          {"save", 1},         {"about-open", 0},
    {"about-close", 0},   {"message-wait", 0}, {"message-ok", 0},
    {"measure", 1},       {"close", 0},        {"sleep", 1},
    {"watch-play", 1},    {"diags-click", 1},  {"diags-text", 1},
    {"diags-rect", 0},
};

class PlayerDriver {
public:
    // Each step name is followed by exactly its argument count of words. The first failing step
    // ends the run with 1, and stdout is flushed after every step so the log keeps up.
    int Run(const std::vector<std::string>& words) {
        for (size_t i = 0; i < words.size();) {
            const StepKind* kind = nullptr;
            for (const StepKind& k : kPlayerSteps) {
                if (words[i] == k.name) kind = &k;
            }
            if (!kind) {
                Failed("unknown step " + words[i]);
                return 1;
            }
            // Example: "click" as the last word gives i + 1 >= size and fails before args could
            // run past the end.
            if (i + kind->arguments >= words.size()) {
                Failed(words[i] + " needs " + std::to_string(kind->arguments) + " arguments");
                return 1;
            }
            const std::vector<std::string> args(words.begin() + static_cast<ptrdiff_t>(i + 1),
                                                words.begin() + static_cast<ptrdiff_t>(i + 1 + kind->arguments));
            const bool ok = Step(words[i], args);
            std::fflush(stdout);
            if (!ok) return 1;
            i += 1 + kind->arguments;
        }
        return 0;
    }

private:
    bool Step(const std::string& step, const std::vector<std::string>& args) {
        // atoi yields 0 for a non-numeric argument.
        auto number = [&](size_t k) { return std::atoi(args[k].c_str()); };
        if (step == "wait") return Wait();
        if (step == "expect-none") {
            // A player left from before would take this run's steps.
            if (FindWindowW(kPlayerClass, nullptr)) return Failed("a player window is open already");
            return true;
        }
        if (step == "language") {
            if (!ardeno::PlayerStrings().SetLanguage(number(0))) return Failed("no language " + args[0]);
            return true;
        }
        if (step == "sleep") {
            Sleep(static_cast<DWORD>(number(0)));
            return true;
        }
        if (step == "watch-play") return WatchPlay(number(0));
        // Hidden too: a message at start comes before the window is shown.
        for (const DWORD start = GetTickCount(); !window_; Sleep(50)) {
            window_ = FindWindowW(kPlayerClass, nullptr);
            if (!window_ && GetTickCount() - start > 30000) return Failed("no player window");
        }
        if (!pid_) GetWindowThreadProcessId(window_, &pid_);
        if (step == "expect-caption") return ExpectText("caption", args[0], [&] { return Caption(); });
        if (step == "expect-status") {
            const int panel = number(0);
            return ExpectText(("status " + args[0]).c_str(), args[1], [&] { return Status(panel); });
        }
        if (step == "expect-text") {
            HWND control = Item(args[0]);
            return ExpectText(args[0].c_str(), args[1], [&] { return WindowText(control); });
        }
        if (step == "expect-visible") {
            // The BOOL is turned into a bool. "1" expects the control visible; any other word
            // expects it hidden.
            if ((IsWindowVisible(Item(args[0])) != FALSE) != (args[1] == "1")) {
                return Failed(args[0] + " visible is not " + args[1]);
            }
            return true;
        }
        if (step == "expect-tr") {
            HWND control = Item(args[0]);
            const int id = StringId(args[1]);
            if (id < 0) return Failed("no text " + args[1]);
            // The wanted text is in the language set by an earlier "language" step, or in the
            // default language without one.
            const std::string wanted(ardeno::PlayerStrings().Text(id));
            return ExpectText(args[0].c_str(), wanted, [&] { return WindowText(control); });
        }
        if (step == "expect-status-format") {
            const int panel = number(0);
            const int id = StringId(args[1]);
            if (id < 0) return Failed("no text " + args[1]);
            // The third argument is the number the format is filled with, e.g. a frame number for
            // kFmtFrame.
            const std::string wanted = ardeno::PlayerStrings().Format(id, number(2));
            return ExpectText(("status " + args[0]).c_str(), wanted, [&] { return Status(panel); });
        }
        if (step == "print-status") {
            std::printf("status %s %s\n", args[0].c_str(), Utf8(Status(number(0))).c_str());
            return true;
        }
        if (step == "print-texts") return PrintTexts();
        if (step == "playing") return Playing();
        if (step == "click") return Click(args[0]);
        if (step == "type") {
            // WM_SETTEXT replaces the whole text without any keystrokes or focus change.
            SendMessageW(Item(args[0]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideUtf8(args[1]).c_str()));
            return true;
        }
        if (step == "seek") return Seek(number(0));
        if (step == "speed") return Speed(number(0));
        if (step == "command") {
            // Sent the way a menu or accelerator sends a command: notification code 0 and no
            // control handle.
            SendMessageW(window_, WM_COMMAND, MAKEWPARAM(PlayerId(args[0].c_str()), 0), 0);
            return true;
        }
        if (step == "picture-click") {
            // As the mouse does it: the picture reports the click to the window.
            HWND picture = GetDlgItem(window_, IDC_ScrollBox1);
            // The point (20, 20) is in the picture's client coordinates.
            SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
            SendMessageW(picture, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
            return true;
        }
        if (step == "rect") {
            PrintRect("main", window_);
            // The picture's client area on the screen.
            HWND picture = GetDlgItem(window_, IDC_ScrollBox1);
            RECT client{};
            GetClientRect(picture, &client);
            // With a null target, MapWindowPoints converts both corners of the client rectangle to
            // screen coordinates.
            MapWindowPoints(picture, nullptr, reinterpret_cast<POINT*>(&client), 2);
            std::printf("rect picture %ld %ld %ld %ld\n", client.left, client.top, client.right - client.left,
                        client.bottom - client.top);
            return true;
        }
        if (step == "save") return Save(args[0]);
        if (step == "about-open") return AboutOpen();
        if (step == "about-close") return AboutClose();
        if (step == "message-wait") return MessageWait();
        if (step == "message-ok") return MessageOk();
        if (step == "measure") return Measure(number(0));
        if (step == "diags-click" || step == "diags-text" || step == "diags-rect") {
            // The diagnostics window is recognised by one of its check boxes, within 10 s.
            HWND diags = WaitForDialog(pid_, IDC_cbShowQuant, 0, 10000);
            if (!diags) return Failed("no diagnostics window on the screen");
            if (step == "diags-rect") {
                // In front of the main window, as a click on it brings it,
                // and painted before the caller's screenshot.
                SetWindowPos(diags, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                RedrawWindow(diags, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                PrintRect("diags", diags);
                return true;
            }
            int id = -1;
            for (const NamedId& n : kDiagsIds) {
                // An unknown name leaves id at -1, for which GetDlgItem finds no control.
                if (args[0] == n.name) id = n.id;
            }
            HWND control = GetDlgItem(diags, id);
            if (!control) return Failed("no diagnostics control " + args[0]);
            if (step == "diags-click") {
                SendMessageW(control, BM_CLICK, 0, 0);
            } else {
                std::printf("diags %s \"%s\"\n", args[0].c_str(), Utf8(ControlText(control)).c_str());
            }
            return true;
        }
        if (step == "close") return Close();
        return Failed("no such step " + step);
    }

    bool Failed(const std::string& what) {
        std::printf("windriver: FAIL: %s\n", what.c_str());
        return false;
    }

    HWND Item(const std::string& name) const { return GetDlgItem(window_, PlayerId(name.c_str())); }
    // Read through GetWindowText, which for another process's top-level window returns the caption
    // the window manager holds.
    std::wstring Caption() const { return WindowText(window_); }

    // SB_GETTEXTW writes into a pointer that the status bar uses in its own process. The buffer is
    // therefore allocated there on first use and reused for every later read.
    std::wstring Status(int panel) {
        if (!status_) status_ = std::make_unique<RemoteBuffer>(pid_, 1024);
        if (!status_->Valid()) return L"<no remote buffer>";
        SendMessageW(GetDlgItem(window_, IDC_StatusBar1), SB_GETTEXTW, static_cast<WPARAM>(panel), status_->Address());
        return status_->ReadText();
    }

    // Waits up to 5 s for the text: the player may still be on its way there.
    template <typename Read>
    bool ExpectText(const char* what, const std::string& wanted, Read read) {
        const std::wstring want = WideUtf8(wanted);
        std::wstring got;
        const DWORD start = GetTickCount();
        // Re-reads every 20 ms until the text matches exactly. On timeout, the last value read is
        // reported.
        while ((got = read()) != want) {
            if (GetTickCount() - start > 5000) {
                return Failed(std::string(what) + " is \"" + Utf8(got) + "\", expected \"" + wanted + "\"");
            }
            Sleep(20);
        }
        std::printf("%s \"%s\"\n", what, wanted.c_str());
        return true;
    }

    bool Wait() {
        const DWORD start = GetTickCount();
        // Unlike the lookup in Step, this also requires the window to be visible, and it always
        // refreshes pid_.
        while (!window_ || !IsWindowVisible(window_)) {
            window_ = FindWindowW(kPlayerClass, nullptr);
            if (GetTickCount() - start > 30000) return Failed("no visible player window");
            Sleep(50);
        }
        GetWindowThreadProcessId(window_, &pid_);
        std::printf("window %s\n", Utf8(Caption()).c_str());
        return true;
    }

    bool PrintTexts() {
        std::vector<std::wstring> texts;
        EnumChildWindows(window_, CollectVisibleTexts, reinterpret_cast<LPARAM>(&texts));
        for (const std::wstring& text : texts) std::printf("text \"%s\"\n", Utf8(text).c_str());
        return true;
    }

    // The frame shown moves on by itself.
    bool Playing() {
        // Panel 3 holds the frame text, the same panel Measure parses.
        const std::wstring first = Status(3);
        const DWORD start = GetTickCount();
        while (Status(3) == first) {
            if (GetTickCount() - start > 3000) return Failed("not playing: still \"" + Utf8(first) + "\"");
            Sleep(10);
        }
        std::printf("playing: \"%s\" then \"%s\"\n", Utf8(first).c_str(), Utf8(Status(3)).c_str());
        return true;
    }

    bool Click(const std::string& name) {
        HWND button = Item(name);
        if (!button) return Failed("no control " + name);
        // The player may be on its way there (a recording opening).
        for (const DWORD start = GetTickCount(); !IsWindowEnabled(button); Sleep(20)) {
            if (GetTickCount() - start > 5000) return Failed(name + " is disabled");
        }
        // Sent: it returns once the player has done what the click asks
        // (a whole search included).
        SendMessageW(button, BM_CLICK, 0, 0);
        return true;
    }

    // The user takes the seek bar's thumb (the bar gets the focus) and
    // lets it go at `frame`.
    bool Seek(int frame) {
        HWND bar = GetDlgItem(window_, IDC_tbWhere);
        if (!IsWindowVisible(bar)) return Failed("the seek bar is hidden (playing?)");
        if (!Focus(bar)) return Failed("the seek bar did not take the focus");
        // TBM_SETPOS moves the thumb. The WM_HSCROLL messages then tell the main window what a
        // drag would: tracking, release at `frame`, end.
        SendMessageW(bar, TBM_SETPOS, TRUE, frame);
        SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, frame), reinterpret_cast<LPARAM>(bar));
        SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, frame), reinterpret_cast<LPARAM>(bar));
        SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
        return true;
    }

    // The focus as a click would put it there, from this process through
    // the player's input state.
    bool Focus(HWND control) {
        // SetFocus only reaches another thread's window while the input states are attached. They
        // are detached right away, and success is judged from the player thread's own focus.
        const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
        const DWORD own = GetCurrentThreadId();
        AttachThreadInput(own, thread, TRUE);
        SetFocus(control);
        AttachThreadInput(own, thread, FALSE);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndFocus == control;
    }

    // The speed bar dragged to `fps` frames per second (its top is 30).
    bool Speed(int fps) {
        HWND bar = GetDlgItem(window_, IDC_tbRate);
        if (!Focus(bar)) return Failed("the speed bar did not take the focus");
        // Example: 10 fps gives position 20, and 30 fps gives 0, the top.
        const int position = 30 - fps;
        SendMessageW(bar, TBM_SETPOS, TRUE, position);
        SendMessageW(window_, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(bar));
        SendMessageW(window_, WM_VSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
        return true;
    }

    // File > Save Current through the save dialog: the name typed over the
    // proposed one, then OK.
    bool Save(const std::string& path) {
        // Posted because the save dialog is modal: a send would not return until the dialog
        // closed.
        PostMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_SaveCurrent1, 0), 0);
        HWND dialog = WaitForDialog(pid_, kFileNameCombo, kFileNameEdit, 20000);
        if (!dialog) return Failed("no save dialog");
        std::printf("dialog \"%s\"\n", Utf8(WindowText(dialog)).c_str());
        HWND name = GetDlgItem(dialog, kFileNameCombo);
        if (!name) name = GetDlgItem(dialog, kFileNameEdit);
        std::printf("proposed \"%s\"\n", Utf8(ControlText(name)).c_str());
        const std::wstring target = WideUtf8(path);
        // Any old file is deleted first, so the file existing after OK shows that this save wrote
        // it.
        DeleteFileW(target.c_str());
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        const DWORD start = GetTickCount();
        // The loop ends only when the dialog has closed and the file exists.
        while (IsWindow(dialog) || GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // A box on top of the dialog (a bad name, an error of the save).
            if (HWND box = WaitForDialog(pid_, 0, 0, 0, dialog)) {
                std::printf("box \"%s\"\n", Utf8(WindowText(box)).c_str());
                PrintDialogTexts(box);
                return Failed("a message box came up while saving " + path);
            }
            if (GetTickCount() - start > 10000) return Failed("the save dialog did not save " + path);
            Sleep(20);
        }
        std::printf("saved %s\n", path.c_str());
        return true;
    }

    bool AboutOpen() {
        SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_About1, 0), 0);
        // The about box is recognised by its OK button, within 10 s.
        HWND box = WaitForDialog(pid_, IDC_OKButton, 0, 10000);
        if (!box) return Failed("no about box");
        std::printf("about \"%s\"\n", Utf8(WindowText(box)).c_str());
        PrintDialogTexts(box);
        using namespace ardeno::strings;
        if (WindowText(box) != Translated(kAboutCaption)) return Failed("about box caption");
        if (WindowText(GetDlgItem(box, IDC_OKButton)) != Translated(kAboutOk)) return Failed("about box button");
        // The version comes from the program's own version resource.
        const std::wstring version = ardeno::PlayerStrings().WideText(kAboutVersion);
        wchar_t wanted[64] = {};
        // The expected text is the translated version format filled with 1, 86, 0 and 0.
        std::swprintf(wanted, 64, version.c_str(), 1, 86, 0, 0);
        if (WindowText(GetDlgItem(box, IDC_Version)) != wanted) return Failed("about box version");
        // Painted before the caller's screenshot.
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PrintRect("about", box);
        return true;
    }

    bool AboutClose() {
        HWND box = WaitForDialog(pid_, IDC_OKButton, 0, 1000);
        if (!box) return Failed("no about box");
        // Sent: the click is handled before the visibility polling starts.
        SendMessageW(GetDlgItem(box, IDC_OKButton), BM_CLICK, 0, 0);
        const DWORD start = GetTickCount();
        while (IsWindowVisible(box)) {
            if (GetTickCount() - start > 5000) return Failed("the about box stays");
            Sleep(20);
        }
        return true;
    }

    bool MessageWait() {
        HWND box = WaitForDialog(pid_, IDC_bbOK, 0, 20000);
        if (!box) return Failed("no message window");
        // The main window must still be hidden while this message shows.
        if (IsWindowVisible(window_)) return Failed("the main window is shown behind the message");
        std::printf("message \"%s\"\n", Utf8(WindowText(box)).c_str());
        PrintDialogTexts(box);
        using namespace ardeno::strings;
        if (WindowText(box) != Translated(kStrError)) return Failed("message window caption");
        HWND label = GetDlgItem(box, IDC_lblNotFound);
        if (!IsWindowVisible(label) || WindowText(label) != Translated(kMsgNotFound)) {
            return Failed("the message window does not say the file was not found");
        }
        // Exactly one message label may be visible: any of the other three fails the step.
        for (int other : {IDC_lblNoDir, IDC_lblUnkFormat, IDC_lblNoFrames}) {
            if (IsWindowVisible(GetDlgItem(box, other))) return Failed("a second message is shown");
        }
        PrintRect("message", box);
        return true;
    }

    bool MessageOk() {
        HWND box = WaitForDialog(pid_, IDC_bbOK, 0, 1000);
        if (!box) return Failed("no message window");
        // Posted, then the player must end by itself once the message is dismissed.
        PostMessageW(GetDlgItem(box, IDC_bbOK), BM_CLICK, 0, 0);
        if (!WaitForExit(pid_, 20000)) return Failed("the player did not end after the message");
        std::printf("ended after the message\n");
        return true;
    }

    // Polls the frame panel while the recording plays until it wraps round
    // (or `limitMs` pass) and tells what was shown.
    bool Measure(int limitMs) {
        std::vector<std::pair<int, double>> seen;  // frame number, ms
        int last = -1;
        const double start = NowMs();
        while (NowMs() - start < limitMs) {
            const std::wstring text = Status(3);
            // The frame number is the first run of digits in the panel text. A text with no digits
            // gives -1, which is skipped like 0.
            const size_t digit = text.find_first_of(L"0123456789");
            const int frame = digit == std::wstring::npos ? -1 : std::wcstol(text.c_str() + digit, nullptr, 10);
            if (frame != last && frame > 0) {
                // A lower number than the last one means playback wrapped to the start, so
                // measuring ends there.
                if (frame < last) break;  // wrapped round to the first frame
                seen.emplace_back(frame, NowMs());
                last = frame;
            }
            Sleep(1);
        }
        if (seen.size() < 3) return Failed("fewer than 3 frames seen while measuring");
        // The frame shown when measuring began changed at an unknown time.
        seen.erase(seen.begin());
        const int first = seen.front().first, final = seen.back().first;
        const double elapsed = seen.back().second - seen.front().second;
        const int shown = static_cast<int>(seen.size());
        std::map<int, int> steps;
        double longest = 0;
        for (size_t k = 1; k < seen.size(); ++k) {
            ++steps[seen[k].first - seen[k - 1].first];
            longest = std::max(longest, seen[k].second - seen[k - 1].second);
        }
        // Example: frames 5, 6, 8, 9 over 300 ms print 4 shown, 10.0 shown per second ((4 - 1) *
        // 1000 / 300), 13.3 recording frames per second ((9 - 5) * 1000 / 300), 1 number skipped
        // ((9 - 5 + 1) - 4), and steps " 2x1 1x2".
        std::printf(
            "measure: frames %d..%d, %d shown in %.0f ms: %.1f frames shown per second, %.1f frames of the "
            "recording per second, %d frame numbers skipped, longest gap %.0f ms; steps:",
            first, final, shown, elapsed, (shown - 1) * 1000.0 / elapsed, (final - first) * 1000.0 / elapsed,
            (final - first + 1) - shown, longest);
        for (const auto& [size, count] : steps) std::printf(" %dx%d", count, size);
        std::printf("\n");
        return true;
    }

    // Watches a recording play, from before the player's window exists to
    // the end of playback (Forward enabled, Pause not, once a picture has
    // changed): the
    // elapsed-time panel (2) is read every millisecond or two, and each
    // change is printed with the milliseconds since watching began and the
    // position panel (4). Started before the player, so the first picture's
    // time is seen too.
    bool WatchPlay(int limitMs) {
        const double start = NowMs();
        std::printf("watching\n");
        std::fflush(stdout);
        // Polls every millisecond and gives up after limitMs or 30 s, whichever is less.
        while (!(window_ = FindWindowW(kPlayerClass, nullptr))) {
            // A player comes up in a second or two, even on a busy machine.
            if (NowMs() - start > std::min(limitMs, 30000)) return Failed("no player window");
            Sleep(1);
        }
        GetWindowThreadProcessId(window_, &pid_);
        // Allocates the remote status buffer here, before the timing loop, so later reads need no
        // allocation.
        std::wstring last = Status(2);
        std::printf("first %.1f \"%s\"\n", NowMs() - start, Utf8(last).c_str());
        bool changed = false;
        int reads = 0;
        double previous = NowMs(), longest = 0;
        for (;;) {
            const std::wstring text = Status(2);
            const double at = NowMs();
            ++reads;
            // After the first change, a read that came more than 40 ms after the previous one is
            // printed as a gap, with its start and length.
            if (changed && at - previous > 40) std::printf("gap %.1f %.1f\n", previous - start, at - previous);
            longest = std::max(longest, at - previous);
            previous = at;
            if (text != last) {
                std::printf("shown %.1f \"%s\" %s\n", at - start, Utf8(text).c_str(), Utf8(Status(4)).c_str());
                last = text;
                changed = true;
            }
            // Playing forwards keeps Forward disabled; the end enables it.
            // (The buttons are asked for each time: the window is found
            // before its controls are made.)
            if (changed && !IsWindowEnabled(Item("sbPause")) && IsWindowEnabled(Item("sbForward"))) {
                std::printf("stopped %.1f\n", NowMs() - start);
                break;
            }
            // limitMs bounds the whole watch, counted from before the window was found.
            if (at - start > limitMs) return Failed("still playing after " + std::to_string(limitMs) + " ms");
            Sleep(1);
        }
        std::printf("reads %d, longest between two %.1f ms\n", reads, longest);
        return true;
    }

    bool Close() {
        // Posted, as a click on the window's close button would be; the process must then end
        // within 20 s.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        if (!WaitForExit(pid_, 20000)) return Failed("the player did not end on close");
        std::printf("ended on close\n");
        return true;
    }

    // Found on the first step that needs it and kept for the rest of the run.
    HWND window_ = nullptr;
    // Taken from window_ once the window is found.
    DWORD pid_ = 0;
    // Created by the first Status call and freed with the driver.
    std::unique_ptr<RemoteBuffer> status_;
};
// --- The test environment's sound output -------------------------------------

// Plays `buffers` buffers of IMA ADPCM silence through the wave mapper in the
// player's format (16 kHz, 128-byte blocks of 249 samples, 512-byte buffers
// of 62.25 ms), `inFlight` of them queued at a time as the player keeps
// them, and tells when each came back: the sound output paces the player's
// pictures only when it plays at the real rate.
int SoundRate(int buffers, int inFlight) {
    constexpr WORD kImaAdpcm = 0x0011;
    constexpr DWORD kBufferBytes = 512;
    // A 512-byte buffer holds 4 blocks of 249 samples: 996 samples at 16000 Hz are 62.25 ms.
    constexpr double kBufferMs = 4 * 249 * 1000.0 / 16000;
    // At least two buffers are needed so there is a span between the first and last to return.
    if (buffers < 2 || inFlight < 1 || inFlight > buffers) return Fail("sound-rate: bad counts");
#pragma pack(push, 1)
    // Packed so samplesPerBlock directly follows WAVEFORMATEX, whose fields are set in order: tag,
    // channels, rate, average bytes per second, block align, bits per sample, and cbSize 2 for the
    // word that follows.
    struct {
        WAVEFORMATEX wave;
        WORD samplesPerBlock;
    } format{{kImaAdpcm, 1, 16000, 8110, 128, 4, 2}, 249};
#pragma pack(pop)
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT device = nullptr;
    const MMRESULT opened =
        waveOutOpen(&device, WAVE_MAPPER, &format.wave, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        CloseHandle(done);
        return Fail(("sound-rate: the wave mapper refuses IMA ADPCM (" + std::to_string(opened) + ")").c_str());
    }
    // Silence: every block starts with predictor 0 and step index 0.
    std::vector<std::vector<char>> data(static_cast<size_t>(inFlight), std::vector<char>(kBufferBytes, 0));
    std::vector<WAVEHDR> headers(static_cast<size_t>(inFlight));
    std::vector<double> backAt;
    int submitted = 0;
    // Reuses a slot: unprepares it if still prepared, clears it, prepares it again and queues it.
    // submitted counts every buffer queued so far.
    auto submit = [&](size_t slot) {
        WAVEHDR& header = headers[slot];
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &header, sizeof header);
        header = {};
        header.lpData = data[slot].data();
        header.dwBufferLength = kBufferBytes;
        waveOutPrepareHeader(device, &header, sizeof header);
        waveOutWrite(device, &header, sizeof header);
        ++submitted;
    };
    const double start = NowMs();
    for (int i = 0; i < inFlight; ++i) submit(static_cast<size_t>(i));
    // The buffers come back in the order they went.
    size_t next = 0;
    // Stops when all buffers are back or after four times the sound's length plus 5 s. Example: 20
    // buffers allow 20 * 62.25 * 4 + 5000 = 9980 ms.
    while (static_cast<int>(backAt.size()) < buffers && NowMs() - start < buffers * kBufferMs * 4 + 5000) {
        // Waits at most 100 ms. The inner loop then takes every buffer already done, in queue
        // order, since one signal may cover several buffers.
        WaitForSingleObject(done, 100);
        while (static_cast<int>(backAt.size()) < buffers && (headers[next].dwFlags & WHDR_DONE)) {
            backAt.push_back(NowMs() - start);
            // Clearing WHDR_DONE means a slot that is not resubmitted, once all buffers are
            // queued, is not counted again when next comes round to it.
            headers[next].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (submitted < buffers) submit(next);
            next = (next + 1) % headers.size();
        }
    }
    // waveOutReset returns any buffers still queued, so every header can be unprepared before the
    // device closes.
    waveOutReset(device);
    for (WAVEHDR& header : headers) {
        if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device, &header, sizeof header);
    }
    waveOutClose(device);
    CloseHandle(done);
    if (static_cast<int>(backAt.size()) < buffers) {
        return Fail(("sound-rate: only " + std::to_string(backAt.size()) + " buffers came back").c_str());
    }
    // From the first buffer back to the last, buffers - 1 buffers played:
    // the rate, apart from the output's own delay before the first.
    const double span = backAt.back() - backAt.front();
    std::printf(
        "sound-rate: %d buffers (%.0f ms of sound) back after %.0f ms; first after %.0f ms; "
        "buffers 2..%d in %.0f ms for %.0f ms of sound: %.3f x real time\n",
        buffers, buffers * kBufferMs, backAt.back(), backAt.front(), buffers, span, (buffers - 1) * kBufferMs,
        (buffers - 1) * kBufferMs / span);
    double longest = 0;
    for (size_t k = 1; k < backAt.size(); ++k) longest = std::max(longest, backAt[k] - backAt[k - 1]);
    std::printf("sound-rate: longest time between two buffers %.0f ms\n", longest);
    return 0;
}

// Every top-level window of the session, hidden ones too: what a test that
// waited in vain for a window prints to tell what was there instead.
BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
    wchar_t className[128] = L"", title[256] = L"";
    GetClassNameW(window, className, 128);
    GetWindowTextW(window, title, 256);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    std::printf("window pid %lu %s class \"%s\" title \"%s\"\n", static_cast<unsigned long>(pid),
                IsWindowVisible(window) ? "shown" : "hidden", Utf8(className).c_str(), Utf8(title).c_str());
    return TRUE;
}

// Lists every top-level window, even hidden ones, with owner process, visibility, class and title.
int ListWindows() {
    EnumWindows(PrintWindow, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Commands are matched in order, each with its minimum argc. Extra words are ignored, and
    // anything unmatched prints the usage and returns 2.
    if (argc >= 4 && std::strcmp(argv[1], "sound-rate") == 0) return SoundRate(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc >= 2 && std::strcmp(argv[1], "ostel-wait") == 0) return OstelWait();
    if (argc >= 2 && std::strcmp(argv[1], "windows") == 0) return ListWindows();
    if (argc >= 3 && std::strcmp(argv[1], "lnk") == 0) return ShowLink(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "hold") == 0) return HoldFile(argv[2], std::atoi(argv[3]));
    if (argc >= 4 && std::strcmp(argv[1], "message-ok") == 0) {
        const std::vector<std::string> args = Utf8Arguments();
        // args[2] is the caption, taken from the wide command line so that any script survives.
        // The seconds come from the narrow argv.
        return AnswerMessageBox(args[2].c_str(), std::atoi(argv[3]));
    }
    if (argc >= 9 && std::strcmp(argv[1], "ostel-write") == 0) return OstelWrite(argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "player") == 0) {
        const std::vector<std::string> args = Utf8Arguments();
        // Skips the program name and "player", so the driver receives only the steps and their
        // arguments.
        return PlayerDriver().Run(std::vector<std::string>(args.begin() + 2, args.end()));
    }
    std::printf(
        "usage: windriver ostel-wait\n"
        "       windriver ostel-write <drive> <hours> <minutes> <seconds> <yyyy-mm-dd> <hh:mm:ss> success|error\n"
        "       windriver player STEP...\n"
        "       windriver sound-rate <buffers> <in flight>\n"
        "       windriver lnk <path>\n"
        "       windriver hold <path> <seconds>\n"
        "       windriver message-ok <caption> <seconds>\n"
        "       windriver windows\n");
    return 2;
}
