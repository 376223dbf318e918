#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/MappedFile.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

namespace ardeno {
namespace {

using Bytes = std::vector<uint8_t>;

std::string WorkDir(const char* name) {
    std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "rawstream" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void Put(Bytes& bytes, size_t at, std::initializer_list<uint8_t> values) {
    if (bytes.size() < at + values.size()) bytes.resize(at + values.size());
    std::copy(values.begin(), values.end(), bytes.begin() + at);
}

// 00 00 01 B2, length, kind, param, body.
Bytes UserData(uint8_t kind, uint8_t param, const Bytes& body, int lengthOverride = -1) {
    size_t length = lengthOverride >= 0 ? static_cast<size_t>(lengthOverride) : body.size();
    Bytes packet = {0x00, 0x00, 0x01, 0xB2, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                    kind, param};
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

Bytes ElapsedTimePacket(uint8_t shift, uint32_t count) {
    return UserData(0x82, shift,
                    {0x11, 0x22, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                     static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)},
                    6);
}

Bytes Filler(size_t size, uint8_t value = 0x55) {
    return Bytes(size, value);
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Remembers each piece of sound with the file position it came from.
class AudioRecorder : public AudioQueue {
public:
    explicit AudioRecorder(const RawStream& stream) : stream_(stream) {}
    void AudioQueuePush(const uint8_t* bytes, size_t count) override {
        pieces.push_back(Bytes(bytes, bytes + count));
        positions.push_back(stream_.FilePosition());
    }
    Bytes All() const {
        Bytes all;
        for (const Bytes& piece : pieces) Append(all, piece);
        return all;
    }
    std::vector<Bytes> pieces;
    std::vector<uint64_t> positions;

private:
    const RawStream& stream_;
};

class RawStreamTest : public ::testing::Test {
protected:
    RawStreamTest() : stream(decoder), recorder(stream) { stream.audioQueue = &recorder; }

    // Opens `bytes` as a file, with a window of `window` bytes (0: the normal size).
    void OpenBytes(const Bytes& bytes, uint32_t window = Page()) {
        path = WorkDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/stream.tkm";
        ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        stream.SetWindowSizeForTesting(window);
        ASSERT_EQ(stream.OpenRawFile(path), static_cast<int32_t>(bytes.size() / 1024));
        ASSERT_TRUE(stream.IsOpen());
        ASSERT_EQ(stream.FilePosition(), 0u);
        if (window != 0) {
            ASSERT_EQ(stream.WindowSize(), window);
        }
    }

    static uint32_t Page() { return MappedFile::ViewAlignment(); }

    Mpeg4Decoder decoder;
    RawStream stream;
    AudioRecorder recorder;
    std::string path;
};

// --- Bit reader -------------------------------------------------------------

// Reading in n-bit pieces against a model of the bit-by-bit rules, with the
// window ends falling at every bit offset: a read succeeds only while the
// last bit of the file stays unread, a failed read leaves the cursor past
// the end, peeks move nothing.
TEST_F(RawStreamTest, BitReaderFollowsTheBitByBitRulesAcrossWindowEnds) {
    for (int maxBits : {3, 9, 32}) {
        std::mt19937 random(1234 + maxBits);
        Bytes bytes(3 * Page() + 37);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        OpenBytes(bytes);
        const uint64_t totalBits = bytes.size() * 8;
        auto bitsAt = [&](uint64_t from, int n) {
            uint32_t value = 0;
            for (int i = 0; i < n; ++i) {
                uint64_t bit = from + i;
                uint32_t b = bit < totalBits ? (bytes[bit / 8] >> (7 - bit % 8)) & 1 : 0;
                value = value << 1 | b;
            }
            return value;
        };
        uint64_t at = 0;
        bool ended = false;
        for (int step = 0; !ended; ++step) {
            int n = 1 + static_cast<int>(random() % maxBits);
            int op = static_cast<int>(random() % 4);
            uint32_t value = 0xDEADBEEF;
            bool fits = at + n < totalBits;
            auto where = [&] { return testing::Message() << "step " << step << " bit " << at << " n " << n; };
            if (op == 0) {
                ASSERT_EQ(stream.PeekBits(n, value), fits) << where();
                if (fits) {
                    ASSERT_EQ(value, bitsAt(at, n)) << where();
                }
            } else if (op == 1) {
                ASSERT_EQ(stream.ShowBits(n), bitsAt(at, n)) << where();
            } else {
                ASSERT_EQ(stream.ReadBits(n, value), fits) << where();
                if (fits) {
                    ASSERT_EQ(value, bitsAt(at, n)) << where();
                    at += n;
                } else {
                    at = totalBits;
                    ended = true;
                }
            }
            ASSERT_EQ(stream.FilePosition(), at / 8) << where();
            ASSERT_EQ(stream.BitMask(), 0x80 >> (at % 8)) << where();
        }
        uint32_t value;
        EXPECT_FALSE(stream.ReadBits(1, value));
        EXPECT_FALSE(stream.PeekBits(1, value));
        EXPECT_EQ(stream.ShowBits(8), 0u);
        EXPECT_EQ(stream.ShowBits(32), 0u);
        EXPECT_EQ(stream.FilePosition(), bytes.size());
        // From past the end, one step back is the last byte again.
        ASSERT_TRUE(stream.PrevByte());
        EXPECT_EQ(stream.CurrentByte(), bytes.back());
    }
}

TEST_F(RawStreamTest, BitCountsOutsideOneToThirtyTwo) {
    OpenBytes(Filler(2048, 0xA5));
    uint32_t value = 7;
    EXPECT_TRUE(stream.ReadBits(0, value));
    EXPECT_EQ(value, 0u);
    EXPECT_FALSE(stream.ReadBits(33, value));
    EXPECT_EQ(stream.FilePosition(), 0u);
    EXPECT_EQ(stream.BitMask(), 0x80);
    EXPECT_TRUE(stream.ReadBits(32, value));
    EXPECT_EQ(value, 0xA5A5A5A5u);
}

// --- Byte primitives --------------------------------------------------------

TEST_F(RawStreamTest, BytePrimitivesStepThroughWindowBoundaries) {
    const uint32_t page = Page();
    Bytes bytes(2 * page + 10);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    OpenBytes(bytes);

    ASSERT_TRUE(stream.Skip(page - 1));
    EXPECT_EQ(stream.CurrentByte(), bytes[page - 1]);
    uint32_t value;
    ASSERT_TRUE(stream.ReadU16LE(value));
    EXPECT_EQ(value, bytes[page - 1] | bytes[page] << 8);
    EXPECT_EQ(stream.FilePosition(), page + 1u);

    // Back over the boundary: the previous window, on its last byte.
    ASSERT_TRUE(stream.PrevByte());
    ASSERT_TRUE(stream.PrevByte());
    EXPECT_EQ(stream.FilePosition(), page - 1u);
    EXPECT_EQ(stream.CurrentByte(), bytes[page - 1]);

    // ReadBytes copies across the boundary and puts the cursor back.
    uint8_t buffer[8];
    ASSERT_TRUE(stream.PrevByte());
    ASSERT_TRUE(stream.ReadBytes(buffer, 8));
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + page - 2, 8));
    EXPECT_EQ(stream.FilePosition(), page - 2u);
    EXPECT_EQ(stream.CurrentByte(), bytes[page - 2]);

    // Skipping onto or past the end fails and leaves the cursor where it was.
    EXPECT_FALSE(stream.Skip(bytes.size() - (page - 2)));
    EXPECT_FALSE(stream.Skip(UINT64_MAX));
    EXPECT_EQ(stream.FilePosition(), page - 2u);
    ASSERT_TRUE(stream.Skip(bytes.size() - (page - 2) - 5));
    EXPECT_EQ(stream.FilePosition(), bytes.size() - 5);

    // The last five bytes: copied, but the read ends the file, so it fails.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_FALSE(stream.ReadBytes(buffer, 5));
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + bytes.size() - 5, 5));
    EXPECT_EQ(stream.FilePosition(), bytes.size() - 5);
    // Six bytes would run past the file: the missing one reads as 0.
    EXPECT_FALSE(stream.ReadBytes(buffer, 6));
    EXPECT_EQ(buffer[5], 0);

