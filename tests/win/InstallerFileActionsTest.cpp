// Writing, dating, replacing and deleting installed files under Wine: the
// target is replaced only by complete content, a target in use waits for
// the next start of Windows, deleted files take their empty folders along.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "installer/actions/AnsiText.h"
#include "installer/actions/FileActions.h"
#include "installer/actions/TempFolder.h"

namespace ardeno::installer {
namespace {

std::string ReadFile(const std::string& path) {
    // Binary mode keeps CR and LF bytes as they are. A file that cannot be opened reads as
    // "<missing>".
    std::ifstream file(Wide(path).c_str(), std::ios::binary);
    if (!file) return "<missing>";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, before the next line
    // runs.
    std::ofstream(Wide(path).c_str(), std::ios::binary) << text;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Names lists the entries other than "." and "..", in the order the search gives them. It returns
// an empty list for a missing folder.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The file's last-write time as DOS date (high word) and time (low word).
uint32_t DosDateTimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A missing file gives 0, which no packaged date equals.
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    FILETIME local;
    // DOS times carry no zone. The last-write time is turned into local time first, so
    // kPackagedDate matches only if the writer set it as local time.
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    WORD date = 0, time = 0;
    FileTimeToDosDateTime(&local, &date, &time);
    return uint32_t{date} << 16 | time;
}

// The date word holds years since 1980 in bits 9 and up, the month in bits 5–8 and the day in bits
// 0–4. The time word holds hours from bit 11, minutes from bit 5 and seconds halved. Here the date
// word is 29<<9 | 7<<5 | 14 = 15086 and the time word is 10<<11 | 30<<5 | 6 = 21446.
constexpr uint32_t kPackagedDate = uint32_t{(2009 - 1980) << 9 | 7 << 5 | 14} << 16 | (10 << 11 | 30 << 5 | 12 / 2);

// The producer returns `problem`. An empty problem means success, and a non-empty one becomes the
// failure message, as the damaged-package test shows.
ContentProducer Content(std::string text, std::string problem = {}) {
    return [text, problem](ByteSink& sink) {
        // Two pieces, as an extraction writes chunk by chunk.
        const size_t half = text.size() / 2;
        if (!sink.Write(text.data(), half) || !sink.Write(text.data() + half, text.size() - half))
            return std::string("write failed");
        return problem;
    };
}

class FileActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.Create());
        root_ = temp_.Path() + "\xE9\x8C\xB2 files";  // every call goes through the wide functions
        // These texts make up the folder error message checked in the folder test.
        texts_.cannotCreate = [](const std::string& folder) { return "Cannot make " + folder; };
        texts_.hint = "Check the target.";
        // Every delayed move is recorded as a from-to pair in short names. Returning
        // `acceptDelayedMoves_` lets a test choose between the system's move and the WININIT.INI
        // fallback.
        schedule_.delayMove = [this](const std::wstring& from, const std::wstring& to) {
            moves_.push_back({Narrow(from), Narrow(to)});
            return acceptDelayedMoves_;
        };
        // WININIT.INI lives in the temporary folder, so no system file is touched.
        schedule_.wininitPath = temp_.Path() + "WININIT.INI";
    }
    // Remove must succeed, so a file left behind, or a handle left open, fails the test.
    void TearDown() override { EXPECT_TRUE(temp_.Remove()); }

    // Delayed moves and WININIT lines use short names, so the tests compare against those.
    std::string ShortName(const std::string& path) {
        wchar_t shortPath[MAX_PATH] = {};
        GetShortPathNameW(Wide(path).c_str(), shortPath, MAX_PATH);
        return Narrow(shortPath);
    }

    TempFolder temp_;
    std::string root_;
    FolderErrorTexts texts_;
    RestartSchedule schedule_;
    std::vector<std::pair<std::string, std::string>> moves_;
    bool acceptDelayedMoves_ = true;
};

TEST_F(FileActionsTest, WritesTheVerifiedContentIntoNewFoldersWithThePackagedDate) {
    const std::string target = root_ + "\\a\\b\\tool.exe";
    FileWriteResult result = WriteInstalledFile(target, kPackagedDate, Content("new content"), texts_, schedule_);
    ASSERT_EQ(result.outcome, FileWriteOutcome::kWritten) << result.message;
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_EQ(DosDateTimeOf(target), kPackagedDate);
    // Only the target is left, so the temporary used for writing is gone.
    EXPECT_EQ(Names(root_ + "\\a\\b"), std::vector<std::string>{"tool.exe"});  // no temporary left

    // A read-only target is replaced too, and loses the attribute.
    SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_READONLY);
    result = WriteInstalledFile(target, kPackagedDate, Content("newer"), texts_, schedule_);
    ASSERT_EQ(result.outcome, FileWriteOutcome::kWritten) << result.message;
    EXPECT_EQ(ReadFile(target), "newer");
    EXPECT_FALSE(GetFileAttributesW(Wide(target).c_str()) & FILE_ATTRIBUTE_READONLY);
    // The target was free, so it was replaced at once and no delayed move was made.
    EXPECT_TRUE(moves_.empty());
}

TEST_F(FileActionsTest, ContentThatFailsLeavesTheOldTargetIntact) {
    ASSERT_TRUE(CreateDirectoryW(Wide(root_).c_str(), nullptr));
    const std::string target = root_ + "\\data.bin";
    WriteText(target, "old");
    SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_READONLY);
    const FileWriteResult result =
        WriteInstalledFile(target, kPackagedDate, Content("half of it", "The package is damaged."), texts_, schedule_);
    EXPECT_EQ(result.outcome, FileWriteOutcome::kFailed);
    EXPECT_EQ(result.message, "The package is damaged.");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_TRUE(GetFileAttributesW(Wide(target).c_str()) & FILE_ATTRIBUTE_READONLY);
    // The half-written temporary was removed, and only the untouched target is left.
    EXPECT_EQ(Names(root_), std::vector<std::string>{"data.bin"});

    // A reader that throws: the error passes on, nothing else changes.
    const ContentProducer throwing = [](ByteSink& sink) -> std::string {
        // The exception is thrown after part of the content has been written, so the temporary
        // exists when the error passes on.
        sink.Write("part", 4);
        throw std::runtime_error("Volume 2 is missing.");
    };
    EXPECT_THROW(WriteInstalledFile(target, kPackagedDate, throwing, texts_, schedule_), std::runtime_error);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(root_), std::vector<std::string>{"data.bin"});
    // The read-only attribute is cleared so TearDown can delete the file.
    SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileActionsTest, AFolderThatCannotBeMadeIsReportedWithTheSystemsReason) {
    ASSERT_TRUE(CreateDirectoryW(Wide(root_).c_str(), nullptr));
    // A file named "plain" blocks the folder of the same name.
    WriteText(root_ + "\\plain", "a file where a folder should go");
    const FileWriteResult result =
        WriteInstalledFile(root_ + "\\plain\\sub\\x.txt", kPackagedDate, Content("x"), texts_, schedule_);
    EXPECT_EQ(result.outcome, FileWriteOutcome::kFailed);
    // The message is built as the cannotCreate text for the first folder that fails, then two
    // spaces and "(", then the system's reason, then ")", two CRs and the hint.
    const std::string start = "Cannot make " + root_ + "\\plain  (";
    EXPECT_EQ(result.message.substr(0, start.size()), start) << result.message;
    // The message must be longer than both ends together, so the system's reason is not empty.
    EXPECT_GT(result.message.size(), start.size() + std::string(")\r\rCheck the target.").size());
    // 20 is the length of ")\r\rCheck the target.": one bracket, two CRs and a 17-character hint.
    EXPECT_EQ(result.message.substr(result.message.size() - 20), ")\r\rCheck the target.");
    // Neither "sub" nor the file was made.
    EXPECT_EQ(Names(root_), std::vector<std::string>{"plain"});
}

