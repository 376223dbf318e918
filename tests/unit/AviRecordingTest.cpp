/*
 * Checks the AVI recording reader against files built byte by byte in memory by AviBuilder, or
 * made by the fixture tool and then cut short, each written into a fresh work directory per test.
 * Each test writes a file, opens it through an AviRecording that shares one FrameMetadata with its
 * JpegDecoder, then checks Info(), the bytes and error codes of ReadFrame, and the metadata flags
 * that the open sets. The helpers write little-endian fields and four-character ids into known
 * offsets. The cases cover header fields, reads through the file window, index rebuilding for
 * unindexed or interrupted files, refused entries, event lists, timing and file dates.
 */
#include <gtest/gtest.h>
#include <sys/time.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Jpgfuncs.h"
#include "platform/File.h"
#include "recording/AviRecording.h"
#include "recording/FrameMetadata.h"

namespace ardeno {
namespace {

using Bytes = std::vector<uint8_t>;

// Stores the value little-endian, growing the vector first when needed, so the same call can patch
// a header field in place or extend the end; 0x12345678 becomes 78 56 34 12.
void PutU32(Bytes& out, size_t at, uint32_t value) {
    if (out.size() < at + 4) out.resize(at + 4);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writing at the current size makes PutU32's resize add exactly four bytes.
void AppendU32(Bytes& out, uint32_t value) {
    PutU32(out, out.size(), value);
}

// Takes exactly the first four characters, so every id passed must be at least four long; the
// zeroed id in the broken-file cases is built with an explicit length because a plain literal
// would end at its first NUL.
void AppendId(Bytes& out, const std::string& id) {
    out.insert(out.end(), id.begin(), id.begin() + 4);
}

// Does not grow the vector: `at + 4` must already lie inside it, which holds in Build because the
// buffer starts at 220 bytes and the highest fixed id goes at 172.
void PutId(Bytes& out, size_t at, const char* id) {
    std::memcpy(out.data() + at, id, 4);
}

// A camera frame reduced to what the header walk needs: SOI, an optional
// timestamp comment, an optional APP5 event-flag byte, a minimal scan header,
// filler entropy bytes up to `size`, EOI.
Bytes MakeFrame(std::optional<uint64_t> timestamp, std::optional<uint8_t> eventFlags = std::nullopt, size_t size = 0) {
    // Start-of-image marker; a frame whose second byte is changed away from 0xD8 is the one whose
    // headers cannot be read in the timing test.
    Bytes b = {0xFF, 0xD8};
    if (timestamp) {
        // A comment segment whose length 9 counts its own two length bytes, the 'T' and six
        // timestamp bytes.
        b.insert(b.end(), {0xFF, 0xFE, 0x00, 0x09, 'T'});
        // The timestamp's low 48 bits, least significant byte first, so a value of 1 << 40 still
        // lands in the sixth byte.
        for (int i = 0; i < 6; ++i) b.push_back(static_cast<uint8_t>(*timestamp >> (8 * i)));
    }
    // An APP5 segment of length 3: the two length bytes plus the single event-flag byte.
    if (eventFlags) b.insert(b.end(), {0xFF, 0xE5, 0x00, 0x03, *eventFlags});
    // Scan header of length 8: two length bytes, one component, its id and table byte, then the
    // three spectral and approximation bytes.
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    while (b.size() + 2 < size) b.push_back(static_cast<uint8_t>(0x11 + b.size() % 64));
    // The filler above stops two short of `size`, so with EOI the frame is exactly `size` bytes
    // whenever `size` exceeds the headers; PlainFrames' frames of 40 and more are all exact.
    // Filler values run from 0x11 to 0x50 and never form a 0xFF marker.
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// A top-level chunk placed between the fixed header and the movi list, written with its 8-byte
// header and no pad byte.
struct Chunk {
    std::string id;
    Bytes payload;
};

// Writes the camera's AVI layout: fixed header fields, optional top-level
// chunks, the movi list (or loose frame chunks), idx1.
struct AviBuilder {
    // Goes into the main header's total-frames field at offset 48; left unset it equals the number
    // of frames, and the interrupted-recording cases set it above or below the index length.
    std::optional<int32_t> frameCount;  // default: number of frames
    // The stream header's scale at offset 128, which the reader reports as the capture interval;
    // rate below goes to offset 132.
    int32_t scale = 2;
    int32_t rate = 20;
    int32_t width = 32;
    int32_t height = 16;
    // Each of these chunks moves moviStart by 8 plus its payload size, odd or not: a 7-byte
    // payload adds 15.
    std::vector<Chunk> before;
    // With false the frames are loose chunks after the header, and moviStart keeps its last value,
    // 0 on a fresh builder, so index offsets come out absolute.
    bool movi = true;
    bool index = true;
    std::vector<Bytes> frames;
    // Per-frame overrides keyed by frame number, used to damage single chunks or index entries
    // while the rest stay valid.
    std::map<size_t, std::string> indexIds;
    std::map<size_t, std::string> chunkIds;
    std::map<size_t, uint32_t> indexSizes;
    // Written into idx1 unchanged, so a test can point an entry past the file or near its end.
    std::map<size_t, uint32_t> indexOffsets;  // raw stored values

    // Filled by Build.
    std::vector<uint32_t> chunkAt;
    // Offset just after the "movi" fourcc, which idx1 offsets count from; with no extra chunks it
    // is 220 + 12 = 232.
    uint32_t moviStart = 0;
    // Offset of the first idx1 entry, after that chunk's 8-byte header.
    uint32_t indexStart = 0;

    // Rebuilds from scratch on every call, so chunkAt, moviStart and indexStart always describe
    // the bytes last returned; the size fields of the movi list and of RIFF are patched only after
    // everything they cover has been appended.
    Bytes Build() {
        // The fixed 220-byte header: RIFF and the hdrl LIST (size 200, ending at 220), avih with
        // 56 bytes, the strl LIST (size 124, from 96 to 220), strh with 64 bytes from 100 and strf
        // with 40 bytes from 172.
        Bytes b(220, 0);
        PutId(b, 0, "RIFF");
        PutId(b, 8, "AVI ");
        PutId(b, 12, "LIST");
        PutU32(b, 16, 200);
        PutId(b, 20, "hdrl");
        PutId(b, 24, "avih");
        PutU32(b, 28, 56);
        PutU32(b, 48, static_cast<uint32_t>(frameCount.value_or(static_cast<int32_t>(frames.size()))));
        PutId(b, 88, "LIST");
        PutU32(b, 92, 124);
        PutId(b, 96, "strl");
        PutId(b, 100, "strh");
        PutU32(b, 104, 64);
        PutId(b, 108, "vids");
        PutId(b, 112, "MJPG");
        PutU32(b, 128, static_cast<uint32_t>(scale));
        PutU32(b, 132, static_cast<uint32_t>(rate));
        PutId(b, 172, "strf");
        PutU32(b, 176, 40);
        PutU32(b, 180, 40);
        PutU32(b, 184, static_cast<uint32_t>(width));
        PutU32(b, 188, static_cast<uint32_t>(height));

        // No pad byte follows an odd payload, which is what the odd-sized-chunk test depends on:
        // the reader must follow the stated size.
        for (const Chunk& c : before) {
            AppendId(b, c.id);
            AppendU32(b, static_cast<uint32_t>(c.payload.size()));
            b.insert(b.end(), c.payload.begin(), c.payload.end());
        }
        // Remembered so the list's size can be written once the frames are in.
        size_t listAt = b.size();
        if (movi) {
            AppendId(b, "LIST");
            // Placeholder, replaced once the frames are known.
            AppendU32(b, 0);
            AppendId(b, "movi");
            moviStart = static_cast<uint32_t>(b.size());
        }
        chunkAt.clear();
        // Frame chunks get no pad byte either; chunkAt records each chunk header's absolute
        // offset.
        for (size_t i = 0; i < frames.size(); ++i) {
            chunkAt.push_back(static_cast<uint32_t>(b.size()));
            AppendId(b, chunkIds.count(i) ? chunkIds[i] : "00db");
            AppendU32(b, static_cast<uint32_t>(frames[i].size()));
            b.insert(b.end(), frames[i].begin(), frames[i].end());
        }
        // The list size covers the "movi" fourcc and every frame chunk, which is everything after
        // the 8-byte LIST header.
        if (movi) PutU32(b, listAt + 4, static_cast<uint32_t>(b.size() - listAt - 8));
        if (index) {
            AppendId(b, "idx1");
            // Each entry is 16 bytes: id, flags, offset and size.
            AppendU32(b, static_cast<uint32_t>(frames.size() * 16));
            indexStart = static_cast<uint32_t>(b.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                AppendId(b, indexIds.count(i) ? indexIds[i] : "00db");
                // The AVI index's keyframe flag, the same on every entry.
                AppendU32(b, 0x10);
                // Relative to moviStart by default; with the movi list off that start is 0, so the
                // stored offsets are file offsets.
                AppendU32(b, indexOffsets.count(i) ? indexOffsets[i] : chunkAt[i] - moviStart);
                AppendU32(b, indexSizes.count(i) ? indexSizes[i] : static_cast<uint32_t>(frames[i].size()));
            }
        }
        // RIFF size excludes its own 8-byte header.
        PutU32(b, 4, static_cast<uint32_t>(b.size() - 8));
        return b;
    }
};

// A 12-byte JUNK payload with the mode in its seventh byte, 20 bytes in the file; the tests show
// mode 0 sets both display flags, 1 clears only showCaptureInterval, 2 clears both and 9 leaves
// them as they were.
Chunk ModeChunk(uint8_t mode) {
    return {"JUNK", {'Z', 'P', 'X', '2', '0', '0', mode, 0, 0, 0, 0, 0}};
}

// Timestamps rise by 50 and sizes by one from 40, so adjacent frames differ and every other frame
// has an odd size.
std::vector<Bytes> PlainFrames(size_t count) {
    std::vector<Bytes> frames;
    for (size_t i = 0; i < count; ++i) frames.push_back(MakeFrame(1000 + i * 50, std::nullopt, 40 + i));
    return frames;
}

// Counts this process's descriptors through /proc; the iterator's own descriptor is counted in
// every call alike, so comparisons against a baseline cancel it.
size_t OpenDescriptorCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

class AviRecordingTest : public testing::Test {
protected:
    // The directory is removed before it is created, so files left from an earlier run cannot
    // satisfy a check.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(ARDENO_TEST_WORK) / "avi" / info->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    // A failed write is only reported, and the path is returned anyway, so the following open
    // fails on its own.
    std::string Write(const std::string& name, const Bytes& bytes) {
        std::string path = (dir_ / name).string();
        EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }

    // Calls Build each time, so changes to the builder since the last write reach the file and its
    // chunkAt and moviStart are refreshed.
    std::string Write(const std::string& name, AviBuilder& avi) { return Write(name, avi.Build()); }

    // Members are built in the order declared: metadata_ must exist before the decoder and reader
    // that keep references to it.
    std::filesystem::path dir_;
    FrameMetadata metadata_;
    JpegDecoder decoder_{&metadata_};
    AviRecording avi_{decoder_, metadata_};
};

TEST_F(AviRecordingTest, OpensAndReadsEveryFrame) {
    AviBuilder b;
    b.scale = 5;
    b.rate = 50;
    b.width = 33;
    b.height = 17;
    b.frames = PlainFrames(3);
    ASSERT_EQ(avi_.OpenRecording(Write("a.avi", b)), 0);

    const RecordingInfo& info = avi_.Info();
    EXPECT_EQ(info.frameCount, 3);
    EXPECT_EQ(info.captureInterval, 5);
    EXPECT_EQ(info.rate, 50);
    EXPECT_EQ(info.width, 33);
    EXPECT_EQ(info.height, 17);
    // Width and height are rounded up to a multiple of 16: 33 becomes 48 and 17 becomes 32.
    EXPECT_EQ(info.paddedWidth, 48);
    EXPECT_EQ(info.paddedHeight, 32);
    EXPECT_EQ(info.displayWidth, 33);
    EXPECT_EQ(info.displayHeight, 17);
    // 232 is the 220-byte header plus the 12-byte movi LIST header.
    EXPECT_EQ(info.moviStart, 232u);
    EXPECT_EQ(info.moviStart, b.moviStart);
    EXPECT_EQ(info.indexStart, b.indexStart);
    // Three bytes per displayed pixel: 33 × 17 × 3 = 1683.
    EXPECT_EQ(avi_.FrameBufferSize(), 33u * 17u * 3u);
    EXPECT_EQ(avi_.CurrentFrame(), 0);
    EXPECT_TRUE(metadata_.hasTimestamps);
    EXPECT_FALSE(metadata_.eventMode);

    // Reading from the last frame back to the first shows the reads go by index entry, not by
    // where the previous read ended.
    for (int32_t i = 2; i >= 0; --i) {
        uint32_t offset = 0, size = 0;
        ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), &offset, &size), 0);
        EXPECT_EQ(offset, b.chunkAt[i]);
        EXPECT_EQ(size, b.frames[i].size());
        EXPECT_EQ(avi_.LastFrameSize(), b.frames[i].size());
        EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[i].data(), size));
    }
    EXPECT_EQ(avi_.ReadFrame(-1, avi_.FrameBuffer(), nullptr, nullptr), kReadFrameNoSuchFrame);
    EXPECT_EQ(avi_.ReadFrame(3, avi_.FrameBuffer(), nullptr, nullptr), kReadFrameNoSuchFrame);

    // The file is opened again after setting embedTime, and the check reads the display height
    // that open computes.
    avi_.embedTime = true;
    ASSERT_EQ(avi_.OpenRecording(Write("a.avi", b)), 0);
    EXPECT_EQ(avi_.Info().displayHeight, 33);

    avi_.CloseRecording();
    // After close a read fails on range before the null buffer is touched.
    EXPECT_EQ(avi_.ReadFrame(0, nullptr, nullptr, nullptr), kReadFrameNoSuchFrame);
    EXPECT_EQ(avi_.FrameBuffer(), nullptr);
}