    ASSERT_TRUE(stream.ReadU32LE(value));
    EXPECT_EQ(value, bytes[bytes.size() - 5] | bytes[bytes.size() - 4] << 8 | bytes[bytes.size() - 3] << 16 |
                         static_cast<uint32_t>(bytes[bytes.size() - 2]) << 24);
    EXPECT_FALSE(stream.ReadU16LE(value));
    EXPECT_EQ(stream.FilePosition(), bytes.size());
    EXPECT_EQ(stream.CurrentByte(), 0);
    EXPECT_FALSE(stream.NextByte());
    EXPECT_FALSE(stream.ReadU16LE(value));
    EXPECT_FALSE(stream.Skip(0));
    EXPECT_EQ(stream.FilePosition(), bytes.size());

    // Back to the start, window by window; no step before offset 0.
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_TRUE(stream.PrevByte());
    EXPECT_EQ(stream.FilePosition(), 0u);
    EXPECT_EQ(stream.CurrentByte(), bytes[0]);
    EXPECT_FALSE(stream.PrevByte());
    EXPECT_EQ(stream.FilePosition(), 0u);
}

TEST_F(RawStreamTest, CountLeadingZeroBitsRestoresAndStopsAtTheEnd) {
    const uint32_t page = Page();
    Bytes bytes = Filler(2 * page + 8, 0xFF);
    // A zero run from 3 bytes before the first window end to a 0x10 after it.
    for (uint32_t i = page - 3; i < page + 3; ++i) bytes[i] = 0;
    bytes[page + 3] = 0x10;
    for (size_t i = bytes.size() - 6; i < bytes.size(); ++i) bytes[i] = 0;
    OpenBytes(bytes);

    ASSERT_TRUE(stream.Skip(page - 4));
    uint32_t bits;
    ASSERT_TRUE(stream.ReadBits(5, bits));  // 3 bits of 0xFF left in this byte
    EXPECT_EQ(stream.CountLeadingZeroBits(), 0);
    ASSERT_TRUE(stream.ReadBits(3, bits));
    EXPECT_EQ(stream.CountLeadingZeroBits(), 6 * 8 + 3);
    EXPECT_EQ(stream.FilePosition(), page - 3u);
    EXPECT_EQ(stream.BitMask(), 0x80);
    EXPECT_EQ(stream.CurrentByte(), 0);

    // Zeros up to the end of the file.
    ASSERT_TRUE(stream.Skip(bytes.size() - 6 - (page - 3)));
    EXPECT_EQ(stream.CountLeadingZeroBits(), -1);
    EXPECT_EQ(stream.FilePosition(), bytes.size() - 6);
}

