/*
 * Thin wrappers over Win32 window and common-control calls that convert text between UTF-8 strings
 * and the wide strings the W functions take, using Utf8ToWide and WideToUtf8. Each function takes
 * a control's handle and makes one call or sends one message. The text readers ask for the length,
 * read into a buffer one character longer, and trim it to what was copied. The radio helpers walk
 * a list of dialog item IDs in order.
 */
#include "winui/Controls.h"

#include <commctrl.h>

#include <climits>
#include <string>

#include "winui/Text.h"

namespace ardeno::winui {

void SetText(HWND window, std::string_view utf8) {
    SetWindowTextW(window, Utf8ToWide(utf8).c_str());
}

std::string GetText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // A zero length, whether from empty text or an error, returns an empty string without reading.
    if (length <= 0) return {};
    // The extra wide character holds the terminating null that GetWindowTextW writes.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // Trims to the characters actually copied, which drops the null and any slack if the text got
    // shorter between the two calls; a failed copy gives an empty string.
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return WideToUtf8(text);
}

std::optional<int> GetInt(HWND window) {
    const std::string text = GetText(window);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Both an empty text and a lone "-" are rejected here.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        // Any other character, including spaces or a leading '+', rejects the whole text.
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // The check runs after each digit, so value never grows past long long. The bound is
        // INT_MAX for both signs, so the lowest accepted value is -2147483647. For example,
        // "2147483648" passes INT_MAX on its last digit and gives nothing.
        if (value > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

void SetInt(HWND window, int value) {
    SetText(window, std::to_string(value));
}

void Enable(HWND window, bool enabled) {
    EnableWindow(window, enabled ? TRUE : FALSE);
}

void Show(HWND window, bool visible) {
    ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
}

void Check(HWND button, bool checked) {
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int GetRadioIndex(HWND dialog, std::initializer_list<int> ids) {
    int index = 0;
    for (int id : ids) {
        // The first checked button in list order wins, and its position in the list is returned,
        // not its ID.
        if (IsChecked(GetDlgItem(dialog, id))) return index;
        ++index;
    }
    return -1;
}

void SetRadioIndex(HWND dialog, std::initializer_list<int> ids, int index) {
    int i = 0;
    // Every button is set: only the one at position `index` is checked, and an index outside the
    // list unchecks them all.
    for (int id : ids) Check(GetDlgItem(dialog, id), i++ == index);
}

void UpDownSetRange(HWND upDown, int low, int high) {
    // UDM_SETRANGE32 takes the low bound in wParam and the high bound in lParam.
    SendMessageW(upDown, UDM_SETRANGE32, low, high);
}

void UpDownSetPos(HWND upDown, int pos) {
    SendMessageW(upDown, UDM_SETPOS32, 0, pos);
}

int UpDownGetPos(HWND upDown) {
    return static_cast<int>(SendMessageW(upDown, UDM_GETPOS32, 0, 0));
}

void ScrollBarSetRange(HWND bar, int low, int high) {
    SetScrollRange(bar, SB_CTL, low, high, TRUE);
}

void ScrollBarSetPos(HWND bar, int pos) {
    SetScrollPos(bar, SB_CTL, pos, TRUE);
}

int ScrollBarGetPos(HWND bar) {
    return GetScrollPos(bar, SB_CTL);
}

bool DateTimeGet(HWND picker, SYSTEMTIME* value) {
    *value = SYSTEMTIME{};
    // The output is zeroed first, so an empty (GDT_NONE) or failed read leaves no stale fields.
    // The result is true only when the picker holds a valid time.
    return SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(value)) == GDT_VALID;
}

void DateTimeSet(HWND picker, const SYSTEMTIME& value) {
    // The message takes a non-const pointer, so a local copy is passed.
    SYSTEMTIME copy = value;
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&copy));
}

void DateTimeSetRange(HWND picker, const SYSTEMTIME& low, const SYSTEMTIME& high) {
    // DTM_SETRANGE reads a two-element array, minimum then maximum; both flags are set so both
    // bounds take effect.
    SYSTEMTIME range[2] = {low, high};
    SendMessageW(picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
}

int ComboAdd(HWND combo, std::string_view utf8) {
    const std::wstring text = Utf8ToWide(utf8);
    // Returns the new item's zero-based index, or a negative error code; the wide text only has to
    // live until the send returns.
    return static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void ComboClear(HWND combo) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
}

int ComboGetIndex(HWND combo) {
    return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
}

void ComboSetIndex(HWND combo, int index) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int ComboCount(HWND combo) {
    return static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
}

std::string ComboGetItemText(HWND combo, int index) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR means the index is out of range; an empty item also returns early.
    if (length == CB_ERR || length <= 0) return {};
    // The extra character holds the null written by CB_GETLBTEXT.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    // The copied count excludes the null, and a negative error result gives an empty string.
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return WideToUtf8(text);
}

int MessageBoxUtf8(HWND owner, std::string_view text, std::string_view caption, UINT flags) {
    return MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), flags);
}

}  // namespace ardeno::winui
