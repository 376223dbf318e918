// The fixture tool writes the camera's recording layout; the reader tests and
// the peer checks depend on these offsets and segments being exactly right.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Creates the fixture directory under the test work directory on every call, so any test can write
// there without setup, and returns the path for name inside it.
std::string WorkPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "fixture";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Runs the fixture tool through the shell with its stderr discarded and returns the tool's exit
// status, or -1 when it did not exit normally. The args are spliced into the command line as
// given, so a caller quotes any value with spaces itself, as the signature option below does.
int RunTool(const std::string& args) {
    std::string command = std::string(ARDENO_FIXTURE_TOOL) + " " + args + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Removes any earlier output first, so a run that writes nothing reads back as empty bytes rather
// than a stale file. A nonzero exit is recorded as a failure tagged with the options, and the test
// goes on with whatever was read.
Bytes Make(const std::string& kind, const std::string& name, const std::string& options) {
    std::string path = WorkPath(name);
    std::filesystem::remove(path);
    EXPECT_EQ(RunTool(kind + " " + path + " " + options), 0) << options;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian read. The top byte is cast before the shift by 24, so a byte of 0x80 or more does
// not overflow a signed int. A read past the end records a failure and yields 0, so later checks
// keep running without going out of bounds.
uint32_t U32(const Bytes& b, size_t at) {
    if (at + 4 > b.size()) {
        ADD_FAILURE() << "read past end at " << at;
        return 0;
    }
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Same bits read as signed, so a stored -5 comes back as -5.
int32_t I32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(U32(b, at));
}
// Little-endian 16-bit read with the same end check as U32.
uint16_t U16(const Bytes& b, size_t at) {
    if (at + 2 > b.size()) {
        ADD_FAILURE() << "read past end at " << at;
        return 0;
    }
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
// The 48-bit camera timestamp follows the one-byte tag at 0: the low 32 bits are at 1 and the high
// 16 bits at 5. For example, 4294967290 + 28 = 0x100000016 has low word 0x16 and high word 1.
uint64_t Timestamp(const Bytes& block) {
    return U32(block, 1) | static_cast<uint64_t>(U16(block, 5)) << 32;
}
// Gives the four-byte id at `at`, or "<eof>" when fewer than four bytes remain, so a comparison
// fails with a readable value.
std::string Id(const Bytes& b, size_t at) {
    return at + 4 <= b.size() ? std::string(b.begin() + at, b.begin() + at + 4) : std::string("<eof>");
}

// marker is the byte after 0xFF (0xFE for COM, 0xDA for SOS). payload is what follows the two-byte
// length field.
struct Segment {
    int marker;
    Bytes payload;
};

// Marker segments from SOI up to and including SOS.
std::vector<Segment> Segments(const Bytes& jpeg) {
    std::vector<Segment> out;
    // Skips the two-byte SOI marker.
    size_t at = 2;
    // The walk also ends at any byte other than 0xFF where a marker should be.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        // The big-endian length counts its own two bytes but not the marker. The segment therefore
        // spans 2 + length bytes, and the payload is length - 2 bytes.
        size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        // A length below 2, or one that reaches past the end, stops the walk without adding a
        // partial segment.
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        out.push_back({jpeg[at + 1], Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
        // SOS is kept, but the entropy-coded data after it is never walked.
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + length;
    }
    return out;
}

// Returns the payload of the first APP15 segment. When there is none, it records a failure and
// returns 48 zero bytes, so callers indexing up to byte 40 stay in bounds.
Bytes DateRecord(const Bytes& jpeg) {
    for (const Segment& s : Segments(jpeg))
        if (s.marker == 0xEF) return s.payload;
    ADD_FAILURE() << "no date record";
    return Bytes(48);
}

// The frames as the camera's reader finds them: via idx1 entries, adding the
// movi data start unless it is 0. Returns the JPEG bytes of each frame.
std::vector<Bytes> FramesViaIndex(const Bytes& avi, uint32_t moviStart, size_t indexAt, int count) {
    std::vector<Bytes> frames;
    for (int k = 0; k < count; ++k) {
        // Each idx1 entry is 16 bytes (id, flags, offset, size), and the entries begin 8 bytes
        // past the idx1 chunk header.
        size_t entry = indexAt + 8 + 16 * static_cast<size_t>(k);
        EXPECT_EQ(Id(avi, entry), "00db");
        // Offsets are relative to moviStart; passing 0 treats them as absolute file positions. For
        // example, a first entry offset of 0 plus 232 lands on the first 00db chunk.
        size_t offset = U32(avi, entry + 8) + moviStart, size = U32(avi, entry + 12);
        EXPECT_EQ(Id(avi, offset), "00db") << "frame " << k;
        // Checks the frame against the file end before copying; a bad entry stops the loop instead
        // of reading past the data.
        if (offset + 8 + size > avi.size()) {
            ADD_FAILURE() << "frame " << k << " outside the file";
            break;
        }
        frames.emplace_back(avi.begin() + offset + 8, avi.begin() + offset + 8 + size);
        // SOI (FF D8) read little-endian is 0xD8FF. The index size must end exactly on EOI.
        EXPECT_EQ(U16(frames.back(), 0), 0xD8FF);
        EXPECT_EQ(U16(frames.back(), size - 2), 0xD9FF) << "index size must be the exact JPEG size";
    }
    return frames;
}

// Top-level chunk walk from 220, no rounding of odd sizes; returns the idx1
// position (0 if not met) and the movi data start.
size_t WalkToIndex(const Bytes& avi, uint32_t& moviStart, std::vector<std::string>& ids) {
    // Reset first, so a file without a movi list reports 0.
    moviStart = 0;
    // The walk starts at 220, just past the header list (12 + 8 + 200). Each step is 8 + size with
    // no pad byte for odd sizes, so a padded odd chunk would throw every later id off.
    for (size_t at = 220; at + 8 <= avi.size(); at += 8 + U32(avi, at + 4)) {
        ids.push_back(Id(avi, at));
        if (ids.back() == "idx1") return at;
        // The movi data starts 12 bytes past the LIST header: 8 header bytes plus the "movi" tag.
        // A LIST at 220 gives 232.
        if (ids.back() == "LIST" && Id(avi, at + 8) == "movi") moviStart = static_cast<uint32_t>(at + 12);
    }
    return 0;
}

TEST(FixtureAvi, HeaderOffsetsAndIndexMatchTheCameraLayout) {
    // Odd dimensions, a scale of 65535 and a negative rate make width or sign mistakes in the
    // header fields show up.
    Bytes avi = Make("avi", "layout.avi", "--width 99 --height 37 --frames 7 --scene detail --scale 65535 --rate -5");
    ASSERT_GT(avi.size(), 300u);
    EXPECT_EQ(Id(avi, 0), "RIFF");
    // The RIFF size excludes its own 8-byte header.
    EXPECT_EQ(U32(avi, 4), avi.size() - 8);
    EXPECT_EQ(Id(avi, 8), "AVI ");
    EXPECT_EQ(Id(avi, 12), "LIST");
    // A header list size of 200 puts the next top-level chunk at 12 + 8 + 200 = 220, where
    // WalkToIndex begins.
    EXPECT_EQ(U32(avi, 16), 200u);
    EXPECT_EQ(Id(avi, 24), "avih");
    EXPECT_EQ(U32(avi, 28), 56u);
    // The avih total-frames field sits at 24 + 8 + 16.
    EXPECT_EQ(I32(avi, 48), 7);
    EXPECT_EQ(Id(avi, 88), "LIST");
    EXPECT_EQ(Id(avi, 96), "strl");
    EXPECT_EQ(Id(avi, 100), "strh");
    EXPECT_EQ(U32(avi, 104), 64u);
    EXPECT_EQ(Id(avi, 108), "vids");
    EXPECT_EQ(Id(avi, 112), "MJPG");
    // Scale and rate fields of strh, written exactly as passed.
    EXPECT_EQ(I32(avi, 128), 65535);
    EXPECT_EQ(I32(avi, 132), -5);
    EXPECT_EQ(Id(avi, 172), "strf");
    EXPECT_EQ(U32(avi, 176), 40u);
    EXPECT_EQ(I32(avi, 184), 99);
    EXPECT_EQ(I32(avi, 188), 37);
    EXPECT_EQ(U16(avi, 194), 24);
    EXPECT_EQ(Id(avi, 196), "MJPG");

    uint32_t moviStart = 0;
    std::vector<std::string> ids;
    size_t indexAt = WalkToIndex(avi, moviStart, ids);
    ASSERT_NE(indexAt, 0u);
    // Only the movi list and idx1 appear at top level.
    EXPECT_EQ(ids, (std::vector<std::string>{"LIST", "idx1"}));
    EXPECT_EQ(moviStart, 232u);
    EXPECT_EQ(U32(avi, indexAt + 4), 7u * 16);
    // idx1 is the last chunk and ends exactly at the file end.
    EXPECT_EQ(indexAt + 8 + 7 * 16, avi.size());
    EXPECT_EQ(U32(avi, indexAt + 8 + 8), 0u) << "first frame sits at the movi data start";
    std::vector<Bytes> frames = FramesViaIndex(avi, moviStart, indexAt, 7);
    ASSERT_EQ(frames.size(), 7u);
    // Timestamps step by the capture interval unless told otherwise.
    for (int k = 1; k < 7; ++k) {
        std::vector<Segment> a = Segments(frames[k - 1]), b = Segments(frames[k]);
        ASSERT_FALSE(a.empty() || b.empty());
        ASSERT_EQ(b[0].marker, 0xFE);
        // The step is 6553500 = 65535 × 100, the --scale value times 100.
        EXPECT_EQ(Timestamp(b[0].payload) - Timestamp(a[0].payload), 6553500u);
    }
}

TEST(FixtureAvi, ChunkVariantsKeepTheWalkAndIndexConsistent) {
    uint32_t moviStart = 0;
    std::vector<std::string> ids;

    // --frames-field 9 writes a header frame count that differs from the three frames actually
    // stored.
    Bytes junk = Make("avi", "junk.avi", "--frames 3 --junk-mode 2 --odd-chunk --frames-field 9");
    EXPECT_EQ(I32(junk, 48), 9);
    EXPECT_EQ(U32(junk, 140), 3u) << "stream length stays the real count";
    // These seven bytes lie inside the JUNK chunk's data, which begins 8 bytes past 220.
    EXPECT_EQ(std::string(junk.begin() + 228, junk.begin() + 235), std::string("ZPX200\x02", 7));
    size_t indexAt = WalkToIndex(junk, moviStart, ids);
    // Four ids: JUNK, the odd-sized extra chunk at 236, the movi LIST and idx1.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], "JUNK");
    EXPECT_EQ(U32(junk, 236 + 4) % 2, 1u) << "the extra chunk has an odd size";
    EXPECT_EQ(ids[2], "LIST");
    EXPECT_EQ(FramesViaIndex(junk, moviStart, indexAt, 3).size(), 3u);

    ids.clear();
    // --no-movi stores the frames as top-level 00db chunks, so moviStart stays 0 and the index
    // holds absolute offsets.
    Bytes noMovi = Make("avi", "nomovi.avi", "--frames 4 --width 33 --height 17 --scene noise --no-movi");
    indexAt = WalkToIndex(noMovi, moviStart, ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"00db", "00db", "00db", "00db", "idx1"}));
    EXPECT_EQ(moviStart, 0u);
    EXPECT_EQ(U32(noMovi, indexAt + 8 + 8), 220u) << "absolute offsets";
    EXPECT_EQ(FramesViaIndex(noMovi, 0, indexAt, 4).size(), 4u);

    ids.clear();
    Bytes absolute = Make("avi", "absolute.avi", "--frames 2 --absolute-index");
    indexAt = WalkToIndex(absolute, moviStart, ids);
    // With --absolute-index the movi list still exists, but the offsets are absolute, so frames
    // are located with a base of 0.
    EXPECT_EQ(moviStart, 232u);
    EXPECT_EQ(U32(absolute, indexAt + 8 + 8), 232u);
    EXPECT_EQ(FramesViaIndex(absolute, 0, indexAt, 2).size(), 2u);
}

TEST(FixtureAvi, FfprobeAgreesOnFrameCountAndSize) {
    // Skipped when ffprobe is not on PATH; otherwise codec, dimensions and packet count are
    // compared as one compact line.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
    std::string path = WorkPath("probe.avi");
    Make("avi", "probe.avi", "--width 97 --height 61 --frames 13 --scene moving --motion-start 5 --events 6");
    std::string command =
        "ffprobe -v error -count_packets -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_packets -of compact=p=0 " +
        path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) output += line;
    pclose(pipe);
    EXPECT_EQ(output, "codec_name=mjpeg|width=97|height=61|nb_read_packets=13\n");
}

TEST(FixtureJpeg, CameraSegmentsComeBeforeTheTablesInOrder) {
    Bytes jpeg = Make("jpeg", "frame.jpg",
                      "--width 50 --height 30 --frame 4 --timestamp-start 4294967290 --timestamp-step 7 --rtcd 4 "
                      "--events 4,9 --date-record --signature 'Tavoke ZPX MAC'");
    std::vector<Segment> s = Segments(jpeg);
    std::vector<int> markers;
    for (const Segment& seg : s) markers.push_back(seg.marker);
    // Camera segments (COM timestamp, APP4, APP5, APP15, COM signature) come first, then two DQT,
    // SOF0, four DHT and SOS.
    EXPECT_EQ(markers,
              (std::vector<int>{0xFE, 0xE4, 0xE5, 0xEF, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    // Guarantees the fixed indexes used below exist.
    ASSERT_EQ(s.size(), markers.size());

    const Bytes& ts = s[0].payload;
    ASSERT_GE(ts.size(), 43u);
    EXPECT_EQ(ts[0], 'T');
    // 4294967290 + 4 × 7 = 4294967318, which is past 2^32, so the 16-bit high word must be 1.
    EXPECT_EQ(Timestamp(ts), 4294967290ull + 4 * 7) << "the high word carries past 32 bits";
    // The tag follows the one-byte 'T' and the six timestamp bytes.
    EXPECT_EQ(std::string(ts.begin() + 7, ts.begin() + 11), "RTCD");
    EXPECT_EQ(s[1].payload.size(), 32u);
    EXPECT_EQ(s[2].payload[0], 0x80) << "frame 4 starts an event; only frame 0 carries bit 0";
    // The signature is stored with its terminating NUL: 14 characters plus one.
    EXPECT_EQ(std::string(s[4].payload.begin(), s[4].payload.end()), std::string("Tavoke ZPX MAC\0", 15));

    const Bytes& sof = s[7].payload;  // baseline, 3 components, 4:2:0
    ASSERT_EQ(sof.size(), 15u);
    // SOF0 payload: precision, height and width big-endian, component count, then three bytes per
    // component (id, sampling, table). Sampling therefore sits at 7, 10 and 13.
    EXPECT_EQ(sof[0], 8);
    EXPECT_EQ(sof[1] << 8 | sof[2], 30);
    EXPECT_EQ(sof[3] << 8 | sof[4], 50);
    EXPECT_EQ(sof[5], 3);
    EXPECT_EQ(sof[7], 0x22);
    EXPECT_EQ(sof[10], 0x11);
    EXPECT_EQ(sof[13], 0x11);
    // 65 bytes is one precision/id byte plus 64 table entries.
    EXPECT_EQ(s[5].payload.size(), 65u) << "one table per DQT segment";

    // With the camera segments off, --jfif puts APP0 first, directly before the tables.
    std::vector<Segment> jfif = Segments(Make("jpeg", "jfif.jpg", "--jfif --no-timestamps --no-exposure"));
    ASSERT_GE(jfif.size(), 2u);
    EXPECT_EQ(jfif[0].marker, 0xE0);
    EXPECT_EQ(jfif[1].marker, 0xDB);
}

TEST(FixtureJpeg, DateRecordUsesTheCameraLeapRule) {
    struct Case {
        const char* start;
        uint8_t sec, min, hour, day, month;
        uint16_t year;
    } cases[] = {
        {"3162240000", 0, 0, 0, 1, 1, 2005},       // one leap year of hundredths
        {"3153600000", 0, 0, 0, 31, 12, 2004},     // 365 days
        {"25764478537", 45, 59, 23, 29, 2, 2012},  // leap day, hundredths dropped
    };
    for (const Case& c : cases) {
        // Every case rewrites date.jpg. 3162240000 hundredths is 366 days, one leap year, so it
        // lands on 2005-01-01.
        Bytes p = DateRecord(Make("jpeg", "date.jpg", std::string("--date-record --timestamp-start ") + c.start));
        ASSERT_GE(p.size(), 43u);
        // APP15 layout: "ts" at 31, then seconds, minutes, hour, day and month at 33 to 37, and
        // the year little-endian at 39.
        EXPECT_EQ(p[31], 't');
        EXPECT_EQ(p[32], 's');
        EXPECT_EQ((Bytes{p[33], p[34], p[35], p[36], p[37]}), (Bytes{c.sec, c.min, c.hour, c.day, c.month})) << c.start;
        EXPECT_EQ(U16(p, 39), c.year) << c.start;
    }
    // An out-of-range month is written as given.
    EXPECT_EQ(DateRecord(Make("jpeg", "month.jpg", "--date-record --date-month 13 --no-timestamps"))[37], 13);
}

TEST(FixtureAvi, OutputIsDeterministicAndScenesBehave) {
    std::string opts = "--frames 6 --scene noise --width 40 --height 24 --rtcd 1 --events 2";
    // Two runs with the same options must give byte-identical files, even for the noise scene.
    EXPECT_EQ(Make("avi", "det1.avi", opts), Make("avi", "det2.avi", opts));

    // Moving scene: frames before the motion start are identical pictures.
    auto frame = [](int k, const char* scene) {
        // Each call overwrites scene.jpg. Timestamps and exposure are off, so only the picture
        // data can differ between frames.
        return Make("jpeg", "scene.jpg",
                    std::string("--no-timestamps --no-exposure --motion-start 3 --scene ") + scene + " --frame " +
                        std::to_string(k));
    };
    EXPECT_EQ(frame(0, "moving"), frame(2, "moving"));
    EXPECT_NE(frame(2, "moving"), frame(3, "moving"));
    EXPECT_NE(frame(3, "moving"), frame(4, "moving"));
    EXPECT_NE(frame(0, "noise"), frame(1, "noise"));
    EXPECT_EQ(frame(0, "flat"), frame(5, "flat"));
}

TEST(FixtureAvi, BadOptionsFailWithoutWriting) {
    std::string path = WorkPath("bad.avi");
    // Each option is invalid: zero width, quality over 100, unknown scene, missing value, unknown
    // option, and a non-numeric rtcd entry.
    for (const char* args : {"--width 0", "--quality 101", "--scene plaid", "--frames", "--bogus", "--rtcd 1,x"}) {
        std::filesystem::remove(path);
        EXPECT_NE(RunTool("avi " + path + " " + args), 0) << args;
        // A rejected run must leave no output file.
        EXPECT_FALSE(std::filesystem::exists(path)) << args;
    }
}

}  // namespace