// Frames read one after the other go through a window of the file; any
// order of reads gives each frame's own bytes, whatever the window holds.
TEST_F(AviRecordingTest, FramesReadInAnyOrderAreTheirOwnBytes) {
    AviBuilder b;
    // The frame buffer of 128 × 96 × 3 = 36,864 bytes holds even the 30,000-byte frame.
    b.width = 128;
    b.height = 96;
    // About 1.5 MB: several windows' worth, with frames across their edges.
    for (size_t i = 0; i < 600; ++i) b.frames.push_back(MakeFrame(1000 + i * 50, std::nullopt, 1000 + (i * 37) % 3000));
    b.frames[300] = MakeFrame(std::nullopt, std::nullopt, 30000);  // a large one among small ones
    ASSERT_EQ(avi_.OpenRecording(Write("walk.avi", b)), 0);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < 600; ++i) order.push_back(i);
    for (int32_t i = 599; i >= 0; --i) order.push_back(i);
    // 7919 is prime and shares no factor with 600, so this pass visits every frame once in
    // scattered order.
    for (int32_t i = 0; i < 600; ++i) order.push_back((i * 7919) % 600);
    // A caller-owned buffer, so both read paths are checked: into the reader's buffer and into an
    // outside one.
    Bytes own(avi_.FrameBufferSize());
    for (int32_t i : order) {
        uint32_t size = 0;
        ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), nullptr, &size), 0) << i;
        ASSERT_EQ(size, b.frames[i].size()) << i;
        ASSERT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[i].data(), size)) << i;
        ASSERT_EQ(avi_.ReadFrame(i, own.data(), nullptr, &size), 0) << i;
        ASSERT_EQ(0, std::memcmp(own.data(), b.frames[i].data(), size)) << i;
    }
}

