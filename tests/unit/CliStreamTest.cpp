// ardeno-cli on stream recordings made by the fixture tool: the JSON
// values, pictures as bitmaps and raw planes, key-picture seeks, sound and
// elapsed time, and a recording larger than 4 GiB.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/CliRunner.h"

namespace {

namespace fs = std::filesystem;

using cli_test::CliRun;
using cli_test::Slurp;

// Builds the scratch folder path and creates the folder on every call if it is missing, so any
// test can run first.
std::string Work() {
    return cli_test::WorkFolder("clistream");
}

// Each run rewrites stdout.txt and stderr.txt in the same folder, but RunCli reads both back into
// the returned CliRun, so earlier results stay valid.
CliRun Cli(const std::string& args) {
    return cli_test::RunCli(Work(), args);
}

std::string Fixture(const std::string& name, const std::string& kindAndOptions) {
    const std::string path = Work() + "/" + name;
    // The first three characters of kindAndOptions are the recording kind and the rest are the
    // options. For example, "m4v --width 176" becomes: tool m4v 'path' --width 176.
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " " + kindAndOptions.substr(0, 3) + " '" + path +
                                "' " + kindAndOptions.substr(3) + " > /dev/null";
    // EXPECT records a failed tool run but still returns the path, so the test goes on and the CLI
    // calls on that path then fail.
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
    // The last entry requires the key-picture list to begin with picture 0 followed by at least
    // one more entry.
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
    // The trailing comma makes these match only a value of exactly zero followed by another field,
    // so they fail when sound or elapsed time is reported as zero.
    EXPECT_FALSE(Has(r.out, "\"audioBytes\": 0,")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"elapsedCentiseconds\": 0,")) << r.out;
    const size_t keys = r.out.find("\"keyPictures\": [");
    ASSERT_NE(std::string::npos, keys);
    // Takes the text from the key up to the closing bracket. The key itself has no comma, so two
    // commas mean three entries, one per group of ten.
    const std::string list = r.out.substr(keys, r.out.find(']', keys) - keys);
    EXPECT_EQ(2, std::count(list.begin(), list.end(), ',')) << "three key pictures: " << list;
}

namespace {

// Kilobyte positions of the key pictures found by looking at every byte: an
// intra VOP start code, or the ElapsedTimePacket right in front of one.
std::vector<long> KeyPicturesByScan(const std::string& bytes) {
    // Seven bytes compared against the stretch that starts 14 bytes before a matching start code.
    static const unsigned char kPacket[] = {0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82};
    std::vector<long> keys;
    // The bound keeps all five examined bytes inside the buffer.
    for (size_t i = 0; i + 5 <= bytes.size(); ++i) {
        // Matches the four-byte start code and requires the top two bits of the following byte to
        // be zero.
        if (!(bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 &&
              static_cast<unsigned char>(bytes[i + 3]) == 0xB6 &&
              (static_cast<unsigned char>(bytes[i + 4]) & 0xC0) == 0))
            continue;
        size_t at = i;
        // The i >= 14 guard keeps the subtraction from wrapping. When the packet is present, the
        // key picture is placed at the packet, not at the start code.
        if (i >= 14 && std::memcmp(bytes.data() + i - 14, kPacket, sizeof kPacket) == 0) at = i - 14;
        const long kb = static_cast<long>(at / 1024);
        // Only consecutive duplicates are dropped, which is enough because positions only grow.
        if (keys.empty() || keys.back() != kb) keys.push_back(kb);
    }
    return keys;
}

std::vector<long> ListedKeyPictures(const std::string& json) {
    std::vector<long> keys;
    const size_t at = json.find("\"keyPictures\": [");
    if (at == std::string::npos) return keys;
    // The 16 skipped characters are exactly the length of "\"keyPictures\": [", so the stream
    // starts at the first number.
    std::istringstream list(json.substr(at + 16, json.find(']', at) - at - 16));
    // ignore(1) drops the comma, and >> skips the following space.
    for (long kb; list >> kb; list.ignore(1)) keys.push_back(kb);
    return keys;
}

}  // namespace

