// The toolkit's window plumbing for a large window, driven with real
// messages: commands from controls, popup menus and accelerators, previewed
// keys and dialog keys through the message loop, layout and minimum size,
// timers, private messages, shell drops, context menus and subclassed
// controls.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

#include "tests/win/ToolkitTestResource.h"
#include "winui/Dialog.h"
#include "winui/MessageLoop.h"
#include "winui/Subclass.h"

using namespace ardeno;
using namespace ardeno::winui;

namespace {

struct Command {
    int id;
    int code;
    HWND control;
};

class TestWindow : public Dialog {
public:
    TestWindow() : Dialog(GetModuleHandleW(nullptr), IDD_ToolkitTest) {}

    using Dialog::AcceptDroppedFiles;
    using Dialog::SetAccelerators;
    using Dialog::SetKeyPreview;
    using Dialog::SetMinimumSize;
    using Dialog::ShowPopupMenu;

    LRESULT EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CHAR && wParam == L'x') {
            ++swallowed;
            return 0;
        }
        return DefSubclassProc(edit, message, wParam, lParam);
    }

    std::vector<Command> commands;
    std::vector<SIZE> sizes;
    std::vector<UINT_PTR> timers;
    std::vector<std::string> dropped;
    POINT dropPoint{};
    HWND menuTarget = nullptr;
    POINT menuPoint{};
    std::vector<WPARAM> previewed;
    WPARAM swallowKey = 0;
    int swallowed = 0;

protected:
    bool OnCommand(int id, int code, HWND control) override {
        if (id == IDC_tkEdit) return false;  // the edit's focus and change notices
        commands.push_back({id, code, control});
        return true;
    }
    bool OnSize(UINT, int width, int height) override {
        sizes.push_back({width, height});
        return true;
    }
    bool OnTimer(UINT_PTR id) override {
        KillTimer(Handle(), id);
        timers.push_back(id);
        return true;
    }
    bool OnDropFiles(const std::vector<std::string>& paths, POINT where) override {
        dropped = paths;
        dropPoint = where;
        return true;
    }
    bool OnContextMenu(HWND target, POINT screen) override {
        menuTarget = target;
        menuPoint = screen;
        return true;
    }
    bool OnPreviewKey(HWND, UINT message, WPARAM key, LPARAM) override {
        if (message == WM_KEYDOWN) previewed.push_back(key);
        return key == swallowKey;
    }
    bool OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_USER + 1) throw std::runtime_error("handler failed");
        if (message != WM_USER + 257) return false;
        *result = static_cast<LRESULT>(wParam) + lParam;
        return true;
    }
};

void PostKey(HWND target, UINT key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(target, WM_KEYDOWN, key, scan | 1);
    PostMessageW(target, WM_KEYUP, key, scan | 0xC0000001);
}

