// ardeno-cli on stream recordings made by the fixture tool: the JSON
// values, pictures as bitmaps and raw planes, key-picture seeks, sound and
// elapsed time, and a recording larger than 4 GiB.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/unit/CliRunner.h"

namespace {

namespace fs = std::filesystem;

using cli_test::CliRun;
using cli_test::Slurp;

std::string Work() {
    return cli_test::WorkFolder("clistream");
}

CliRun Cli(const std::string& args) {
    return cli_test::RunCli(Work(), args);
}

std::string Fixture(const std::string& name, const std::string& kindAndOptions) {
    const std::string path = Work() + "/" + name;
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " " + kindAndOptions.substr(0, 3) + " '" + path +
                                "' " + kindAndOptions.substr(3) + " > /dev/null";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return path;
}

bool Has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

}  // namespace

TEST(CliStream, InfoCountsPicturesKeyPicturesSoundAndElapsedTime) {
    const std::string m4v = Fixture("plain.m4v", "m4v --width 176 --height 144 --frames 12 --gop 4");
    CliRun r = Cli("info '" + m4v + "' --json");
    ASSERT_EQ(0, r.status) << r.err;
    for (const char* expected : {"\"kind\": \"m4v\"", "\"width\": 176", "\"height\": 144", "\"pictures\": 12",
                                 "\"elapsedCentiseconds\": 0", "\"audioBytes\": 0", "\"keyPictures\": [0, "}) {
        EXPECT_TRUE(Has(r.out, expected)) << expected << "\n" << r.out;
    }

    // Three groups of ten pictures across several mapping windows, with
    // sound in front of every picture.
    const std::string tkm =
        Fixture("sound.tkm", "tkm --width 320 --height 240 --frames 30 --gop 10 --scene noise --audio 16000");
    r = Cli("info '" + tkm + "' --json");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "\"kind\": \"tkm\"")) << r.out;
    EXPECT_TRUE(Has(r.out, "\"pictures\": 30")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"audioBytes\": 0,")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"elapsedCentiseconds\": 0,")) << r.out;
    const size_t keys = r.out.find("\"keyPictures\": [");
    ASSERT_NE(std::string::npos, keys);
    const std::string list = r.out.substr(keys, r.out.find(']', keys) - keys);
    EXPECT_EQ(2, std::count(list.begin(), list.end(), ',')) << "three key pictures: " << list;
}

TEST(CliStream, FrameYuvAndSeek) {
    const std::string path = Fixture("pictures.m4v", "m4v --width 160 --height 96 --frames 8 --gop 4 --scene colour");
    const std::string bmp = Work() + "/p5.bmp", yuv = Work() + "/all.yuv";
    CliRun r = Cli("frame '" + path + "' 5 '" + bmp + "' --deblock 1");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(54u + 160u * 3u * 96u, Slurp(bmp).size());
    EXPECT_NE(0, Cli("frame '" + path + "' 8 '" + bmp + "'").status) << "there is no picture 8";
    EXPECT_NE(0, Cli("frame '" + path + "' 1 '" + bmp + "' --deblock 3").status);

    ASSERT_EQ(0, Cli("yuv '" + path + "' '" + yuv + "'").status);
    EXPECT_EQ(8u * 160u * 96u * 3u / 2u, Slurp(yuv).size());
    ASSERT_EQ(0, Cli("yuv '" + path + "' '" + yuv + "' --frames 3").status);
    EXPECT_EQ(3u * 160u * 96u * 3u / 2u, Slurp(yuv).size());

    r = Cli("seek '" + path + "' 0");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("0\n", r.out) << "the first key picture lies in the first kilobyte";
    r = Cli("seek '" + path + "' 100000");
    EXPECT_EQ("0\n", r.out) << "a target past the end finds nothing";
    EXPECT_EQ("-1\n", Cli("seek '" + path + "' 3000000").out) << "targets of 2 GiB and more fail";
    EXPECT_NE(0, Cli("meta '" + path + "' --csv").status) << "meta is for AVI recordings";
}

TEST(CliStream, RecordingsLargerThan4GiBDecodeThrough) {
    struct statvfs fsInfo {};
    ASSERT_EQ(0, statvfs(Work().c_str(), &fsInfo));
    if (static_cast<double>(fsInfo.f_bavail) * fsInfo.f_frsize < 2e9) GTEST_SKIP() << "not enough disk room";
    // About 4.3 GB of skipped packets, sparse on disk, in front of picture 3.
    const std::string path = Fixture("huge.tkm",
                                     "tkm --width 64 --height 48 --frames 6 --gop 3 --sparse-gap "
                                     "4300000000 --sparse-at 3");
    ASSERT_GT(fs::file_size(path), 4300000000ull);
    // Picture 5 lies beyond 4 GiB: decoding reaches it through the gap.
    const std::string yuv = Work() + "/huge.yuv";
    const CliRun r = Cli("yuv '" + path + "' '" + yuv + "'");
    fs::remove(path);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(6u * 64u * 48u * 3u / 2u, fs::file_size(yuv));
}