TEST(CliStream, InfoListsKeyPicturesWhosePacketLiesInTheKilobyteBefore) {
    const std::string path = Fixture("straddle.tkm", "tkm --width 176 --height 144 --frames 16 --gop 4 --scene noise");
    std::string bytes = Slurp(path);
    // Move the second key picture's ElapsedTimePacket to 7 bytes before a
    // kilobyte boundary with an ignored packet in front of it.
    const std::string elapsedPacket("\x00\x00\x01\xB2\x06\x00\x82", 7);
    // Searching again from packet + 1 finds the second copy, which belongs to the second key
    // picture.
    size_t packet = bytes.find(elapsedPacket);
    ASSERT_NE(std::string::npos, packet);
    packet = bytes.find(elapsedPacket, packet + 1);
    ASSERT_NE(std::string::npos, packet);
    // Pad length that puts the packet at offset 1017 of a kilobyte. For example, packet % 1024 =
    // 300 gives (1017 + 1024 - 300) % 1024 = 717, and 300 + 717 = 1017. The seven-byte packet then
    // ends at the boundary, and the start code 14 bytes after it falls in the next kilobyte.
    size_t pad = (1017 + 1024 - packet % 1024) % 1024;
    // The filler needs its 8-byte header, so a shorter pad moves one whole kilobyte further.
    if (pad < 8) pad += 1024;
    std::string filler("\x00\x00\x01\xB2\x00\x00\x80\x00", 8);
    // Bytes 4 and 5 hold the filler's payload length, pad - 8, low byte first.
    filler[4] = static_cast<char>((pad - 8) & 0xFF);
    filler[5] = static_cast<char>((pad - 8) >> 8);
    filler.append(pad - 8, '\x55');
    bytes.insert(packet, filler);
    ASSERT_EQ(1017u, (packet + pad) % 1024);
    // The temporary ofstream writes the edited bytes over the fixture and closes the file at the
    // end of the statement, before the CLI reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    // The expectation comes from the edited bytes, so it already reflects the shifted packet.
    // Sixteen pictures with a group of 4 give four key pictures.
    const std::vector<long> expected = KeyPicturesByScan(bytes);
    ASSERT_EQ(4u, expected.size());
    const CliRun r = Cli("info '" + path + "' --json");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "\"pictures\": 16")) << r.out;
    EXPECT_EQ(expected, ListedKeyPictures(r.out)) << r.out;
}

TEST(CliStream, FrameYuvAndSeek) {
    const std::string path = Fixture("pictures.m4v", "m4v --width 160 --height 96 --frames 8 --gop 4 --scene colour");
    const std::string bmp = Work() + "/p5.bmp", yuv = Work() + "/all.yuv";
    CliRun r = Cli("frame '" + path + "' 5 '" + bmp + "' --deblock 1");
    ASSERT_EQ(0, r.status) << r.err;
    // The 54-byte bitmap header plus 96 rows of 160 × 3 = 480 bytes. Since 480 is a multiple of 4,
    // the rows carry no padding.
    EXPECT_EQ(54u + 160u * 3u * 96u, Slurp(bmp).size());
    EXPECT_NE(0, Cli("frame '" + path + "' 8 '" + bmp + "'").status) << "there is no picture 8";
    EXPECT_NE(0, Cli("frame '" + path + "' 1 '" + bmp + "' --deblock 3").status);

    ASSERT_EQ(0, Cli("yuv '" + path + "' '" + yuv + "'").status);
    // Each picture is a full luma plane plus two quarter-size chroma planes: 160 × 96 × 3 / 2 =
    // 23040 bytes, so eight pictures give 184320 bytes.
    EXPECT_EQ(8u * 160u * 96u * 3u / 2u, Slurp(yuv).size());
    ASSERT_EQ(0, Cli("yuv '" + path + "' '" + yuv + "' --frames 3").status);
    EXPECT_EQ(3u * 160u * 96u * 3u / 2u, Slurp(yuv).size());

    r = Cli("seek '" + path + "' 0");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("0\n", r.out) << "the first key picture lies in the first kilobyte";
    EXPECT_EQ("0\n", Cli("seek '" + path + "' 500").out) << "past the end, in the file's only window";
    EXPECT_EQ("-1\n", Cli("seek '" + path + "' 100000").out) << "a target whose window lies past the end fails";
    EXPECT_EQ("-1\n", Cli("seek '" + path + "' 3000000").out) << "targets of 2 GiB and more fail";
    EXPECT_NE(0, Cli("meta '" + path + "' --csv").status) << "meta is for AVI recordings";
}

TEST(CliStream, RecordingsLargerThan4GiBDecodeThrough) {
    struct statvfs fsInfo {};
    ASSERT_EQ(0, statvfs(Work().c_str(), &fsInfo));
    // The product is taken in double so that a large block count times the fragment size cannot
    // overflow.
    if (static_cast<double>(fsInfo.f_bavail) * fsInfo.f_frsize < 2e9) GTEST_SKIP() << "not enough disk room";
    // About 4.3 GB of skipped packets, sparse on disk, in front of picture 3.
    const std::string path = Fixture("huge.tkm",
                                     "tkm --width 64 --height 48 --frames 6 --gop 3 --sparse-gap "
                                     "4300000000 --sparse-at 3");
    // 4300000000 exceeds 4 GiB (4294967296), so the picture offsets after the gap do not fit in 32
    // bits.
    ASSERT_GT(fs::file_size(path), 4300000000ull);
    // Picture 5 lies beyond 4 GiB: decoding reaches it through the gap.
    const std::string yuv = Work() + "/huge.yuv";
    const CliRun r = Cli("yuv '" + path + "' '" + yuv + "'");
    // The huge file is removed before the assertions, because a failing ASSERT returns early and
    // would leave it on disk.
    fs::remove(path);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(6u * 64u * 48u * 3u / 2u, fs::file_size(yuv));
}
