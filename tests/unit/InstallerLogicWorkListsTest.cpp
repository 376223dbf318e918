/*
 * Tests the work lists BuildWorkLists makes from component trees (file copies, shortcuts, internet
 * shortcuts) and the additions made by AddUninstaller and AddUninstallShortcut. Package sets up
 * one fixed case: placeholders computed from NoSystem's fixed folders, three components and a
 * seven-file table. Player is selected, Clock is not, and Codecs is pulled in as required by
 * Player. It then runs ComputeRequired, ResolveListPaths and ResolveFolderNames in that order. The
 * tests check ordering, shared flags, destinations, portable mode and rejection of indexes past
 * the table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/core/WorkLists.h"

namespace ardeno::installer {
namespace {

// Fixed Windows and System folders, no registry strings and no existing folders, so the built-in
// placeholders depend on nothing outside the test.
class NoSystem final : public SystemFolders {
public:
    std::string RegistryString(RegistryRoot, const std::string&, const std::string&) override { return {}; }
    std::string WindowsFolder() override { return "C:\\Windows"; }
    std::string SystemFolder() override { return "C:\\Windows\\System32"; }
    bool IsNtFamily() override { return true; }
    bool FolderExists(const std::string&) override { return false; }
};

// A file item; rule is carried into the matching CopyWork as replaceRule.
TreeItem File(uint16_t index, uint8_t rule = 0) {
    TreeItem item;
    item.kind = ItemKind::kFile;
    item.fileIndex = index;
    item.replaceRule = rule;
    return item;
}

// A shortcut to table entry target; its arguments keep an unexpanded placeholder, which the work
// list must leave as written.
TreeItem Shortcut(uint16_t target, const std::string& customName = {}) {
    TreeItem item;
    item.kind = ItemKind::kShortcut;
    item.fileIndex = target;
    item.customName = customName;
    item.arguments = "%APPFOLDER%";
    return item;
}

// Its work item path is baseName plus ".url" inside the resolved folder.
TreeItem Url(const std::string& name) {
    TreeItem item;
    item.kind = ItemKind::kUrl;
    item.url = "http://example.org/";
    item.baseName = name;
    return item;
}

FolderNode Folder(const std::string& name, std::vector<FolderNode> children, std::vector<TreeItem> items) {
    FolderNode node;
    node.name = name;
    node.children = std::move(children);
    node.items = std::move(items);
    return node;
}

// Seven entries of 1000 bytes each; indexes 5 and 6 are the two uninstaller files AddUninstaller
// chooses from.
std::vector<PackagedFile> Table() {
    std::vector<PackagedFile> files;
    for (const char* name :
         {"readme.txt", "Ardeno.exe", "codec.dll", "Ostel.exe", "help.hlp", "UnVantle.exe", "UnVantleV.exe"}) {
        PackagedFile f;
        f.name = name;
        f.size = 1000;
        files.push_back(f);
    }
    return files;
}

struct Package {
    Placeholders placeholders;
    std::vector<Component> components;
    std::vector<PackagedFile> files = Table();

    explicit Package(bool withMenu = true) {
        NoSystem system;
        placeholders.ComputeBuiltins(system, "C:\\setup\\setup.exe");
        // Without %APPMENU% (withMenu false), no uninstall shortcut can be placed.
        placeholders.AddOrUpdate({"%APPFOLDER%", "", "C:\\App", false});
        if (withMenu) placeholders.AddOrUpdate({"%APPMENU%", "", "C:\\Menu\\Ardeno", false});

        Component player;
        player.name = "Player";
        player.selected = true;
        // Index 2 is Codecs in components, which ComputeRequired then marks required.
        player.requiredIndexes = {2};
        // %APPFOLDER% holds Ardeno.exe, Docs with readme.txt and Docs\Deep with help.hlp, plus an
        // Empty folder that adds no work.
        player.root.children.push_back(Folder(
            "%APPFOLDER%", {Folder("Docs", {Folder("Deep", {}, {File(4)})}, {File(0, 2)}), Folder("Empty", {}, {})},
            {File(1, 1)}));
        player.root.children.push_back(Folder("%APPMENU%", {}, {Shortcut(1), Url("Home page")}));
        player.root.children.push_back(
            Folder("%DESKTOP%", {Folder("Sub", {}, {Shortcut(3)})}, {Shortcut(1, "Ardeno")}));
        // A second %DESKTOP% folder; its shortcut is the last one placed directly in the desktop.
        player.root.children.push_back(Folder("%DESKTOP%", {}, {Shortcut(3, "Second")}));

        Component clock;  // not selected
        clock.name = "Clock";
        clock.userMayChange = true;
        clock.root.children.push_back(Folder("%APPFOLDER%", {}, {File(3)}));

        Component codecs;  // required by Player
        codecs.name = "Codecs";
        codecs.userMayChange = true;
        // Under a common-files folder, so both copies come out shared; File(1, 3) places
        // Ardeno.exe a second time.
        codecs.root.children.push_back(Folder("%COMMONFILES%\\Ardeno", {}, {File(2, 1), File(1, 3)}));
        components = {player, clock, codecs};
        ComputeRequired(components);
        placeholders.ResolveListPaths();
        ResolveFolderNames(components, placeholders);
    }
};

TEST(InstallerLogicWorkLists, WalksSelectedAndRequiredTreesDepthFirst) {
    Package s;
    ASSERT_TRUE(s.components[2].required);
    WorkLists lists = BuildWorkLists(s.components, s.files, false);
    ASSERT_TRUE(lists.error.empty()) << lists.error;

    // By file index; equal indexes in the order met (Player's before the
    // required component's).
    std::vector<std::string> targets;
    // Copies are ordered by file index; the two copies of index 1 keep the order the tree walk met
    // them.
    for (const CopyWork& c : lists.copies) targets.push_back(std::to_string(c.fileIndex) + " " + c.target);
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "0 C:\\App\\Docs\\readme.txt",
                           "1 C:\\App\\Ardeno.exe",
                           "1 C:\\Program Files\\Common Files\\Ardeno\\Ardeno.exe",
                           "2 C:\\Program Files\\Common Files\\Ardeno\\codec.dll",
                           "4 C:\\App\\Docs\\Deep\\help.hlp",
                       }));
    EXPECT_EQ(lists.copies[0].replaceRule, 2);
    EXPECT_FALSE(lists.copies[1].shared);
    EXPECT_TRUE(lists.copies[2].shared) << "common folders make shared files";
    EXPECT_EQ(lists.copies[2].replaceRule, 3);
    // Five copies of 1000 bytes; the unselected Clock's file is not counted.
    EXPECT_EQ(lists.totalSize, 5000u);
    EXPECT_EQ(lists.Destination(1), "C:\\Program Files\\Common Files\\Ardeno\\Ardeno.exe") << "the last one wins";
    EXPECT_EQ(lists.Destination(3), "") << "the clock tool is not installed";
    EXPECT_EQ(lists.Destination(600), "");

    std::vector<std::string> shortcuts;
    for (const ShortcutWork& sc : lists.shortcuts) shortcuts.push_back(sc.path);
    EXPECT_EQ(shortcuts,
              (std::vector<std::string>{"C:\\Menu\\Ardeno\\Ardeno.lnk", "C:\\Windows\\Desktop\\Sub\\Ostel.lnk",
                                        "C:\\Windows\\Desktop\\Ardeno.lnk", "C:\\Windows\\Desktop\\Second.lnk"}));
    // Index 3 is Second.lnk: Sub\Ostel.lnk sits in a subfolder and Ardeno.lnk comes earlier.
    EXPECT_EQ(lists.desktopShortcut, 3) << "the last one directly in %DESKTOP%";
    EXPECT_EQ(lists.shortcuts[0].arguments, "%APPFOLDER%") << "expanded when the shortcut is made";
    ASSERT_EQ(lists.urls.size(), 1u);
    EXPECT_EQ(lists.urls[0].path, "C:\\Menu\\Ardeno\\Home page.url");

    // The uninstaller comes first, by the Windows version.
    AddUninstaller(lists, s.files, "C:\\Windows\\", 6);
    EXPECT_EQ(lists.copies.front().target, "C:\\Windows\\UnVantleV.exe");
    EXPECT_EQ(lists.copies.front().fileIndex, 6);
    EXPECT_TRUE(lists.copies.front().shared);
    EXPECT_EQ(lists.copies.front().replaceRule, 1);
    EXPECT_FALSE(lists.copies.front().registerAfter);
    EXPECT_EQ(lists.Destination(6), "C:\\Windows\\UnVantleV.exe");
    WorkLists old = BuildWorkLists(s.components, s.files, false);
    AddUninstaller(old, s.files, "C:\\Windows", 5);
    EXPECT_EQ(old.copies.front().target, "C:\\Windows\\UnVantle.exe");
    EXPECT_EQ(old.copies.front().fileIndex, 5);

    // A name format, a description format, then the short name and full title substituted for %s
    // in each.
    AddUninstallShortcut(lists, s.placeholders, "C:\\App\\Vantle.log",
                         {"Uninstall %s", "Removes %s", "Product", "Vendor Product 1.0"});
    const ShortcutWork& un = lists.shortcuts.back();
    EXPECT_EQ(un.path, "C:\\Menu\\Ardeno\\Uninstall Product.lnk");
    // The target is the uninstaller index added above, and no icon file is set.
    EXPECT_EQ(un.targetIndex, 6);
    EXPECT_EQ(un.arguments, "\"C:\\App\\Vantle.log\"");
    EXPECT_EQ(un.description, "Removes Vendor Product 1.0");
    EXPECT_EQ(un.iconFileIndex, kNoFileIndex);
}

TEST(InstallerLogicWorkLists, NoUninstallShortcutWithoutAppMenu) {
    // Leaves %APPMENU% undefined.
    Package s(false);
    WorkLists lists = BuildWorkLists(s.components, s.files, false);
    AddUninstaller(lists, s.files, "C:\\Windows", 6);
    const size_t before = lists.shortcuts.size();
    AddUninstallShortcut(lists, s.placeholders, "C:\\App\\Vantle.log", {"Uninstall %s", "", "Product", ""});
    EXPECT_EQ(lists.shortcuts.size(), before);
}

TEST(InstallerLogicWorkLists, PortableTakesFilesOnly) {
    Package s;
    s.placeholders.SetPortable("E:\\Apps");
    // Folder names are resolved again after switching to portable mode, so the targets below use
    // E:\Apps.
    ResolveFolderNames(s.components, s.placeholders);
    const WorkLists lists = BuildWorkLists(s.components, s.files, true);
    EXPECT_TRUE(lists.shortcuts.empty());
    EXPECT_TRUE(lists.urls.empty());
    ASSERT_EQ(lists.copies.size(), 5u);
    EXPECT_EQ(lists.copies[0].target, "E:\\Apps\\Docs\\readme.txt");
    // copies[2] is Codecs' Ardeno.exe, whose common-files folder collapses to the portable folder.
    EXPECT_EQ(lists.copies[2].target, "E:\\Apps\\Ardeno.exe") << "%COMMONFILES%\\Ardeno is the portable folder alone";
}

TEST(InstallerLogicWorkLists, AnIndexPastTheTableIsADamagedPackage) {
    // Index 7 is one past the seven-file table and 9 further; the URL is made bad through its icon
    // index.
    for (TreeItem bad : {File(7), Shortcut(9), Url("x")}) {
        Package s;
        if (bad.kind == ItemKind::kUrl) bad.iconFileIndex = 100;
        // Pushed into Player's %APPFOLDER%\Docs folder.
        s.components[0].root.children[0].children[0].items.push_back(bad);
        const WorkLists lists = BuildWorkLists(s.components, s.files, false);
        EXPECT_FALSE(lists.error.empty());
        // One bad index leaves no copies at all, not merely the valid ones.
        EXPECT_TRUE(lists.copies.empty());
    }
    WorkLists lists;
    // A one-entry table has no index 6.
    AddUninstaller(lists, {PackagedFile()}, "C:\\Windows", 6);
    EXPECT_FALSE(lists.error.empty());
    EXPECT_TRUE(lists.copies.empty());
}

}  // namespace
}  // namespace ardeno::installer
