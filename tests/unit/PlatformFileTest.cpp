/*
 * Exercises File and the write helpers against real files under ARDENO_TEST_WORK, each test in a
 * fresh folder made by WorkDir. File is opened, positioned and read, then closed or reopened, and
 * each step is checked against the known bytes written beforehand. Other tests cover refusal of
 * non-regular files, DOS packing of the modification time, the outcomes of WriteNewFile, and the
 * environment switch for DebugOutput. POSIX calls such as mkfifo, utimes and setenv set up the
 * cases.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "tests/unit/FileSizeLimit.h"

namespace ardeno {
namespace {

// Removing the folder first means a rerun starts empty, and the distinct name per test keeps tests
// from sharing files.
std::string WorkDir(const char* name) {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "platform" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(PlatformFile, ReadsSeeksAndReadsAtWithoutMovingThePosition) {
    std::string path = WorkDir("read") + "/data.bin";
    std::vector<uint8_t> bytes(10000);
    // Neighbouring bytes differ, so a read from a shifted offset fails the memcmp.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));

    File file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 10000u);

    uint8_t buffer[16];
    ASSERT_TRUE(file.Seek(4990));
    EXPECT_EQ(file.Read(buffer, 8), 8u);
    // Read advances the position by the count it returned: 4990 + 8 = 4998.
    EXPECT_EQ(file.Tell(), 4998u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + 4990, 8));

    EXPECT_EQ(file.ReadAt(100, buffer, 16), 16u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + 100, 16));
    EXPECT_EQ(file.Tell(), 4998u);

    // Reads near and past the end are short, never beyond the data.
    EXPECT_EQ(file.ReadAt(9995, buffer, 16), 5u);
    // Only 10000 - 9995 = 5 bytes remain, and those are the ones returned.
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + 9995, 5));
    EXPECT_EQ(file.ReadAt(10000, buffer, 16), 0u);
    // An offset far beyond the size also returns 0 bytes.
    EXPECT_EQ(file.ReadAt(uint64_t{1} << 62, buffer, 16), 0u);
    ASSERT_TRUE(file.Seek(9998));
    // Only 10000 - 9998 = 2 bytes remain, and the position stops at the end.
    EXPECT_EQ(file.Read(buffer, 16), 2u);
    EXPECT_EQ(file.Tell(), 10000u);

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Once closed, Size reports 0 and reads return nothing.
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.ReadAt(0, buffer, 16), 0u);
}

TEST(PlatformFile, RefusesMissingFilesDirectoriesAndPipes) {
    std::string dir = WorkDir("refuse");
    File file;
    EXPECT_FALSE(file.Open(dir + "/missing.avi"));
    EXPECT_FALSE(file.Open(dir));
    // A pipe without a writer must not block the open.
    std::string fifo = dir + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The expected result is a plain false, returned without waiting for a writer.
    EXPECT_FALSE(file.Open(fifo));
    EXPECT_FALSE(file.IsOpen());
    // A NUL in the path would name the file before it.
    ASSERT_TRUE(WriteWholeFile(dir + "/a", "x", 1));
    // The length of 4 keeps the NUL inside the string, and "a" exists, so a success would mean the
    // path had been cut at the NUL.
    EXPECT_FALSE(file.Open(dir + std::string("/a\0b", 4)));

    // Sentinel values show that a failed lookup leaves both outputs unchanged.
    uint16_t date = 0x1234, time = 0x5678;
    EXPECT_FALSE(File::LastWriteDosDateTime(dir + "/missing.avi", date, time));
    EXPECT_EQ(date, 0x1234);
    EXPECT_EQ(time, 0x5678);
    // WriteWholeFile does not create missing folders.
    EXPECT_FALSE(WriteWholeFile(dir + "/no/such/folder/x.bin", "x", 1));
}

TEST(PlatformFile, ReopeningReplacesTheHandle) {
    std::string dir = WorkDir("reopen");
    ASSERT_TRUE(WriteWholeFile(dir + "/a.bin", "AAAA", 4));
    ASSERT_TRUE(WriteWholeFile(dir + "/b.bin", "BBBBBB", 6));
    File file;
    ASSERT_TRUE(file.Open(dir + "/a.bin"));
    ASSERT_TRUE(file.Seek(2));
    // The second Open is made without Close; the position drops back to 0 and Size reports the new
    // file.
    ASSERT_TRUE(file.Open(dir + "/b.bin"));
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Size(), 6u);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'B');
}

TEST(PlatformFile, LastWriteTimePacksAsDosWords) {
    std::string path = WorkDir("dosdate") + "/stamp.bin";
    ASSERT_TRUE(WriteWholeFile(path, "x", 1));

    // The modification time is set to a known local time so the packed words can be predicted.
    // tm_mon counts from 0, and tm_isdst -1 lets mktime decide daylight saving.
    struct tm local = {};
    local.tm_year = 2009 - 1900;
    local.tm_mon = 1;  // February
    local.tm_mday = 28;
    local.tm_hour = 23;
    local.tm_min = 47;
    local.tm_sec = 39;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    ASSERT_NE(when, time_t(-1));
    // Access and modification times are both set to the same instant.
    struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));

    uint16_t date = 0, time = 0;
    ASSERT_TRUE(File::LastWriteDosDateTime(path, date, time));
    // DOS date layout: day in bits 0-4, month 1-12 in bits 5-8, years since 1980 in bits 9-15.
    EXPECT_EQ(date, 28 | 2 << 5 | (2009 - 1980) << 9);
    // DOS time keeps seconds halved in bits 0-4, so 39 becomes 19, with minutes in bits 5-10 and
    // hours in bits 11-15.
    EXPECT_EQ(time, 39 / 2 | 47 << 5 | 23 << 11);

    // Before 1980 the packed form cannot hold the date.
    local = {};
    local.tm_year = 1975 - 1900;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    when = mktime(&local);
    struct timeval old[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), old));
    EXPECT_FALSE(File::LastWriteDosDateTime(path, date, time));
}

TEST(PlatformFile, WriteWholeFileReplacesContents) {
    std::string path = WorkDir("write") + "/out.bin";
    ASSERT_TRUE(WriteWholeFile(path, "longer contents", 15));
    // The shorter second write truncates; no tail of the first contents remains.
    ASSERT_TRUE(WriteWholeFile(path, "short", 5));
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
    // A null pointer with length 0 is accepted and leaves an empty file.
    ASSERT_TRUE(WriteWholeFile(path, nullptr, 0));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(PlatformFile, WriteNewFileTellsUnopenedFromFailedWrites) {
    std::string dir = WorkDir("outcome");
    EXPECT_EQ(WriteNewFile(dir + "/new.bin", "abc", 3), WriteOutcome::kWritten);
    EXPECT_EQ(std::filesystem::file_size(dir + "/new.bin"), 3u);
    EXPECT_EQ(WriteNewFile("", "x", 1), WriteOutcome::kNotOpened);
    // A directory path cannot be opened for writing, so this is kNotOpened rather than kFailed.
    EXPECT_EQ(WriteNewFile(dir, "x", 1), WriteOutcome::kNotOpened);
    EXPECT_EQ(WriteNewFile(dir + "/no/such/folder/x.bin", "x", 1), WriteOutcome::kNotOpened);
    // A NUL would cut the path short: "x" must not be written.
    EXPECT_EQ(WriteNewFile(dir + std::string("/x\0.bin", 7), "x", 1), WriteOutcome::kNotOpened);
    // Checks that the name up to the NUL was not created either.
    EXPECT_FALSE(std::filesystem::exists(dir + "/x"));
    // Opens, but no byte can be written.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(WriteNewFile("/dev/full", "x", 1), WriteOutcome::kFailed);
        EXPECT_FALSE(WriteWholeFile("/dev/full", "x", 1));
    }
}

// Under a file size limit the kernel writes part of the data and refuses
// the rest: a short write is no success.
TEST(PlatformFile, WriteNewFileReportsAWriteCutShort) {
    std::string path = WorkDir("short") + "/limited.bin";
    const std::vector<uint8_t> bytes(10000, 0x5A);
    // The lambda's return value becomes the status; 11 and 12 tell which of the two expectations
    // broke.
    const int status = ardeno::testutil::RunUnderFileSizeLimit(4096, [&] {
        // A write of exactly the limit, 4096 bytes, must succeed.
        if (WriteNewFile(path, bytes.data(), 4096) != WriteOutcome::kWritten) return 11;
        // 10000 bytes exceed the 4096 limit, so only part is written and the outcome must be
        // kFailed.
        return WriteNewFile(path, bytes.data(), bytes.size()) == WriteOutcome::kFailed ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::filesystem::file_size(path), 4096u) << "the part written stays";
}

TEST(PlatformFile, DebugOutputGoesToStderrOnlyWhenAskedFor) {
    // Clearing the variable first keeps a value from the runner's environment out of the silent
    // case.
    unsetenv("ARDENO_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    DebugOutput("Error in GetBits");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    setenv("ARDENO_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    DebugOutput("Error in Get1Bit");
    // DebugOutput appends a newline to the message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in Get1Bit\n");
    // Removing the variable again keeps later tests silent.
    unsetenv("ARDENO_DEBUG_OUTPUT");
}

}  // namespace
}  // namespace ardeno