TEST_F(AviRecordingTest, DailyScaleAndNegativeRateAreReplaced) {
    AviBuilder b;
    b.frames = PlainFrames(1);
    b.scale = 65535;
    b.rate = -1;
    ASSERT_EQ(avi_.OpenRecording(Write("daily.avi", b)), 0);
    // A scale of 65535 stands for one capture a day, reported as 86,400 seconds.
    EXPECT_EQ(avi_.Info().captureInterval, 86400);
    // In both cases here a negative rate becomes ten times the capture interval: 864,000 for
    // 86,400 and 30 for 3.
    EXPECT_EQ(avi_.Info().rate, 864000);

    b.scale = 3;
    b.rate = -7;
    ASSERT_EQ(avi_.OpenRecording(Write("fast.avi", b)), 0);
    EXPECT_EQ(avi_.Info().captureInterval, 3);
    EXPECT_EQ(avi_.Info().rate, 30);
}

TEST_F(AviRecordingTest, OddSizedChunkIsFollowedWithoutPadByte) {
    AviBuilder b;
    b.frames = PlainFrames(2);
    b.before = {{"abcd", {1, 2, 3, 4, 5, 6, 7}}, ModeChunk(1)};
    ASSERT_EQ(avi_.OpenRecording(Write("odd.avi", b)), 0);
    // The header, the 15-byte odd chunk, the 20-byte mode chunk and the 12-byte LIST header, with
    // no pad byte after the odd chunk.
    EXPECT_EQ(avi_.Info().moviStart, 220u + 15u + 20u + 12u);
    EXPECT_FALSE(metadata_.showCaptureInterval);
    EXPECT_TRUE(metadata_.showElapsedTime);
    uint32_t offset = 0;
    ASSERT_EQ(avi_.ReadFrame(1, avi_.FrameBuffer(), &offset, nullptr), 0);
    EXPECT_EQ(offset, b.chunkAt[1]);
}

TEST_F(AviRecordingTest, RecordingModeFlagsCarryIntoTheNextFile) {
    AviBuilder b;
    b.frames = PlainFrames(1);
    b.before = {ModeChunk(2)};
    ASSERT_EQ(avi_.OpenRecording(Write("mode2.avi", b)), 0);
    EXPECT_FALSE(metadata_.showCaptureInterval);
    EXPECT_FALSE(metadata_.showElapsedTime);

    b.before.clear();
    // No mode chunk in this file, so the flags set by the previous open stay as they were.
    ASSERT_EQ(avi_.OpenRecording(Write("plain.avi", b)), 0);
    EXPECT_FALSE(metadata_.showCaptureInterval);
    EXPECT_FALSE(metadata_.showElapsedTime);

    // An unknown mode changes nothing; mode 0 shows both again.
    b.before = {ModeChunk(9)};
    ASSERT_EQ(avi_.OpenRecording(Write("mode9.avi", b)), 0);
    EXPECT_FALSE(metadata_.showCaptureInterval);
    EXPECT_FALSE(metadata_.showElapsedTime);
    b.before = {ModeChunk(0)};
    ASSERT_EQ(avi_.OpenRecording(Write("mode0.avi", b)), 0);
    EXPECT_TRUE(metadata_.showCaptureInterval);
    EXPECT_TRUE(metadata_.showElapsedTime);
}