// --- Start codes --------------------------------------------------------------

TEST_F(RawStreamTest, NextStartCodePassesExtraZerosAndStuffing) {
    struct Case {
        const char* name;
        Bytes bytes;
        int bitsFirst;  // bits read before the search
        int64_t code;
        uint64_t position;
        uint32_t before;
    } cases[] = {
        {"at the cursor", {0x00, 0x00, 0x01, 0xB6, 0x12}, 0, 0x1B6, 0, 0},
        {"extra zero bytes", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x12}, 0, 0x1B3, 3, 0},
        {"after data", {0x12, 0x34, 0x00, 0x00, 0x01, 0xB2, 0x12}, 0, 0x1B2, 2, 2},
        {"stuffing 0x7F aligned", {0x7F, 0x00, 0x00, 0x01, 0xB6, 0x12}, 0, 0x1B6, 1, 0},
        {"0x80 after aligning", {0xA0, 0x80, 0x00, 0x00, 0x01, 0xB6, 0x12}, 3, 0x1B6, 2, 0},
        {"0x80 already aligned", {0x80, 0x00, 0x00, 0x01, 0xB6, 0x12}, 0, 0x1B6, 1, 0},
        {"0x7F not aligned is data", {0xE0, 0x7F, 0x00, 0x00, 0x01, 0xB6, 0x12}, 3, 0x1B6, 2, 1},
        {"start code ending the file", {0x12, 0x00, 0x00, 0x01, 0xB6}, 0, -1, 0, 0},
        {"no start code", {0x12, 0x00, 0x01, 0x00, 0x01, 0xB6, 0x12}, 0, -1, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = c.bytes;
        Append(bytes, Filler(1024 - bytes.size() % 1024, 0xFF));
        if (std::string(c.name) == "start code ending the file") bytes = c.bytes;
        path = WorkDir("startcodes") + "/s.m4v";
        ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        stream.OpenRawFile(path);
        ASSERT_TRUE(stream.IsOpen());
        uint32_t bits;
        if (c.bitsFirst > 0) {
            ASSERT_TRUE(stream.ReadBits(c.bitsFirst, bits));
        }
        EXPECT_EQ(stream.NextStartCode(), c.code);
        if (c.code >= 0) {
            EXPECT_EQ(stream.FilePosition(), c.position);
            EXPECT_EQ(stream.BitMask(), 0x80);
            EXPECT_EQ(stream.BytesBeforeStartCode(), c.before);
            // Found, not consumed.
            EXPECT_EQ(stream.NextStartCode(), c.code);
            EXPECT_EQ(stream.FilePosition(), c.position);
        }
    }
}

