/*
 * Checks the uninstall-entry helpers: the value list UninstallEntryValues builds from an
 * UninstallEntryInput, how RecordUninstallEntry records it, how DisplayIcon takes an icon from the
 * desktop shortcut in WorkLists, and the formatting of command lines, working folders and internet
 * shortcut files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/UninstallEntry.h"

namespace ardeno::installer {
namespace {

// Flattens values into "name=text", or "name=#n" for DWORDs, so a whole list compares in one
// expectation.
std::vector<std::string> Describe(const std::vector<RegistryValue>& values) {
    std::vector<std::string> lines;
    for (const RegistryValue& v : values)
        lines.push_back(v.name + "=" + (v.isDword ? "#" + std::to_string(v.dword) : v.text));
    return lines;
}

UninstallEntryInput Input() {
    UninstallEntryInput in;
    in.productName = "Ardeno";
    in.productTitle = "Nalbrook Ardeno 2.1";
    in.version = "2.1";
    in.publisher = "Nalbrook";
    in.publisherAddress = "http://nalbrook.example/";
    in.uninstallerPath = "C:\\Windows\\UnVantleV.exe";
    in.logPath = "C:\\Program Files\\Ardeno\\Vantle.log";
    in.appFolder = "C:\\Program Files\\Ardeno";
    // 6143 bytes, which EstimatedSize reports as 5: whole kilobytes, rounded down.
    in.totalSize = 5 * 1024 + 1023;
    in.year = 2026;
    in.month = 3;
    // Gives InstallDate 20260309, month and day padded to two digits.
    in.day = 9;
    return in;
}

TEST(InstallerLogicUninstallEntry, WritesEveryValueAndRecordsIt) {
    UninstallEntryInput in = Input();
    in.displayIcon = "C:\\Program Files\\Ardeno\\Ardeno.exe,0";
    // The uninstaller path has no space, so it stays unquoted; the log path after it is quoted.
    EXPECT_EQ(
        Describe(UninstallEntryValues(in)),
        (std::vector<std::string>{
            "DisplayName=Nalbrook Ardeno 2.1", "DisplayIcon=C:\\Program Files\\Ardeno\\Ardeno.exe,0",
            "UninstallString=C:\\Windows\\UnVantleV.exe \"C:\\Program Files\\Ardeno\\Vantle.log\"", "NoModify=#1",
            "NoRepair=#1", "EstimatedSize=#5", "InstallDate=20260309", "InstallLocation=C:\\Program Files\\Ardeno",
            "DisplayVersion=2.1", "Publisher=Nalbrook", "HelpLink=http://nalbrook.example/",
            "URLInfoUpdate=http://nalbrook.example/", "URLInfoAbout=http://nalbrook.example/"}));

    // The product address is the help link; the publisher's stays "about".
    in.productAddress = "http://ardeno.example/";
    // Index 10 is HelpLink and 12 URLInfoAbout in the full list of thirteen.
    std::vector<std::string> lines = Describe(UninstallEntryValues(in));
    EXPECT_EQ(lines[10], "HelpLink=http://ardeno.example/");
    EXPECT_EQ(lines[12], "URLInfoAbout=http://nalbrook.example/");
    in.publisherAddress.clear();
    // Once the publisher address is cleared, the product address also fills URLInfoAbout.
    EXPECT_EQ(Describe(UninstallEntryValues(in)).back(), "URLInfoAbout=http://ardeno.example/");

    // Without addresses, version, publisher or icon, those values are left out.
    UninstallEntryInput bare = Input();
    bare.publisherAddress.clear();
    bare.version.clear();
    bare.publisher.clear();
    lines = Describe(UninstallEntryValues(bare));
    // Seven remain: DisplayName, UninstallString, NoModify, NoRepair, EstimatedSize, InstallDate
    // and InstallLocation, since Input sets no icon either.
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines.back(), "InstallLocation=C:\\Program Files\\Ardeno");

    RegistryRecordList records;
    RecordUninstallEntry(Input(), records);
    const std::vector<std::string> recorded = records.Lines();
    // Twelve values (Input has no icon) plus one line outside the Uninstall key; in
    // case-insensitive order DisplayName comes first.
    ASSERT_EQ(recorded.size(), 13u);
    EXPECT_EQ(recorded.front(),
              "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ardeno\t"
              "DisplayName");
    EXPECT_EQ(recorded.back(), "HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel\tArdeno");
}

TEST(InstallerLogicUninstallEntry, DisplayIconComesFromAnInstalledDesktopShortcut) {
    WorkLists lists;
    // An empty destination means that file is not installed.
    lists.destinations = {"C:\\App\\a.exe", "", "C:\\App\\a.ico"};
    EXPECT_EQ(DisplayIcon(lists), "") << "no desktop shortcut";
    ShortcutWork s;
    s.targetIndex = 0;
    s.iconIndex = 3;
    lists.shortcuts.push_back(s);
    lists.desktopShortcut = 0;
    // The target's destination, a comma and the icon index.
    EXPECT_EQ(DisplayIcon(lists), "C:\\App\\a.exe,3");
    // An icon file index replaces the target as the icon's path.
    lists.shortcuts[0].iconFileIndex = 2;
    EXPECT_EQ(DisplayIcon(lists), "C:\\App\\a.ico,3");
    lists.shortcuts[0].iconFileIndex = 1;
    EXPECT_EQ(DisplayIcon(lists), "") << "the icon file is not installed";
    lists.shortcuts[0].targetIndex = 1;
    lists.shortcuts[0].iconFileIndex = kNoFileIndex;
    EXPECT_EQ(DisplayIcon(lists), "") << "the target is not installed";
}

TEST(InstallerLogicUninstallEntry, CommandLinesFoldersAndInternetShortcuts) {
    EXPECT_EQ(UninstallCommandLine("C:\\Program Files\\A\\clean.exe", "/all"),
              "\"C:\\Program Files\\A\\clean.exe\" /all");
    EXPECT_EQ(UninstallCommandLine("C:\\A\\clean.exe", "/all"), "C:\\A\\clean.exe /all");
    EXPECT_EQ(UninstallCommandLine("", "/all"), "");
    EXPECT_EQ(WorkingFolder("C:\\App\\bin\\a.exe"), "C:\\App\\bin");
    // At a drive root the trailing backslash is kept.
    EXPECT_EQ(WorkingFolder("C:\\a.exe"), "C:\\");
    // CRLF lines; IconFile and IconIndex appear only when an icon file is given.
    EXPECT_EQ(InternetShortcutText("http://x/", "", 0), "[InternetShortcut]\r\nURL=http://x/\r\n");
    EXPECT_EQ(InternetShortcutText("http://x/", "C:\\a.ico", 2),
              "[InternetShortcut]\r\nURL=http://x/\r\nIconFile=C:\\a.ico\r\nIconIndex=2\r\n");
}

}  // namespace
}  // namespace ardeno::installer