TEST_F(AviRecordingTest, WithoutMoviListIndexOffsetsAreAbsolute) {
    AviBuilder b;
    b.movi = false;
    b.frames = PlainFrames(3);
    ASSERT_EQ(avi_.OpenRecording(Write("loose.avi", b)), 0);
    // With no movi list the reported start is 0, the base the absolute offsets need.
    EXPECT_EQ(avi_.Info().moviStart, 0u);
    for (int32_t i = 0; i < 3; ++i) {
        uint32_t offset = 0, size = 0;
        ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), &offset, &size), 0);
        EXPECT_EQ(offset, b.chunkAt[i]);
        EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[i].data(), size));
    }
}

TEST_F(AviRecordingTest, StepFrameClampsAndEndIsOnePastTheLastFrame) {
    AviBuilder b;
    b.frames = PlainFrames(100);
    ASSERT_EQ(avi_.OpenRecording(Write("hundred.avi", b)), 0);
    // StepFrame returns -1 when it cannot move at all, and 0 when it moved, even if clamped short
    // of the step asked.
    EXPECT_EQ(avi_.StepFrame(-1), -1);
    EXPECT_EQ(avi_.CurrentFrame(), 0);
    EXPECT_EQ(avi_.StepFrame(3), 0);
    EXPECT_EQ(avi_.CurrentFrame(), 3);
    avi_.SetCurrentFrame(97);
    // From 97 a step of 5 is clamped to the last frame, 99, and still counts as moved.
    EXPECT_EQ(avi_.StepFrame(5), 0);
    EXPECT_EQ(avi_.CurrentFrame(), 99);
    EXPECT_EQ(avi_.StepFrame(1), -1);
    EXPECT_EQ(avi_.CurrentFrame(), 99);
    // The end position is the frame count, one past the last frame, so a step of -1 from it lands
    // on 99.
    avi_.SetCurrentFrameToEnd();
    EXPECT_EQ(avi_.CurrentFrame(), 100);
    EXPECT_EQ(avi_.StepFrame(-1), 0);
    EXPECT_EQ(avi_.CurrentFrame(), 99);
    EXPECT_EQ(avi_.StepFrame(-1000), 0);
    EXPECT_EQ(avi_.CurrentFrame(), 0);

    // Opening again puts the current frame back to 0.
    ASSERT_EQ(avi_.OpenRecording(Write("hundred.avi", b)), 0);
    EXPECT_EQ(avi_.CurrentFrame(), 0);
}

TEST_F(AviRecordingTest, ReadFrameRefusesBadChunksAndEntriesOutsideBufferOrFile) {
    AviBuilder b;
    b.width = 16;
    // 16 × 16 × 3 = 768 bytes, so the 800-byte frame 2 cannot fit.
    b.height = 16;  // frame buffer of 768 bytes
    b.frames = PlainFrames(6);
    b.frames[2] = MakeFrame(std::nullopt, std::nullopt, 800);
    b.chunkIds[1] = "01wb";
    b.indexSizes[4] = 0x7FFFFFF0;
    std::string path = Write("bad.avi", b);
    // Overriding stored offsets changes no sizes, so the file written next has this same length.
    const uint32_t fileSize = static_cast<uint32_t>(std::filesystem::file_size(path));
    // Entry 3 lies past the end; entry 5 starts inside but its data would not.
    b.indexOffsets[3] = fileSize + 100 - b.moviStart;
    b.indexOffsets[5] = fileSize - 20 - b.moviStart;
    path = Write("bad.avi", b);
    ASSERT_EQ(avi_.OpenRecording(path), 0);

    const size_t capacity = avi_.FrameBufferSize();
    ASSERT_EQ(capacity, 768u);
    // 64 guard bytes of 0xAA past the capacity show whether any refused or good read wrote outside
    // its frame.
    Bytes buffer(capacity + 64, 0xAA);
    EXPECT_EQ(avi_.ReadFrame(1, buffer.data(), nullptr, nullptr), kReadFrameBadChunk);
    EXPECT_EQ(avi_.ReadFrame(2, buffer.data(), nullptr, nullptr), kReadFrameOutOfBounds);
    EXPECT_EQ(avi_.ReadFrame(3, buffer.data(), nullptr, nullptr), kReadFrameOutOfBounds);
    EXPECT_EQ(avi_.ReadFrame(4, buffer.data(), nullptr, nullptr), kReadFrameOutOfBounds);
    EXPECT_EQ(avi_.ReadFrame(5, buffer.data(), nullptr, nullptr), kReadFrameOutOfBounds);
    EXPECT_EQ(buffer, Bytes(capacity + 64, 0xAA));

    uint32_t size = 0;
    ASSERT_EQ(avi_.ReadFrame(0, buffer.data(), nullptr, &size), 0);
    EXPECT_EQ(0, std::memcmp(buffer.data(), b.frames[0].data(), size));
    EXPECT_EQ(buffer[capacity], 0xAA);

    // The same through the reader's own buffer, which reads header and data at once.
    EXPECT_EQ(avi_.ReadFrame(1, avi_.FrameBuffer(), nullptr, nullptr), kReadFrameBadChunk);
    for (int32_t i = 2; i <= 5; ++i)
        EXPECT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), nullptr, nullptr), kReadFrameOutOfBounds);
    ASSERT_EQ(avi_.ReadFrame(0, avi_.FrameBuffer(), nullptr, &size), 0);
    EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[0].data(), size));

    // The event scan steps over the refused frames.
    EXPECT_EQ(avi_.FindEventFrame(0, 6), -1);
    avi_.BuildEventList();
    EXPECT_TRUE(metadata_.eventFrameList.empty());
}

