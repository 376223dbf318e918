/*
 * Exercises the install log in both directions: InstallLogWriter writes a sample installation into
 * a TextSink, SplitLines cuts the result at CR LF, and ReadInstallLog parses it back, asking
 * FakeFiles which listed files still exist. The tests check the exact line layout, how much
 * survives a cut or a bad number, and how a previous component selection is applied and then
 * written out again. They also check the day numbering of release dates, and how ChooseLogPath
 * picks a log name and decides whether the previous log should be deleted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installer/core/InstallLog.h"

namespace ardeno::installer {
namespace {

// Exists answers yes only for paths put in present, matched exactly, letter case included.
class FakeFiles final : public FileExistence {
public:
    std::set<std::string> present;
    bool Exists(const std::string& path) override { return present.count(path) != 0; }
};

// Cuts at each CR LF; a trailing piece with no line end is not returned, and the EXPECT flags it,
// so a log must end in CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// A whole log as an installation writes it.
std::string SampleLog() {
    // The writer appends to sink.text, which is read out after the last EndSection.
    TextSink sink;
    InstallLogWriter log(sink);
    LogIdentity id{"Vendor Product 1.2", DayNumber(2026, 3, 9), "Vendor", "Product", "1.2"};
    // A common folder is written with a leading *, and each component's selected and required
    // flags become S, R, SR or an empty line.
    log.WriteHead(id, {"t59", "", "t61", "t62", "t63", "t64"}, "\"C:\\Program Files\\P\\clean.exe\" /all",
                  {{"%APPFOLDER%", "Program folder", "C:\\Program Files\\P", false},
                   {"%APPCOMMONFOLDER%", "Shared", "C:\\Common\\P", true}},
                  {{"Player", true, false}, {"Codecs", false, true}, {"Extra", false, false}, {"Both", true, true}});
    log.WriteFile("C:\\Program Files\\P\\Ardeno.exe");
    // A .HLP file also adds its .gid sibling on the next line, as the expected output shows.
    log.WriteFile("C:\\Program Files\\P\\Help.HLP");
    log.WritePath("C:\\Menu\\Ardeno.lnk");
    log.EndSection();
    // WriteRegistry closes its own section with %%%, so no EndSection follows it.
    log.WriteRegistry(
        {"HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel\tProduct", "HKEY_CURRENT_USER\\Software\\P\t*"});
    // A file type is written as its extension and four more lines, then three lines per verb
    // (name, previous command, new command), and is closed by a single %.
    log.WriteFileType({".avi",
                       "Video",
                       "Ardeno recording",
                       "",
                       "C:\\P\\Ardeno.exe,0",
                       {{"open", "", "\"C:\\P\\Ardeno.exe\" \"%1\""}, {"play", "old play", "new play"}}});
    // A file type without verbs still gets its closing %.
    log.WriteFileType({".tkm", "", "Stream", "", "", {}});
    log.EndSection();
    log.WritePath("C:\\Program Files\\P\\codec.dll");
    log.EndSection();
    return sink.text;
}

TEST(InstallerLogicLog, WritesEverySectionInOrder) {
    const std::vector<std::string> lines = SplitLines(SampleLog());
    // lines[3] and lines[4] are comments taken from the output itself, checked below only for
    // their leading "; ". The release day is written as three lines, year, month and day, rebuilt
    // from its day number.
    const std::vector<std::string> expected = {
        "; Quorvex Installation Log",
        "; Please do not delete or alter this file.",
        "; It is needed whenever you want to update or uninstall Vendor Product 1.2",
        lines[3],
        lines[4],
        "1",
        "Vendor Product 1.2",
        "2026",
        "3",
        "9",
        "Vendor",
        "Product",
        "1.2",
        "t59",
        "",
        "t61",
        "t62",
        "t63",
        "t64",
        "\"C:\\Program Files\\P\\clean.exe\" /all",
        "2",
        "%APPFOLDER%",
        "Program folder",
        "C:\\Program Files\\P",
        "%APPCOMMONFOLDER%",
        "Shared",
        "*C:\\Common\\P",
        "4",
        "Player",
        "S",
        "Codecs",
        "R",
        "Extra",
        "",
        "Both",
        "SR",
        "C:\\Program Files\\P\\Ardeno.exe",
        "C:\\Program Files\\P\\Help.HLP",
        "C:\\Program Files\\P\\Help.gid",
        "C:\\Menu\\Ardeno.lnk",
        "%%%",
        "HKEY_LOCAL_MACHINE\\Software\\Nalbrook\\Hestrel\tProduct",
        "HKEY_CURRENT_USER\\Software\\P\t*",
        "%%%",
        ".avi",
        "Video",
        "Ardeno recording",
        "",
        "C:\\P\\Ardeno.exe,0",
        "open",
        "",
        "\"C:\\P\\Ardeno.exe\" \"%1\"",
        "play",
        "old play",
        "new play",
        "%",
        ".tkm",
        "",
        "Stream",
        "",
        "",
        "%",
        "%%%",
        "C:\\Program Files\\P\\codec.dll",
        "%%%",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(lines[3].substr(0, 2), "; ");
    EXPECT_EQ(lines[4].substr(0, 2), "; ");

    // A line break inside a text would shift every later line.
    TextSink sink;
    InstallLogWriter log(sink);
    // A CR LF pair becomes two spaces and a lone LF one space, so the head keeps its line count;
    // day number 0 is written as the first day of the count.
    log.WriteHead({"Bad\r\nTitle", 0, "", "Bad\nName", ""}, {}, "", {}, {});
    const std::vector<std::string> bad = SplitLines(sink.text);
    // Twenty-two is the head's length with every list empty, which a stray line break would
    // change.
    ASSERT_EQ(bad.size(), 22u);
    EXPECT_EQ(bad[6], "Bad  Title");
    EXPECT_EQ(bad[7] + "-" + bad[8] + "-" + bad[9], "1899-12-30");
    EXPECT_EQ(bad[11], "Bad Name");
}

TEST(InstallerLogicLog, ReadsBackWhatWasWritten) {
    // Help.gid is not marked present, so the read drops it even though the writer logged it.
    FakeFiles files;
    files.present = {"C:\\Program Files\\P\\Ardeno.exe", "C:\\Menu\\Ardeno.lnk", "C:\\Program Files\\P\\Help.HLP"};
    // LF line ends and extra comments are read the same.
    std::string text = "\n; another tool's note\n\n" + SampleLog();
    // Reading goes through the comments and the LF ends exactly as it would through a clean log.
    const PreviousInstallation log = ReadInstallLog(text, files);
    EXPECT_TRUE(log.complete);
    ASSERT_TRUE(log.identityRead);
    EXPECT_EQ(log.identity.productTitle, "Vendor Product 1.2");
    EXPECT_EQ(log.identity.releaseDay, DayNumber(2026, 3, 9));
    EXPECT_EQ(log.identity.product, "Product");
    EXPECT_EQ(log.uninstallerTexts, (std::vector<std::string>{"t59", "", "t61", "t62", "t63", "t64"}));
    EXPECT_EQ(log.uninstallCommand, "\"C:\\Program Files\\P\\clean.exe\" /all");
    ASSERT_EQ(log.folders.size(), 2u);
    EXPECT_FALSE(log.folders[0].common);
    EXPECT_EQ(log.folders[1].path, "C:\\Common\\P");
    EXPECT_TRUE(log.folders[1].common);
    ASSERT_EQ(log.components.size(), 4u);
    EXPECT_TRUE(log.components[0].selected && !log.components[0].required);
    EXPECT_TRUE(!log.components[1].selected && log.components[1].required);
    EXPECT_TRUE(log.components[3].selected && log.components[3].required);
    EXPECT_EQ(log.files, (std::vector<std::string>{"C:\\Program Files\\P\\Ardeno.exe", "C:\\Program Files\\P\\Help.HLP",
                                                   "C:\\Menu\\Ardeno.lnk"}))
        << "only the files that still exist";
    EXPECT_EQ(log.registryLines.size(), 2u);
    ASSERT_EQ(log.fileTypes.size(), 2u);
    EXPECT_EQ(log.fileTypes[0].newIcon, "C:\\P\\Ardeno.exe,0");
    ASSERT_EQ(log.fileTypes[0].verbs.size(), 2u);
    EXPECT_EQ(log.fileTypes[0].verbs[1].previousCommand, "old play");
    EXPECT_TRUE(log.fileTypes[1].verbs.empty());
    EXPECT_EQ(log.registered, (std::vector<std::string>{"C:\\Program Files\\P\\codec.dll"}));

    // The selection comes back: "S" selects what the user may change, "S"
    // or "R" marks previously installed.
    std::vector<Component> components(5);
    // The fifth component, absent from the log, stands for one that is new in this package.
    const char* names[] = {"Player", "Codecs", "Extra", "Both", "New"};
    for (size_t i = 0; i < components.size(); ++i) {
        components[i].name = names[i];
        components[i].userMayChange = true;
    }
    // Both is recorded as SR but cannot be changed, so ApplyPreviousComponents leaves its
    // selection alone yet still marks it as previously installed.
    components[3].userMayChange = false;
    ApplyPreviousComponents(components, log.components);
    // Required is set only for LogComponents and reset afterwards; Extra was logged with no flags,
    // so an R here shows that the current flags are written, not the log's.
    components[2].required = true;
    const std::vector<LogComponent> entries = LogComponents(components);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[0].selected && !entries[0].required);
    EXPECT_TRUE(!entries[2].selected && entries[2].required);
    EXPECT_EQ(entries[4].name, "New");
    components[2].required = false;
    EXPECT_TRUE(components[0].selected && components[0].previouslyInstalled);
    EXPECT_TRUE(!components[1].selected && components[1].previouslyInstalled);
    EXPECT_TRUE(!components[2].selected && !components[2].previouslyInstalled);
    EXPECT_TRUE(!components[3].selected && components[3].previouslyInstalled) << "a fixed one keeps its selection";
    EXPECT_FALSE(components[4].previouslyInstalled);
}

TEST(InstallerLogicLog, AReadErrorKeepsWhatWasRead) {
    FakeFiles files;
    files.present = {"C:\\Program Files\\P\\Ardeno.exe"};
    const std::string whole = SampleLog();
    // Cut inside the files section: identity, folders, components and the
    // files up to the cut are kept.
    const size_t cut = whole.find("Help.gid");
    // Only the first program file is marked present, so Help.HLP is dropped even though it was
    // read before the cut.
    PreviousInstallation log = ReadInstallLog(whole.substr(0, cut), files);
    EXPECT_FALSE(log.complete);
    EXPECT_TRUE(log.identityRead);
    EXPECT_EQ(log.folders.size(), 2u);
    EXPECT_EQ(log.components.size(), 4u);
    EXPECT_EQ(log.files, (std::vector<std::string>{"C:\\Program Files\\P\\Ardeno.exe"}));
    EXPECT_TRUE(log.registryLines.empty());

    // A bad number stops the reading there.
    std::string badMonth = whole;
    // The first "\r\n3\r\n" in the log is the month line; a word there stops the identity, and
    // nothing after it is read.
    badMonth.replace(badMonth.find("\r\n3\r\n"), 5, "\r\nMarch\r\n");
    log = ReadInstallLog(badMonth, files);
    EXPECT_FALSE(log.identityRead);
    EXPECT_TRUE(log.folders.empty());
    std::string badCount = whole;
    // The five replaced characters are the component count line with its ends, so only the 4 turns
    // into -4; the read ends after the folders.
    badCount.replace(badCount.find("\r\n4\r\nPlayer"), 5, "\r\n-4\r\n");
    log = ReadInstallLog(badCount, files);
    EXPECT_EQ(log.folders.size(), 2u);
    EXPECT_TRUE(log.components.empty());
    EXPECT_TRUE(log.files.empty());

    // Another format, or nothing at all.
    EXPECT_FALSE(ReadInstallLog("; comment\r\n2\r\n", files).identityRead);
    EXPECT_FALSE(ReadInstallLog("", files).identityRead);

    // Every cut reads without fault and never more than the whole log.
    for (size_t n = 0; n + 2 < whole.size(); n += 3) {
        const PreviousInstallation part = ReadInstallLog(whole.substr(0, n), files);
        EXPECT_FALSE(part.complete) << n;
        // The whole log holds two file types, so no prefix may yield more.
        EXPECT_LE(part.fileTypes.size(), 2u);
    }
}

TEST(InstallerLogicLog, ReleaseDaysCountFrom30December1899) {
    EXPECT_EQ(DayNumber(1899, 12, 30), 0);
    EXPECT_EQ(DayNumber(1900, 1, 1), 2);
    EXPECT_EQ(DayNumber(2000, 1, 1), 36526);
    // The leap day is a real day, one before the first of the following month.
    EXPECT_EQ(DayNumber(2024, 2, 29) + 1, DayNumber(2024, 3, 1));
    // Each day number, including negative and very large ones, must survive the round trip through
    // CivilDate and back.
    for (int32_t day : {-700000, -1, 0, 59, 60, 61, 36526, 46090, 2958465}) {
        int y = 0, m = 0, d = 0;
        CivilDate(day, y, m, d);
        EXPECT_EQ(DayNumber(y, m, d), day);
    }
}

TEST(InstallerLogicLog, ChoosesTheLogPath) {
    FakeFiles files;
    // A second installation into the same folder reuses its log.
    LogPathChoice c = ChooseLogPath("c:\\program files\\p\\Vantle3.log", "C:\\Program Files\\P\\", files);
    EXPECT_EQ(c.path, "c:\\program files\\p\\Vantle3.log");
    EXPECT_FALSE(c.deletePrevious);
    // Into another folder: a new log there, the old one goes.
    files.present = {"D:\\Other\\Vantle.log", "D:\\Other\\Vantle2.log"};
    // The plain name and the one numbered 2 already exist there, so number 3 is taken.
    c = ChooseLogPath("C:\\Program Files\\P\\Vantle.log", "D:\\Other", files);
    EXPECT_EQ(c.path, "D:\\Other\\Vantle3.log");
    EXPECT_TRUE(c.deletePrevious);
    // A folder below the application folder is another folder.
    c = ChooseLogPath("D:\\Other\\Sub\\Vantle.log", "D:\\Other", files);
    EXPECT_TRUE(c.deletePrevious);
    // No previous installation.
    files.present.clear();
    // An empty previous path means there was no earlier log, so the plain name goes into the
    // application folder.
    c = ChooseLogPath("", "E:\\App", files);
    EXPECT_EQ(c.path, "E:\\App\\Vantle.log");
    EXPECT_FALSE(c.deletePrevious);
}

}  // namespace
}  // namespace ardeno::installer
