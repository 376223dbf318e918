#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winui/Translations.h"

namespace ardeno::winui {

// A window made from a DIALOGEX template, modal or modeless, whose messages
// reach the virtual handlers below. Message boxes and beeps go through
// replaceable hooks so tests can count and answer them.
//
// Commands come to one OnCommand whatever sent them: a control gives its
// notification code and handle, a menu or popup item code 0 and no handle,
// an accelerator code 1 and no handle. Modeless windows get their
// accelerators, previewed keys and dialog keys from RunMessageLoop.
class Dialog : private Translator::Window {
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

    // Shows an exception that escaped a handler of any of our windows; the
    // message that raised it counts as handled. Default: a message box.
    static std::function<void(HWND, const std::exception&)> escapedException;
    // The Dialog behind a window of ours; null for any other window.
    static Dialog* FromHandle(HWND hwnd);

    // What the message loop asks of the window before the focused control
    // sees a message: accelerators first, then previewed keys, then dialog
    // keys (Tab, Enter, Esc, mnemonics). True when the message is used up.
    bool PreTranslate(MSG& msg);

    // The translator whose texts this window shows, if any.
    const Translator* Strings() const { return strings_; }

protected:
    Dialog(HINSTANCE instance, int templateId);

    // Paints the dialog, its labels, group boxes and buttons on this colour.
    void SetBackgroundColor(COLORREF color);

    // Shows texts from `strings`: Relabel runs before OnInitDialog and again
    // whenever the translator's language changes.
    void UseStrings(Translator& strings);
    std::string_view Tr(int id) const;

    // The smallest size the user can drag the window to, in pixels (0: none).
    void SetMinimumSize(int width, int height);
    // Shell drops arrive at OnDropFiles (from OnInitDialog on: needs the window).
    void AcceptDroppedFiles(bool accept);
    // Key messages meant for any control of the window reach OnPreviewKey first.
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    // The accelerator table the message loop applies while this window is
    // active (not destroyed with the window).
    void SetAccelerators(HACCEL table) { accelerators_ = table; }
    // Shows a popup menu at a screen point; a chosen item arrives at OnCommand.
    void ShowPopupMenu(HMENU menu, POINT screen);

    // Return true from a handler when the message was handled.
    virtual bool OnInitDialog() { return true; }  // true: the system sets the focus
    virtual void Relabel() {}
    virtual bool OnCommand(int /*id*/, int /*code*/, HWND /*control*/) { return false; }
    virtual bool OnNotify(int /*id*/, NMHDR* /*header*/, LRESULT* /*result*/) { return false; }
    virtual bool OnVScroll(HWND /*bar*/, int /*code*/, int /*pos*/) { return false; }
    virtual bool OnHScroll(HWND /*bar*/, int /*code*/, int /*pos*/) { return false; }
    virtual bool OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& /*item*/) { return false; }
    // `type` is SIZE_RESTORED, SIZE_MINIMIZED, ...; the size is the client area's.
    virtual bool OnSize(UINT /*type*/, int /*width*/, int /*height*/) { return false; }
    virtual bool OnTimer(UINT_PTR /*id*/) { return false; }
    // Paint with a PaintDc; false leaves painting to the system.
    virtual bool OnPaint() { return false; }
    // Paths in UTF-8, in the order the shell gives them; `where` in client
    // coordinates.
    virtual bool OnDropFiles(const std::vector<std::string>& /*paths*/, POINT /*where*/) { return false; }
    // `screen` is the pointer's position, or below the focused control's
    // top-left corner when the menu key asked.
    virtual bool OnContextMenu(HWND /*target*/, POINT /*screen*/) { return false; }
    // WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN and WM_SYSKEYUP sent to the
    // window or any of its controls, with key preview on; true swallows it.
    virtual bool OnPreviewKey(HWND /*target*/, UINT /*message*/, WPARAM /*key*/, LPARAM /*flags*/) { return false; }
    // WM_USER ... 0xBFFF (the window's own messages, WM_APP ones included).
    virtual bool OnPrivateMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*result*/) {
        return false;
    }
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
    INT_PTR Result(bool handled, LRESULT result);
    bool DropFiles(WPARAM dropHandle);
    void LanguageChanged() override;
    void Detached();

    HINSTANCE instance_;
    int templateId_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    HBRUSH background_ = nullptr;
    COLORREF backgroundColor_ = 0;
    Translator* strings_ = nullptr;
    SIZE minimumSize_{0, 0};
    bool keyPreview_ = false;
    HACCEL accelerators_ = nullptr;
};

// BeginPaint and EndPaint around a handler's drawing.
class PaintDc {
public:
    explicit PaintDc(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &paint_); }
    ~PaintDc() { EndPaint(hwnd_, &paint_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    HDC Dc() const { return dc_; }
    const RECT& Dirty() const { return paint_.rcPaint; }

private:
    HWND hwnd_;
    HDC dc_;
    PAINTSTRUCT paint_{};
};

}  // namespace ardeno::winui