TEST_F(AviRecordingTest, BrokenFilesFailTheOpenAndReleaseTheHandle) {
    AviBuilder good;
    good.frames = PlainFrames(3);
    const std::string goodPath = Write("good.avi", good);
    // Taken after the good file is written, so only descriptors the reader keeps open change the
    // count.
    const size_t baseline = OpenDescriptorCount();

    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer.
        void (*change)(AviBuilder&);
    };
    const Case cases[] = {
        // Damage inside a whole index is not an interrupted recording.
        {"bad index id", [](AviBuilder& b) { b.indexIds[1] = "01wb"; }},
        {"zero count", [](AviBuilder& b) { b.frameCount = 0; }},
        {"negative count", [](AviBuilder& b) { b.frameCount = -3; }},
        // Nothing to rebuild the index from.
        {"no index, no movi list",
         [](AviBuilder& b) {
             b.index = false;
             b.movi = false;
         }},
        {"no index, first frame damaged",
         [](AviBuilder& b) {
             b.index = false;
             b.chunkIds[0] = std::string("\0\0\0\0", 4);
         }},
        {"zero width", [](AviBuilder& b) { b.width = 0; }},
        {"negative height", [](AviBuilder& b) { b.height = -16; }},
        {"huge width", [](AviBuilder& b) { b.width = 0x40000000; }},
        {"huge area", [](AviBuilder& b) { b.width = b.height = 65535; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AviBuilder b;
        b.frames = PlainFrames(3);
        c.change(b);
        const std::string path = Write("broken.avi", b);
        // Each broken open follows a good one, so the failure must also drop the state of the
        // recording before.
        ASSERT_EQ(avi_.OpenRecording(goodPath), 0);
        EXPECT_EQ(avi_.OpenRecording(path), -1);
        // The header's count stays readable: the player tells an empty
        // recording (count 0) from a broken one by it.
        EXPECT_EQ(avi_.Info().frameCount, b.frameCount.value_or(3));
        EXPECT_EQ(avi_.ReadFrame(0, nullptr, nullptr, nullptr), kReadFrameNoSuchFrame);
        EXPECT_EQ(OpenDescriptorCount(), baseline);
        // Removed so the next case writes its own file under the same name.
        EXPECT_TRUE(std::filesystem::remove(path));
    }

    Bytes shortFile = good.Build();
    // Shorter than the 220-byte fixed header.
    shortFile.resize(200);
    EXPECT_EQ(avi_.OpenRecording(Write("short.avi", shortFile)), -1);
    EXPECT_EQ(avi_.OpenRecording((dir_ / "missing.avi").string()), -1);
    // A file that could not be read at all reports a count of -1, unlike the broken files above
    // whose header count stays.
    EXPECT_EQ(avi_.Info().frameCount, -1);
    EXPECT_EQ(OpenDescriptorCount(), baseline);

    // The reader is usable again after failures.
    ASSERT_EQ(avi_.OpenRecording(goodPath), 0);
    EXPECT_EQ(avi_.Info().frameCount, 3);
}

TEST_F(AviRecordingTest, MissingOrShortIndexIsRebuiltFromTheMoviList) {
    struct Case {
        const char* name;
        void (*change)(AviBuilder&);
    };
    const Case cases[] = {
        {"no index", [](AviBuilder& b) { b.index = false; }},
        {"no index, zero count",
         [](AviBuilder& b) {
             b.index = false;
             b.frameCount = 0;
         }},
        {"count just past index", [](AviBuilder& b) { b.frameCount = 4; }},
        {"count beyond index", [](AviBuilder& b) { b.frameCount = 1000000; }},
        {"count near the 32-bit limit", [](AviBuilder& b) { b.frameCount = 0x7FFFFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AviBuilder b;
        b.frames = PlainFrames(3);
        c.change(b);
        ASSERT_EQ(avi_.OpenRecording(Write("interrupted.avi", b)), 0);
        EXPECT_TRUE(avi_.Info().recovered);
        ASSERT_EQ(avi_.Info().frameCount, 3);
        EXPECT_EQ(avi_.Info().moviStart, b.moviStart);
        for (int32_t i = 0; i < 3; ++i) {
            uint32_t offset = 0, size = 0;
            ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), &offset, &size), 0);
            EXPECT_EQ(offset, b.chunkAt[i]);
            ASSERT_EQ(size, b.frames[i].size());
            EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[i].data(), size));
        }
        EXPECT_TRUE(metadata_.hasTimestamps);
    }

    // An idx1 chunk that holds fewer entries than the header counts, with
    // more chunks after it: the entries read past it are not an index.
    AviBuilder b;
    b.frames = PlainFrames(3);
    // The index still holds three entries, so reading four runs into whatever follows idx1.
    b.frameCount = 4;
    Bytes bytes = b.Build();
    AppendId(bytes, "JUNK");
    // A JUNK chunk of exactly one entry's size: its 8-byte header and 16 zero bytes would read as
    // a fourth entry.
    AppendU32(bytes, 16);
    bytes.resize(bytes.size() + 16, 0);
    ASSERT_EQ(avi_.OpenRecording(Write("short-idx1.avi", bytes)), 0);
    EXPECT_TRUE(avi_.Info().recovered);
    EXPECT_EQ(avi_.Info().frameCount, 3);

    // A whole index opens as ever.
    AviBuilder whole;
    whole.frames = PlainFrames(3);
    ASSERT_EQ(avi_.OpenRecording(Write("whole.avi", whole)), 0);
    EXPECT_FALSE(avi_.Info().recovered);
    EXPECT_EQ(avi_.Info().indexStart, whole.indexStart);
}

