/*
 * Runs a dialog template modal or modeless, with one static dialog procedure that routes each
 * message to the object's virtual handlers. The object pointer arrives with WM_INITDIALOG and is
 * stored in two places. DWLP_USER is read back by the procedure, and a window property is read by
 * FromHandle for the message loop. Both links are cleared at WM_NCDESTROY or in the destructor,
 * whichever comes first. Handler results become the procedure's TRUE or FALSE, and
 * message-specific results go through DWLP_MSGRESULT. The object also holds the background brush,
 * the translator attachment, accelerators and key preview that PreTranslate uses.
 */
#include "winui/Dialog.h"

#include <shellapi.h>

#include <algorithm>
#include <exception>

#include "winui/Controls.h"
#include "winui/Subclass.h"
#include "winui/Text.h"

namespace ardeno::winui {

namespace {

// Marks our windows, so the message loop can find the Dialog behind one.
constexpr wchar_t kDialogProperty[] = L"ardeno.winui.Dialog";

// These are the messages that reach OnPreviewKey while key preview is on.
bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
           message == WM_SYSKEYUP;
}

}  // namespace

Dialog::Dialog(HINSTANCE instance, int templateId) : instance_(instance), templateId_(templateId) {}

Dialog::~Dialog() {
    if (hwnd_) {
        // The controls' subclass handlers belong to the derived class, which
        // is gone by now; a modeless window outliving its object would call
        // into freed memory.
        RemoveSubclassesWithin(hwnd_);
        Detached();
        // With DWLP_USER cleared first, StaticProc returns FALSE for every message that follows,
        // WM_NCDESTROY included, instead of calling into this object.
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        RemovePropW(hwnd_, kDialogProperty);
        // A modal window is left to the DialogBoxParamW call that owns it.
        if (!modal_) DestroyWindow(hwnd_);
    }
    if (background_) DeleteObject(background_);
}

INT_PTR Dialog::ShowModal(HWND parent) {
    // This must be set before DialogBoxParamW, because WM_INITDIALOG and every handler run inside
    // that call, and Close reads modal_.
    modal_ = true;
    const INT_PTR result =
        DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId_), parent, StaticProc, reinterpret_cast<LPARAM>(this));
    // No handle is kept once the modal loop has returned, even if the template never loaded and
    // WM_INITDIALOG never came.
    hwnd_ = nullptr;
    return result;
}

HWND Dialog::Create(HWND parent) {
    modal_ = false;
    // hwnd_ is set by StaticProc during WM_INITDIALOG, before this call returns; null is returned
    // on failure.
    return CreateDialogParamW(instance_, MAKEINTRESOURCEW(templateId_), parent, StaticProc,
                              reinterpret_cast<LPARAM>(this));
}

void Dialog::Close(INT_PTR result) {
    // Does nothing before WM_INITDIALOG or after the window is gone.
    if (!hwnd_) return;
    if (modal_) {
        // EndDialog only marks the dialog as finished; DialogBoxParamW then destroys the window
        // and returns `result`.
        EndDialog(hwnd_, result);
    } else {
        DestroyWindow(hwnd_);
    }
}

int Dialog::ShowMessage(std::string_view text, std::string_view caption, UINT flags) {
    // The hook gets wide strings and the owner handle, which is null when there is no window yet.
    if (messageBoxHook) return messageBoxHook(hwnd_, Utf8ToWide(text), Utf8ToWide(caption), flags);
    return MessageBoxUtf8(hwnd_, text, caption, flags);
}

void Dialog::Beep(UINT type) {
    if (beepHook) {
        beepHook(type);
    } else {
        MessageBeep(type);
    }
}

