/*
 * Builds one sample package header and checks it in two ways. ComponentsFromHeader and
 * PackagedFilesFromHeader must carry its component tree, folder items and file entries into the
 * installer's model. ConvertFrontTexts and ConvertRestTexts must then pass every header text
 * through a converter exactly once, when called in that order. The first call converts the text
 * table and the settings but leaves component names to the second. The registry script's bytes are
 * never touched by either call.
 */
#include <gtest/gtest.h>

#include "installer/core/HeaderModel.h"

namespace ardeno::installer {
namespace {

// Holds one of each item kind the tests read back: a component with a nested folder, a shortcut
// and a URL at the top level, a file copy one level down, an inline file, and enough file entries
// for indexes up to 2.
PackageHeader SampleHeader() {
    PackageHeader header;
    header.texts = {"caption %s", "welcome"};
    // Settings are indexed from zero while kProductName counts from one, which is why
    // Setting(kProductName) in the second test reads this slot.
    header.settings[kProductName - 1] = "product";
    TComponentData component;
    component.name = "main";
    component.description = "the program";
    component.userMayChange = true;
    component.selected = true;
    component.required = {1};
    TComponentFolder top;
    top.name = "%APPFOLDER%";
    TComponentFolder sub;
    sub.name = "docs";
    // The first test reads this flag byte back as replace rule 1, with noLog and registerAfter
    // both true.
    sub.items = {TCopyData{0x80 | 1 | 4 | 8, 2}};
    top.children.push_back(sub);
    // The URL's icon is kNoFile, which the model carries over as kNoFileIndex.
    top.items = {TShortcutData{0x40, 2, "name", "description", "--arg", 3, 1},
                 TURLData{0x20, "https://example", "site", 4, kNoFile}};
    component.root.children.push_back(top);
    header.components.push_back(component);
    FileEntry icon;
    icon.name = "icon.ico";
    // An inlined entry maps to a dataOffset of -1 whatever offset it holds, as files[0] shows.
    icon.inlined = true;
    icon.offset = 1234;  // ignored for an inline file
    FileEntry program;
    program.name = "app.exe";
    program.offset = 5000;
    program.dosDateTime = 0x5A8F5000;
    program.size = 10;
    program.crc = 0xABCDEF01;
    // Listing the program twice gives three entries, so the shortcut's file index 2 and icon index
    // 1 both exist.
    header.files = {icon, program, program};
    header.fileTypes = {TFileType{true, "document", ".abc", 1, 0, {{"open", 1, "\"%1\""}}}};
    // Three refused texts, so the conversion test can check that the last one is reached too.
    header.update.refusedTexts = {"a", "b", "c"};
    return header;
}

// ASSERT_EQ on each size stops the test before a later index could run past the end of a vector.
TEST(InstallerHeaderModel, TreesItemsAndFilesReachTheInstallationsModel) {
    const PackageHeader header = SampleHeader();
    const std::vector<Component> components = ComponentsFromHeader(header.components);
    ASSERT_EQ(components.size(), 1u);
    const Component& c = components[0];
    EXPECT_EQ(c.name, "main");
    EXPECT_TRUE(c.userMayChange && c.selected);
    EXPECT_EQ(c.requiredIndexes, std::vector<uint8_t>{1});
    ASSERT_EQ(c.root.children.size(), 1u);
    const FolderNode& top = c.root.children[0];
    EXPECT_EQ(top.name, "%APPFOLDER%");
    ASSERT_EQ(top.items.size(), 2u);
    EXPECT_EQ(top.items[0].kind, ItemKind::kShortcut);
    EXPECT_EQ(top.items[0].fileIndex, 2);
    EXPECT_EQ(top.items[0].arguments, "--arg");
    EXPECT_EQ(top.items[0].iconFileIndex, 1);
    EXPECT_EQ(top.items[1].kind, ItemKind::kUrl);
    EXPECT_EQ(top.items[1].baseName, "site");
    EXPECT_EQ(top.items[1].iconFileIndex, kNoFileIndex);
    const TreeItem& copy = top.children.at(0).items.at(0);
    EXPECT_EQ(copy.kind, ItemKind::kFile);
    EXPECT_EQ(copy.replaceRule, 1);
    EXPECT_TRUE(copy.noLog && copy.registerAfter);

    const std::vector<PackagedFile> files = PackagedFilesFromHeader(header.files);
    ASSERT_EQ(files.size(), 3u);
    // -1 is the model's mark for the inline entry, whose stored offset of 1234 is dropped.
    EXPECT_EQ(files[0].dataOffset, -1);
    EXPECT_EQ(files[1].dataOffset, 5000);
    // The DOS date and time word comes through bit for bit.
    EXPECT_EQ(static_cast<uint32_t>(files[1].date), 0x5A8F5000u);
    EXPECT_EQ(files[1].crc, 0xABCDEF01u);
    // No version was set on the entry, so HasVersion reports none.
    EXPECT_FALSE(files[1].HasVersion());
}

TEST(InstallerHeaderModel, EveryTextIsConvertedOnceAndByteStreamsStay) {
    PackageHeader header = SampleHeader();
    header.registryScript = {'a', 'b'};
    // Wrapping each text in angle brackets makes a conversion visible; a text converted twice
    // would show two pairs.
    const auto mark = [](const std::string& text) { return "<" + text + ">"; };
    ConvertFrontTexts(header, mark);
    EXPECT_EQ(header.texts[0], "<caption %s>");
    EXPECT_EQ(header.Setting(kProductName), "<product>");
    EXPECT_EQ(header.components[0].name, "main");  // not read yet at that point
    ConvertRestTexts(header, mark);
    // The second call leaves the front texts alone, so they keep a single pair of brackets.
    EXPECT_EQ(header.texts[0], "<caption %s>");
    EXPECT_EQ(header.components[0].name, "<main>");
    EXPECT_EQ(header.components[0].root.children[0].name, "<%APPFOLDER%>");
    EXPECT_EQ(std::get<TShortcutData>(header.components[0].root.children[0].items[0]).arguments, "<--arg>");
    EXPECT_EQ(header.files[1].name, "<app.exe>");
    EXPECT_EQ(header.fileTypes[0].verbs[0].commandTail, "<\"%1\">");
    EXPECT_EQ(header.update.refusedTexts[2], "<c>");
    // The registry script is raw bytes and passes through unchanged.
    EXPECT_EQ(header.registryScript, (std::vector<uint8_t>{'a', 'b'}));
}

}  // namespace
}  // namespace ardeno::installer
