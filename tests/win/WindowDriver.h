#pragma once
// Drives a dialog through its real controls, the way a user's mouse and
// keyboard do, and reads the controls back. A test fixture derives from it
// and names its window.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>

namespace ardeno::wintest {

// Dispatches every message waiting for this thread.
inline void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

protected:
    // The dialog driven (it may be created again during a test).
    virtual HWND Window() const = 0;

    static void Pump() { PumpMessages(); }

    HWND Item(int id) const { return GetDlgItem(Window(), id); }
    std::wstring Text(int id) const {
        wchar_t text[256] = {};
        GetWindowTextW(Item(id), text, 256);
        return text;
    }
    int Position(int upDownId) const { return static_cast<int>(SendMessageW(Item(upDownId), UDM_GETPOS32, 0, 0)); }
    bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

    void Click(int id) {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        Pump();
    }
    // The pointer moves onto an up-down and clicks its upper or lower arrow.
    void ClickArrow(int upDownId, bool up) {
        SendMessageW(Item(upDownId), WM_MOUSEMOVE, 0, ArrowPoint(upDownId, up));
        PressArrow(upDownId, up);
    }
    // The mouse button alone on an arrow, without the pointer's move there.
    void PressArrow(int upDownId, bool up) {
        const LPARAM at = ArrowPoint(upDownId, up);
        SendMessageW(Item(upDownId), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(Item(upDownId), WM_LBUTTONUP, 0, at);
        Pump();
    }
    // Replaces an edit's text the way typing or pasting over it does: the
    // edit itself reports the change.
    void SetText(int id, const wchar_t* text) {
        SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        Pump();
    }
    // The same into the edit after focusing it.
    void Type(int id, const wchar_t* text) {
        SetFocus(Item(id));
        SetText(id, text);
    }
    // One typed character, as the keyboard's translation sends it.
    void TypeChar(int id, wchar_t key) {
        SendMessageW(Item(id), WM_CHAR, key, 1);
        Pump();
    }
    // A key pressed and let go, through the dialog's keyboard handling as a
    // modal loop does it.
    void PressKey(int id, UINT key) {
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        PostMessageW(Item(id), WM_KEYDOWN, key, scan | 1);
        PostMessageW(Item(id), WM_KEYUP, key, scan | 0xC0000001);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (Window() && IsDialogMessageW(Window(), &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void Focus(int id) {
        SetFocus(Item(id));
        Pump();
    }

private:
    LPARAM ArrowPoint(int upDownId, bool up) const {
        RECT rc{};
        GetClientRect(Item(upDownId), &rc);
        return MAKELPARAM((rc.right - rc.left) / 2, up ? rc.bottom / 4 : rc.bottom * 3 / 4);
    }
};

}  // namespace ardeno::wintest
