// Our MPEG-4 decoder against FFmpeg's decode of the same pictures: streams
// from FFmpeg's encoder (every vector zero) and from our own whole-sample
// encoder (motion, not-coded macroblocks, escapes), at four sizes up to 80
// macroblock columns. Planes are compared before any post-filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

using namespace ardeno;

namespace {

// Tightened to the minimum measured over the fixtures below (41.08 dB, the
// noise scene at the end of its group; a pure-noise group of ten pictures
// drifts to 37.9 dB, as the integer weights round matrix x Q / 8 down).
constexpr double kMinPsnr = 41.0;

// extra is appended verbatim to the fixture tool's command line.
struct StreamCase {
    int width, height, frames, gop, qscale;
    const char* encoder;
    const char* scene;
    const char* extra;
};

std::string Work() {
    const std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "streampeer";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A missing file yields an empty vector, which fails the size assertion below.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// 255² · n / sq equals 255² / MSE. With n = 4 and sq = 4 the MSE is 1, giving about 48.13 dB;
// identical planes score 99.
double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sq = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = a[i] - b[i];
        sq += d * d;
    }
    return sq == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sq);
}

class StreamPeer : public ::testing::TestWithParam<StreamCase> {};

}  // namespace

TEST_P(StreamPeer, EveryPictureMatchesFfmpeg) {
    const StreamCase c = GetParam();
    const std::string base =
        Work() + "/" + c.encoder + "-" + c.scene + "-" + std::to_string(c.width) + "x" + std::to_string(c.height);
    const std::string stream = base + ".m4v", reference = base + "-ref.yuv";
    char command[1024];
    std::snprintf(command, sizeof command,
                  "%s m4v '%s' --encoder %s --width %d --height %d --frames %d --gop %d --qscale %d "
                  "--scene %s --motion-start 1 --reference '%s' %s > /dev/null",
                  ARDENO_FIXTURE_TOOL, stream.c_str(), c.encoder, c.width, c.height, c.frames, c.gop, c.qscale, c.scene,
                  reference.c_str(), c.extra);
    // The command is shown when the tool fails.
    ASSERT_EQ(0, std::system(command)) << command;
    const std::vector<uint8_t> ref = ReadBytes(reference);
    // The planes are 4:2:0, so each chroma plane is a quarter of luma. At 176x144 that is 25344
    // luma bytes plus 2 · 6336, or 38016 bytes per picture.
    const size_t lumaSize = static_cast<size_t>(c.width) * c.height, chromaSize = lumaSize / 4;
    const size_t pictureSize = lumaSize + 2 * chromaSize;
    // The reference must hold exactly frames pictures, laid out back to back as Y, Cb and Cr.
    ASSERT_EQ(ref.size(), pictureSize * c.frames);

    Mpeg4Decoder decoder;
    RawStream raw(decoder);
    // A positive return means the stream opened.
    ASSERT_GT(raw.OpenRawStream(stream), 0);
    ASSERT_EQ(c.width, decoder.Width());
    ASSERT_EQ(c.height, decoder.Height());
    double minPsnr = 99;
    int nonZeroVectors = 0;
    for (int i = 0; i < c.frames; ++i) {
        int32_t audio = 0, quant = 0;
        uint32_t elapsed = 0;
        // No bitmap is passed. After each call the decoder's planes are compared with the matching
        // slice of the reference.
        ASSERT_GE(raw.DecodeNextPicture(nullptr, &audio, true, false, &elapsed, &quant), 0) << "picture " << i;
        const uint8_t* r = ref.data() + pictureSize * i;
        const double y = Psnr(decoder.PictureY(), r, lumaSize);
        const double cb = Psnr(decoder.PictureCb(), r + lumaSize, chromaSize);
        const double cr = Psnr(decoder.PictureCr(), r + lumaSize + chromaSize, chromaSize);
        // A picture is judged by its worst plane.
        const double worst = std::min({y, cb, cr});
        minPsnr = std::min(minPsnr, worst);
        EXPECT_GE(worst, kMinPsnr) << "picture " << i << " (Y " << y << ", Cb " << cb << ", Cr " << cr << ")";
        for (int32_t m = 0; m < decoder.MacroblockCount(); ++m) {
            int32_t x = 0, v = 0;
            decoder.LastVector(m, x, v);
            // An odd component is reported as a half-sample vector.
            EXPECT_EQ(0, x % 2) << "half-sample vector in picture " << i << ", macroblock " << m;
            EXPECT_EQ(0, v % 2) << "half-sample vector in picture " << i << ", macroblock " << m;
            // Counts macroblocks with any nonzero component, summed over all pictures.
            if (x || v) ++nonZeroVectors;
        }
    }
    int32_t audio = 0, quant = 0;
    uint32_t elapsed = 0;
    // Once the last picture is decoded, the next call must return -1.
    EXPECT_EQ(-1, raw.DecodeNextPicture(nullptr, &audio, true, false, &elapsed, &quant)) << "no picture after the last";
    if (std::string(c.encoder) == "own") {
        EXPECT_GT(nonZeroVectors, 0) << "the motion search found no motion";
    }
    std::printf("[ measured ] %s %dx%d: min PSNR %.2f dB over %d pictures\n", c.encoder, c.width, c.height, minPsnr,
                c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StreamPeer,
    ::testing::Values(StreamCase{176, 144, 24, 12, 4, "ffmpeg", "moving", ""},
                      StreamCase{320, 240, 18, 6, 6, "ffmpeg", "noise", ""},
                      StreamCase{640, 480, 12, 6, 5, "ffmpeg", "detail", ""},
                      StreamCase{1280, 720, 8, 4, 8, "ffmpeg", "colour", ""},
                      StreamCase{176, 144, 24, 12, 4, "own", "moving", "--fcode 1 --dquant"},
                      StreamCase{320, 240, 16, 8, 6, "own", "colour", "--fcode 2 --search 8"},
                      StreamCase{640, 480, 8, 4, 3, "own", "moving", "--fcode 3 --search 8 --stuffing"},
                      StreamCase{1280, 720, 6, 3, 8, "own", "colour", "--fcode 2 --search 4 --dquant"}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        // Names such as own_colour_320x240 must be unique. The fixture files use the same fields,
        // so two cases sharing encoder, scene and size would also overwrite each other's stream.
        return std::string(info.param.encoder) + "_" + info.param.scene + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });
