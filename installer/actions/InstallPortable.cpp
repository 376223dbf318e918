// The portable installation: the files alone, into one folder on a drive
// the user carries, with no registration of any kind.
#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/actions/Install.h"
#include "installer/core/CopyRules.h"
#include "installer/core/PackageError.h"

namespace ardeno::installer {

namespace {

constexpr char kMarkerName[] = "RemovableDrive.sys";
constexpr char kMarkerLine[] =
    "The existence of this file forces portable applications installed by Quorvex in this folder to treat the "
    "drive as removable, even if it isn't.";

// Only a path that starts with a drive letter and a colon can count; "E:\App" is checked as the
// root "E:\", and any other form, a UNC path for one, is treated as not removable.
bool RemovableDrive(const std::string& folder) {
    if (folder.size() < 2 || folder[1] != ':') return false;
    return GetDriveTypeW(Wide(folder.substr(0, 2) + "\\").c_str()) == DRIVE_REMOVABLE;
}

// The marker file, unless it exists: rule 1 only off removable drives,
// rule 2 always.
void WriteMarker(const std::string& folder, uint8_t rule) {
    // Rule 0 writes nothing. Rule 1 skips removable drives, so rule 1 on a removable "E:\App"
    // writes nothing. Any other value always writes.
    if (rule == 0 || (rule == 1 && RemovableDrive(folder))) return;
    const std::wstring path = PathW(PortableMarkerPath(folder));
    // CREATE_NEW fails on an existing file, so a marker already there is left untouched and counts
    // as done.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) return;
        throw InstallError("Cannot create " + Narrow(path) + ". " + SystemErrorText(GetLastError()));
    }
    const std::string text = std::string(kMarkerLine) + "\r\n";
    DWORD written = 0;
    // A short write counts as a failure too. The handle is closed before the throw, so no handle
    // stays open.
    const bool ok =
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(handle);
    if (!ok) throw InstallError("Cannot write " + Narrow(path) + ".");
}

}  // namespace

std::string PortableMarkerPath(const std::string& folder) {
    return WithoutTrailingBackslash(folder) + "\\" + kMarkerName;
}

// Drives are tried from A to Z and the first removable one wins. With default folder
// "C:\Tools\App" and E: as that drive, the result is "E:\Tools\App", since the package's own drive
// letter and leading backslashes are dropped.
std::string Installation::DefaultPortableFolder() const {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        if ((drives & (1u << letter)) == 0) continue;
        const std::string drive = std::string(1, static_cast<char>('A' + letter)) + ":";
        if (!RemovableDrive(drive)) continue;
        std::string rest = header_.portable.defaultFolder;
        if (rest.size() >= 2 && rest[1] == ':') rest.erase(0, 2);
        while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
        return WithoutTrailingBackslash(drive + "\\" + rest);
    }
    return {};
}

InstallResult Installation::InstallPortable(const std::string& folder) {
    running_ = true;
    portable_ = true;
    // Without the trailing backslash, the placeholder value and the marker path get a single "\"
    // separator.
    portableFolder_ = WithoutTrailingBackslash(folder);
    placeholders_.SetPortable(portableFolder_);
    ResolveFolderNames(components_, placeholders_);
    lists_ = BuildWorkLists(components_, packagedFiles_, true);
    // A work-list error means a damaged package and throws.
    if (!lists_.error.empty()) ThrowDamaged(packagePath_, lists_.error);

    // The bar's maximum is the total size. Each file adds its size in the loop even when it is
    // skipped or failed, so the bar still reaches the end.
    ui_.BeginPhase(Text(40, {portableFolder_}), lists_.totalSize);
    bool errors = false;
    uint64_t done = 0;
    for (const CopyWork& copy : lists_.copies) {
        const PackagedFile& file = packagedFiles_.at(copy.fileIndex);
        ui_.SetCaption(Text(40, {copy.target}));
        try {
            bool existed = false;
            if (ShouldCopy(copy, existed)) WriteFile(copy.fileIndex, copy.target, false);
        } catch (const std::exception& error) {
            const std::string question = FormatPackageText(
                header_.Text(66) + "\r\r" + error.what() + "\r\r" + header_.Text(67), {header_.ProductTitle()});
            if (!ui_.AskContinueAfterError(question)) {
                running_ = false;
                return InstallResult::kAborted;
            }
            errors = true;
        }
        done += file.size;
        ui_.SetProgress(done);
    }
    // The marker follows all copies, even when some of them failed.
    WriteMarker(portableFolder_, header_.portable.markerRule);
    running_ = false;
    return errors ? InstallResult::kInstalledWithErrors : InstallResult::kInstalled;
}

}  // namespace ardeno::installer
