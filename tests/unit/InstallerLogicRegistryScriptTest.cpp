/*
 * Drives RunRegistryScript and DescribeRegistryScript with byte scripts assembled by the Script
 * builder. FakeRegistry records every created key and written value as text, and the tests check
 * the outcome against it. SampleScript is the shared input: nested keys under one
 * HKEY_CURRENT_USER entry, an HKEY_USERS entry that must be skipped, and an HKEY_CLASSES_ROOT
 * entry. The tests cover what is written and recorded, the per-key progress callback, failed
 * writes, scripts cut at every byte or given bad binary lengths, very deep nesting, and the text
 * listing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/core/RegistryScript.h"

namespace ardeno::installer {
namespace {

// The registry as the script leaves it: "ROOT\subkey" -> name -> "type:data".
class FakeRegistry final : public RegistryTarget {
public:
    // Every key passed to CreateKey, as "ROOT\subkey", refused ones included, because the insert
    // happens before the refusal check.
    std::set<std::string> keys;
    // Per key, value name to "type:data"; an unnamed value is stored under the empty name, which
    // the tests look up as values[key][""].
    std::map<std::string, std::map<std::string, std::string>> values;
    std::set<std::string> refused;  // keys whose writes fail

    // A refused key still lands in keys but reports failure, so a test can tell an attempted
    // creation from none.
    bool CreateKey(RegistryRoot root, const std::string& subkey) override {
        keys.insert(Key(root, subkey));
        return refused.count(Key(root, subkey)) == 0;
    }
    bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::string& value) override {
        return Put(root, subkey, name, "sz:" + value);
    }
    bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) override {
        return Put(root, subkey, name, "dword:" + std::to_string(value));
    }
    bool SetBinary(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::vector<uint8_t>& value) override {
        // Raw bytes are appended as chars, so "bin:" plus three bytes makes a seven-byte string
        // with its zero byte kept.
        return Put(root, subkey, name, "bin:" + std::string(value.begin(), value.end()));
    }

private:
    // RegistryRootName supplies the root's text, e.g. HKEY_LOCAL_MACHINE plus "\Locked" gives the
    // key the refusal test lists.
    static std::string Key(RegistryRoot root, const std::string& subkey) {
        return std::string(RegistryRootName(root)) + "\\" + subkey;
    }
    // Shared by the three setters: a refused key stores nothing and returns false, otherwise the
    // value replaces any earlier one of the same name.
    bool Put(RegistryRoot root, const std::string& subkey, const std::string& name, const std::string& v) {
        if (refused.count(Key(root, subkey))) return false;
        values[Key(root, subkey)][name] = v;
        return true;
    }
};

// Builds script bytes.
struct Script {
    std::string bytes;
    // A root entry is one marker byte followed by the root name, with no terminator of its own.
    Script& Root(const std::string& name) {
        bytes += '\x07';
        bytes += name;
        return *this;
    }
    Script& Op(uint8_t op) {
        bytes += static_cast<char>(op);
        return *this;
    }
    // An operation byte followed by NUL-terminated text; as the expectations below show, op 1
    // opens a subkey, op 2 names the next value and op 4 writes a string to it.
    Script& Text(uint8_t op, const std::string& text) {
        Op(op);
        bytes += text;
        bytes += '\0';
        return *this;
    }
    // Op 5, then the value in four little-endian bytes: 0x01020304 is stored as 04 03 02 01 and
    // read back as 16909060.
    Script& Dword(uint32_t v) {
        Op(5);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Op 6, a four-byte little-endian length taken from the signed value's bit pattern, then the
    // data as given; length and data are set apart so a test can claim more bytes than follow, or
    // a negative count.
    Script& Binary(const std::string& data, int32_t length) {
        Op(6);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF);
        bytes += data;
        return *this;
    }
    // 0xFF closes the innermost open key, or the root entry once no key is open, as the paired
    // End().End() calls show.
    Script& End() { return Op(0xFF); }
};

// Under HKEY_CURRENT_USER: Software holding Vendor\App (Path, Count, the default value, subkey
// Empty, Blob) and a record of Keep. An HKEY_USERS entry and an HKEY_CLASSES_ROOT entry follow.
Script SampleScript() {
    Script s;
    s.Root("HKEY_CURRENT_USER")
        .Text(1, "Software")
        .Text(1, "Vendor\\App")
        .Text(2, "Path")
        .Text(4, "%APPFOLDER%\\bin")
        .Text(2, "Count")
        .Dword(0x01020304)
        .Op(0x33)  // an unknown operation: nothing
        .Text(2, "(Default)")
        .Text(4, "default text")
        .Text(1, "Empty")
        .Op(31)
        .End()
        .Text(2, "Blob")
        .Binary(std::string("\x00\xFF\x10", 3), 3)
        .Op(3)  // records Blob again: still one line
        .End()
        .Text(2, "Keep")
        .Op(3)
        .End()
        .End();
    // Parsed like any other entry, but none of its operations may reach the registry, as the test
    // checks.
    s.Root("HKEY_USERS").Text(1, "Skipped").Text(2, "x").Text(4, "never").End().End();
    // No name operation precedes the string, so it becomes the key's unnamed value.
    s.Root("HKEY_CLASSES_ROOT").Text(1, ".abc").Text(4, "abcfile").End().End();
    return s;
}

TEST(InstallerLogicRegistryScript, WritesNestedKeysAndRecordsEachValueOnce) {
    const Script s = SampleScript();
    FakeRegistry registry;
    RegistryRecordList records;
    // Same key and name as Path in another case, so recording Path again must count as a duplicate
    // without regard to case.
    records.AddLine("hkey_current_user\\software\\vendor\\app\tpath");  // from a previous log
    std::vector<size_t> positions;
    const ScriptResult result = RunRegistryScript(
        s.bytes, registry, records, [](const std::string& t) { return "<" + t + ">"; },
        [&](size_t at) { positions.push_back(at); });
    ASSERT_EQ(result.status, ScriptStatus::kDone) << result.message;
    EXPECT_TRUE(result.failures.empty());

    const std::string app = "HKEY_CURRENT_USER\\Software\\Vendor\\App";
    // HKEY_USERS\Skipped is absent; Empty is created although it holds no values.
    EXPECT_EQ(registry.keys,
              (std::set<std::string>{"HKEY_CURRENT_USER\\Software", app, app + "\\Empty", "HKEY_CLASSES_ROOT\\.abc"}));
    EXPECT_EQ(registry.values[app]["Path"], "sz:<%APPFOLDER%\\bin>");
    EXPECT_EQ(registry.values[app]["Count"], "dword:16909060");
    EXPECT_EQ(registry.values[app][""], "sz:<default text>") << "(Default) is the unnamed value";
    EXPECT_EQ(registry.values[app]["Blob"], std::string("bin:\x00\xFF\x10", 7));
    EXPECT_EQ(registry.values["HKEY_CLASSES_ROOT\\.abc"][""], "sz:<abcfile>") << "a new key starts unnamed";
    EXPECT_EQ(registry.values.count("HKEY_USERS\\Skipped"), 0u);

    // Sorted without regard to case; the previous log's line stands for Path.
    EXPECT_EQ(records.Lines(), (std::vector<std::string>{
                                   "HKEY_CLASSES_ROOT\\.abc\t",
                                   "HKEY_CURRENT_USER\\Software\tKeep",
                                   app + "\t",
                                   app + "\tBlob",
                                   app + "\tCount",
                                   "hkey_current_user\\software\\vendor\\app\tpath",
                                   app + "\\Empty\t*",
                               }));
    // After each key's end, root entries and subkeys, applied or skipped.
    ASSERT_EQ(positions.size(), 8u);
    // Eight = three root entries plus five keys (Software, Vendor\App, Empty, Skipped, .abc); the
    // last ends exactly at the final byte.
    EXPECT_EQ(positions.back(), s.bytes.size());
    for (size_t i = 1; i < positions.size(); ++i) EXPECT_LT(positions[i - 1], positions[i]);
}

// The refused key fails both its creation and its value, so the key is listed with "*" and the
// value by name, yet the status stays kDone and Open is still written.
TEST(InstallerLogicRegistryScript, FailedWritesAreListedAndTheScriptGoesOn) {
    Script s;
    s.Root("HKEY_LOCAL_MACHINE").Text(1, "Locked").Text(2, "A").Text(4, "x").End().Text(1, "Open").Dword(7).End().End();
    FakeRegistry registry;
    registry.refused = {"HKEY_LOCAL_MACHINE\\Locked"};
    RegistryRecordList records;
    const ScriptResult result = RunRegistryScript(s.bytes, registry, records);
    ASSERT_EQ(result.status, ScriptStatus::kDone);
    EXPECT_EQ(result.failures,
              (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\Locked\t*", "HKEY_LOCAL_MACHINE\\Locked\tA"}));
    // Open has no name operation, so the DWORD lands in the unnamed value.
    EXPECT_EQ(registry.values["HKEY_LOCAL_MACHINE\\Open"][""], "dword:7");
}

TEST(InstallerLogicRegistryScript, AScriptCutAnywhereIsDamagedNeverOverrun) {
    const std::string whole = SampleScript().bytes;
    // Every proper prefix that ends inside a key is damaged; the prefixes
    // that end right after a root entry's last 0xFF are whole scripts.
    size_t done = 0;
    // cut stops one short of the full size, so only the prefixes ending after the
    // HKEY_CURRENT_USER and HKEY_USERS entries can be whole.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        // A copy of exactly `cut` bytes, so the sanitizers see any overrun.
        const std::vector<char> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        FakeRegistry registry;
        RegistryRecordList records;
        const ScriptResult r = RunRegistryScript(std::string_view(part.data(), part.size()), registry, records);
        if (r.status == ScriptStatus::kDone) {
            ++done;
            // An accepted prefix must end on an end byte.
            EXPECT_EQ(static_cast<uint8_t>(whole[cut - 1]), 0xFF) << cut;
        } else {
            // The reported offset lies within the bytes actually given.
            EXPECT_LE(r.errorOffset, cut);
            EXPECT_FALSE(r.message.empty());
            // A damaged script must leave registry and records untouched, even when its leading
            // operations were complete.
            EXPECT_TRUE(registry.keys.empty() && registry.values.empty() && records.Count() == 0)
                << "nothing written at " << cut;
        }
    }
    EXPECT_EQ(done, 2u) << "after the first and the second root entry";

    // A binary length past the end, or negative, is damaged too.
    for (int32_t length : {5, -1, INT32_MIN}) {
        Script s;
        s.Root("HKEY_CURRENT_USER").Binary("abc", length).End();
        FakeRegistry registry;
        RegistryRecordList records;
        EXPECT_EQ(RunRegistryScript(s.bytes, registry, records).status, ScriptStatus::kDamaged) << length;
        EXPECT_TRUE(registry.values.empty());
    }
}

TEST(InstallerLogicRegistryScript, DeepNestingCostsNoStack) {
    std::string bytes = "\x01HKEY_CURRENT_USER";
    // Each "\x01\x00" opens a nested key with an empty name, 200000 levels deep.
    for (int i = 0; i < 200000; ++i) bytes += std::string("\x01\x00", 2);
    // One end byte per key plus one for the root entry, so the script closes exactly.
    bytes += std::string(200001, '\xFF');
    FakeRegistry registry;
    RegistryRecordList records;
    EXPECT_EQ(RunRegistryScript(bytes, registry, records).status, ScriptStatus::kDone);
}

TEST(InstallerLogicRegistryScript, DescribesOperationsForListings) {
    const std::vector<std::string> lines = DescribeRegistryScript(SampleScript().bytes);
    ASSERT_GE(lines.size(), 4u);
    // Lines follow script order: the first key opened comes first and the Path string third.
    EXPECT_EQ(lines[0], "key HKEY_CURRENT_USER\\Software");
    EXPECT_EQ(lines[2], "string HKEY_CURRENT_USER\\Software\\Vendor\\App Path = \"%APPFOLDER%\\bin\"");
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("dword HKEY_CURRENT_USER\\Software\\Vendor\\App Count = 16909060"));
    // Binary data is listed as lowercase hex, two digits per byte.
    EXPECT_TRUE(has("binary HKEY_CURRENT_USER\\Software\\Vendor\\App Blob = 00ff10"));
    // Op 31 shows up as a record with "*" standing for the key itself.
    EXPECT_TRUE(has("record HKEY_CURRENT_USER\\Software\\Vendor\\App\\Empty *"));
    EXPECT_TRUE(has("skipped root \"HKEY_USERS\""));
    // The root name fills bytes 1 to 17 and op 1 sits at 18, so damage is reported where the
    // unterminated "Soft" starts.
    EXPECT_EQ(DescribeRegistryScript("\x01HKEY_CURRENT_USER\x01Soft").back(), "damaged at byte 19");
}

}  // namespace
}  // namespace ardeno::installer