bool Dialog::RegisterDialogClass(HINSTANCE instance, const wchar_t* className, HICON icon) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // An existing class of this name is kept as it is, so a later call with another icon changes
    // nothing.
    if (GetClassInfoExW(instance, className, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    // DefDlgProcW as the class procedure, together with DLGWINDOWEXTRA extra bytes, is what lets a
    // template use this class for a dialog.
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour index plus one is how WNDCLASS names a system colour brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0;
}

Dialog* Dialog::FromHandle(HWND hwnd) {
    // Only windows set up by StaticProc carry the property, so any other window gives null.
    return hwnd ? static_cast<Dialog*>(GetPropW(hwnd, kDialogProperty)) : nullptr;
}

bool Dialog::PreTranslate(MSG& msg) {
    if (!hwnd_) return false;
    // Accelerators come first, so a shortcut wins over previewed keys, dialog keys and the focused
    // control.
    if (accelerators_ && TranslateAcceleratorW(hwnd_, accelerators_, &msg)) return true;
    if (keyPreview_ && IsKeyMessage(msg.message) && OnPreviewKey(msg.hwnd, msg.message, msg.wParam, msg.lParam)) {
        return true;
    }
    // hwnd_ is checked again because OnPreviewKey may have closed a modeless window, which clears
    // it.
    return hwnd_ && IsDialogMessageW(hwnd_, &msg);
}

void Dialog::SetBackgroundColor(COLORREF color) {
    // The old brush is freed before it is replaced. The colour is kept because ColorMessage also
    // needs it for SetBkColor.
    if (background_) DeleteObject(background_);
    background_ = CreateSolidBrush(color);
    backgroundColor_ = color;
    // A window that already exists is repainted now; otherwise the new colour shows at the first
    // paint.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

void Dialog::UseStrings(Translator& strings) {
    // An attachment exists only while the window does, so the old translator is detached only
    // then.
    if (strings_ && hwnd_) strings_->Detach(this);
    strings_ = &strings;
    if (hwnd_) {
        // Without a window, attaching waits until WM_INITDIALOG.
        strings_->Attach(this);
        Relabel();
    }
}

std::string_view Dialog::Tr(int id) const {
    return strings_ ? strings_->Text(id) : std::string_view();
}

void Dialog::SetMinimumSize(int width, int height) {
    minimumSize_ = {width, height};
}

void Dialog::AcceptDroppedFiles(bool accept) {
    // This has no effect before the window exists.
    if (hwnd_) DragAcceptFiles(hwnd_, accept ? TRUE : FALSE);
}

void Dialog::ShowPopupMenu(HMENU menu, POINT screen) {
    if (!hwnd_ || !menu) return;
    // Without the foreground the menu would not close on a click elsewhere.
    SetForegroundWindow(hwnd_);
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, hwnd_, nullptr);
    // Goes with the foreground call above and is posted after the menu has closed.
    PostMessageW(hwnd_, WM_NULL, 0, 0);
}

bool Dialog::OnClose() {
    // Returning true stops default processing of WM_CLOSE.
    Close(IDCANCEL);
    return true;
}

void Dialog::LanguageChanged() {
    // The translator calls this when its language changes.
    if (hwnd_) Relabel();
}

void Dialog::Detached() {
    if (strings_) strings_->Detach(this);
}

// Empty by default, so StaticProc falls back to an error message box.
std::function<void(HWND, const std::exception&)> Dialog::escapedException;

INT_PTR CALLBACK Dialog::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG carries the pointer passed to DialogBoxParamW or CreateDialogParamW in lParam.
    // Both links are stored before any handler runs, so every later message finds the object.
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        SetPropW(hwnd, kDialogProperty, self);
        self->hwnd_ = hwnd;
        if (self->strings_) {
            self->strings_->Attach(self);
            // Relabel runs before OnInitDialog, so the handler sees translated texts.
            self->Relabel();
        }
        // This call is outside the try below, so exceptions from Relabel or OnInitDialog are not
        // caught here.
        return self->Proc(message, wParam, lParam);
    }
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    // Messages that come before WM_INITDIALOG, or after the links are cleared, get default
    // processing.
    if (!self) return FALSE;
    INT_PTR result = FALSE;
    // An exception must not unwind through the system's frames: the handler
    // that raised it is abandoned, the user told, and the program goes on.
    try {
        result = self->Proc(message, wParam, lParam);
    } catch (const std::exception& error) {
        if (escapedException) {
            escapedException(hwnd, error);
        } else {
            MessageBoxUtf8(hwnd, error.what(), "", MB_OK | MB_ICONERROR);
        }
    }
    // This runs after Proc, so OnDestroy has already run. A null hwnd_ makes the destructor skip
    // its window cleanup.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        RemovePropW(hwnd, kDialogProperty);
        self->Detached();
        self->hwnd_ = nullptr;
    }
    return result;
}

