/*
 * Tests MappedFile through its alignment constants and through mapping windows of a file at
 * aligned offsets. A refused window must leave the previous view readable, and Close or a failed
 * Open must leave nothing open. Each test uses a fresh directory from WorkDir and writes its file
 * with WriteWholeFile before Open. MapView returns a pointer and fills a message when it refuses.
 * Missing files, empty files, directories, FIFOs and paths containing a NUL must all fail to open,
 * the FIFO without blocking.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/MappedFile.h"

namespace ardeno {
namespace {

std::string WorkDir(const char* name) {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "mappedfile" / name;
    // Removing the old directory first stops leftovers from an earlier run, such as an existing
    // FIFO, from making mkfifo or WriteWholeFile fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The i / 251 term stops the byte sequence from repeating every 256 bytes, so a window mapped
    // at the wrong page offset compares unequal.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 251);
    return bytes;
}

TEST(MappedFile, GranularityIsAMultipleOfTheViewAlignment) {
    uint32_t alignment = MappedFile::ViewAlignment();
    uint32_t granularity = MappedFile::AllocationGranularity();
    ASSERT_GT(alignment, 0u);
    // The allocation granularity is at least 64 KiB and a whole number of view alignments.
    EXPECT_GE(granularity, 65536u);
    EXPECT_EQ(granularity % alignment, 0u);
}

TEST(MappedFile, MapsViewsAtAlignedOffsetsAndRefusesOthers) {
    uint32_t page = MappedFile::ViewAlignment();
    std::string path = WorkDir("views") + "/data.bin";
    // Three full pages plus 100 bytes, so the last window is shorter than a page.
    std::vector<uint8_t> bytes = Pattern(3 * page + 100);
    ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));

    MappedFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), bytes.size());

    std::string message;
    const uint8_t* first = file.MapView(0, page, message);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(0, std::memcmp(first, bytes.data(), page));
    // The short last window.
    const uint8_t* last = file.MapView(3 * uint64_t{page}, 100, message);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(file.View(), last);
    EXPECT_EQ(0, std::memcmp(last, bytes.data() + 3 * page, 100));

    // Misaligned, past the end, longer than the file, empty: refused with a
    // message, and the previous view stays readable.
    struct Bad {
        uint64_t offset;
        size_t length;
    } bad[] = {
        {1, 10}, {page / 2, 10},         {4 * uint64_t{page}, 10}, {3 * uint64_t{page}, 101}, {0, bytes.size() + 1},
        {0, 0},  {uint64_t{1} << 40, 10}};
    for (const Bad& b : bad) {
        message.clear();
        EXPECT_EQ(file.MapView(b.offset, b.length, message), nullptr) << b.offset << " " << b.length;
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(file.View(), last);
        // The earlier view's last byte is still readable after each refusal.
        EXPECT_EQ(last[99], bytes[3 * page + 99]);
    }

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // After Close the size reads 0 and MapView fails. A second Close still returns true.
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.View(), nullptr);
    EXPECT_EQ(file.MapView(0, 10, message), nullptr);
    EXPECT_TRUE(file.Close());
}

TEST(MappedFile, RefusesMissingEmptyDirectoryAndFifoWithoutBlocking) {
    std::string dir = WorkDir("refuse");
    MappedFile file;
    EXPECT_FALSE(file.Open(dir + "/missing.bin"));
    EXPECT_FALSE(file.Open(dir));
    ASSERT_TRUE(WriteWholeFile(dir + "/empty.bin", "", 0));
    EXPECT_FALSE(file.Open(dir + "/empty.bin"));
    std::string fifo = dir + "/fifo";
    // With no writer attached, a blocking open on the FIFO would hang, so the five-second limit
    // catches it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(fifo));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(file.IsOpen());

    // A failed open after a good one leaves nothing open.
    uint8_t byte = 7;
    ASSERT_TRUE(WriteWholeFile(dir + "/one.bin", &byte, 1));
    // The path has an embedded NUL and a length of 11, so anything that used it as a C string
    // would open one.bin instead of refusing.
    EXPECT_FALSE(file.Open(dir + std::string("/one.bin\0.x", 11))) << "a NUL would name one.bin";
    ASSERT_TRUE(file.Open(dir + "/one.bin"));
    std::string message;
    const uint8_t* view = file.MapView(0, 1, message);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 7);
    // A failed Open after a successful one closes the earlier file and drops its view.
    EXPECT_FALSE(file.Open(dir + "/missing.bin"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.View(), nullptr);
}

}  // namespace
}  // namespace ardeno
