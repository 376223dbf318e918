#pragma once
// The system's open and save dialogs with UTF-8 paths of any length.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <string>
#include <string_view>
#include <vector>

namespace ardeno::winui {

// The open and save dialogs' common fields (the strings and the buffer must
// outlive the structure).
OPENFILENAMEW FileDialogFields(HWND owner, const std::wstring& filter, const std::wstring& title,
                               std::vector<wchar_t>& buffer, const wchar_t* defaultExtension);

// The save dialog, proposing `proposed` and asking before it replaces a
// file. `filter` is "Description|*.ext". False when the user cancels.
bool ChooseSaveFile(HWND owner, const std::string& proposed, std::string_view filter, std::string_view title,
                    const wchar_t* defaultExtension, std::string& chosen);

}  // namespace ardeno::winui
