#pragma once
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ardeno::winui {

// Window text in UTF-8.
void SetText(HWND window, std::string_view utf8);
std::string GetText(HWND window);
// Window text as an integer: the decimal digits of the whole text (an
// optional leading '-'), nothing when empty, not a number or out of range.
std::optional<int> GetInt(HWND window);
void SetInt(HWND window, int value);

void Enable(HWND window, bool enabled);
void Show(HWND window, bool visible);

// Check boxes and radio buttons.
void Check(HWND button, bool checked);
bool IsChecked(HWND button);

// Radio groups given as the control IDs of their buttons in order: the
// index of the checked one (-1 when none), and checking one of them only.
int GetRadioIndex(HWND dialog, std::initializer_list<int> ids);
void SetRadioIndex(HWND dialog, std::initializer_list<int> ids, int index);

// Up-down controls (32-bit positions).
void UpDownSetRange(HWND upDown, int low, int high);
void UpDownSetPos(HWND upDown, int pos);
int UpDownGetPos(HWND upDown);

// Scroll bar controls.
void ScrollBarSetRange(HWND bar, int low, int high);
void ScrollBarSetPos(HWND bar, int pos);
int ScrollBarGetPos(HWND bar);

// Date and time pickers.
bool DateTimeGet(HWND picker, SYSTEMTIME* value);
void DateTimeSet(HWND picker, const SYSTEMTIME& value);
void DateTimeSetRange(HWND picker, const SYSTEMTIME& low, const SYSTEMTIME& high);

// Combo and list items in UTF-8.
int ComboAdd(HWND combo, std::string_view utf8);
void ComboClear(HWND combo);
int ComboGetIndex(HWND combo);
void ComboSetIndex(HWND combo, int index);
int ComboCount(HWND combo);
std::string ComboGetItemText(HWND combo, int index);

// A message box with UTF-8 texts.
int MessageBoxUtf8(HWND owner, std::string_view text, std::string_view caption, UINT flags);

}  // namespace ardeno::winui
