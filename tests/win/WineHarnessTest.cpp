// The decoding core in the 64-bit Windows build, under Wine, must give the
// same bytes as the native build on the same recording.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/BitmapFile.h"
#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "recording/AviRecording.h"

using namespace ardeno;

namespace {

// Fixtures are made on the Linux side; Wine maps / to Z:.
std::string Fixture(const char* name) {
    const char* dir = std::getenv("ARDENO_WIN_FIXTURES");
    if (!dir) return {};
    std::string path = std::string("Z:") + dir + "/" + name;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    File f;
    if (!f.Open(path)) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(f.Size()));
    bytes.resize(f.Read(bytes.data(), bytes.size()));
    return bytes;
}

std::wstring Wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class WineHarness : public ::testing::Test {
protected:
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
    std::vector<uint8_t> pixels(static_cast<size_t>(DecodedFrame::StrideFor(info.width)) * info.height);
    DecodedFrame frame{pixels.data(), info.width, info.height, DecodedFrame::StrideFor(info.width)};
    ASSERT_EQ(0, recording.DecodeFrame(recording.FrameBuffer(), size, frame, nullptr));

    const std::vector<uint8_t> native = ReadAll(Fixture("harness-7.bmp"));
    ASSERT_FALSE(native.empty());
    EXPECT_TRUE(EncodeBitmapFile(frame, info.height) == native) << "win64 and native decodes differ";
}

TEST_F(WineHarness, OpenRecordingHoldsTheFileWithoutSharing) {
    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    const std::string path = Fixture("harness.avi");
    ASSERT_EQ(0, recording.OpenRecording(path));
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    recording.CloseRecording();
    h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << "the handle must be released at close";
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

TEST(WineEnvironment, CameraDriveIsRemovable) {
    EXPECT_EQ(static_cast<UINT>(DRIVE_REMOVABLE), GetDriveTypeW(L"E:\\"));
}
