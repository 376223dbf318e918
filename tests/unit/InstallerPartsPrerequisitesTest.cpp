/*
 * Tests deciding whether a prerequisite is already installed. PrerequisitePresent checks a
 * third-party record's registry key, an optional value, and a file path expanded through
 * placeholders. NetFrameworkPresent checks the .NET versions set in a flag mask. The file check
 * goes through Files, a FileExistence whose answers come from a set and which records each path
 * asked. RequiredNetVersionText and NetDownloadAddress turn the same flags into text for the page.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installer/core/Prerequisites.h"
#include "tests/unit/InstallerRegistryDouble.h"

namespace ardeno::installer {
namespace {

using registry_test::RegistryDouble;
constexpr RegistryRoot kHklm = RegistryRoot::kLocalMachine;

// The asked list shows the exact path checked after placeholder expansion, in order.
class Files final : public FileExistence {
public:
    std::set<std::string> present;
    std::vector<std::string> asked;
    bool Exists(const std::string& path) override {
        asked.push_back(path);
        return present.count(path) != 0;
    }
};

// An empty string leaves that part of the record unused.
T3rdParty Record(const std::string& key, const std::string& valueCheck = "", const std::string& expected = "",
                 const std::string& file = "") {
    T3rdParty record;
    record.displayName = "Runtime";
    record.registryKey = key;
    record.valueCheck = valueCheck;
    record.expectedData = expected;
    record.presenceFile = file;
    return record;
}

class InstallerPrerequisites : public ::testing::Test {
protected:
    // %APPFOLDER% expands to C:\Apps\Vendor, which the file tests rely on.
    InstallerPrerequisites() { placeholders_.AddOrUpdate({"%APPFOLDER%", "Program", "C:\\Apps\\Vendor", false}); }
    bool Present(const T3rdParty& record) { return PrerequisitePresent(record, registry_, placeholders_, files_); }

    RegistryDouble registry_;
    Placeholders placeholders_;
    Files files_;
};

// With neither a key nor a file, the result is false. Nothing is read or checked, even though a
// value check is set.
TEST_F(InstallerPrerequisites, WithoutKeyAndFileItIsNeverPresent) {
    registry_.PutDword(kHklm, "Software\\Runtime", "InstallSuccess", 1);
    EXPECT_FALSE(Present(Record("", "1", "1")));
    EXPECT_TRUE(registry_.reads.empty());
    EXPECT_TRUE(files_.asked.empty());
}

// The key must begin with a full root name, in any letter case. An abbreviation such as HKLM, or
// no root at all, cannot open.
TEST_F(InstallerPrerequisites, TheKeyMustOpenUnderARootNamedInAnyCase) {
    registry_.PutKey(kHklm, "Software\\Runtime\\1.0");
    registry_.PutKey(RegistryRoot::kUsers, ".DEFAULT\\Software\\Runtime");
    EXPECT_TRUE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Runtime\\1.0")));
    EXPECT_TRUE(Present(Record("hkey_local_machine\\SOFTWARE\\runtime\\1.0")));
    EXPECT_TRUE(Present(Record("Hkey_Users\\.DEFAULT\\Software\\Runtime")));
    EXPECT_FALSE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Runtime\\2.0")));
    EXPECT_FALSE(Present(Record("HKEY_CURRENT_USER\\Software\\Runtime\\1.0")));
    // Not a root name: the key cannot open.
    EXPECT_FALSE(Present(Record("HKLM\\Software\\Runtime\\1.0")));
    EXPECT_FALSE(Present(Record("Software\\Runtime\\1.0")));
}

// The value checked is the one named InstallSuccess. A DWORD must equal the expected text read as
// a plain decimal, so "0xC", "twelve" and "12 " all fail. A string must match the expected text
// exactly, apart from case.
TEST_F(InstallerPrerequisites, ValueCheckComparesNumbersAsDecimalAndTextsWithoutCase) {
    const std::string number = "HKEY_LOCAL_MACHINE\\Software\\Number";
    const std::string text = "HKEY_LOCAL_MACHINE\\Software\\Text";
    registry_.PutDword(kHklm, "Software\\Number", "InstallSuccess", 12);
    registry_.PutString(kHklm, "Software\\Text", "InstallSuccess", "Done");
    registry_.PutKey(kHklm, "Software\\Empty");

    // The switch alone asks only that the value exists.
    EXPECT_TRUE(Present(Record(number, "yes")));
    EXPECT_TRUE(Present(Record(text, "yes")));
    EXPECT_FALSE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Empty", "yes")));
    // Without the switch the expected data is not looked at.
    EXPECT_TRUE(Present(Record(number, "", "13")));

    EXPECT_TRUE(Present(Record(number, "yes", "12")));
    EXPECT_FALSE(Present(Record(number, "yes", "13")));
    EXPECT_FALSE(Present(Record(number, "yes", "0xC")));
    EXPECT_FALSE(Present(Record(number, "yes", "twelve")));
    EXPECT_FALSE(Present(Record(number, "yes", "12 ")));

    EXPECT_TRUE(Present(Record(text, "yes", "DONE")));
    EXPECT_TRUE(Present(Record(text, "yes", "done")));
    EXPECT_FALSE(Present(Record(text, "yes", "Done.")));
}

// The file path is expanded before the check. When both a key and a file are given, both must
// pass.
TEST_F(InstallerPrerequisites, TheFileMustExistAfterExpansionAndBothTestsMustPass) {
    registry_.PutKey(kHklm, "Software\\Runtime");
    files_.present.insert("C:\\Apps\\Vendor\\runtime\\rt.dll");

    EXPECT_TRUE(Present(Record("", "", "", "%APPFOLDER%\\runtime\\rt.dll")));
    EXPECT_EQ(files_.asked.back(), "C:\\Apps\\Vendor\\runtime\\rt.dll");
    EXPECT_FALSE(Present(Record("", "", "", "%APPFOLDER%\\runtime\\other.dll")));
    EXPECT_TRUE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Runtime", "", "", "%APPFOLDER%\\runtime\\rt.dll")));
    EXPECT_FALSE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Missing", "", "", "%APPFOLDER%\\runtime\\rt.dll")));
    EXPECT_FALSE(Present(Record("HKEY_LOCAL_MACHINE\\Software\\Runtime", "", "", "C:\\missing.dll")));
}

// The flag bits stand for versions 0x10 3.5, 0x08 3.0, 0x04 2.0, 0x02 1.1 and 0x01 1.0. With 0 no
// versions are asked for, so the result is true without reading anything.
TEST(InstallerNetFramework, FlaggedVersionsAreTriedNewestFirstAndOnePresentIsEnough) {
    Files files;
    const std::string ndp = "hkey_local_machine\\software\\microsoft\\net framework setup\\ndp\\";
    {
        RegistryDouble registry;
        EXPECT_TRUE(NetFrameworkPresent(0, registry, files));
        EXPECT_TRUE(registry.reads.empty());
    }
    {
        RegistryDouble registry;
        EXPECT_FALSE(NetFrameworkPresent(0x1F, registry, files));
        // With nothing present, each flagged version is read once, newest first.
        EXPECT_EQ(registry.reads,
                  (std::vector<std::string>{
                      ndp + "v3.5\\install", ndp + "v3.0\\setup\\installsuccess", ndp + "v2.0.50727\\install",
                      ndp + "v1.1.4322\\install",
                      "hkey_local_machine\\software\\microsoft\\.netframework\\policy\\v1.0\\install"}));
    }
    {
        // 2.0 is there, but only 3.5 and 1.1 are accepted.
        RegistryDouble registry;
        registry.PutDword(kHklm, "Software\\Microsoft\\NET Framework Setup\\NDP\\v2.0.50727", "Install", 1);
        registry.PutDword(kHklm, "Software\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322", "Install", 2);
        // 1.1's Install is 2, not 1, so mask 0x12 fails. 0x16 adds 2.0, and the search stops
        // there, so 1.1 is never read.
        EXPECT_FALSE(NetFrameworkPresent(0x12, registry, files));
        EXPECT_TRUE(NetFrameworkPresent(0x16, registry, files));
        EXPECT_EQ(registry.reads.back(), ndp + "v2.0.50727\\install");
    }
    {
        RegistryDouble registry;
        registry.PutDword(kHklm, "Software\\Microsoft\\NET Framework Setup\\NDP\\v3.0\\Setup", "InstallSuccess", 1);
        // A text "1" is not the number the test asks for.
        registry.PutString(kHklm, "Software\\Microsoft\\NET Framework Setup\\NDP\\v3.5", "Install", "1");
        // 3.0 is tested through Setup\InstallSuccess. 3.5's Install is stored as text here, so it
        // fails.
        EXPECT_FALSE(NetFrameworkPresent(0x10, registry, files));
        EXPECT_TRUE(NetFrameworkPresent(0x08, registry, files));
    }
    {
        RegistryDouble registry;
        registry.PutString(kHklm, "Software\\Microsoft\\.NETFramework\\policy\\v1.0", "Install", "3321-3705");
        // 1.0 counts only when the policy's Install string equals "3321-3705". Any other text, or
        // a DWORD, fails.
        EXPECT_TRUE(NetFrameworkPresent(0x01, registry, files));
        registry.PutString(kHklm, "Software\\Microsoft\\.NETFramework\\policy\\v1.0", "Install", "3321-3706");
        EXPECT_FALSE(NetFrameworkPresent(0x01, registry, files));
        registry.PutDword(kHklm, "Software\\Microsoft\\.NETFramework\\policy\\v1.0", "Install", 1);
        EXPECT_FALSE(NetFrameworkPresent(0x01, registry, files));
    }
}

TEST(InstallerNetFramework, ThePageNamesTheNewestFlaggedVersionAndTheBuildersPageGetsIt) {
    // The text names the highest flag set, so 0x05 gives "2.0", and no flags give an empty string.
    EXPECT_EQ(RequiredNetVersionText(0x1F), "3.5");
    EXPECT_EQ(RequiredNetVersionText(0x0C), "3.0");
    EXPECT_EQ(RequiredNetVersionText(0x05), "2.0");
    EXPECT_EQ(RequiredNetVersionText(0x03), "1.1");
    EXPECT_EQ(RequiredNetVersionText(0x01), "1.0");
    EXPECT_EQ(RequiredNetVersionText(0x00), "");

    NetRequirement net;
    net.flags = 0x04;
    net.downloadAddress = kBuilderNetDownloadPage;
    // The builder's page gets "?v=" plus the version text. Any other address is returned
    // unchanged.
    EXPECT_EQ(NetDownloadAddress(net), std::string(kBuilderNetDownloadPage) + "?v=2.0");
    net.downloadAddress = "https://example.com/runtime";
    EXPECT_EQ(NetDownloadAddress(net), "https://example.com/runtime");
}

}  // namespace
}  // namespace ardeno::installer