TEST_F(RawStreamTest, NextStartCodeLooksAtMostThirtyTwoBytesAhead) {
    for (size_t dataBytes : {31u, 32u, 33u, 40u}) {
        SCOPED_TRACE(dataBytes);
        Bytes bytes = Filler(dataBytes, 0x33);
        Append(bytes, {0x00, 0x00, 0x01, 0xB6});
        Append(bytes, Filler(3000, 0x44));
        path = WorkDir("lookahead") + "/s.m4v";
        ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        ASSERT_EQ(stream.OpenRawFile(path), 2);
        if (dataBytes <= 32) {
            EXPECT_EQ(stream.NextStartCode(), 0x1B6);
            EXPECT_EQ(stream.BytesBeforeStartCode(), dataBytes);
            EXPECT_EQ(stream.FilePosition(), dataBytes);
        } else {
            EXPECT_EQ(stream.NextStartCode(), -1);
        }
    }
}

TEST_F(RawStreamTest, NextStartCodeAcrossAWindowEnd) {
    const uint32_t page = Page();
    Bytes bytes = Filler(2 * page, 0x66);
    Put(bytes, page - 5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB6});  // zeros on both sides of the end
    OpenBytes(bytes);
    ASSERT_TRUE(stream.Skip(page - 6));
    EXPECT_EQ(stream.NextStartCode(), 0x1B6);
    EXPECT_EQ(stream.BytesBeforeStartCode(), 1u);
    EXPECT_EQ(stream.FilePosition(), page - 2u);
    uint32_t code;
    ASSERT_TRUE(stream.ReadBits(32, code));
    EXPECT_EQ(code, 0x1B6u);
    EXPECT_EQ(stream.FilePosition(), page + 2u);
}

// --- User-data packets ----------------------------------------------------------

TEST_F(RawStreamTest, AudioStraddlingTheWindowEndIsQueuedWholeAndInOrder) {
    const uint32_t page = Page();
    Bytes body(700);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 13 + 5);
    // A packet of another kind in front moves the audio packet over the window end.
    Bytes file;
    Append(file, ElapsedTimePacket(0, 1000000));
    Append(file, UserData(0x80, 0, Filler(page - 300 - 14 - 8, 0x5A)));
    size_t audioAt = file.size();
    Append(file, UserData(0x05, 3, body));
    size_t vopAt = file.size();
    Append(file, {0x00, 0x00, 0x01, 0xB6, 0x10});
    Append(file, Filler(page, 0x44));
    ASSERT_LT(audioAt + 8, page);
    ASSERT_GT(audioAt + 8 + body.size(), page);

    for (bool honourLeadIn : {true, false}) {
        SCOPED_TRACE(honourLeadIn);
        OpenBytes(file);
        recorder.pieces.clear();
        recorder.positions.clear();
        int32_t audioCount = -5;
        uint32_t elapsed = 99;
        // No accepted headers here, so the picture itself is refused after the packets.
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, honourLeadIn, true, &elapsed, nullptr), -1);
        EXPECT_EQ(elapsed, 12008u);
        EXPECT_EQ(stream.ElapsedCentiseconds(), 12008u);
        EXPECT_EQ(stream.FilePosition(), vopAt);
        size_t lead = honourLeadIn ? 3 : 0;
        EXPECT_EQ(audioCount, static_cast<int32_t>(body.size() - lead));
        EXPECT_EQ(recorder.All(), Bytes(body.begin() + lead, body.end()));
        ASSERT_EQ(recorder.pieces.size(), 2u);
        EXPECT_EQ(recorder.positions[0], audioAt + 8 + lead);
        EXPECT_EQ(recorder.positions[0] + recorder.pieces[0].size(), page);
    }

    // Without wantAudio nothing is queued, and the body is stepped over just the same.
    OpenBytes(file);
    recorder.pieces.clear();
    int32_t audioCount = 0;
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, false, nullptr, nullptr), -1);
    EXPECT_TRUE(recorder.pieces.empty());
    EXPECT_EQ(audioCount, static_cast<int32_t>(body.size() - 3));
    EXPECT_EQ(stream.FilePosition(), vopAt);
}