HACCEL Accelerators(std::initializer_list<ACCEL> keys) {
    std::vector<ACCEL> table(keys);
    return CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

class WinuiWindow : public ::testing::Test {
protected:
    void Open(TestWindow& window, int x) {
        ASSERT_NE(window.Create(nullptr), nullptr);
        SetWindowPos(window.Handle(), nullptr, x, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(window.Handle(), SW_SHOW);
        PumpWaitingMessages();
    }
    void Activate(TestWindow& window, int controlId) {
        SetForegroundWindow(window.Handle());
        SetActiveWindow(window.Handle());
        SetFocus(window.Item(controlId));
        PumpWaitingMessages();
    }
    TestWindow first, second;
};

}  // namespace

TEST_F(WinuiWindow, ButtonsPopupMenusAndEachWindowsAcceleratorsReachOneOnCommand) {
    Open(first, 20);
    Open(second, 420);
    HACCEL firstKeys = Accelerators({{FVIRTKEY, VK_F5, 2001}, {FVIRTKEY | FCONTROL, 'O', 2002}});
    HACCEL secondKeys = Accelerators({{FVIRTKEY, VK_F5, 3001}});
    first.SetAccelerators(firstKeys);
    second.SetAccelerators(secondKeys);

    // F5 in the first window's edit: its table, not the second's.
    Activate(first, IDC_tkEdit);
    PostKey(first.Item(IDC_tkEdit), VK_F5);
    PumpWaitingMessages();
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0].id, 2001);
    EXPECT_EQ(first.commands[0].code, 1);
    EXPECT_EQ(first.commands[0].control, nullptr);
    EXPECT_TRUE(second.commands.empty());

    Activate(second, IDC_tkButton);
    PostKey(second.Item(IDC_tkButton), VK_F5);
    PumpWaitingMessages();
    ASSERT_EQ(second.commands.size(), 1u);
    EXPECT_EQ(second.commands[0].id, 3001);
    EXPECT_EQ(first.commands.size(), 1u);

    // A button click: its id, BN_CLICKED and its handle.
    first.commands.clear();
    SendMessageW(first.Item(IDC_tkButton), BM_CLICK, 0, 0);
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0].id, IDC_tkButton);
    EXPECT_EQ(first.commands[0].code, BN_CLICKED);
    EXPECT_EQ(first.commands[0].control, first.Item(IDC_tkButton));

    // A popup menu chosen with the keyboard: the item's id, code 0, no handle.
    first.commands.clear();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 2101, L"One");
    AppendMenuW(popup, MF_STRING, 2102, L"Two");
    Activate(first, IDC_tkEdit);
    PostKey(first.Handle(), VK_DOWN);
    PostKey(first.Handle(), VK_DOWN);
    PostKey(first.Handle(), VK_RETURN);
    first.ShowPopupMenu(popup, {60, 60});
    PumpWaitingMessages();
    DestroyMenu(popup);
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0].id, 2102);
    EXPECT_EQ(first.commands[0].code, 0);
    EXPECT_EQ(first.commands[0].control, nullptr);

    // The loop that owns the program runs until WM_QUIT and hands back its code.
    first.commands.clear();
    Activate(first, IDC_tkEdit);
    PostMessageW(first.Item(IDC_tkEdit), WM_KEYDOWN, 'O', 1);  // with Ctrl held below
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostQuitMessage(3);
    EXPECT_EQ(RunMessageLoop(), 3);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0].id, 2002);

    DestroyAcceleratorTable(firstKeys);
    DestroyAcceleratorTable(secondKeys);
}

TEST_F(WinuiWindow, PreviewedKeysComeFirstThenTheDialogKeys) {
    Open(first, 20);
    HWND edit = first.Item(IDC_tkEdit);
    SetWindowTextW(edit, L"abc");
    Activate(first, IDC_tkEdit);
    SendMessageW(edit, EM_SETSEL, 0, 0);

    // Without key preview the window does not see the control's keys.
    PostKey(edit, VK_END);
    PumpWaitingMessages();
    EXPECT_TRUE(first.previewed.empty());
    DWORD caret = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    EXPECT_EQ(caret, 3u);

    // With it, a swallowed key never reaches the edit; others still do.
    first.SetKeyPreview(true);
    first.swallowKey = VK_HOME;
    PostKey(edit, VK_HOME);
    PumpWaitingMessages();
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    EXPECT_EQ(caret, 3u);
    PostKey(edit, VK_LEFT);
    PumpWaitingMessages();
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&caret), 0);
    EXPECT_EQ(caret, 2u);
    EXPECT_EQ(first.previewed, (std::vector<WPARAM>{VK_HOME, VK_LEFT}));

    // Tab moves the focus as in any dialog.
    PostKey(edit, VK_TAB);
    PumpWaitingMessages();
    EXPECT_EQ(GetFocus(), first.Item(IDC_tkButton));
}

