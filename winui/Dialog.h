#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace ardeno::winui {

// A window made from a DIALOGEX template, modal or modeless, whose messages
// reach the virtual handlers below. Message boxes and beeps go through
// replaceable hooks so tests can count and answer them.
class Dialog {
public:
    using MessageBoxHook =
        std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags)>;
    using BeepHook = std::function<void(UINT type)>;

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    // Runs the dialog modally; the result passed to Close (-1 when the
    // template could not be loaded).
    INT_PTR ShowModal(HWND parent);
    // Creates the dialog modeless (not shown unless the template says
    // WS_VISIBLE); null on failure. The caller runs the message loop.
    HWND Create(HWND parent);
    // Ends a modal dialog with `result`, destroys a modeless one.
    void Close(INT_PTR result);

    HWND Handle() const { return hwnd_; }
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    bool IsModal() const { return modal_; }
    HINSTANCE Instance() const { return instance_; }

    // A message box (UTF-8 texts) owned by this window, through the hook
    // when one is set.
    int ShowMessage(std::string_view text, std::string_view caption, UINT flags);
    // MessageBeep, through the hook when one is set.
    void Beep(UINT type = MB_OK);

    MessageBoxHook messageBoxHook;
    BeepHook beepHook;

    // Registers a window class for templates with a CLASS statement (a
    // dialog class with its own name and icon). Safe to call repeatedly.
    static bool RegisterDialogClass(HINSTANCE instance, const wchar_t* className, HICON icon);

protected:
    Dialog(HINSTANCE instance, int templateId);

    // Paints the dialog, its labels, group boxes and buttons on this colour.
    void SetBackgroundColor(COLORREF color);

    // Return true from a handler when the message was handled.
    virtual bool OnInitDialog() { return true; }  // true: the system sets the focus
    virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
    virtual bool OnNotify(int /*id*/, NMHDR* /*header*/, LRESULT* /*result*/) { return false; }
    virtual bool OnVScroll(HWND /*bar*/, int /*code*/, int /*pos*/) { return false; }
    virtual bool OnHScroll(HWND /*bar*/, int /*code*/, int /*pos*/) { return false; }
    virtual bool OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& /*item*/) { return false; }
    // Default: Close(IDCANCEL).
    virtual bool OnClose();
    virtual void OnDestroy() {}
    // Any other message; set *handled and return the dialog procedure's result.
    virtual INT_PTR OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, bool* handled) {
        *handled = false;
        return 0;
    }

private:
    static INT_PTR CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Proc(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR ColorMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    HINSTANCE instance_;
    int templateId_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    HBRUSH background_ = nullptr;
    COLORREF backgroundColor_ = 0;
};

}  // namespace ardeno::winui
