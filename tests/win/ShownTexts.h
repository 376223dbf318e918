#pragma once
// Every text a window shows: its caption, the texts of its buttons, group
// boxes and labels, the items of its lists and drop-down lists, and the texts
// of its tooltips. Edits, arrows, pickers, scroll bars and the lists named as
// data show values, not texts, and are left out.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <set>
#include <string>
#include <vector>

namespace ardeno::testing {

struct ShownText {
    int controlId;  // 0: the window's caption; -1: a tooltip
    std::wstring text;
};

namespace detail {

inline std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

inline std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

struct Walk {
    HWND window;
    std::set<int> data;
    std::vector<ShownText> texts;
};

inline void AddItems(Walk& walk, HWND control, int id, UINT countMessage, UINT lengthMessage, UINT textMessage) {
    const LRESULT count = SendMessageW(control, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(control, lengthMessage, static_cast<WPARAM>(i), 0);
        if (length <= 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        walk.texts.push_back({id, text});
    }
}

inline BOOL CALLBACK AddChild(HWND child, LPARAM param) {
    auto& walk = *reinterpret_cast<Walk*>(param);
    const int id = GetDlgCtrlID(child);
    const std::wstring cls = ClassOf(child);
    if (walk.data.count(id)) return TRUE;
    if (_wcsicmp(cls.c_str(), L"Button") == 0 || _wcsicmp(cls.c_str(), L"Static") == 0) {
        const std::wstring text = WindowText(child);
        if (!text.empty()) walk.texts.push_back({id, text});
    } else if (_wcsicmp(cls.c_str(), L"ComboBox") == 0) {
        AddItems(walk, child, id, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
    } else if (_wcsicmp(cls.c_str(), L"ListBox") == 0) {
        AddItems(walk, child, id, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
    }
    return TRUE;
}

inline BOOL CALLBACK AddTooltips(HWND hwnd, LPARAM param) {
    auto& walk = *reinterpret_cast<Walk*>(param);
    if (_wcsicmp(ClassOf(hwnd).c_str(), TOOLTIPS_CLASSW) != 0 || GetWindow(hwnd, GW_OWNER) != walk.window) {
        return TRUE;
    }
    const LRESULT count = SendMessageW(hwnd, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[4096] = {};  // the control copies the whole hint: no size is passed
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.lpszText = text;
        if (!SendMessageW(hwnd, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool))) continue;
        if (tool.lpszText == LPSTR_TEXTCALLBACKW) continue;
        if (text[0]) walk.texts.push_back({-1, text});
    }
    return TRUE;
}

}  // namespace detail

inline std::vector<ShownText> ShownTexts(HWND window, std::set<int> dataControls = {}) {
    detail::Walk walk{window, std::move(dataControls), {}};
    const std::wstring caption = detail::WindowText(window);
    if (!caption.empty()) walk.texts.push_back({0, caption});
    EnumChildWindows(window, detail::AddChild, reinterpret_cast<LPARAM>(&walk));
    EnumThreadWindows(GetCurrentThreadId(), detail::AddTooltips, reinterpret_cast<LPARAM>(&walk));
    return walk.texts;
}

}  // namespace ardeno::testing
