// The decoding core in the 64-bit Windows build, under Wine, must give the
// same bytes as the native build on the same recording.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/BitmapFile.h"
#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"
#include "platform/Profile.h"
#include "platform/Utf16.h"
#include "recording/AviRecording.h"

using namespace ardeno;

namespace {

// Fixtures are made on the Linux side; Wine maps / to Z:.
std::string Fixture(const char* name) {
    // Returns empty when the variable is unset, and SetUp uses that to skip. With /home/f and
    // harness.avi the result is Z:\home\f\harness.avi.
    const char* dir = std::getenv("ARDENO_WIN_FIXTURES");
    if (!dir) return {};
    std::string path = std::string("Z:") + dir + "/" + name;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The buffer is sized from File::Size, then shrunk to the count Read returns. A file that does not
// open gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path) {
    File f;
    if (!f.Open(path)) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(f.Size()));
    bytes.resize(f.Read(bytes.data(), bytes.size()));
    return bytes;
}

// UTF-8 to UTF-16, for calling the wide Win32 functions directly on the same path.
std::wstring Wide(const std::string& s) {
    std::wstring wide;
    Utf8ToUtf16(s, wide);
    return wide;
}

class WineHarness : public ::testing::Test {
protected:
    // Skips every test of this fixture when the fixtures folder is not named.
    void SetUp() override {
        if (Fixture("harness.avi").empty()) GTEST_SKIP() << "ARDENO_WIN_FIXTURES is not set (run through make test)";
    }
};

}  // namespace

TEST_F(WineHarness, FrameDecodesToTheSameBitmapAsTheNativeBuild) {
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    ASSERT_EQ(0, recording.OpenRecording(Fixture("harness.avi")));
    const RecordingInfo& info = recording.Info();
    ASSERT_EQ(40, info.frameCount);
    ASSERT_EQ(320, info.width);
    ASSERT_EQ(240, info.height);

    uint32_t offset = 0, size = 0;
    ASSERT_EQ(0, recording.ReadFrame(7, recording.FrameBuffer(), &offset, &size));
    // The buffer is one stride per row times the height, matching the DecodedFrame built on it
    // below.
    std::vector<uint8_t> pixels(static_cast<size_t>(DecodedFrame::StrideFor(info.width)) * info.height);
    DecodedFrame frame{pixels.data(), info.width, info.height, DecodedFrame::StrideFor(info.width)};
    ASSERT_EQ(0, recording.DecodeFrame(recording.FrameBuffer(), size, frame, nullptr));

    const std::vector<uint8_t> native = ReadAll(Fixture("harness-7.bmp"));
    ASSERT_FALSE(native.empty());
    // The decoded frame 7 is encoded as a bitmap file and compared byte for byte with the native
    // build's file.
    EXPECT_TRUE(EncodeBitmapFile(frame, info.height) == native) << "win64 and native decodes differ";
}

TEST_F(WineHarness, OpenRecordingHoldsTheFileWithoutSharing) {
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    const std::string path = Fixture("harness.avi");
    ASSERT_EQ(0, recording.OpenRecording(path));
    // A second open that shares only reading must be refused while the recording is open, and it
    // must succeed once CloseRecording has run.
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    recording.CloseRecording();
    h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << "the handle must be released at close";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A folder named in Chinese, with an accent and a character outside the
// basic plane (a surrogate pair in UTF-16): every file function reaches the
// same file, under the name Windows itself sees; a path that is not valid
// UTF-8 reaches none.
TEST_F(WineHarness, UnicodePathsReachEveryFileFunction) {
    // The folder name is given as UTF-8 bytes to the library's functions. The next line builds the
    // same name independently in UTF-16 for the direct Win32 checks.
    const std::string folder = Fixture("Zeitraffer \xE4\xB8\xAD\xC3\xA9 \xF0\x9F\x98\x80");
    const std::wstring folderW = Wide(Fixture("Zeitraffer ")) + L"\x4E2D\x00E9 \xD83D\xDE00";
    const std::string clip = folder + "\\clip.bin";
    // Clears what an earlier run may have left, so the folder and files are made fresh.
    DeleteFileW((folderW + L"\\clip.bin").c_str());
    DeleteFileW((folderW + L"\\Ardeno.ini").c_str());
    RemoveDirectoryW(folderW.c_str());

    ASSERT_TRUE(CreateFolder(folder));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folderW.c_str()));
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    ASSERT_EQ(WriteOutcome::kWritten, WriteNewFile(clip, bytes.data(), bytes.size()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folderW + L"\\clip.bin").c_str()));
    EXPECT_EQ(bytes, ReadAll(clip));
    uint16_t date = 0, time = 0;
    EXPECT_TRUE(File::LastWriteDosDateTime(clip, date, time));
    {
        MappedFile mapped;
        ASSERT_TRUE(mapped.Open(clip));
        std::string message;
        const uint8_t* view = mapped.MapView(0, bytes.size(), message);
        ASSERT_NE(nullptr, view) << message;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), view));
    }
    ProfileFile profile(folder + "\\Ardeno.ini");
    ASSERT_TRUE(profile.WriteInt("Player", "Speed", -12));
    EXPECT_EQ(-12, profile.ReadInt("Player", "Speed", 5));
    EXPECT_EQ(5, profile.ReadInt("Player", "Sp\xC3", 5)) << "a key that is not UTF-8 is not looked up";

    // 0xC3 is a UTF-8 lead byte with no continuation byte after it, so this path is not valid
    // UTF-8. Each function below must refuse it.
    const std::string invalid = folder + "\\bad\xC3.bin";
    EXPECT_EQ(WriteOutcome::kNotOpened, WriteNewFile(invalid, "x", 1));
    File file;
    EXPECT_FALSE(file.Open(invalid));
    MappedFile mapped;
    EXPECT_FALSE(mapped.Open(invalid));
    EXPECT_FALSE(CreateFolder(folder + "\\sub\xC3"));

    EXPECT_TRUE(DeleteFileW((folderW + L"\\clip.bin").c_str()));
    EXPECT_TRUE(DeleteFileW((folderW + L"\\Ardeno.ini").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(folderW.c_str())) << "nothing else was created in the folder";
}

TEST(WineEnvironment, CameraDriveIsRemovable) {
    // The prefix's E: drive must report as removable.
    EXPECT_EQ(static_cast<UINT>(DRIVE_REMOVABLE), GetDriveTypeW(L"E:\\"));
}
