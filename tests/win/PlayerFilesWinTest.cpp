// The Win32 side of the player's file functions: creation times, whole-file
// saving through MoveFileExW, the system's reason for a failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/FileSystem.h"
#include "platform/PathWin32.h"
#include "platform/Utf16.h"
#include "player/PlayList.h"
#include "player/SaveNames.h"

namespace ardeno {
namespace {

// Converts UTF-8 test paths to UTF-16 for the wide Win32 calls below.
std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    Utf8ToUtf16(utf8, wide);
    return wide;
}

// Reads at most 4096 bytes in one ReadFile call; resize(got) trims the buffer to what was read. An
// unopenable file yields "<missing>", so content checks fail with a visible value.
std::string ReadAll(const std::string& pathUtf8) {
    HANDLE handle = CreateFileW(Wide(pathUtf8).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return "<missing>";
    std::string text(4096, '\0');
    DWORD got = 0;
    ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(handle);
    text.resize(got);
    return text;
}

// True for folders as well as files, because any valid attribute set counts.
bool Exists(const std::string& pathUtf8) {
    return GetFileAttributesW(Wide(pathUtf8).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class PlayerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::string base;
        Utf16ToUtf8(temp, base);
        // A Japanese folder name: every call must go through the wide functions.
        dir_ = base + "ardeno-files-" + std::to_string(GetCurrentProcessId()) + "-\xE9\x8C\xB2\xE7\x94\xBB\\";
        ASSERT_TRUE(CreateFolder(dir_));
    }
    // RemoveDirectoryW removes only empty folders, so the files and the folder named
    // tkfrm00002.jpg must go before dir_. Each call's failure is ignored because a test may not
    // have created that entry.
    void TearDown() override {
        for (const char* name : {"tkfrm00001.jpg", "tkfrm00002.jpg", "\xEB\x85\xB9\xED\x99\x94.avi"}) {
            std::wstring path = Wide(dir_ + name);
            DeleteFileW(path.c_str());
        }
        RemoveDirectoryW(Wide(dir_ + "tkfrm00002.jpg").c_str());
        RemoveDirectoryW(Wide(dir_).c_str());
    }
    std::string dir_;
};

TEST_F(PlayerFiles, SavesReplacesAndReadsCreationTimes) {
    const std::string target = dir_ + "tkfrm00001.jpg";
    SaveResult result = SaveFileWhole(target, "first", 5);
    ASSERT_TRUE(result.saved) << result.reason;
    // The second save must replace the first: "new" is shorter than "first", so leftover bytes
    // would show in ReadAll.
    result = SaveFileWhole(target, "new", 3);
    ASSERT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_FALSE(Exists(target + ".part"));

    const std::string recording = dir_ + "\xEB\x85\xB9\xED\x99\x94.avi";
    ASSERT_TRUE(SaveFileWhole(recording, "x", 1).saved);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns units, so 600 * 10000000 is ten minutes. int64_t{600} keeps
    // 6000000000 from overflowing a 32-bit int.
    const int64_t nowTime = static_cast<int64_t>((uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    SystemCreationTimes times;
    PlayList list(times);
    ASSERT_EQ(list.Add(recording), AddOutcome::kAdded);
    EXPECT_GT(list.Entry(0).creationTime, nowTime - int64_t{600} * 10000000);
    EXPECT_LE(list.Entry(0).creationTime, nowTime);
}

TEST_F(PlayerFiles, AFailedSaveLeavesNoPartAndSaysWhy) {
    SaveResult result = SaveFileWhole(dir_ + "missing\\tkfrm00001.jpg", "x", 1);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.reason.empty());
    // The reason must be the system's message text, not a bare "error N" code.
    EXPECT_EQ(result.reason.find("error "), std::string::npos) << "the system's text: " << result.reason;

    // A folder holding the target's name makes the save fail after its data is written, and the
    // check that follows requires that no ".part" file is left behind.
    ASSERT_TRUE(CreateFolder(dir_ + "tkfrm00002.jpg"));
    result = SaveFileWhole(dir_ + "tkfrm00002.jpg", "x", 1);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_FALSE(Exists(dir_ + "tkfrm00002.jpg.part"));
}

}  // namespace
}  // namespace ardeno

// Paths beyond MAX_PATH reach the file functions in their extended form,
// cleaned up the way the system would have done it; short ones unchanged.
TEST(PathWin32, LongPathsGetTheExtendedPrefix) {
    std::wstring path;
    ASSERT_TRUE(ardeno::Utf8PathToWin32("C:\\short\\x.avi", path));
    EXPECT_EQ(L"C:\\short\\x.avi", path);
    // 3 + 150 + 4 + 150 + 6 = 313 characters, beyond MAX_PATH. The ".." cancels the a-folder and
    // "/" becomes "\", giving the expected \\?\C:\bbb…\x.avi.
    const std::string deep = "C:\\" + std::string(150, 'a') + "\\..\\" + std::string(150, 'b') + "/x.avi";
    ASSERT_TRUE(ardeno::Utf8PathToWin32(deep, path));
    EXPECT_EQ(L"\\\\?\\C:\\" + std::wstring(150, L'b') + L"\\x.avi", path);
    const std::string unc = "\\\\server\\share\\" + std::string(260, 'c');
    ASSERT_TRUE(ardeno::Utf8PathToWin32(unc, path));
    EXPECT_EQ(L"\\\\?\\UNC\\server\\share\\" + std::wstring(260, L'c'), path);
    // An empty path is refused.
    EXPECT_FALSE(ardeno::Utf8PathToWin32("", path));
}
