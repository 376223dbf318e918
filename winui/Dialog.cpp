#include "winui/Dialog.h"

#include "winui/Controls.h"
#include "winui/Text.h"

namespace ardeno::winui {

Dialog::Dialog(HINSTANCE instance, int templateId) : instance_(instance), templateId_(templateId) {}

Dialog::~Dialog() {
    if (hwnd_ && !modal_) {
        // A modeless window outliving its object would call into freed memory.
        SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
        DestroyWindow(hwnd_);
    }
    if (background_) DeleteObject(background_);
}

INT_PTR Dialog::ShowModal(HWND parent) {
    modal_ = true;
    const INT_PTR result =
        DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId_), parent, StaticProc, reinterpret_cast<LPARAM>(this));
    hwnd_ = nullptr;
    return result;
}

HWND Dialog::Create(HWND parent) {
    modal_ = false;
    return CreateDialogParamW(instance_, MAKEINTRESOURCEW(templateId_), parent, StaticProc,
                              reinterpret_cast<LPARAM>(this));
}

void Dialog::Close(INT_PTR result) {
    if (!hwnd_) return;
    if (modal_) {
        EndDialog(hwnd_, result);
    } else {
        DestroyWindow(hwnd_);
    }
}

int Dialog::ShowMessage(std::string_view text, std::string_view caption, UINT flags) {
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
    if (GetClassInfoExW(instance, className, &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0;
}

void Dialog::SetBackgroundColor(COLORREF color) {
    if (background_) DeleteObject(background_);
    background_ = CreateSolidBrush(color);
    backgroundColor_ = color;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

bool Dialog::OnClose() {
    Close(IDCANCEL);
    return true;
}

INT_PTR CALLBACK Dialog::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
        return self->Proc(message, wParam, lParam);
    }
    auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    const INT_PTR result = self->Proc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

INT_PTR Dialog::ColorMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = false;
    if (!background_) return 0;
    if (message == WM_CTLCOLORSTATIC) {
        // Edits that are read-only or disabled also ask here; they keep the system look.
        wchar_t cls[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(lParam), cls, 16);
        if (lstrcmpiW(cls, L"Edit") == 0) return 0;
    }
    auto dc = reinterpret_cast<HDC>(wParam);
    SetBkColor(dc, backgroundColor_);
    SetBkMode(dc, TRANSPARENT);
    *handled = true;
    return reinterpret_cast<INT_PTR>(background_);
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
            if (!header || !OnNotify(static_cast<int>(header->idFrom), header, &result)) return FALSE;
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_VSCROLL:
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
        case WM_CLOSE:
            return OnClose() ? TRUE : FALSE;
        case WM_DESTROY:
            OnDestroy();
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
            break;
    }
    bool handled = false;
    const INT_PTR result = OnMessage(message, wParam, lParam, &handled);
    return handled ? result : FALSE;
}

}  // namespace ardeno::winui