TEST_F(AviRecordingTest, RebuildStepsOverOtherChunksAndStopsAtDamage) {
    // Odd frame sizes without pad bytes, JUNK between frames, a list whose
    // size runs past the end of the file (never finished).
    AviBuilder b;
    b.index = false;
    // No index and a zero count leave only the movi walk to find frames.
    b.frameCount = 0;
    // Sizes 41, 21, 43 and 44, with the 21-byte chunk relabelled JUNK below, so three odd chunks
    // sit without pad bytes.
    b.frames = {MakeFrame(1000, std::nullopt, 41), Bytes(21, 0x5A), MakeFrame(1050, std::nullopt, 43),
                MakeFrame(1100, std::nullopt, 44)};
    b.chunkIds[1] = "JUNK";
    Bytes bytes = b.Build();
    // moviStart - 8 is the movi LIST's size field, here pointing far past the end of the file.
    PutU32(bytes, b.moviStart - 8, 0xFFFFFFF0);
    ASSERT_EQ(avi_.OpenRecording(Write("junk.avi", bytes)), 0);
    EXPECT_TRUE(avi_.Info().recovered);
    ASSERT_EQ(avi_.Info().frameCount, 3);
    // The recovered frames skip the JUNK chunk, so recovered frame i is builder frame 0, 2, 3.
    const size_t frameOf[] = {0, 2, 3};
    for (int32_t i = 0; i < 3; ++i) {
        uint32_t offset = 0, size = 0;
        ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), &offset, &size), 0);
        EXPECT_EQ(offset, b.chunkAt[frameOf[i]]);
        ASSERT_EQ(size, b.frames[frameOf[i]].size());
        EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), b.frames[frameOf[i]].data(), size));
    }

    // The same with the usual pad bytes after odd chunks, here not zero.
    Bytes padded(bytes.begin(), bytes.begin() + b.moviStart);
    std::vector<uint32_t> paddedAt;
    for (size_t i = 0; i < b.frames.size(); ++i) {
        paddedAt.push_back(static_cast<uint32_t>(padded.size()));
        padded.insert(padded.end(), bytes.begin() + b.chunkAt[i],
                      bytes.begin() + b.chunkAt[i] + 8 + static_cast<long>(b.frames[i].size()));
        if (b.frames[i].size() % 2 != 0) padded.push_back('x');
    }
    ASSERT_EQ(avi_.OpenRecording(Write("padded.avi", padded)), 0);
    ASSERT_EQ(avi_.Info().frameCount, 3);
    uint32_t offset = 0;
    ASSERT_EQ(avi_.ReadFrame(2, avi_.FrameBuffer(), &offset, nullptr), 0);
    // Recovered frame 2 is builder frame 3, placed after the 'x' pads of the three odd chunks
    // before it.
    EXPECT_EQ(offset, paddedAt[3]);

    // The walk ends at a chunk header that is not one (zeros the card never
    // filled) and at a frame larger than any frame of this size.
    struct Damage {
        const char* name;
        void (*apply)(Bytes&, uint32_t at);
    };
    // Each damage hits the chunk at chunkAt[2], the second frame, after the JUNK chunk, so only
    // frame 0 is recovered.
    const Damage damages[] = {
        {"zeros", [](Bytes& f, uint32_t at) { std::memset(f.data() + at, 0, 8); }},
        {"control bytes in the id", [](Bytes& f, uint32_t at) { f[at + 1] = 0x07; }},
        {"size past the end of the file", [](Bytes& f, uint32_t at) { PutU32(f, at + 4, 0x7FFFFFFF); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes damaged = bytes;
        d.apply(damaged, b.chunkAt[2]);
        ASSERT_EQ(avi_.OpenRecording(Write("damaged.avi", damaged)), 0);
        EXPECT_EQ(avi_.Info().frameCount, 1);
    }
}

// A fixture recording cut where power could fail: in the header, at and
// inside every frame chunk, inside idx1. Every complete frame comes back
// with its bytes, and the repaired copy opens through its own index.
TEST_F(AviRecordingTest, CutRecordingsGiveBackEveryCompleteFrame) {
    const std::string fullPath = (dir_ / "full.avi").string();
    // The path is single-quoted for the shell that std::system runs.
    const std::string command = std::string(ARDENO_FIXTURE_TOOL) + " avi '" + fullPath +
                                "' --width 48 --height 32 --frames 9 --scene noise --events 2,6 --junk-mode 1 "
                                "--odd-chunk";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(fullPath, std::ios::binary);
    const Bytes full((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    ASSERT_EQ(avi_.OpenRecording(fullPath), 0);
    EXPECT_FALSE(avi_.Info().recovered);
    // Kept from the whole file, so each cut can be judged against the true chunk offsets and
    // sizes.
    const std::vector<FrameIndexEntry> index = avi_.Index();
    const std::vector<int32_t> events = metadata_.eventFrameList;
    const uint32_t indexStart = avi_.Info().indexStart;
    const uint32_t moviStart = avi_.Info().moviStart;
    ASSERT_EQ(index.size(), 9u);
    ASSERT_EQ(events, (std::vector<int32_t>{2, 6}));
    bool oddFrame = false;
    for (const FrameIndexEntry& e : index) oddFrame = oddFrame || e.size % 2 != 0;
    // Without an odd-sized frame the cuts just after a frame's end would never fall on a pad byte.
    ASSERT_TRUE(oddFrame) << "the pad bytes after odd frames go untested";

    // Cuts near the start of the file, around moviStart and just inside the movi data.
    std::vector<uint64_t> cuts = {0, 100, 219, 220, moviStart - 6u, moviStart, moviStart + 5u};
    for (const FrameIndexEntry& e : index) {
        const uint64_t at = e.offset, end = at + 8 + e.size;
        // For each frame: at its header, one byte in, just after the header, mid-payload, one
        // before its end, at its end and one after.
        cuts.insert(cuts.end(), {at, at + 1, at + 8, at + 8 + e.size / 2, end - 1, end, end + 1});
    }
    // The idx1 chunk header starts 8 bytes before the first entry; the cuts land in that header,
    // in the first entry, after four entries and one byte short of all nine.
    const uint64_t idx1 = indexStart - 8;
    cuts.insert(cuts.end(), {idx1, idx1 + 3, idx1 + 7, idx1 + 15, idx1 + 8 + 16 * 4, idx1 + 8 + 16 * 9 - 1});

    for (uint64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_LT(cut, full.size());
        int32_t complete = 0;
        // A frame counts only when its header and payload lie wholly before the cut: a cut at
        // `end` counts it, one at `end - 1` does not.
        for (const FrameIndexEntry& e : index) complete += e.offset + 8ull + e.size <= cut ? 1 : 0;
        const std::string path = Write("cut.avi", Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        if (complete == 0) {
            // With no complete frame there is nothing to recover and the open fails.
            EXPECT_EQ(avi_.OpenRecording(path), kOpenFailed);
            continue;
        }
        ASSERT_EQ(avi_.OpenRecording(path), 0);
        EXPECT_TRUE(avi_.Info().recovered);
        ASSERT_EQ(avi_.Info().frameCount, complete);
        std::vector<int32_t> expectedEvents;
        for (int32_t e : events) {
            if (e < complete) expectedEvents.push_back(e);
        }
        EXPECT_EQ(metadata_.eventFrameList, expectedEvents);
        for (int32_t i = 0; i < complete; ++i) {
            uint32_t offset = 0, size = 0;
            ASSERT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), &offset, &size), 0);
            EXPECT_EQ(offset, index[i].offset);
            ASSERT_EQ(size, index[i].size);
            EXPECT_EQ(0, std::memcmp(avi_.FrameBuffer(), full.data() + offset + 8, size));
        }

        // The repaired copy is opened by a fresh reader with its own metadata, so nothing read
        // from the cut file can carry over.
        Bytes repaired;
        ASSERT_TRUE(avi_.BuildRepairedCopy(repaired));
        const std::string repairedPath = Write("repaired.avi", repaired);
        FrameMetadata metadata;
        JpegDecoder decoder(&metadata);
        AviRecording again(decoder, metadata);
        ASSERT_EQ(again.OpenRecording(repairedPath), 0);
        // The copy carries its own index, so it opens without recovery.
        EXPECT_FALSE(again.Info().recovered);
        ASSERT_EQ(again.Info().frameCount, complete);
        EXPECT_EQ(metadata.eventFrameList, expectedEvents);
        for (int32_t i = 0; i < complete; ++i) {
            uint32_t offset = 0, size = 0;
            ASSERT_EQ(again.ReadFrame(i, again.FrameBuffer(), &offset, &size), 0);
            // The frames sit at the same offsets as in the whole file, so the copy keeps the
            // file's leading bytes up to each frame.
            EXPECT_EQ(offset, index[i].offset);
            ASSERT_EQ(size, index[i].size);
            EXPECT_EQ(0, std::memcmp(again.FrameBuffer(), full.data() + offset + 8, size));
        }
    }

    // A whole recording has nothing to repair.
    ASSERT_EQ(avi_.OpenRecording(fullPath), 0);
    Bytes none;
    // A recording opened through its own index yields no repaired copy.
    EXPECT_FALSE(avi_.BuildRepairedCopy(none));
}

TEST_F(AviRecordingTest, EventRecordingListsTheFramesThatStartEvents) {
    AviBuilder b;
    for (int i = 0; i < 50; ++i) {
        // Most frames carry a flag byte of 0; frame 20 has no APP5 segment at all.
        std::optional<uint8_t> flags = 0x00;
        if (i == 0) flags = 0x01;
        if (i == 3 || i == 40) flags = 0x80;
        if (i == 20) flags.reset();
        // Only the 0x80 bit marks an event start, so 0x7F and frame 0's 0x01 are not listed.
        if (i == 25) flags = 0x7F;  // every bit but the event start
        b.frames.push_back(MakeFrame(5000u + i, flags));
    }
    // Header bytes well inside a frame larger than the header limit.
    b.width = 64;
    b.height = 48;
    b.frames[40] = MakeFrame(std::nullopt, 0x80, 6000);
    const std::string eventPath = Write("events.avi", b);
    ASSERT_EQ(avi_.OpenRecording(eventPath), 0);
    EXPECT_TRUE(metadata_.eventMode);
    EXPECT_EQ(metadata_.eventFrameList, (std::vector<int32_t>{3, 40}));

    // The start is included and the end excluded: from 0 toward 50 the first event is 3, and from
    // 4 toward 40 there is none.
    EXPECT_EQ(avi_.FindEventFrame(0, 50), 3);
    EXPECT_EQ(avi_.FindEventFrame(4, 50), 40);
    EXPECT_EQ(avi_.FindEventFrame(4, 40), -1);  // end excluded
    EXPECT_EQ(avi_.FindEventFrame(41, 50), -1);
    // An end below the start searches backwards: from 39 the nearest earlier event is 3, and from
    // 40 itself it is 40.
    EXPECT_EQ(avi_.FindEventFrame(39, -1), 3);  // backwards
    EXPECT_EQ(avi_.FindEventFrame(40, 3), 40);
    EXPECT_EQ(avi_.FindEventFrame(3, 3), -1);
    // Starting from the end position 50 backwards finds 40; a negative start searching forward
    // still finds 3.
    EXPECT_EQ(avi_.FindEventFrame(50, -1), 40);  // from the end position
    EXPECT_EQ(avi_.FindEventFrame(-10, 5), 3);

    // A list is rebuilt at each open and not kept for other recordings.
    avi_.BuildEventList();
    EXPECT_EQ(metadata_.eventFrameList, (std::vector<int32_t>{3, 40}));
    // Only frame 0's flag changes, from 0x01 to 0x00, yet the mode and list both go although
    // frames 3 and 40 still carry 0x80: the mode follows frame 0.
    b.frames[0] = MakeFrame(1, 0x00);
    ASSERT_EQ(avi_.OpenRecording(Write("plain.avi", b)), 0);
    EXPECT_FALSE(metadata_.eventMode);
    EXPECT_TRUE(metadata_.eventFrameList.empty());
    ASSERT_EQ(avi_.OpenRecording(eventPath), 0);
    EXPECT_EQ(metadata_.eventFrameList, (std::vector<int32_t>{3, 40}));
}

TEST_F(AviRecordingTest, HasTimestampsFollowsTheFirstFrame) {
    AviBuilder b;
    b.frames = PlainFrames(2);
    // A first frame with timestamp 0 counts as having none.
    b.frames[0] = MakeFrame(0);
    ASSERT_EQ(avi_.OpenRecording(Write("zero.avi", b)), 0);
    EXPECT_FALSE(metadata_.hasTimestamps);

    // Only the high bits are set, so the flag needs all stored timestamp bytes.
    b.frames[0] = MakeFrame(uint64_t{1} << 40);
    ASSERT_EQ(avi_.OpenRecording(Write("high.avi", b)), 0);
    EXPECT_TRUE(metadata_.hasTimestamps);

    b.frames[0] = MakeFrame(std::nullopt);
    ASSERT_EQ(avi_.OpenRecording(Write("none.avi", b)), 0);
    EXPECT_FALSE(metadata_.hasTimestamps);
}

TEST_F(AviRecordingTest, FramesAreTimedInDecodeOrderAndElapsedTimeRestartsAtOpen) {
    AviBuilder b;
    b.scale = 4;
    Bytes noSoi = MakeFrame(5000);
    noSoi[1] = 0xD9;
    b.frames = {MakeFrame(1000), MakeFrame(1250), MakeFrame(1200), noSoi, MakeFrame(std::nullopt)};
    const std::string path = Write("timed.avi", b);
    ASSERT_EQ(avi_.OpenRecording(path), 0);
    // Pixel storage sized by the decoder's own stride rule for the recording's width.
    std::vector<uint8_t> pixels(static_cast<size_t>(DecodedFrame::StrideFor(b.width)) * b.height);
    DecodedFrame bitmap{pixels.data(), b.width, b.height, DecodedFrame::StrideFor(b.width)};
    struct Shown {
        int result;
        int32_t intervalMs;
        int64_t elapsedSeconds;
    };
    auto show = [&](int32_t i) {
        uint32_t size = 0;
        EXPECT_EQ(avi_.ReadFrame(i, avi_.FrameBuffer(), nullptr, &size), 0);
        // The interval starts at 77, so each check shows what DecodeFrame wrote.
        Shown s{0, 77, 0};
        s.result = avi_.DecodeFrame(avi_.FrameBuffer(), size, bitmap, &s.intervalMs);
        s.elapsedSeconds = avi_.AdvanceElapsed(i, s.intervalMs);
        return s;
    };
    // The first frame ever decoded is measured from timestamp 0.
    Shown s = show(0);
    EXPECT_NE(s.result, kJpegBadHeaders);  // the filler scan fails, but the headers were read
    // Timestamps count tens of milliseconds: 1000 measured from 0 gives 10,000 ms, and the sum
    // gives 10 seconds.
    EXPECT_EQ(s.intervalMs, 10000);
    EXPECT_EQ(s.elapsedSeconds, 10);
    s = show(1);
    EXPECT_EQ(s.intervalMs, 2500);
    // 1250 − 1000 = 250 units, 2,500 ms; the sum of 12,500 ms shows as 12 seconds.
    EXPECT_EQ(s.elapsedSeconds, 12);
    EXPECT_EQ(metadata_.currentTimestamp, 1250u);
    EXPECT_EQ(avi_.Timing().LastTimestampLow(), 1250u);
    // Stepping back gives a negative interval.
    s = show(2);
    EXPECT_EQ(s.intervalMs, -500);
    // The sum falls to 12,000 ms, still 12 seconds.
    EXPECT_EQ(s.elapsedSeconds, 12);
    // Headers that cannot be read leave the timing and the current timestamp alone.
    s = show(3);
    EXPECT_EQ(s.result, kJpegBadHeaders);
    EXPECT_EQ(s.intervalMs, 0);
    EXPECT_EQ(s.elapsedSeconds, 12);
    EXPECT_EQ(avi_.Timing().LastIntervalMs(), -500);
    EXPECT_EQ(metadata_.currentTimestamp, 1200u);
    // A frame without a timestamp counts as timestamp 0.
    s = show(4);
    // From 1200 to 0 is −12,000 ms, bringing the sum back to 0.
    EXPECT_EQ(s.intervalMs, -12000);
    EXPECT_EQ(s.elapsedSeconds, 0);
    EXPECT_EQ(metadata_.currentTimestamp, 0u);

    // A new open restarts the sum; the interval still runs from the frame decoded last.
    ASSERT_EQ(avi_.OpenRecording(path), 0);
    s = show(1);
    // The sum restarts, but the last decoded frame had timestamp 0, so frame 1 at 1250 gives
    // 12,500 ms.
    EXPECT_EQ(s.intervalMs, 12500);
    EXPECT_EQ(s.elapsedSeconds, 12);

    // Without timestamps or a date record: frame number x capture interval.
    b.frames[0] = MakeFrame(std::nullopt);
    ASSERT_EQ(avi_.OpenRecording(Write("untimed.avi", b)), 0);
    ASSERT_FALSE(metadata_.hasTimestamps);
    s = show(2);
    EXPECT_EQ(s.intervalMs, -500);
    // The interval still runs from timestamp 1250 to 1200, while the elapsed time is frame 2 times
    // the capture interval of 4.
    EXPECT_EQ(s.elapsedSeconds, 2 * 4);
}

TEST_F(AviRecordingTest, OpenTakesTheFileDateAndKeepsItWhenTheFileIsMissing) {
    AviBuilder b;
    b.frames = PlainFrames(1);
    const std::string path = Write("dated.avi", b);
    struct tm local = {};
    local.tm_year = 2008 - 1900;
    // tm_mon counts from 0, so 11 is December.
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 30;
    local.tm_sec = 10;
    local.tm_isdst = -1;
    time_t when = mktime(&local);
    struct timeval times[2] = {{when, 0}, {when, 0}};
    // Sets both access and modification times to that local moment.
    ASSERT_EQ(0, utimes(path.c_str(), times));

    ASSERT_EQ(avi_.OpenRecording(path), 0);
    // The FAT date layout: day, month shifted 5 and years since 1980 shifted 9; 2008 gives 28.
    EXPECT_EQ(metadata_.fileDateTime.date, 31 | 12 << 5 | 28 << 9);
    // The FAT time layout: seconds halved, minutes shifted 5, hours shifted 11; 10 seconds give 5.
    EXPECT_EQ(metadata_.fileDateTime.time, 5 | 30 << 5 | 23 << 11);

    EXPECT_EQ(avi_.OpenRecording((dir_ / "missing.avi").string()), -1);
    // A failed open keeps the date from the last good one.
    EXPECT_EQ(metadata_.fileDateTime.date, 31 | 12 << 5 | 28 << 9);
    EXPECT_EQ(metadata_.fileDateTime.time, 5 | 30 << 5 | 23 << 11);
}

}  // namespace
}  // namespace ardeno
