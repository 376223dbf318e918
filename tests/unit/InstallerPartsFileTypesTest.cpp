/*
 * Tests registering file types under HKEY_CLASSES_ROOT, run against the registry double. Each test
 * builds TFileType entries with Type and calls RegisterFileTypes with Installed, which maps file
 * numbers to installed paths. It then checks the records returned, field by field through
 * ExpectRecord, along with the double's keys and its log of writes. A record pairs an extension's
 * previous description, icon and verb commands with the new ones, and failures collect one message
 * for each refused write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "installer/core/FileTypes.h"
#include "tests/unit/InstallerRegistryDouble.h"

namespace ardeno::installer {
namespace {

using registry_test::RegistryDouble;
// Every key these tests touch lies under this root.
constexpr RegistryRoot kHkcr = RegistryRoot::kClassesRoot;

// The verbs are given as {name, file, arguments}. The icon file defaults to kNoFile, with index 0.
TFileType Type(const std::string& extension, const std::string& description, bool selected,
               std::vector<TFileTypeAction> verbs, uint16_t iconFile = kNoFile, uint8_t iconIndex = 0) {
    TFileType type;
    type.selected = selected;
    type.description = description;
    type.extension = extension;
    type.iconFile = iconFile;
    type.iconIndex = iconIndex;
    type.verbs = std::move(verbs);
    return type;
}

// File 1 is the program, 3 its icon; 2 and 4 are not installed.
std::string Installed(uint16_t file) {
    // Any file number missing from the map yields an empty path, which the tests treat as not
    // installed.
    static const std::map<uint16_t, std::string> installed = {{1, "C:\\Program Files\\Ardeno\\Ardeno.exe"},
                                                              {3, "C:\\Program Files\\Ardeno\\Clip.ico"}};
    auto found = installed.find(file);
    return found == installed.end() ? std::string() : found->second;
}

// Every expected verb command starts with this path in quotes, then a space, then the verb's
// arguments.
std::string Program() {
    return Installed(1);
}

// rfind with position 0 can only match at the start, so this is a starts-with test. The double
// logs writes in lower case, so the prefix must be lower case too.
bool WroteUnder(const RegistryDouble& registry, const std::string& prefix) {
    return std::any_of(registry.writes.begin(), registry.writes.end(),
                       [&](const std::string& key) { return key.rfind(prefix, 0) == 0; });
}

// The extension is streamed into each failure so it names the record. The ASSERT on the verb count
// stops before indexing past the end of record.verbs.
void ExpectRecord(const LogFileType& record, const LogFileType& expected) {
    EXPECT_EQ(record.extension, expected.extension);
    EXPECT_EQ(record.previousDescription, expected.previousDescription) << expected.extension;
    EXPECT_EQ(record.newDescription, expected.newDescription) << expected.extension;
    EXPECT_EQ(record.previousIcon, expected.previousIcon) << expected.extension;
    EXPECT_EQ(record.newIcon, expected.newIcon) << expected.extension;
    ASSERT_EQ(record.verbs.size(), expected.verbs.size()) << expected.extension;
    for (size_t i = 0; i < expected.verbs.size(); ++i) {
        EXPECT_EQ(record.verbs[i].name, expected.verbs[i].name) << expected.extension;
        EXPECT_EQ(record.verbs[i].previousCommand, expected.verbs[i].previousCommand) << expected.extension;
        EXPECT_EQ(record.verbs[i].newCommand, expected.verbs[i].newCommand) << expected.extension;
    }
}

// Of the four .abc verbs, print's file 2 is not installed and edit has no file, so only open and
// play are written. Play has empty arguments and becomes the quoted program followed by a space.
TEST(InstallerFileTypes, NewTypeGetsItsProgIdAndOnlyTheInstalledVerbs) {
    EXPECT_EQ(DefaultProgId(".abc"), "abcfile");

    RegistryDouble registry;
    // Left by another program: read as the previous values.
    registry.PutString(kHkcr, "abcfile", "", "Old description");
    registry.PutString(kHkcr, "abcfile\\shell\\open\\command", "", "old.exe %1");
    const std::vector<TFileType> types = {
        Type(".abc", "Time-lapse clip", true,
             {{"open", 1, "\"%1\""}, {"print", 2, "/p \"%1\""}, {"edit", kNoFile, ""}, {"play", 1, ""}}, 3, 2),
        // Its only program is not installed: nothing is written for it.
        Type(".xyz", "Other", true, {{"open", 2, "\"%1\""}}, 3),
        Type(".def", "Not selected", false, {{"open", 1, "\"%1\""}}),
    };

    const FileTypesResult result = RegisterFileTypes(types, {}, Installed, registry);

    EXPECT_TRUE(result.failures.empty());
    ASSERT_EQ(result.records.size(), 1u);
    // The icon is file 3's path with ",2", the index given to Type.
    ExpectRecord(result.records[0],
                 {".abc",
                  "Old description",
                  "Time-lapse clip",
                  "",
                  Installed(3) + ",2",
                  {{"open", "old.exe %1", "\"" + Program() + "\" \"%1\""}, {"play", "", "\"" + Program() + "\" "}}});
    EXPECT_EQ(registry.Default(kHkcr, ".abc"), "abcfile");
    EXPECT_EQ(registry.Default(kHkcr, "abcfile"), "Time-lapse clip");
    EXPECT_EQ(registry.Default(kHkcr, "abcfile\\DefaultIcon"), Installed(3) + ",2");
    EXPECT_EQ(registry.Default(kHkcr, "abcfile\\shell\\open\\command"), "\"" + Program() + "\" \"%1\"");
    EXPECT_EQ(registry.Default(kHkcr, "abcfile\\shell\\play\\command"), "\"" + Program() + "\" ");
    EXPECT_FALSE(registry.HasKey(kHkcr, "abcfile\\shell\\print\\command"));
    EXPECT_FALSE(registry.HasKey(kHkcr, "abcfile\\shell\\edit\\command"));
    // .xyz is selected but has no installed verb, and .def is not selected, so neither gets its
    // extension key or its prog id key.
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.xyz"));
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\xyzfile"));
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.def"));
}

// .avi already names the prog id "AVIFile", so that id is used in its own letter case. The double
// matches "avifile\\DefaultIcon" to it regardless of case.
TEST(InstallerFileTypes, ExistingProgIdIsKeptAndAFailedWriteIsReported) {
    RegistryDouble registry;
    registry.PutString(kHkcr, ".avi", "", "AVIFile");
    registry.PutString(kHkcr, "avifile\\DefaultIcon", "", "system.dll,5");
    registry.Refuse(kHkcr, "AVIFile\\shell\\open\\command");
    // No icon file installed: DefaultIcon is left alone.
    const std::vector<TFileType> types = {Type(".avi", "Recording", true, {{"open", 1, "\"%1\""}}, 4, 1)};

    const FileTypesResult result = RegisterFileTypes(types, {}, Installed, registry);

    // The extension's key is not rewritten, because it already points to a prog id.
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.avi"));
    EXPECT_EQ(registry.Default(kHkcr, ".avi"), "AVIFile");
    // The prog id had no default value, so the record's previous description is empty.
    EXPECT_EQ(registry.Default(kHkcr, "AVIFile"), "Recording");
    EXPECT_EQ(registry.Default(kHkcr, "AVIFile\\DefaultIcon"), "system.dll,5");
    ASSERT_EQ(result.records.size(), 1u);
    // The open verb is recorded even though its write was refused.
    ExpectRecord(result.records[0],
                 {".avi", "", "Recording", "system.dll,5", "", {{"open", "", "\"" + Program() + "\" \"%1\""}}});
    ASSERT_EQ(result.failures.size(), 1u);
    // The message is the root's full name, the subkey as passed, then the double's LastError text.
    EXPECT_EQ(result.failures[0], "HKEY_CLASSES_ROOT\\AVIFile\\shell\\open\\command: Access is denied.");
}

// Previous records are the log of the earlier installation. Where they cover a verb, they supply
// the previous values instead of the registry.
TEST(InstallerFileTypes, PreviousRecordsAreKeptAndGiveThePreviousValues) {
    // What the previous installation logged: the values before it, and its own.
    const LogFileType abc = {".abc",
                             "Original",
                             "Clip v1",
                             "orig.ico,0",
                             "C:\\Old\\Clip.ico,0",
                             {{"open", "orig open", "\"C:\\Old\\Ardeno.exe\" \"%1\""},
                              {"view", "orig view", "\"C:\\Old\\Ardeno.exe\" /v \"%1\""}}};
    const LogFileType unselected = {".unsel", "u0", "u1", "", "", {{"open", "", "\"C:\\Old\\Ardeno.exe\""}}};
    const LogFileType dropped = {".old", "o0", "o1", "i0", "i1", {{"open", "p0", "p1"}}};
    const LogFileType noVerb = {".nov", "n0", "n1", "", "", {{"open", "q0", "q1"}}};
    const std::vector<LogFileType> previous = {dropped, noVerb, unselected, abc};

    std::vector<TFileType> types = {
        Type(".ABC", "Clip v2", false, {{"open", 1, "\"%1\""}, {"edit", 1, "/e \"%1\""}}, 3),
        Type(".new", "New", false, {{"open", 1, ""}}),
        Type(".unsel", "Unselected", false, {{"open", 1, ""}}),
        Type(".nov", "No verb", false, {{"open", 2, ""}}),
    };
    // Types whose extension matches a previous record are selected, with case ignored, so ".ABC"
    // matches ".abc". ".new" has no record and stays unselected.
    SelectPreviouslyRegistered(types, previous);
    EXPECT_TRUE(types[0].selected);
    EXPECT_FALSE(types[1].selected);
    EXPECT_TRUE(types[2].selected);
    EXPECT_TRUE(types[3].selected);
    // A cleared type keeps its previous record unchanged and is not written.
    types[2].selected = false;  // the user cleared it

    RegistryDouble registry;
    // As the previous installation left the registry.
    registry.PutString(kHkcr, ".abc", "", "abcfile");
    registry.PutString(kHkcr, "abcfile", "", "Clip v1");
    registry.PutString(kHkcr, "abcfile\\DefaultIcon", "", "C:\\Old\\Clip.ico,0");
    registry.PutString(kHkcr, "abcfile\\shell\\open\\command", "", "\"C:\\Old\\Ardeno.exe\" \"%1\"");
    registry.PutString(kHkcr, "abcfile\\shell\\edit\\command", "", "someone's editor");

    const FileTypesResult result = RegisterFileTypes(types, previous, Installed, registry);

    // Here the records follow the order of types, and .old, which no type lists, comes last.
    // Records for types that wrote nothing are carried over as they were logged.
    ASSERT_EQ(result.records.size(), 4u);
    // open takes its previous command from the old record. edit, which the old record lacks, takes
    // the registry's current command. view is gone from the type, so its old entry is kept as is.
    ExpectRecord(result.records[0], {".ABC",
                                     "Original",
                                     "Clip v2",
                                     "orig.ico,0",
                                     Installed(3) + ",0",
                                     {{"open", "orig open", "\"" + Program() + "\" \"%1\""},
                                      {"edit", "someone's editor", "\"" + Program() + "\" /e \"%1\""},
                                      abc.verbs[1]}});
    ExpectRecord(result.records[1], unselected);
    ExpectRecord(result.records[2], noVerb);
    ExpectRecord(result.records[3], dropped);
    EXPECT_EQ(registry.Default(kHkcr, "abcfile"), "Clip v2");
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.unsel"));
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\unselfile"));
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.nov"));
    EXPECT_FALSE(WroteUnder(registry, "hkey_classes_root\\.old"));
    EXPECT_TRUE(result.failures.empty());
}

// The first listing of an extension wins, and so does the first spelling of a verb name. "OPEN"
// and the ".Abc" entry are dropped.
TEST(InstallerFileTypes, AnExtensionListedTwiceIsRegisteredOnce) {
    RegistryDouble registry;
    const std::vector<TFileType> types = {
        Type(".abc", "First", true, {{"open", 1, "1"}, {"OPEN", 1, "2"}}),
        Type(".Abc", "Second", true, {{"open", 1, "3"}}),
    };
    const FileTypesResult result = RegisterFileTypes(types, {}, Installed, registry);
    ASSERT_EQ(result.records.size(), 1u);
    ExpectRecord(result.records[0], {".abc", "", "First", "", "", {{"open", "", "\"" + Program() + "\" 1"}}});
    EXPECT_EQ(registry.Default(kHkcr, "abcfile\\shell\\open\\command"), "\"" + Program() + "\" 1");
}

}  // namespace
}  // namespace ardeno::installer