TEST_F(RawStreamTest, AudioLongerThanAWindowComesInOnePiecePerView) {
    const uint32_t page = Page();
    Bytes body(3 * page + 123);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Bytes file;
    Bytes packet = UserData(0x01, 0, body);
    Append(file, packet);
    Append(file, {0x00, 0x00, 0x01, 0xB6, 0x00});
    Append(file, Filler(100));
    OpenBytes(file);
    int32_t audioCount = 0;
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, true, nullptr, nullptr), -1);
    EXPECT_EQ(audioCount, static_cast<int32_t>(body.size()));
    EXPECT_EQ(recorder.All(), body);
    ASSERT_EQ(recorder.pieces.size(), 4u);
    for (size_t i = 0; i < recorder.pieces.size(); ++i) {
        EXPECT_LE(recorder.positions[i] % page + recorder.pieces[i].size(), page) << i;
    }
}

TEST_F(RawStreamTest, ElapsedTimeFromTheAudioByteCount) {
    struct Case {
        uint8_t shift;
        uint32_t count;
        uint32_t centiseconds;
    } cases[] = {
        {0, 1000000, 12008},
        {1, 1000000, 24016},
        {0, 0xFFFFFFFFu, 51574404},   // n x 249 needs more than 32 bits
        {3, 0xFFFFFFFFu, 412595232},  // shifted in 64 bits, stored in 32
        {200, 1000000, 0},            // a shift past 63 bits leaves nothing
        {0, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shift));
        Bytes file = ElapsedTimePacket(c.shift, c.count);
        Append(file, {0x00, 0x00, 0x01, 0xB6, 0x00});
        Append(file, Filler(1024));
        OpenBytes(file);
        uint32_t elapsed = 7;
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, &elapsed, nullptr), -1);
        EXPECT_EQ(elapsed, c.centiseconds);
        EXPECT_EQ(stream.FilePosition(), 14u);
    }
}

TEST_F(RawStreamTest, PacketLengthsBeyondTheFileEndThePictureCleanly) {
    Bytes body = Filler(40, 0x21);
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"audio longer than the file", UserData(0x01, 0, body, 60000)},
        {"audio ending the file", UserData(0x01, 0, body)},
        {"other kind longer than the file", UserData(0x90, 0, body, 41)},
        {"elapsed time cut short", Bytes{0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82, 0x00, 0x11, 0x22, 0x33}},
        {"header cut short", Bytes{0x00, 0x00, 0x01, 0xB2, 0x06}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Filler(1024, 0x00);  // zero padding in front: the start code is found after it
        Append(file, c.file);
        path = WorkDir("lengths") + "/s.tkm";
        ASSERT_TRUE(WriteWholeFile(path, file.data(), file.size()));
        stream.SetWindowSizeForTesting(Page());
        ASSERT_EQ(stream.OpenRawFile(path), 1);
        recorder.pieces.clear();
        int32_t audioCount = 0;
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, true, nullptr, nullptr), -1);
        size_t queued = recorder.All().size();
        if (std::string(c.name) == "audio ending the file") {
            EXPECT_EQ(recorder.All(), body);  // all of it, then the end of the file
        } else {
            EXPECT_EQ(queued, 0u);
        }
    }
}

TEST_F(RawStreamTest, LeadInLongerThanThePacketGivesNoAudio) {
    Bytes file = UserData(0x01, 50, Filler(20, 0x21));
    Append(file, {0x00, 0x00, 0x01, 0xB6, 0x00});
    Append(file, Filler(1024));
    OpenBytes(file);
    int32_t audioCount = -1;
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, true, nullptr, nullptr), -1);
    EXPECT_EQ(audioCount, 0);
    EXPECT_TRUE(recorder.pieces.empty());
    EXPECT_EQ(stream.FilePosition(), 28u);
}

// --- Key-picture search ------------------------------------------------------------

