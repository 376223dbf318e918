/*
 * Builds Windows shortcuts: CreateShellLink fills the shell's IShellLinkW object from a ShellLink
 * record and saves it through the object's IPersistFile interface, and WriteInternetShortcut
 * writes a .url file as plain text. ChooseShortcutIcon picks the icon path and index that a caller
 * puts into the record. The local ComPtr holds each COM interface and releases it when it goes out
 * of scope.
 */
#include "installer/actions/Shortcuts.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include "installer/actions/AnsiText.h"
#include "installer/actions/ComScope.h"
#include "platform/FileSystem.h"
#include "platform/Utf16.h"

namespace ardeno::installer {

namespace {

// Owns one COM reference. Release is called once on destruction, and copying is deleted so that no
// two holders release the same pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_ != nullptr) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* operator->() const { return p_; }
    T** Out() { return &p_; }
    void** OutVoid() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

}  // namespace

ShortcutIcon ChooseShortcutIcon(unsigned iconFileIndex, int iconIndex, const std::string& targetPath,
                                const std::string* installedIconFile) {
    // For example, (0xFFFF, 2, "C:\App\a.exe") gives that executable's own icon at index 2.
    if (iconFileIndex == 0xFFFF) return {targetPath, iconIndex};
    if (installedIconFile != nullptr && !installedIconFile->empty()) return {*installedIconFile, iconIndex};
    return {};
}

std::string CreateShellLink(const ShellLink& link) {
    // Declared before the interface holders, so they are destroyed and their references released
    // before this scope ends.
    ComScope com;
    ComPtr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.OutVoid())))
        return "Cannot create IShellLink";
    shellLink->SetPath(Wide(link.targetPath).c_str());
    shellLink->SetArguments(Wide(link.arguments).c_str());
    shellLink->SetWorkingDirectory(Wide(link.workingFolder).c_str());
    shellLink->SetDescription(Wide(link.description).c_str());
    if (!link.iconPath.empty()) shellLink->SetIconLocation(Wide(link.iconPath).c_str(), link.iconIndex);
    ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.OutVoid()))) return "Cannot create IPersistFile";
    std::wstring path;
    // A link path that cannot be converted to UTF-16 gets the same message as a failed save. TRUE
    // makes the saved file the object's current file.
    if (!Utf8PathToUtf16(link.linkPath, path) || FAILED(file->Save(path.c_str(), TRUE)))
        return "Cannot save " + link.linkPath;
    return {};
}

std::string WriteInternetShortcut(const std::string& pathUtf8, const std::string& urlUtf8,
                                  const std::string& iconFileUtf8, int iconIndex) {
    std::string text = "[InternetShortcut]\r\nURL=" + Utf8ToAnsi(urlUtf8) + "\r\n";
    if (!iconFileUtf8.empty())
        text += "IconFile=" + Utf8ToAnsi(iconFileUtf8) + "\r\nIconIndex=" + std::to_string(iconIndex) + "\r\n";
    // Any outcome but kWritten fails, and the message adds the system's last error text after the
    // path.
    if (WriteNewFile(pathUtf8, text.data(), text.size()) != WriteOutcome::kWritten)
        return "Cannot create file " + pathUtf8 + ". " + LastErrorText();
    return {};
}

}  // namespace ardeno::installer
