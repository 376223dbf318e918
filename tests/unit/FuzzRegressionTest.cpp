// Replays the fuzz targets' past findings, and damaged copies of fixture
// recordings, under the sanitizers: any read or write out of bounds aborts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzBodies.h"
#include "tests/fuzz/FuzzStreamBodies.h"
#include "tests/unit/FuzzReplay.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

using ardeno::fuzz_replay::Replay;

}  // namespace

TEST(FuzzRegression, PastFindingsRunClean) {
    Replay("fuzz_frame_decoder", ardeno::FuzzFrameDecoder);
    Replay("fuzz_avi_reader", ardeno::FuzzAviReader);
    Replay("fuzz_raw_stream", ardeno::FuzzRawStream);
    Replay("fuzz_stream_seek", ardeno::FuzzStreamSeek);
}

// The same for a stream recording with sound, motion, dquant and stuffing:
// cuts anywhere, and damage in headers, packets and pictures.
TEST(FuzzRegression, DamagedStreamsNeverReadOutOfBounds) {
    const fs::path work = fs::path(ARDENO_TEST_WORK) / "fuzzreg";
    fs::create_directories(work);
    const std::string path = (work / "base.tkm").string();
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " tkm '" + path +
                                "' --width 48 --height 32 --frames 6 --gop 3 --encoder own --dquant --stuffing "
                                "--lead-in --scene noise > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::vector<uint8_t> base = ReadBytes(path);
    ASSERT_GT(base.size(), 2048u);

    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (size_t cut = 1024; cut < base.size(); cut += 97) ardeno::FuzzRawStream(base.data(), cut);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> bytes = base;
        const int flips = 1 + static_cast<int>(next() % 3);
        for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 16);
        ardeno::FuzzRawStream(bytes.data(), bytes.size());
        ardeno::FuzzStreamSeek(bytes.data(), bytes.size());
    }
}

// Truncations and byte damage at every structural place of a real
// recording: header fields, chunk sizes, index entries, JPEG segments and
// entropy data.
TEST(FuzzRegression, DamagedRecordingsNeverReadOutOfBounds) {
    const fs::path work = fs::path(ARDENO_TEST_WORK) / "fuzzreg";
    fs::create_directories(work);
    const std::string path = (work / "base.avi").string();
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " avi '" + path +
                                "' --width 40 --height 24 --frames 3 --events 1 --date-record --rtcd 0 --quality 60";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::vector<uint8_t> base = ReadBytes(path);
    ASSERT_GT(base.size(), 600u);

    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    size_t runs = 0;
    for (size_t cut = 0; cut < base.size(); cut += 37) {
        ardeno::FuzzAviReader(base.data(), cut);
        ++runs;
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = base;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i) bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 16);
        ardeno::FuzzAviReader(bytes.data(), bytes.size());
        // The same damage to a bare frame, through every decode path.
        std::vector<uint8_t> frame = {40 - 1, 24 - 1};
        frame.insert(frame.end(), bytes.begin() + 232 + 8, bytes.end());
        ardeno::FuzzFrameDecoder(frame.data(), frame.size() / (1 + round % 3));
        ++runs;
    }
    EXPECT_EQ(runs, (base.size() + 36) / 37 + 300);
}