TEST_F(FileActionsTest, ATargetInUseIsReplacedAtTheNextStart) {
    ASSERT_TRUE(CreateDirectoryW(Wide(root_).c_str(), nullptr));
    const std::string target = root_ + "\\running.exe";
    WriteText(target, "old");
    // Opened with read sharing only, so the target can be neither replaced nor deleted while this
    // handle is held.
    HANDLE open = CreateFileW(Wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);

    FileWriteResult result = WriteInstalledFile(target, kPackagedDate, Content("new"), texts_, schedule_);
    // The new content waits in a file beside the target whose name starts with "vnt". The old
    // target is left as it was.
    ASSERT_EQ(result.outcome, FileWriteOutcome::kReplacedAtRestart) << result.message;
    EXPECT_EQ(ReadFile(target), "old");
    // root_.size() + 1 skips the backslash after the folder.
    const std::string pendingName = result.pendingPath.substr(root_.size() + 1);
    EXPECT_EQ(pendingName.substr(0, 3), "vnt") << result.pendingPath;
    EXPECT_EQ(ReadFile(result.pendingPath), "new");
    EXPECT_EQ(DosDateTimeOf(result.pendingPath), kPackagedDate);
    // One delayed move, from the pending file to the target, both in short names.
    ASSERT_EQ(moves_.size(), 1u);
    EXPECT_EQ(moves_[0].first, ShortName(result.pendingPath));
    EXPECT_EQ(moves_[0].second, ShortName(target));

    // The delayed move refused: a line in WININIT.INI, beside those there.
    acceptDelayedMoves_ = false;
    // An existing line is placed there first, so the test shows the new line is appended after it.
    WritePrivateProfileStringW(L"Rename", L"C:\\OTHER.DLL", L"C:\\VNT1.TMP", Wide(schedule_.wininitPath).c_str());
    result = WriteInstalledFile(target, kPackagedDate, Content("newer"), texts_, schedule_);
    ASSERT_EQ(result.outcome, FileWriteOutcome::kReplacedAtRestart) << result.message;
    std::vector<wchar_t> section(4096);
    // The section comes back as key=value strings, each ending in NUL. The returned length leaves
    // out the list's final extra NUL.
    const DWORD length =
        GetPrivateProfileSectionW(L"Rename", section.data(), 4096, Wide(schedule_.wininitPath).c_str());
    const std::wstring lines(section.data(), length);
    // WININIT writes the destination as the key and the source as the value, which is the reverse
    // of delayMove's from-to order.
    const std::wstring expected = L"C:\\OTHER.DLL=C:\\VNT1.TMP" + std::wstring(1, L'\0') + Wide(ShortName(target)) +
                                  L"=" + Wide(ShortName(result.pendingPath)) + L'\0';
    EXPECT_EQ(lines, expected);
    CloseHandle(open);
}

