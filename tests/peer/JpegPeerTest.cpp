// Our frame decoder against libjpeg-turbo (accurate integer DCT, no fancy
// upsampling) on every frame of fixture recordings of several sizes, scenes
// and qualities; ffprobe must read the same recordings with the same frame
// count and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "recording/AviRecording.h"
#include "tools/JpegLib.h"

using namespace ardeno;

namespace {

// Thresholds tightened to what our decoder achieves on these fixtures
// (measured minimum PSNR 42.11 dB, maximum mean absolute difference 2.000).
// The difference is a bias, not noise: our transform's final shift and the
// colour divisions truncate where libjpeg-turbo rounds, so a flat red
// channel can sit exactly 2 levels below the peer's.
constexpr double kMinPsnr = 42.0;
// Both limits apply to each channel of each frame on its own, not to averages over frames.
constexpr double kMaxMeanAbsDiff = 2.0;

// One fixture: picture size, JPEG quality and frame count, plus a scene name passed to the tool.
struct Case {
    int width, height, quality, frames;
    const char* scene;
};

// create_directories does nothing when the directory already exists, so calling this for each case
// is harmless.
std::string Work() {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "peer";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The file name comes from scene, size and quality, so two cases differing only in frame count
// would share one file.
std::string MakeFixture(const Case& c) {
    char name[128];
    // The leading slash joins the name to the directory string returned by Work.
    std::snprintf(name, sizeof name, "/%s-%dx%d-q%d.avi", c.scene, c.width, c.height, c.quality);
    const std::string path = Work() + name;
    char command[512];
    std::snprintf(command, sizeof command,
                  "%s avi '%s' --width %d --height %d --quality %d --frames %d --scene %s --motion-start 3",
                  ARDENO_FIXTURE_TOOL, path.c_str(), c.width, c.height, c.quality, c.frames, c.scene);
    // A nonzero exit gives an empty path, which the test asserts against.
    if (std::system(command) != 0) return {};
    return path;
}

// pub must stay first, so that the jpeg_error_mgr pointer in cinfo.err can be cast back to
// ErrorManager in error_exit.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg-turbo's decode of the same bytes, BGR rows of width * 3 bytes.
bool PeerDecode(const uint8_t* data, size_t size, std::vector<uint8_t>& out, int& width, int& height) {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    cinfo.err = jpeg_std_error(&error.pub);
    // libjpeg reports fatal errors through error_exit; jumping back here replaces its default
    // exit. The lambda captures nothing, so it converts to a function pointer.
    error.pub.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); };
    jpeg_create_decompress(&cinfo);
    // Any later libjpeg error lands here, and the decoder is destroyed before the call returns
    // false.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // BGR output makes channel index c mean the same in both buffers, as the comparison loop
    // assumes.
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    // Rows are packed at width * 3 with no padding, unlike our bitmap.
    out.assign(static_cast<size_t>(width) * height * 3, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // One scanline is read per call, straight into its place in out.
        JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

class JpegPeer : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(JpegPeer, EveryFrameMatchesLibjpegTurbo) {
    const Case c = GetParam();
    const std::string path = MakeFixture(c);
    ASSERT_FALSE(path.empty()) << "fixture tool failed";

    FrameMetadata metadata;
    JpegDecoder decoder(&metadata);
    AviRecording recording(decoder, metadata);
    // 0 means the recording opened.
    ASSERT_EQ(0, recording.OpenRecording(path));
    const RecordingInfo& info = recording.Info();
    ASSERT_EQ(c.frames, info.frameCount);

    // The stride may exceed width * 3, so our rows are read through bitmap.Row.
    const ptrdiff_t stride = DecodedFrame::StrideFor(info.width);
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * info.height);
    DecodedFrame bitmap{pixels.data(), info.width, info.height, stride};
    double minPsnr = 1e9, maxMad = 0;
    for (int32_t i = 0; i < info.frameCount; ++i) {
        uint32_t offset = 0, size = 0;
        // The same frame buffer and size feed both decoders, so they see identical bytes.
        ASSERT_EQ(0, recording.ReadFrame(i, recording.FrameBuffer(), &offset, &size));
        ASSERT_EQ(0, recording.DecodeFrame(recording.FrameBuffer(), size, bitmap, nullptr)) << "frame " << i;
        std::vector<uint8_t> peer;
        int pw = 0, ph = 0;
        ASSERT_TRUE(PeerDecode(recording.FrameBuffer(), size, peer, pw, ph)) << "frame " << i;
        ASSERT_EQ(info.width, pw);
        ASSERT_EQ(info.height, ph);
        for (int channel = 0; channel < 3; ++channel) {
            double sumAbs = 0, sumSq = 0;
            for (int y = 0; y < ph; ++y) {
                const uint8_t* ours = bitmap.Row(y);
                const uint8_t* theirs = peer.data() + static_cast<size_t>(y) * pw * 3;
                for (int x = 0; x < pw; ++x) {
                    // Both buffers index a pixel's channel as x * 3 + channel.
                    const int d = ours[x * 3 + channel] - theirs[x * 3 + channel];
                    sumAbs += std::abs(d);
                    sumSq += d * d;
                }
            }
            const double n = static_cast<double>(pw) * ph;
            const double mad = sumAbs / n;
            const double mse = sumSq / n;
            // Identical channels score 99 rather than infinity. A channel off by 2 everywhere has
            // MSE 4 and gives 10 log10(65025 / 4), about 42.11 dB, which is just above kMinPsnr.
            const double psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
            minPsnr = std::min(minPsnr, psnr);
            maxMad = std::max(maxMad, mad);
            EXPECT_GE(psnr, kMinPsnr) << "frame " << i << " channel " << channel;
            EXPECT_LE(mad, kMaxMeanAbsDiff) << "frame " << i << " channel " << channel;
        }
    }
    // Prints the worst values over all frames and channels, so the thresholds can be checked
    // against them.
    std::printf("[ measured ] %s %dx%d q%d: min PSNR %.2f dB, max mean abs diff %.3f\n", c.scene, c.width, c.height,
                c.quality, minPsnr, maxMad);

    // ffprobe reads the recording as a normal AVI.
    const std::string out = Work() + "/ffprobe.txt";
    // ffprobe decodes the first video stream to count its frames and writes bare CSV, which the
    // fscanf below reads as width, height and count.
    const std::string command =
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=nb_read_frames,width,height -of csv=p=0 '" +
        path + "' > '" + out + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(nullptr, f);
    int fw = 0, fh = 0, fn = 0;
    const int fields = std::fscanf(f, "%d,%d,%d", &fw, &fh, &fn);
    std::fclose(f);
    // All three numbers must parse before any is compared.
    ASSERT_EQ(3, fields);
    EXPECT_EQ(info.width, fw);
    EXPECT_EQ(info.height, fh);
    EXPECT_EQ(c.frames, fn);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegPeer,
                         ::testing::Values(Case{640, 480, 75, 12, "detail"}, Case{640, 480, 95, 8, "colour"},
                                           Case{1280, 1024, 85, 4, "detail"}, Case{1280, 1024, 50, 4, "flat"},
                                           Case{320, 240, 50, 16, "moving"}, Case{320, 240, 90, 10, "noise"},
                                           Case{320, 240, 60, 6, "flat"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Names such as detail_640x480_q75 must be unique across the cases
                             // and use only letters, digits and underscores.
                             return std::string(info.param.scene) + "_" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_q" + std::to_string(info.param.quality);
                         });