INT_PTR Dialog::ColorMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = false;
    // Without a background colour, every colour message gets default processing.
    if (!background_) return 0;
    if (message == WM_CTLCOLORSTATIC) {
        // Edits that are read-only or disabled also ask here; they keep the system look.
        wchar_t cls[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(lParam), cls, 16);
        if (lstrcmpiW(cls, L"Edit") == 0) return 0;
    }
    auto dc = reinterpret_cast<HDC>(wParam);
    SetBkColor(dc, backgroundColor_);
    // A transparent text background lets label text draw over the brush.
    SetBkMode(dc, TRANSPARENT);
    *handled = true;
    // For colour messages the dialog procedure returns the brush itself, not through
    // DWLP_MSGRESULT.
    return reinterpret_cast<INT_PTR>(background_);
}

// A dialog procedure hands a message's own result back through DWLP_MSGRESULT.
INT_PTR Dialog::Result(bool handled, LRESULT result) {
    // FALSE lets the system do default processing; TRUE means the result stored in DWLP_MSGRESULT
    // is the answer.
    if (!handled) return FALSE;
    SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
    return TRUE;
}

bool Dialog::DropFiles(WPARAM dropHandle) {
    auto drop = reinterpret_cast<HDROP>(dropHandle);
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length excludes the null, so the buffer gets one extra character.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<size_t>(length) + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
        // min keeps the path within the reported length even if more was copied.
        path.resize(std::min(copied, length));
        paths.push_back(WideToUtf8(path));
    }
    POINT where{};
    DragQueryPoint(drop, &where);
    // All queries must come before DragFinish frees the handle, and the handler never sees the
    // handle.
    DragFinish(drop);
    return OnDropFiles(paths, where);
}

INT_PTR Dialog::Proc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            LRESULT result = 0;
            // A null header counts as not handled; OnNotify's own result goes back through
            // DWLP_MSGRESULT.
            return Result(header && OnNotify(static_cast<int>(header->idFrom), header, &result), result);
        }
        case WM_VSCROLL:
            // The position is the high word read as a signed short, so it has only 16 bits.
            return OnVScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)))
                       ? TRUE
                       : FALSE;
        case WM_HSCROLL:
            return OnHScroll(reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)))
                       ? TRUE
                       : FALSE;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return item && OnDrawItem(static_cast<int>(wParam), *item) ? TRUE : FALSE;
        }
        case WM_SIZE:
            return OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)) ? TRUE : FALSE;
        case WM_GETMINMAXINFO: {
            // With no minimum set, the message gets default processing.
            if (minimumSize_.cx <= 0 && minimumSize_.cy <= 0) break;
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // std::max keeps any larger minimum the system has already set.
            info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, minimumSize_.cx);
            info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, minimumSize_.cy);
            return Result(true, 0);
        }
        case WM_TIMER:
            return OnTimer(static_cast<UINT_PTR>(wParam)) ? TRUE : FALSE;
        case WM_PAINT:
            // When OnPaint returns false, OnMessage still gets a chance before the system paints.
            if (OnPaint()) return TRUE;
            break;
        case WM_DROPFILES:
            return DropFiles(wParam) ? TRUE : FALSE;
        case WM_CONTEXTMENU: {
            auto target = reinterpret_cast<HWND>(wParam);
            // The coordinates are read as signed shorts, because (-1, -1) marks a request from the
            // keyboard.
            POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (screen.x == -1 && screen.y == -1) {
                // The menu key: open at the control that has the focus.
                HWND focus = GetFocus();
                RECT rc{};
                // When the focus is outside this window, the dialog's own corner is used.
                GetWindowRect(focus && IsChild(hwnd_, focus) ? focus : hwnd_, &rc);
                screen = {rc.left, rc.top};
            }
            return OnContextMenu(target, screen) ? TRUE : FALSE;
        }
        case WM_CLOSE:
            return OnClose() ? TRUE : FALSE;
        case WM_DESTROY:
            OnDestroy();
            // Returning FALSE lets default processing continue.
            return FALSE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            bool handled = false;
            const INT_PTR brush = ColorMessage(message, wParam, lParam, &handled);
            if (handled) return brush;
            break;
        }
        default:
            // 0xBFFF is the top of the WM_APP range.
            if (message >= WM_USER && message <= 0xBFFF) {
                LRESULT result = 0;
                if (OnPrivateMessage(message, wParam, lParam, &result)) return Result(true, result);
            }
            break;
    }
    bool handled = false;
    // Reached through break and for any message not listed; OnMessage decides last.
    const INT_PTR result = OnMessage(message, wParam, lParam, &handled);
    return handled ? result : FALSE;
}

}  // namespace ardeno::winui
