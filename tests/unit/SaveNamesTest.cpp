/*
 * Tests the frame-saving helpers. ProposedFrameName builds a frame's file name in the recording's
 * folder from the recording kind and position, and SaveFileWhole writes a buffer to a path and
 * reports the outcome in a SaveResult with a reason text. Each test gets a fresh work folder and
 * reads or writes whole files in binary mode. The test expects every outcome, including failures,
 * to leave no ".part" file behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/SaveNames.h"
#include "tests/unit/FileSizeLimit.h"

namespace ardeno {
namespace {

namespace fs = std::filesystem;

// Any leftovers from an earlier run are removed first, so the folder starts empty and the file
// count check after a save is exact.
fs::path WorkDir(const char* name) {
    fs::path dir = fs::path(ARDENO_TEST_WORK) / "save_names" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes, whitespace included; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next call reads or replaces it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SaveNames, ProposesTheFramesNameInTheRecordingsFolder) {
    // AVI recordings give decimal positions padded to five digits and a .jpg name.
    EXPECT_EQ(ProposedFrameName(rkAvi, "D:\\DCIM\\clip.avi", 42), "D:\\DCIM\\tkfrm00042.jpg");
    EXPECT_EQ(ProposedFrameName(rkAvi, "D:\\DCIM\\clip.avi", 1), "D:\\DCIM\\tkfrm00001.jpg");
    EXPECT_EQ(ProposedFrameName(rkAvi, "D:\\DCIM\\clip.avi", 100000), "D:\\DCIM\\tkfrm100000.jpg")
        << "the number grows past five digits";
    EXPECT_EQ(ProposedFrameName(rkM4v, "D:\\clip.m4v", 7), "D:\\tkfrm00007.bmp");
    // TKM recordings use lowercase hex padded to six digits: 6699 is 0x1a2b, giving 001a2b, with a
    // .bmp name.
    EXPECT_EQ(ProposedFrameName(rkTkm, "D:\\REC\\clip.tkm", 6699), "D:\\REC\\tkfrm001a2b.bmp");
    EXPECT_EQ(ProposedFrameName(rkTkm, "D:\\REC\\clip.tkm", 0x1234abcd), "D:\\REC\\tkfrm1234abcd.bmp");
    EXPECT_EQ(ProposedFrameName(rkTkm, "D:\\REC\\clip.tkm", int64_t{0x1234abcd99}), "D:\\REC\\tkfrm1234abcd99.bmp")
        << "a position past 4 GiB keeps its high digits";
    EXPECT_EQ(ProposedFrameName(rkAvi, "/media/cam/clip.avi", 3), "/media/cam/tkfrm00003.jpg");
    // The folder part ends at the last slash, backslash or drive colon; a bare name keeps no
    // folder.
    EXPECT_EQ(ProposedFrameName(rkAvi, "C:clip.avi", 3), "C:tkfrm00003.jpg");
    EXPECT_EQ(ProposedFrameName(rkAvi, "clip.avi", 3), "tkfrm00003.jpg");
    const std::string folder = "D:\\" + std::string(280, 'x') + "\\\xE9\x8C\xB2\xE7\x94\xBB\\";
    EXPECT_EQ(ProposedFrameName(rkAvi, folder + "clip.avi", 5), folder + "tkfrm00005.jpg");
    // rkNone proposes no name at all.
    EXPECT_EQ(ProposedFrameName(rkNone, "D:\\clip.avi", 5), "");
}

TEST(SaveNames, SavesWholeFilesAndReplacesAnOldOne) {
    fs::path dir = WorkDir("saves");
    fs::path target = dir / "tkfrm00042.jpg";
    std::vector<char> bytes(100000);
    // The i * 7 pattern makes shifted or dropped bytes show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    SaveResult result = SaveFileWhole(target.string(), bytes.data(), bytes.size());
    ASSERT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(ReadAll(target), std::string(bytes.begin(), bytes.end()));

    // The old file is far longer than the new one, so truncation failure would leave a visible
    // tail.
    WriteText(target, std::string(300000, 'o'));
    result = SaveFileWhole(target.string(), "new", 3);
    ASSERT_TRUE(result.saved) << result.reason;
    EXPECT_EQ(ReadAll(target), "new") << "a longer old file leaves no tail";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(SaveNames, AFailedSaveLeavesNoPartAndSaysWhy) {
    fs::path dir = WorkDir("failures");

    // The folder does not exist: nothing can be created.
    SaveResult result = SaveFileWhole((dir / "missing" / "tkfrm00001.jpg").string(), "x", 1);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.reason, std::strerror(ENOENT));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // The target's name is taken by a folder: the write succeeds, the rename
    // over it fails.
    fs::create_directory(dir / "tkfrm00002.jpg");
    result = SaveFileWhole((dir / "tkfrm00002.jpg").string(), "x", 1);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(fs::is_directory(dir / "tkfrm00002.jpg"));
    EXPECT_FALSE(fs::exists(dir / "tkfrm00002.jpg.part"));

    // The write is cut short (a file size limit, as on a full card): the old
    // file stays whole and no part of the new one is left.
    fs::path target = dir / "tkfrm00003.jpg";
    WriteText(target, "old frame");
    const std::vector<char> bytes(20000, 'n');
    // The lambda returns 11 on an unexpected success and 12 on a reason other than EFBIG's text,
    // so status 0 means the write failed for the size limit.
    const int status = ardeno::testutil::RunUnderFileSizeLimit(4096, [&] {
        SaveResult cut = SaveFileWhole(target.string(), bytes.data(), bytes.size());
        if (cut.saved) return 11;
        return cut.reason == std::strerror(EFBIG) ? 0 : 12;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(target), "old frame");
    EXPECT_FALSE(fs::exists(dir / "tkfrm00003.jpg.part"));
}

}  // namespace
}  // namespace ardeno