class SeekKeyPictureTest : public RawStreamTest {
protected:
    // Four windows of filler with, in order: a P picture; an I picture with
    // its ElapsedTimePacket; an I picture straddling the end of window 1; an
    // I picture just inside window 2 whose 14 bytes before lie in window 1
    // and are no packet; an I picture whose packet straddles the end of
    // window 2. Nothing after it.
    void SetUp() override {
        page = Page();
        file = Filler(4 * page + 100);
        Put(file, 1000, {0x00, 0x00, 0x01, 0xB6, 0x40});
        Bytes packet = ElapsedTimePacket(0, 1000000);
        firstPacket = 4986;
        std::copy(packet.begin(), packet.end(), file.begin() + firstPacket);
        Put(file, firstPacket + 14, {0x00, 0x00, 0x01, 0xB6, 0x3F});  // low bits of the fifth byte ignored
        straddling = 2 * page - 2;
        Put(file, straddling, {0x00, 0x00, 0x01, 0xB6, 0x00});
        noPacket = 2 * page + 8;
        Put(file, noPacket, {0x00, 0x00, 0x01, 0xB6, 0x00});
        lastPacket = 3 * page - 12;
        packet = ElapsedTimePacket(0, 2000000);
        std::copy(packet.begin(), packet.end(), file.begin() + lastPacket);
        Put(file, lastPacket + 14, {0x00, 0x00, 0x01, 0xB6, 0x00});
        OpenBytes(file);
    }

    // Seeks with unit 1 and checks the byte position the cursor ends on.
    void ExpectSeek(uint64_t fromByte, int32_t direction, uint64_t expectedByte) {
        SCOPED_TRACE(testing::Message() << "from " << fromByte << " direction " << direction);
        int32_t result = stream.SeekKeyPicture(static_cast<int32_t>(fromByte / 1024), 1, direction);
        if (expectedByte == 0) {
            EXPECT_EQ(result, 0);
            return;
        }
        EXPECT_EQ(result, static_cast<int32_t>(expectedByte / 1024));
        EXPECT_EQ(stream.FilePosition(), expectedByte);
        EXPECT_EQ(stream.BitMask(), 0x80);
        uint8_t bytes[4];
        ASSERT_TRUE(stream.ReadBytes(bytes, 4));
        EXPECT_EQ(bytes[2], 0x01);
        EXPECT_TRUE(bytes[3] == 0xB6 || bytes[3] == 0xB2);
    }

    uint32_t page = 0;
    Bytes file;
    uint64_t firstPacket = 0, straddling = 0, noPacket = 0, lastPacket = 0;
};

TEST_F(SeekKeyPictureTest, ForwardFindsIntraPicturesAndTheirElapsedTime) {
    ExpectSeek(0, 1, firstPacket);        // the P picture is passed over
    ExpectSeek(5 * 1024, 1, straddling);  // read across the window end
    ExpectSeek(2 * page, 1, noPacket);    // the 14 bytes before are filler, back in window 1
    ExpectSeek(9 * 1024, 1, lastPacket);  // the step back crosses into window 2
    ExpectSeek(3 * page, 1, lastPacket);  // picture after the target, its packet before it
    ExpectSeek(3 * page + 1024, 1, 0);    // last window, nothing after
}

TEST_F(SeekKeyPictureTest, BackwardFindsThePreviousIntraPicture) {
    ExpectSeek(4 * page, -1, lastPacket);
    ExpectSeek(2 * page + 1024, -1, noPacket);
    ExpectSeek(7 * 1024, -1, firstPacket);
    ExpectSeek(4 * 1024, -1, 0);  // only a P picture before: runs into offset 0
}

TEST_F(SeekKeyPictureTest, ThePictureFoundDecodesWithItsElapsedTime) {
    ASSERT_GT(stream.SeekKeyPicture(static_cast<int32_t>(3 * page / 1024), 1, 1), 0);
    uint32_t elapsed = 0;
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, &elapsed, nullptr), -1);
    EXPECT_EQ(elapsed, 24016u);
    EXPECT_EQ(stream.FilePosition(), lastPacket + 14);
}