TEST_F(FileActionsTest, DeletingTakesEmptyFoldersAlongOrWaitsForTheNextStart) {
    const std::string deep = root_ + "\\x\\y\\z";
    // An empty string means every folder was made.
    ASSERT_EQ(CreateFolders(deep, texts_), "");
    WriteText(deep + "\\f.txt", "f");
    WriteText(root_ + "\\x\\keep.txt", "k");
    // Deleting f.txt also removes z and y once they are empty. x stays because it still holds
    // keep.txt.
    EXPECT_EQ(DeleteInstalledFile(deep + "\\f.txt", schedule_), DeleteOutcome::kDeleted);
    EXPECT_FALSE(Exists(root_ + "\\x\\y"));
    EXPECT_EQ(Names(root_ + "\\x"), std::vector<std::string>{"keep.txt"});
    // A second delete finds nothing and reports kMissing.
    EXPECT_EQ(DeleteInstalledFile(deep + "\\f.txt", schedule_), DeleteOutcome::kMissing);

    const std::string busy = root_ + "\\x\\keep.txt";
    HANDLE open = CreateFileW(Wide(busy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_EQ(DeleteInstalledFile(busy, schedule_), DeleteOutcome::kDeletedAtRestart);
    ASSERT_EQ(moves_.size(), 1u);
    EXPECT_EQ(moves_[0].first, ShortName(busy));
    // An empty destination makes the delayed move a deletion.
    EXPECT_EQ(moves_[0].second, "");

    acceptDelayedMoves_ = false;
    EXPECT_EQ(DeleteInstalledFile(busy, schedule_), DeleteOutcome::kDeletedAtRestart);
    wchar_t value[MAX_PATH] = {};
    // When the delayed move is refused, the deletion becomes a WININIT line with NUL as the key
    // and the file's short name as the value.
    GetPrivateProfileStringW(L"Rename", L"NUL", L"", value, MAX_PATH, Wide(schedule_.wininitPath).c_str());
    EXPECT_EQ(Narrow(value), ShortName(busy));
    CloseHandle(open);
    // The file stays until the next start, since only a restart carries out the deletion.
    EXPECT_TRUE(Exists(busy));
}

TEST_F(FileActionsTest, ALongRenameSectionKeepsEveryLine) {
    // More than the usual 28,672 bytes of pending lines.
    std::string ini = "[Rename]\r\n";
    // 900 lines of 40 to 44 bytes come to about 39,000 bytes, past that size. The first and last
    // lines prove nothing was cut off.
    for (int i = 0; i < 900; ++i)
        ini += "C:\\FOLDER\\FILE" + std::to_string(i) + ".DLL=C:\\FOLDER\\VNT" + std::to_string(i) + ".TMP\r\n";
    WriteText(schedule_.wininitPath, ini);
    // The new line reads "NUL=C:\GONE.TXT" and must come after all 900 others.
    ASSERT_TRUE(AppendWininitRename(schedule_.wininitPath, L"NUL", L"C:\\GONE.TXT"));
    const std::string written = ReadFile(schedule_.wininitPath);
    EXPECT_NE(written.find("C:\\FOLDER\\FILE0.DLL=C:\\FOLDER\\VNT0.TMP"), std::string::npos);
    EXPECT_NE(written.find("C:\\FOLDER\\FILE899.DLL=C:\\FOLDER\\VNT899.TMP"), std::string::npos);
    EXPECT_NE(written.find("NUL=C:\\GONE.TXT"), std::string::npos);
}

TEST_F(FileActionsTest, TheSystemsDelayedMoveIsRecorded) {
    // The real MoveFileExW: Wine keeps the pending operations where Windows
    // does. The value is put back afterwards.
    const wchar_t* key = L"System\\CurrentControlSet\\Control\\Session Manager";
    // RegGetValueW reports the size in bytes, so it is divided by wchar_t for the length. A
    // missing value gives an empty string.
    auto read = [&] {
        std::vector<wchar_t> data(65536);
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t)), type = 0;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, &type,
                         data.data(), &size) != ERROR_SUCCESS)
            return std::wstring();
        return std::wstring(data.data(), size / sizeof(wchar_t));
    };
    const std::wstring before = read();
    ASSERT_EQ(CreateFolders(root_, texts_), "");
    const std::string busy = root_ + "\\busy.dll";
    WriteText(busy, "b");
    HANDLE open = CreateFileW(Wide(busy).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without a schedule the real system call is used.
    const DeleteOutcome outcome = DeleteInstalledFile(busy);
    // The value is read while the handle is still open, so the deletion has to be delayed.
    const std::wstring after = read();
    CloseHandle(open);
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &handle), ERROR_SUCCESS);
    // The registry is restored before the checks. If there was no value before, it is deleted
    // rather than written empty.
    if (before.empty()) {
        RegDeleteValueW(handle, L"PendingFileRenameOperations");
    } else {
        RegSetValueExW(handle, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(before.data()),
                       static_cast<DWORD>(before.size() * sizeof(wchar_t)));
    }
    RegCloseKey(handle);
    EXPECT_EQ(outcome, DeleteOutcome::kDeletedAtRestart);
    // The pending list is a multi-string, so a search for the short name is enough.
    EXPECT_NE(after.find(Wide(ShortName(busy))), std::wstring::npos) << Narrow(after);
}

TEST(InstallerFolderOf, KeepsTheBackslashOfADriveRootOnly) {
    // The folder loses its trailing backslash, except at a drive root ("C:\") and a share root
    // ("\\server\share\"), where it is kept.
    EXPECT_EQ(FolderOf("C:\\Program Files\\Tool\\tool.exe"), "C:\\Program Files\\Tool");
    EXPECT_EQ(FolderOf("C:\\tool.exe"), "C:\\");
    EXPECT_EQ(FolderOf("\\\\server\\share\\tool.exe"), "\\\\server\\share\\");
}

}  // namespace
}  // namespace ardeno::installer
