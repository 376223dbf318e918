/*
 * Fills the fields the system file dialogs share and runs the save dialog with UTF-8 text on both
 * sides. ChooseSaveFile converts the proposed name, filter and title to UTF-16, lets
 * FileDialogFields point the structure at them and at its buffer, then reads the chosen path back
 * out of that buffer.
 */
#include "winui/FileDialogs.h"

#include <algorithm>

#include "winui/Text.h"

namespace ardeno::winui {

OPENFILENAMEW FileDialogFields(HWND owner, const std::wstring& filter, const std::wstring& title,
                               std::vector<wchar_t>& buffer, const wchar_t* defaultExtension) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The structure holds pointers into these strings and the buffer, not copies.
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = defaultExtension;
    return ofn;
}

bool ChooseSaveFile(HWND owner, const std::string& proposed, std::string_view filter, std::string_view title,
                    const wchar_t* defaultExtension, std::string& chosen) {
    // Room for the longest path the system takes.
    std::vector<wchar_t> buffer(32768, L'\0');
    const std::wstring wide = Utf8ToWide(proposed);
    // The proposed name is cut short if needed, so at least one final NUL is left in the buffer.
    std::copy_n(wide.begin(), std::min(wide.size(), buffer.size() - 1), buffer.begin());
    const std::wstring filterWide = FileDialogFilter(filter);
    const std::wstring titleWide = Utf8ToWide(title);
    OPENFILENAMEW ofn = FileDialogFields(owner, filterWide, titleWide, buffer, defaultExtension);
    // OFN_NOCHANGEDIR stops the process's current directory from following the folder the user
    // browses to.
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return false;
    // On success the dialog has written a NUL-ended path into the buffer, replacing the proposed
    // name.
    chosen = WideToUtf8(buffer.data());
    return true;
}

}  // namespace ardeno::winui