TEST_F(SeekKeyPictureTest, TargetsOutsideTheFileOrTwoGigabytes) {
    EXPECT_EQ(stream.SeekKeyPicture(2097152, 1, 1), -1);  // 2 GiB
    EXPECT_EQ(stream.SeekKeyPicture(131072, 16, 1), -1);  // 2 GiB in units of 16 KB
    EXPECT_EQ(stream.SeekKeyPicture(INT32_MAX, INT32_MAX, 1), -1);
    EXPECT_EQ(stream.SeekKeyPicture(1, 0, 1), -1);
    EXPECT_EQ(stream.SeekKeyPicture(1, -1, 1), -1);
    // Inside 2 GiB but past the end: the target's window cannot be mapped.
    EXPECT_EQ(stream.SeekKeyPicture(2097151, 1, 1), -1);
    EXPECT_EQ(stream.SeekKeyPicture(2097151, 1, -1), -1);
    const int32_t lastWindowKB = static_cast<int32_t>(4 * page / 1024);
    const int32_t pastLastWindowKB = static_cast<int32_t>(5 * page / 1024);
    for (int32_t from : {0, lastWindowKB}) {
        SCOPED_TRACE(from);
        ASSERT_GE(stream.SeekKeyPicture(from, 1, 1), 0);  // the current window
        EXPECT_EQ(stream.SeekKeyPicture(pastLastWindowKB, 1, 1), -1);
        EXPECT_EQ(stream.SeekKeyPicture(pastLastWindowKB, 1, -1), -1);
        // Past the end, but in the last window: mapped, nothing found.
        EXPECT_EQ(stream.SeekKeyPicture(lastWindowKB + 1, 1, 1), 0);
        EXPECT_EQ(stream.FilePosition(), file.size());
    }
    // A negative position counts as 0.
    EXPECT_EQ(stream.SeekKeyPicture(-5, 1, 1), static_cast<int32_t>(firstPacket / 1024));
    EXPECT_EQ(stream.FilePosition(), firstPacket);
}

// Every key picture once, in file order, also where a picture's packet lies
// in the kilobyte before its start code and the next key picture shares the
// start code's kilobyte, and where a packet straddles a window end.
TEST_F(RawStreamTest, NextKeyPictureWalksEveryKeyPicture) {
    const uint32_t page = Page();
    ASSERT_GE(page, 4096u);
    Bytes file = Filler(3 * page + 500);
    struct Key {
        uint64_t at;  // where the cursor lands: the packet, or the start code without one
        bool packet;
    };
    const Key keys[] = {
        {100, true},                                  // in the first kilobyte
        {3 * 1024 - 7, true},                         // packet in kilobyte 2, start code in 3
        {3 * 1024 + 300, true},                       // the next one in kilobyte 3
        {2 * static_cast<uint64_t>(page) - 7, true},  // across a kilobyte and a window end
        {2 * static_cast<uint64_t>(page) + 2000, false},
        {3 * static_cast<uint64_t>(page) + 100, true},
    };
    for (const Key& key : keys) {
        size_t vop = key.at;
        if (key.packet) {
            Bytes packet = ElapsedTimePacket(0, 1000000);
            std::copy(packet.begin(), packet.end(), file.begin() + key.at);
            vop += packet.size();
        }
        Put(file, vop, {0x00, 0x00, 0x01, 0xB6, 0x00});
    }
    Put(file, 3 * 1024 + 600, {0x00, 0x00, 0x01, 0xB6, 0x40});  // a P picture is passed over
    OpenBytes(file);

    std::vector<uint64_t> walked;
    int32_t previous = -1;
    for (int32_t key; (key = stream.NextKeyPicture(previous)) >= 0; previous = key) {
        ASSERT_GT(key, previous);
        ASSERT_LE(walked.size(), std::size(keys));
        EXPECT_EQ(key, static_cast<int32_t>(stream.FilePosition() / 1024));
        EXPECT_EQ(stream.BitMask(), 0x80);
        walked.push_back(stream.FilePosition());
    }
    std::vector<uint64_t> expected;
    for (const Key& key : keys) expected.push_back(key.at);
    EXPECT_EQ(walked, expected);
    // The walk ends past the last one, and past the end of the file.
    EXPECT_EQ(stream.NextKeyPicture(static_cast<int32_t>(keys[5].at / 1024)), -1);
    EXPECT_EQ(stream.NextKeyPicture(INT32_MAX), -1);
    // From the kilobyte of a straddling packet: the picture after it.
    ASSERT_EQ(stream.NextKeyPicture(2), 3);
    EXPECT_EQ(stream.FilePosition(), keys[2].at);
    uint32_t elapsed = 0;
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, &elapsed, nullptr), -1);
    EXPECT_EQ(elapsed, 12008u) << "the packet in front of the key picture is read";
}

// --- Life cycle -------------------------------------------------------------------