TEST_F(WinuiWindow, LayoutMinimumSizeTimersAndPrivateMessages) {
    Open(first, 20);
    first.SetMinimumSize(300, 250);
    MINMAXINFO info{};
    info.ptMinTrackSize = {10, 10};
    SendMessageW(first.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 300);
    EXPECT_EQ(info.ptMinTrackSize.y, 250);

    first.sizes.clear();
    SetWindowPos(first.Handle(), nullptr, 0, 0, 520, 410, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(first.Handle(), &client);
    ASSERT_FALSE(first.sizes.empty());
    EXPECT_EQ(first.sizes.back().cx, client.right);
    EXPECT_EQ(first.sizes.back().cy, client.bottom);

    SetTimer(first.Handle(), 7, 1, nullptr);
    const DWORD start = GetTickCount();
    while (first.timers.empty() && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        PumpWaitingMessages();
    }
    EXPECT_EQ(first.timers, (std::vector<UINT_PTR>{7}));

    // The audio output's message carries its result back; the dialog's own
    // messages in the same range keep working.
    EXPECT_EQ(SendMessageW(first.Handle(), WM_USER + 257, 5, 6), 11);
    EXPECT_EQ(SendMessageW(first.Handle(), WM_APP + 3, 5, 6), 0);
    EXPECT_EQ(LOWORD(SendMessageW(first.Handle(), DM_GETDEFID, 0, 0)), IDC_tkButton);
}

TEST_F(WinuiWindow, DroppedFilesArriveAsUtf8PathsAndContextMenusWhereAsked) {
    Open(first, 20);
    first.AcceptDroppedFiles(true);
    EXPECT_TRUE(GetWindowLongW(first.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    // A real HDROP as the shell builds it: wide paths, each ended by a null,
    // the list ended by another.
    const std::wstring list =
        std::wstring(L"C:\\rec\\a.avi") + L'\0' + L"E:\\Z\u00FCrich \u65E5\u672C.tkm" + L'\0' + L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {12, 34};
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(first.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(first.dropped,
              (std::vector<std::string>{"C:\\rec\\a.avi", "E:\\Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC.tkm"}));
    EXPECT_EQ(first.dropPoint.x, 12);
    EXPECT_EQ(first.dropPoint.y, 34);

    HWND edit = first.Item(IDC_tkEdit);
    SendMessageW(first.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(100, 120));
    EXPECT_EQ(first.menuTarget, edit);
    EXPECT_EQ(first.menuPoint.x, 100);
    EXPECT_EQ(first.menuPoint.y, 120);
    // The menu key gives no position: the menu opens at the focused control.
    Activate(first, IDC_tkEdit);
    SendMessageW(first.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(-1, -1));
    RECT rc{};
    GetWindowRect(edit, &rc);
    EXPECT_EQ(first.menuPoint.x, rc.left);
    EXPECT_EQ(first.menuPoint.y, rc.top);
}

TEST_F(WinuiWindow, SubclassedControlsReachTheirOwnerUntilTheyGo) {
    Open(first, 20);
    HWND edit = first.Item(IDC_tkEdit);
    ASSERT_TRUE(Subclass(edit, &first, &TestWindow::EditMessage));
    EXPECT_EQ(SubclassCount(&first), 1);
    SetWindowTextW(edit, L"");
    for (wchar_t c : {L'a', L'x', L'b'}) SendMessageW(edit, WM_CHAR, c, 1);
    wchar_t text[16] = {};
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"ab");
    EXPECT_EQ(first.swallowed, 1);

    RemoveSubclasses(&first);
    EXPECT_EQ(SubclassCount(&first), 0);
    SendMessageW(edit, WM_CHAR, L'x', 1);
    GetWindowTextW(edit, text, 16);
    EXPECT_STREQ(text, L"abx");

    // A destroyed control takes its subclass with it.
    ASSERT_TRUE(Subclass(edit, &first, &TestWindow::EditMessage));
    DestroyWindow(first.Handle());
    EXPECT_EQ(SubclassCount(&first), 0);

    // A window still open when its object goes: the handlers are taken off
    // before the window is destroyed, so nothing calls into the dead object.
    const int before = SubclassCount();
    auto doomed = std::make_unique<TestWindow>();
    ASSERT_NE(doomed->Create(nullptr), nullptr);
    ASSERT_TRUE(Subclass(doomed->Item(IDC_tkEdit), doomed.get(), &TestWindow::EditMessage));
    SetFocus(doomed->Item(IDC_tkEdit));
    EXPECT_EQ(SubclassCount(), before + 1);
    doomed.reset();
    EXPECT_EQ(SubclassCount(), before);
}

// An exception out of a handler is shown and the window goes on.
TEST_F(WinuiWindow, AnExceptionOutOfAHandlerIsShownAndTheWindowGoesOn) {
    Open(first, 20);
    std::vector<std::string> shown;
    Dialog::escapedException = [&shown](HWND, const std::exception& error) { shown.push_back(error.what()); };
    SendMessageW(first.Handle(), WM_USER + 1, 0, 0);
    PostMessageW(first.Handle(), WM_USER + 1, 0, 0);
    PumpWaitingMessages();
    Dialog::escapedException = nullptr;
    EXPECT_EQ((std::vector<std::string>{"handler failed", "handler failed"}), shown);
    EXPECT_EQ(5, SendMessageW(first.Handle(), WM_USER + 257, 2, 3));
}
