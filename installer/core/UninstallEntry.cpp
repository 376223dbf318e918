/*
 * Builds what an installation leaves for the Windows program list, plus a few small texts: the
 * uninstall entry's values, the log lines that record them, the desktop icon reference, the
 * uninstall command line, a shortcut's working folder and an internet shortcut file.
 * UninstallEntryValues is the single source of value names, so RecordUninstallEntry logs for
 * removal exactly the values that are written.
 */
#include "installer/core/UninstallEntry.h"

#include <cstdio>

namespace ardeno::installer {

std::vector<RegistryValue> UninstallEntryValues(const UninstallEntryInput& in) {
    std::vector<RegistryValue> values;
    // Each value carries either text or a DWORD, with isDword telling a writer which field to use;
    // the other field stays empty or zero.
    auto text = [&](const char* name, const std::string& value) { values.push_back({name, false, value, 0}); };
    auto dword = [&](const char* name, uint32_t value) { values.push_back({name, true, {}, value}); };
    text("DisplayName", in.productTitle);
    if (!in.displayIcon.empty()) text("DisplayIcon", in.displayIcon);
    // Only the log path is quoted here; the uninstaller path goes in as given.
    text("UninstallString", in.uninstallerPath + " \"" + in.logPath + "\"");
    dword("NoModify", 1);
    dword("NoRepair", 1);
    // Size in KiB, rounded down and capped at the DWORD maximum: 5,000,000 bytes gives 4882.
    const uint64_t kib = in.totalSize / 1024;
    dword("EstimatedSize", static_cast<uint32_t>(kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : kib));
    char date[16];
    // The remainders keep each field within its width so the text fits the buffer; year 5, month
    // 3, day 7 gives 00050307.
    std::snprintf(date, sizeof date, "%04d%02d%02d", in.year % 10000, in.month % 100, in.day % 100);
    text("InstallDate", date);
    text("InstallLocation", in.appFolder);
    if (!in.version.empty()) text("DisplayVersion", in.version);
    if (!in.publisher.empty()) text("Publisher", in.publisher);
    // Help prefers the product's address, while URLInfoAbout below prefers the publisher's, so
    // with only one address given all three links use it.
    const std::string help = in.productAddress.empty() ? in.publisherAddress : in.productAddress;
    if (!help.empty()) {
        text("HelpLink", help);
        text("URLInfoUpdate", help);
    }
    const std::string about = in.publisherAddress.empty() ? help : in.publisherAddress;
    if (!about.empty()) text("URLInfoAbout", about);
    return values;
}

void RecordUninstallEntry(const UninstallEntryInput& input, RegistryRecordList& records) {
    const std::string machine = RegistryRootName(RegistryRoot::kLocalMachine);
    records.Add(machine + "\\" + kInstallationRecordKey, input.productName);
    const std::string key = machine + "\\" + kUninstallKey + input.productName;
    // Same "root\subkey" form the uninstaller parses; each value is its own line, so removal
    // deletes just these values and then prunes the emptied key.
    for (const RegistryValue& value : UninstallEntryValues(input)) records.Add(key, value.name);
}

std::string DisplayIcon(const WorkLists& lists) {
    // A negative or out-of-range index means there is no desktop shortcut.
    if (lists.desktopShortcut < 0 || static_cast<size_t>(lists.desktopShortcut) >= lists.shortcuts.size()) return {};
    const ShortcutWork& s = lists.shortcuts[static_cast<size_t>(lists.desktopShortcut)];
    const std::string& target = lists.Destination(s.targetIndex);
    if (target.empty()) return {};
    // kNoFileIndex: the icon is inside the target file itself.
    if (s.iconFileIndex == kNoFileIndex) return target + "," + std::to_string(s.iconIndex);
    const std::string& icon = lists.Destination(s.iconFileIndex);
    // An icon file without an installed destination gives no icon at all, not the target's.
    return icon.empty() ? std::string() : icon + "," + std::to_string(s.iconIndex);
}

std::string UninstallCommandLine(const std::string& installedPath, const std::string& parameters) {
    if (installedPath.empty()) return {};
    const std::string program =
        installedPath.find(' ') == std::string::npos ? installedPath : "\"" + installedPath + "\"";
    return program + " " + parameters;
}

std::string WorkingFolder(const std::string& targetPath) {
    const size_t slash = targetPath.find_last_of('\\');
    if (slash == std::string::npos) return {};
    std::string folder = targetPath.substr(0, slash);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return folder;
}

std::string InternetShortcutText(const std::string& url, const std::string& iconPath, int iconIndex) {
    // INI-style lines ended by CRLF.
    std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
    if (!iconPath.empty()) text += "IconFile=" + iconPath + "\r\nIconIndex=" + std::to_string(iconIndex) + "\r\n";
    return text;
}

}  // namespace ardeno::installer
