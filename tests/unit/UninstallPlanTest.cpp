/*
 * Tests the uninstall functions (file removal with shared-library counts, registry line parsing
 * and removal, file-type restoring, texts and the closing message) against two in-memory fakes.
 * TreeRegistry implements RegistryTarget over lower-cased full key paths, so lookups ignore letter
 * case; RecordingRemover implements FileRemover, deletes nothing, and records each path it is
 * asked about. Each test seeds the fake registry with Put or PutDword, runs one function with an
 * UninstallReport, then reads the result back with HasKey and Text and inspects the report's
 * failures and atRestart lists. Some tests reuse one report or remover across several calls, so
 * the accumulated lists are part of what is checked.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "installer/core/UninstallPlan.h"

namespace ardeno::installer {
namespace {

// Only ASCII letters are folded; other bytes pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A registry tree: keys by their full path ("HKEY_CLASSES_ROOT\.abc"),
// letter case ignored as the registry ignores it.
class TreeRegistry final : public RegistryTarget {
public:
    // dword selects which member is meaningful: number for DWORD values, text otherwise.
    struct Value {
        bool dword = false;
        std::string text;
        uint32_t number = 0;
    };
    // keys holds lower-cased full paths starting with the root name; values maps such a path to
    // its lower-cased value names.
    std::set<std::string> keys;
    std::map<std::string, std::map<std::string, Value>> values;
    // Entries must already be lower-cased, because deletions compare them with Lower() of the full
    // path.
    std::set<std::string> refused;  // keys whose deletions fail

    void Put(const std::string& key, const std::string& name, const std::string& text) {
        AddKey(key);
        values[Lower(key)][Lower(name)] = {false, text, 0};
    }
    void PutDword(const std::string& key, const std::string& name, uint32_t number) {
        AddKey(key);
        values[Lower(key)][Lower(name)] = {true, {}, number};
    }
    bool HasKey(const std::string& key) const { return keys.count(Lower(key)) > 0; }
    // "<none>" when the value is missing.
    std::string Text(const std::string& key, const std::string& name) const {
        const auto k = values.find(Lower(key));
        if (k == values.end()) return "<none>";
        const auto v = k->second.find(Lower(name));
        if (v == k->second.end()) return "<none>";
        return v->second.dword ? "dword:" + std::to_string(v->second.number) : v->second.text;
    }

    bool CreateKey(RegistryRoot root, const std::string& subkey) override {
        AddKey(Full(root, subkey));
        return true;
    }
    bool SetString(RegistryRoot root, const std::string& subkey, const std::string& name,
                   const std::string& value) override {
        Put(Full(root, subkey), name, value);
        return true;
    }
    bool SetDword(RegistryRoot root, const std::string& subkey, const std::string& name, uint32_t value) override {
        PutDword(Full(root, subkey), name, value);
        return true;
    }
    // Binary values are not modelled, so every write of one fails.
    bool SetBinary(RegistryRoot, const std::string&, const std::string&, const std::vector<uint8_t>&) override {
        return false;
    }
    RegistryRead ReadString(RegistryRoot root, const std::string& subkey, const std::string& name,
                            std::string& value) override {
        const Value* v = Find(root, subkey, name);
        if (!v) return RegistryRead::kMissing;
        // A value of the wrong type is kFailed, distinct from kMissing; a text count therefore
        // reads as damaged, not absent.
        if (v->dword) return RegistryRead::kFailed;
        value = v->text;
        return RegistryRead::kFound;
    }
    RegistryRead ReadDword(RegistryRoot root, const std::string& subkey, const std::string& name,
                           uint32_t& value) override {
        const Value* v = Find(root, subkey, name);
        if (!v) return RegistryRead::kMissing;
        if (!v->dword) return RegistryRead::kFailed;
        value = v->number;
        return RegistryRead::kFound;
    }
    // A missing key or value still counts as deleted, so removing something already gone is not a
    // failure.
    bool DeleteValue(RegistryRoot root, const std::string& subkey, const std::string& name) override {
        const std::string key = Lower(Full(root, subkey));
        if (refused.count(key)) return false;
        auto k = values.find(key);
        if (k != values.end()) k->second.erase(Lower(name));
        return true;
    }
    bool DeleteKey(RegistryRoot root, const std::string& subkey) override {
        const std::string key = Lower(Full(root, subkey));
        if (refused.count(key)) return false;
        for (auto it = keys.begin(); it != keys.end();) {
            // Matching on key + "\\" deletes descendants only, so deleting "...\tool" leaves a
            // sibling such as "...\toolbox".
            if (*it == key || it->rfind(key + "\\", 0) == 0) {
                values.erase(*it);
                it = keys.erase(it);
            } else {
                ++it;
            }
        }
        // A key that does not exist is also reported as deleted.
        return true;
    }
    RegistryRead CountKeyContents(RegistryRoot root, const std::string& subkey, size_t& valueCount,
                                  size_t& subkeys) override {
        const std::string key = Lower(Full(root, subkey));
        if (!keys.count(key)) return RegistryRead::kMissing;
        const auto k = values.find(key);
        valueCount = k == values.end() ? 0 : k->second.size();
        subkeys = 0;
        for (const std::string& other : keys)
            if (other.rfind(key + "\\", 0) == 0 && other.find('\\', key.size() + 1) == std::string::npos) ++subkeys;
        return RegistryRead::kFound;
    }

private:
    static std::string Full(RegistryRoot root, const std::string& subkey) {
        return std::string(RegistryRootName(root)) + "\\" + subkey;
    }
    void AddKey(const std::string& key) {
        // Every key above exists too, up to the one below the root.
        std::string path = Lower(key);
        for (size_t slash = path.find('\\', 0); slash != std::string::npos; slash = path.find('\\', slash + 1))
            if (path.find('\\') != slash) keys.insert(path.substr(0, slash));
        keys.insert(path);
    }
    const Value* Find(RegistryRoot root, const std::string& subkey, const std::string& name) const {
        const auto k = values.find(Lower(Full(root, subkey)));
        if (k == values.end()) return nullptr;
        const auto v = k->second.find(Lower(name));
        // The pointer points into the map and stays valid only until values changes.
        return v == k->second.end() ? nullptr : &v->second;
    }
};

// Deletes nothing; answers with the outcome set for the path (deleted by
// default) and remembers what it was asked.
class RecordingRemover final : public FileRemover {
public:
    // Keyed by the exact path string, so unlike the registry fake, a path given in a different
    // case gets the default outcome.
    std::map<std::string, RemoveOutcome> outcomes;
    std::vector<std::string> asked;
    std::vector<std::string> unregistered;
    bool unregisterWorks = true;
    bool Unregister(const std::string& path) override {
        unregistered.push_back(path);
        // The path is recorded whether or not the call reports success.
        return unregisterWorks;
    }
    RemoveOutcome Remove(const std::string& path) override {
        asked.push_back(path);
        const auto it = outcomes.find(path);
        return it == outcomes.end() ? RemoveOutcome::kDeleted : it->second;
    }
};

// Shared counts are read from this key under HKEY_LOCAL_MACHINE; value names are file paths.
const std::string kShared = std::string("HKEY_LOCAL_MACHINE\\") + kSharedDllsKey;

TEST(UninstallPlan, SharedCountsDecideWhichFilesGo) {
    TreeRegistry registry;
    registry.PutDword(kShared, "C:\\Windows\\shared3.dll", 3);
    registry.PutDword(kShared, "C:\\Windows\\shared1.dll", 1);
    registry.PutDword(kShared, "C:\\Windows\\zero.dll", 0);
    registry.Put(kShared, "C:\\Windows\\odd.dll", "not a count");
    // UnVantleV.exe stands for the running uninstaller, passed below in lower case, so it must be
    // matched regardless of case.
    registry.PutDword(kShared, "C:\\Windows\\UnVantleV.exe", 1);
    RecordingRemover remover;
    const std::vector<std::string> files = {"C:\\Windows\\shared3.dll", "C:\\Windows\\shared1.dll",
                                            "C:\\Windows\\zero.dll",    "C:\\Windows\\odd.dll",
                                            "C:\\App\\own.exe",         "C:\\Windows\\UnVantleV.exe"};
    remover.outcomes["C:\\Windows\\UnVantleV.exe"] = RemoveOutcome::kDeletedAtRestart;
    UninstallReport report;
    // Registered libraries: unregistered only when they go.
    const std::vector<std::string> registered = {"c:\\windows\\SHARED3.dll", "C:\\Windows\\shared1.dll"};
    RemoveFiles(files, registered, "c:\\windows\\unvantlev.exe", registry, remover, report);

    // Still used by another product: kept with one user less.
    EXPECT_EQ(registry.Text(kShared, "C:\\Windows\\shared3.dll"), "dword:2");
    // The last user (1, or a count already at 0): the count and the file go.
    EXPECT_EQ(registry.Text(kShared, "C:\\Windows\\shared1.dll"), "<none>");
    EXPECT_EQ(registry.Text(kShared, "C:\\Windows\\zero.dll"), "<none>");
    EXPECT_EQ(registry.Text(kShared, "C:\\Windows\\UnVantleV.exe"), "<none>");
    // A count that is no number: the file stays, and the user hears of it.
    EXPECT_EQ(registry.Text(kShared, "C:\\Windows\\odd.dll"), "not a count");
    // The removal order follows the file list; shared3 (still in use) and odd.dll (count
    // unreadable) are never asked for.
    EXPECT_EQ(remover.asked, (std::vector<std::string>{"C:\\Windows\\shared1.dll", "C:\\Windows\\zero.dll",
                                                       "C:\\App\\own.exe", "C:\\Windows\\UnVantleV.exe"}));
    EXPECT_EQ(remover.unregistered, std::vector<std::string>{"C:\\Windows\\shared1.dll"});
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("odd.dll"), std::string::npos);
    // The running uninstaller leaving at the next start asks for no restart.
    EXPECT_TRUE(report.atRestart.empty());
    // A single failure is enough to make the outcome incomplete.
    EXPECT_EQ(ExitFor(report), UninstallExit::kIncomplete);

    // Another file in use does; a file that cannot be deleted is a failure.
    UninstallReport second;
    remover.outcomes["C:\\App\\busy.dll"] = RemoveOutcome::kDeletedAtRestart;
    // The same remover keeps its outcomes map and its asked list from the first call.
    RemoveFiles({"C:\\App\\busy.dll", "C:\\App\\gone.txt"}, {}, "C:\\Windows\\UnVantleV.exe", registry, remover,
                second);
    EXPECT_EQ(second.atRestart, std::vector<std::string>{"C:\\App\\busy.dll"});
    EXPECT_EQ(ExitFor(second), UninstallExit::kRemovedRestartNeeded);
    remover.outcomes["C:\\App\\locked.dll"] = RemoveOutcome::kFailed;
    RemoveFiles({"C:\\App\\locked.dll"}, {}, "", registry, remover, second);
    // The second report now holds both a restart file and a failure; the failure decides, giving
    // kIncomplete.
    EXPECT_EQ(ExitFor(second), UninstallExit::kIncomplete);
    EXPECT_EQ(ExitFor(UninstallReport{}), UninstallExit::kRemoved);

    // A library whose registration cannot be undone still goes, reported.
    remover.unregisterWorks = false;
    UninstallReport third;
    // The library is listed as registered, and unregisterWorks is now false.
    RemoveFiles({"C:\\App\\server.dll"}, {"C:\\App\\server.dll"}, "", registry, remover, third);
    EXPECT_EQ(remover.asked.back(), "C:\\App\\server.dll");
    EXPECT_EQ(third.failures.size(), 1u);
}

TEST(UninstallPlan, RegistryLinesParseOrAreReported) {
    RegistryLine line;
    // The root name matches in any letter case; a tab separates the key path from the value name.
    ASSERT_TRUE(ParseRegistryLine("hkey_local_machine\\Software\\Nalbrook\\Hestrel\tArdeno", line));
    EXPECT_EQ(line.root, RegistryRoot::kLocalMachine);
    EXPECT_EQ(line.subkey, "Software\\Nalbrook\\Hestrel");
    EXPECT_EQ(line.name, "Ardeno");
    EXPECT_FALSE(line.wholeKey);
    // A name of "*" marks the whole key for removal.
    ASSERT_TRUE(ParseRegistryLine("HKEY_CURRENT_USER\\Software\\Tool\t*", line));
    EXPECT_TRUE(line.wholeKey);
    // An empty name after the tab is the key's unnamed default value.
    ASSERT_TRUE(ParseRegistryLine("HKEY_CLASSES_ROOT\\.abc\t", line));
    EXPECT_EQ(line.name, "");

    TreeRegistry registry;
    registry.Put("HKEY_CURRENT_USER\\Software\\Tool", "Keep", "x");
    registry.Put("HKEY_CURRENT_USER\\Software", "Other", "y");
    const std::vector<std::string> malformed = {
        "HKEY_CURRENT_USER\\Software\\Tool",          // no tab
        "HKEY_SOMEWHERE\\Software\\Tool\t*",          // unknown root
        "HKEY_CURRENT_USER\t*",                       // a root itself
        "HKEY_CURRENT_USER\\\t*",                     // nothing below the root
        "HKEY_CURRENT_USER\\Software\\\\Tool\tKeep",  // empty component
        "HKEY_CURRENT_USER\\Software\\Tool\\\tKeep",  // trailing backslash
        "\t",
        "",
    };
    for (const std::string& text : malformed) EXPECT_FALSE(ParseRegistryLine(text, line)) << text;
    UninstallReport report;
    // The same malformed lines given for removal must each give one failure and change nothing.
    RemoveRegistryLines(malformed, registry, report);
    EXPECT_EQ(report.failures.size(), malformed.size());
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software\\Tool", "Keep"), "x");
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software", "Other"), "y");
}

TEST(UninstallPlan, RegistryRemovalStopsAtSharedKeys) {
    const std::string uninstall = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    TreeRegistry registry;
    registry.Put("HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel", "Ardeno", "C:\\App\\Vantle.log");
    registry.Put(uninstall + "\\Ardeno", "DisplayName", "Ardeno");
    registry.PutDword(uninstall + "\\Ardeno", "NoModify", 1);
    registry.Put("HKEY_CURRENT_USER\\Software\\Nalbrook\\Ardeno\\Settings", "Speed", "2");
    registry.Put("HKEY_CURRENT_USER\\Software\\Nalbrook\\Ardeno\\Settings\\Deep", "A", "1");
    registry.Put("HKEY_CURRENT_USER\\Software\\Nalbrook\\Ostel", "Kept", "1");
    registry.Put("HKEY_CURRENT_USER\\Software\\Lone\\Tool", "Value", "v");
    registry.Put("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Ardeno", "x");
    registry.Put("HKEY_LOCAL_MACHINE\\Software", "Machine", "m");
    registry.Put("HKEY_CURRENT_USER\\Software\\Microsoft", "Shared", "s");

    const std::vector<std::string> lines = {
        "HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel\tArdeno",
        uninstall + "\\Ardeno\tDisplayName",
        uninstall + "\\Ardeno\tNoModify",
        "HKEY_CURRENT_USER\\Software\\Nalbrook\\Ardeno\t*",
        "HKEY_CURRENT_USER\\Software\\Lone\\Tool\tValue",
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\tArdeno",
        "HKEY_CURRENT_USER\\Software\\Missing\\Key\tValue",
        // A damaged log must not take the system's keys along.
        "HKEY_LOCAL_MACHINE\\Software\t*",
        "HKEY_CURRENT_USER\\Software\\Microsoft\t*",
        "HKEY_CLASSES_ROOT\\CLSID\t*",
    };
    UninstallReport report;
    // Lines are applied in order, so failures appear in line order.
    RemoveRegistryLines(lines, registry, report);

    // The record and its empty keys up to the line's second level.
    EXPECT_FALSE(registry.HasKey("HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel"));
    // After the last value goes, empty parents are deleted too, but Software, the first level
    // below the root, stays.
    EXPECT_FALSE(registry.HasKey("HKEY_LOCAL_MACHINE\\Software\\Nalbrook"));
    EXPECT_TRUE(registry.HasKey("HKEY_LOCAL_MACHINE\\Software"));
    // The uninstall entry goes; the Uninstall key stays, empty or not.
    EXPECT_FALSE(registry.HasKey(uninstall + "\\Ardeno"));
    EXPECT_TRUE(registry.HasKey(uninstall));
    // A whole key with its subkeys; its parent keeps another product's key.
    EXPECT_FALSE(registry.HasKey("HKEY_CURRENT_USER\\Software\\Nalbrook\\Ardeno\\Settings\\Deep"));
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software\\Nalbrook\\Ostel", "Kept"), "1");
    // Lone\Tool becomes empty and goes, then Lone becomes empty and goes as well.
    EXPECT_FALSE(registry.HasKey("HKEY_CURRENT_USER\\Software\\Lone"));
    // The Run key stays even though its only value was removed.
    EXPECT_TRUE(registry.HasKey("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Ardeno"),
              "<none>");
    EXPECT_EQ(registry.Text("HKEY_LOCAL_MACHINE\\Software", "Machine"), "m");
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software\\Microsoft", "Shared"), "s");
    // The three refused keys are reported; a value already gone is not.
    ASSERT_EQ(report.failures.size(), 3u);
    // The CLSID line is the last of the three refused lines, so its failure is third.
    EXPECT_NE(report.failures[2].find("HKEY_CLASSES_ROOT\\CLSID"), std::string::npos);

    // A deletion the registry refuses is reported and the key stays.
    registry.Put("HKEY_CURRENT_USER\\Software\\Locked\\Key", "V", "1");
    // Stored lower-cased to match the comparison in DeleteValue and DeleteKey.
    registry.refused.insert(Lower("HKEY_CURRENT_USER\\Software\\Locked\\Key"));
    UninstallReport refused;
    RemoveRegistryLines({"HKEY_CURRENT_USER\\Software\\Locked\\Key\tV"}, registry, refused);
    EXPECT_EQ(refused.failures.size(), 1u);
    EXPECT_EQ(registry.Text("HKEY_CURRENT_USER\\Software\\Locked\\Key", "V"), "1");
}

TEST(UninstallPlan, FileTypesGoBackToTheirPreviousValues) {
    TreeRegistry registry;
    // .avi had a type before: its description, icon and "open" come back;
    // "print" was new; "edit" was changed by another program since.
    registry.Put("HKEY_CLASSES_ROOT\\.avi", "", "avifile");
    registry.Put("HKEY_CLASSES_ROOT\\avifile", "", "Ardeno recording");
    registry.Put("HKEY_CLASSES_ROOT\\avifile\\DefaultIcon", "", "C:\\App\\Ardeno.exe,1");
    registry.Put("HKEY_CLASSES_ROOT\\avifile\\shell\\open\\command", "", "\"C:\\App\\Ardeno.exe\" \"%1\"");
    registry.Put("HKEY_CLASSES_ROOT\\avifile\\shell\\print\\command", "", "\"C:\\App\\Ardeno.exe\" /p \"%1\"");
    registry.Put("HKEY_CLASSES_ROOT\\avifile\\shell\\edit\\command", "", "other.exe \"%1\"");
    // Each verb is given as name, value before installing, and installed value; an empty earlier
    // value means the verb was new.
    LogFileType avi{".avi", "Video Clip", "Ardeno recording", "", "C:\\App\\Ardeno.exe,1", {}};
    avi.verbs = {{"open", "mplayer.exe \"%1\"", "\"C:\\App\\Ardeno.exe\" \"%1\""},
                 {"print", "", "\"C:\\App\\Ardeno.exe\" /p \"%1\""},
                 {"edit", "", "\"C:\\App\\Ardeno.exe\" /e \"%1\""}};
    // .tkm was new: everything of it goes, the extension's key too.
    registry.Put("HKEY_CLASSES_ROOT\\.tkm", "", "tkmfile");
    registry.Put("HKEY_CLASSES_ROOT\\tkmfile", "", "Ardeno stream");
    registry.Put("HKEY_CLASSES_ROOT\\tkmfile\\shell\\open\\command", "", "\"C:\\App\\Ardeno.exe\" \"%1\"");
    // The second field, holding the description before installing, is empty here, so the type
    // counts as new.
    LogFileType tkm{".tkm", "", "Ardeno stream", "", "", {{"open", "", "\"C:\\App\\Ardeno.exe\" \"%1\""}}};
    // A damaged log naming another place of the classes root.
    LogFileType bad{"..\\CLSID", "", "x", "", "", {}};
    UninstallReport report;
    RestoreFileTypes({avi, tkm, bad}, registry, report);

    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\avifile", ""), "Video Clip");
    EXPECT_FALSE(registry.HasKey("HKEY_CLASSES_ROOT\\avifile\\DefaultIcon"));
    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\avifile\\shell\\open\\command", ""), "mplayer.exe \"%1\"");
    EXPECT_FALSE(registry.HasKey("HKEY_CLASSES_ROOT\\avifile\\shell\\print"));
    // The edit command no longer equals the installed value, so it is left as the other program
    // set it.
    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\avifile\\shell\\edit\\command", ""), "other.exe \"%1\"");
    // The extension keeps pointing at its ProgID, whose description was restored.
    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\.avi", ""), "avifile");
    EXPECT_FALSE(registry.HasKey("HKEY_CLASSES_ROOT\\tkmfile"));
    EXPECT_FALSE(registry.HasKey("HKEY_CLASSES_ROOT\\.tkm"));
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("CLSID"), std::string::npos);

    // An extension that names another program's ProgID by now keeps it.
    registry.Put("HKEY_CLASSES_ROOT\\.m4v", "", "otherfile");
    registry.Put("HKEY_CLASSES_ROOT\\otherfile", "", "Other player's video");
    LogFileType m4v{".m4v", "", "Ardeno stream", "", "", {}};
    // The report from above is reused, so its failure count is not checked again.
    RestoreFileTypes({m4v}, registry, report);
    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\.m4v", ""), "otherfile");
    // Neither the extension nor the other program's ProgID is touched.
    EXPECT_EQ(registry.Text("HKEY_CLASSES_ROOT\\otherfile", ""), "Other player's video");
}

TEST(UninstallPlan, TextsAreTheAuthorsWithFallbacks) {
    // Entries that are empty, or missing past the end, fall back to built-in texts; %s becomes the
    // product name, or the log path for the damaged-log text.
    const std::vector<std::string> given = {"Remove %s", "Really remove %s?", "", "", "", "Log %s is damaged"};
    const UninstallTexts texts = MakeUninstallTexts(given, "Nalbrook Ardeno 2.1", "C:\\App\\Vantle.log");
    EXPECT_EQ(texts.title, "Remove Nalbrook Ardeno 2.1");
    EXPECT_EQ(texts.confirm, "Really remove Nalbrook Ardeno 2.1?");
    // The fallback for the empty third entry still names the product.
    EXPECT_EQ(texts.done, "Nalbrook Ardeno 2.1 has been removed from this computer.");
    EXPECT_EQ(texts.unreadable, "Log C:\\App\\Vantle.log is damaged");
    // A log that ended before its texts.
    EXPECT_EQ(MakeUninstallTexts({}, "", "x.log").title, "Uninstall the program");

    UninstallReport report;
    // With no failures and nothing waiting for a restart, the "done" text is shown.
    EXPECT_EQ(ClosingMessage(texts, report), texts.done);
    report.atRestart.push_back("C:\\App\\busy.dll");
    EXPECT_EQ(ClosingMessage(texts, report), texts.restart);
    for (int i = 0; i < 20; ++i) report.failures.push_back("Cannot delete f" + std::to_string(i));
    const std::string message = ClosingMessage(texts, report);
    // Failures take precedence over a pending restart: the message opens with the "incomplete"
    // text.
    EXPECT_EQ(message.rfind(texts.incomplete, 0), 0u);
    EXPECT_NE(message.find("Cannot delete f14"), std::string::npos);
    EXPECT_EQ(message.find("Cannot delete f15"), std::string::npos);
    // Only the first 15 failures are listed; the remaining 5 are counted instead.
    EXPECT_NE(message.find("(and 5 more)"), std::string::npos);
}

}  // namespace
}  // namespace ardeno::installer