TEST_F(RawStreamTest, ClosedOrRefusedFilesFailEveryOperation) {
    std::string dir = WorkDir("closed");
    EXPECT_TRUE(stream.CloseRawStream());
    EXPECT_EQ(stream.OpenRawFile(dir + "/missing.m4v"), 0);
    EXPECT_EQ(stream.OpenRawStream(dir + "/missing.m4v"), 0);
    EXPECT_EQ(stream.OpenRawFile(dir), 0);
    ASSERT_TRUE(WriteWholeFile(dir + "/empty.m4v", "", 0));
    EXPECT_EQ(stream.OpenRawFile(dir + "/empty.m4v"), 0);
    EXPECT_FALSE(stream.IsOpen());

    auto expectAllFail = [&] {
        uint32_t value;
        uint8_t buffer[4];
        EXPECT_FALSE(stream.ReadBits(1, value));
        EXPECT_FALSE(stream.PeekBits(8, value));
        EXPECT_EQ(stream.ShowBits(8), 0u);
        EXPECT_FALSE(stream.NextByte());
        EXPECT_FALSE(stream.PrevByte());
        EXPECT_FALSE(stream.Skip(1));
        EXPECT_FALSE(stream.ReadU16LE(value));
        EXPECT_FALSE(stream.ReadBytes(buffer, 4));
        stream.ByteAlign();
        EXPECT_EQ(stream.NextStartCode(), -1);
        EXPECT_EQ(stream.CountLeadingZeroBits(), -1);
        EXPECT_EQ(stream.CurrentByte(), 0);
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
        EXPECT_EQ(stream.SeekKeyPicture(0, 1, 1), -1);
        EXPECT_EQ(stream.NextKeyPicture(-1), -1);
        EXPECT_FALSE(stream.RewindRawStream());
    };
    expectAllFail();

    Bytes bytes = {0x00, 0x00, 0x01, 0xB6, 0x00};
    Append(bytes, Filler(2000));
    ASSERT_TRUE(WriteWholeFile(dir + "/raw.m4v", bytes.data(), bytes.size()));
    ASSERT_EQ(stream.OpenRawFile(dir + "/raw.m4v"), 1);
    // Mapped, but no stream headers were read: no rewind, no pictures.
    EXPECT_EQ(stream.HeaderEndOffset(), 0u);
    EXPECT_FALSE(stream.RewindRawStream());
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
    EXPECT_TRUE(stream.CloseRawStream());
    EXPECT_FALSE(stream.IsOpen());
    expectAllFail();
}

// Offsets above 4 GiB, in a sparse file where the file system allows one.
TEST_F(RawStreamTest, WindowsBeyondFourGigabytes) {
    path = WorkDir("large") + "/large.m4v";
    const uint64_t size = (uint64_t{5} << 30) + 4096;
    const uint64_t at = (uint64_t{9} << 29) + 77;  // 4.5 GiB + 77
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const uint8_t code[] = {0x00, 0x00, 0x00, 0x01, 0xB6, 0x00, 0x99};
    bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                ::pwrite(fd, code, sizeof code, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof code);
    ::close(fd);
    if (!made) {
        std::filesystem::remove(path);
        GTEST_SKIP() << "no sparse file of 5 GiB here";
    }
    ASSERT_EQ(stream.OpenRawFile(path), static_cast<int32_t>(size / 1024));
    EXPECT_EQ(stream.FileSize(), size);
    ASSERT_TRUE(stream.Skip(at));
    EXPECT_EQ(stream.FilePosition(), at);
    EXPECT_EQ(stream.NextStartCode(), 0x1B6);
    EXPECT_EQ(stream.FilePosition(), at + 1);
    uint8_t bytes[6];
    ASSERT_TRUE(stream.ReadBytes(bytes, 6));
    EXPECT_EQ(bytes[5], 0x99);
    // Back over a window boundary above 4 GiB.
    ASSERT_TRUE(stream.Skip(size - stream.FilePosition() - 1));
    ASSERT_TRUE(stream.Skip(0));
    uint64_t windowStart = (size - 1) - (size - 1) % stream.WindowSize();
    while (stream.FilePosition() > windowStart) ASSERT_TRUE(stream.PrevByte());
    ASSERT_TRUE(stream.PrevByte());
    EXPECT_EQ(stream.FilePosition(), windowStart - 1);
    EXPECT_EQ(stream.SeekKeyPicture(static_cast<int32_t>(at / 1024), 1, 1), -1);
    // The walk over the key pictures is not bound to 2 GiB.
    ASSERT_EQ(stream.NextKeyPicture(static_cast<int32_t>(at / 1024) - 1), static_cast<int32_t>(at / 1024));
    EXPECT_EQ(stream.FilePosition(), at + 1);
    EXPECT_TRUE(stream.CloseRawStream());
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace ardeno
