/*
 * Builds small MPEG-4 streams bit by bit and runs RawStream with Mpeg4Decoder over them. Opening
 * reads the stream headers. Each DecodeNextPicture call consumes the user-data packets in front of
 * one picture, queuing audio and taking the elapsed time, and then decodes that picture. A rewind
 * returns to the end of the headers. Open and decode return positions in kilobytes, so the
 * expectations divide byte counts by 1024.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/RawStream.h"

namespace ardeno {
namespace {

using Bytes = std::vector<uint8_t>;

// MSB-first bit writer for hand-made streams.
class Bits {
public:
    // Writes the n low bits of value, most significant first. used_ counts the bits already filled
    // in the last byte, and a new byte is pushed only when it is 0.
    Bits& Put(uint32_t value, int n) {
        afterRaw_ = false;
        for (int i = n - 1; i >= 0; --i) {
            if (used_ == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used_);
            used_ = (used_ + 1) & 7;
        }
        return *this;
    }
    Bits& Code(const char* bits) {
        for (const char* c = bits; *c != '\0'; ++c) Put(*c == '1' ? 1 : 0, 1);
        return *this;
    }
    Bits& StartCode(uint8_t code) {
        Stuff();
        return Put(0x000001, 24).Put(code, 8);
    }
    // The next-start-code stuffing: a 0 then 1s up to the byte boundary
    // (none right after whole bytes).
    Bits& Stuff() {
        // With 3 bits used, this adds a 0 and four 1s. On a byte boundary it still adds a whole
        // 0x7F byte.
        if (bytes.empty() || afterRaw_) return *this;
        Put(0, 1);
        while (used_ != 0) Put(1, 1);
        return *this;
    }
    // Whole bytes, after stuffing up to the boundary (none when aligned).
    Bits& Raw(const Bytes& more) {
        // The afterRaw_ flag set below stops the next StartCode from adding a stuffing byte of its
        // own.
        if (used_ != 0) Stuff();
        bytes.insert(bytes.end(), more.begin(), more.end());
        afterRaw_ = true;
        return *this;
    }
    size_t Size() const { return bytes.size(); }
    Bytes bytes;

private:
    int used_ = 0;
    bool afterRaw_ = false;
};

// Visual object sequence, visual object, video object and a 16x16 layer
// with a time increment resolution of 30 (5 bits).
Bits StreamHeaders(uint8_t profile = 0x01) {
    Bits bits;
    bits.StartCode(0xB0).Put(profile, 8);
    bits.StartCode(0xB5).Put(0, 1).Put(1, 4).Put(0, 1);
    bits.StartCode(0x00);
    bits.StartCode(0x20).Put(0, 1).Put(0x01, 8).Put(0, 1).Put(1, 4).Put(0, 1).Put(0, 2).Put(1, 1);
    bits.Put(30, 16).Put(1, 1).Put(0, 1);
    bits.Put(1, 1).Put(16, 13).Put(1, 1).Put(16, 13).Put(1, 1);
    bits.Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 1);
    return bits;
}

// An intra VOP of one macroblock: no coefficients, every DC difference 0.
void IntraVop(Bits& bits, uint32_t quant = 4) {
    bits.StartCode(0xB6).Put(0, 2).Put(0, 1).Put(1, 1).Put(3, 5).Put(1, 1).Put(1, 1).Put(0, 3).Put(quant, 5);
    bits.Code("1").Code("0").Code("0011").Code("011011011011").Code("1111");
}

// A predicted VOP whose one macroblock is not coded.
void SkippedVop(Bits& bits, uint32_t quant = 6) {
    bits.StartCode(0xB6).Put(1, 2).Put(0, 1).Put(1, 1).Put(4, 5).Put(1, 1).Put(1, 1).Put(0, 1).Put(0, 3);
    bits.Put(quant, 5).Put(1, 3).Code("1");
}

// The length is the body size as 16 bits little-endian, followed by kind and param.
Bytes UserData(uint8_t kind, uint8_t param, const Bytes& body) {
    Bytes packet = {0x00, 0x00, 0x01, 0xB2, static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8),
                    kind, param};
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

class CountingQueue : public AudioQueue {
public:
    void AudioQueuePush(const uint8_t*, size_t count) override { bytes += count; }
    size_t bytes = 0;
};

class RawStreamPictureTest : public ::testing::Test {
protected:
    // decoder is declared before stream, so it is built first and can be passed to stream's
    // constructor.
    RawStreamPictureTest() : stream(decoder) { stream.audioQueue = &queue; }

    std::string Write(const Bytes& bytes, const char* suffix = "") {
        std::filesystem::path dir = std::filesystem::path(ARDENO_TEST_WORK) / "rawstream-pictures";
        std::filesystem::create_directories(dir);
        std::string path =
            (dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix + ".tkm"))
                .string();
        EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
        return path;
    }

    Mpeg4Decoder decoder;
    RawStream stream;
    CountingQueue queue;
};

TEST_F(RawStreamPictureTest, DecodesPictureAfterPictureAndRewinds) {
    Bits bits = StreamHeaders();
    bits.Stuff();
    const uint32_t headerEnd = static_cast<uint32_t>(bits.Size());
    // An elapsed-time packet: length 6, kind 0x82, shift 0, two bytes, then the count 0x000F4240,
    // which is 1000000.
    bits.Raw({0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82, 0x00, 0x00, 0x00, 0x40, 0x42, 0x0F, 0x00});
    // Audio with param 2: of the 300 bytes, the first 2 are a lead-in that is dropped, so 298 are
    // queued.
    bits.Raw(UserData(0x01, 2, Bytes(300, 0x11)));
    IntraVop(bits, 4);
    const size_t afterFirst = bits.Size();
    bits.Raw(UserData(0x80, 0, Bytes(1500, 0x22)));  // a kind the reader passes over
    bits.Raw({0xFF, 0x5A, 0xFF});                    // damage the start-code search steps over
    SkippedVop(bits, 9);
    const size_t afterSecond = bits.Size();
    bits.StartCode(0xB3).Put(0, 18).Put(1, 1).Put(0, 1);  // group of VOP
    IntraVop(bits, 7);
    const size_t afterThird = bits.Size();
    bits.Raw(Bytes(1024, 0x00));
    bits.Raw({0x00, 0x00, 0x01, 0xB1});  // end of sequence
    std::string path = Write(bits.bytes);

    ASSERT_EQ(stream.OpenRawStream(path), static_cast<int32_t>(bits.Size() / 1024));
    EXPECT_EQ(stream.HeaderEndOffset(), headerEnd);
    EXPECT_EQ(stream.FilePosition(), headerEnd);
    EXPECT_EQ(decoder.Width(), 16);
    EXPECT_EQ(decoder.Height(), 16);

    // The second pass runs after RewindRawStream and must give the same results.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        queue.bytes = 0;
        int32_t audioCount = -1;
        // These are sentinels that each call must overwrite.
        uint32_t elapsed = 77;
        int32_t quant = -1;
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, true, &elapsed, &quant),
                  static_cast<int32_t>(afterFirst / 1024));
        EXPECT_EQ(audioCount, 298);
        EXPECT_EQ(queue.bytes, 298u);
        EXPECT_EQ(elapsed, 12008u);
        EXPECT_EQ(quant, 4);
        EXPECT_EQ(stream.SkippedBeforePicture(), 0u);
        // The reader stops within the stuffing before the next start code.
        EXPECT_LE(stream.FilePosition(), afterFirst);

        EXPECT_EQ(stream.DecodeNextPicture(nullptr, &audioCount, true, true, &elapsed, &quant),
                  static_cast<int32_t>(afterSecond / 1024));
        EXPECT_EQ(elapsed, 0u);  // no ElapsedTimePacket before this one
        EXPECT_EQ(quant, 9);
        // Only the three damage bytes are counted, not the passed-over packet of kind 0x80.
        EXPECT_EQ(stream.SkippedBeforePicture(), 3u);

        EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, &quant),
                  static_cast<int32_t>(afterThird / 1024));
        EXPECT_EQ(quant, 7);
        EXPECT_EQ(stream.SkippedBeforePicture(), 0u);
        // After the last picture only zeros and the end-of-sequence code remain, and a repeated
        // call stays at -1.
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
        EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
        ASSERT_TRUE(stream.RewindRawStream());
        EXPECT_EQ(stream.FilePosition(), headerEnd);
    }

    // A bitmap given: the picture is drawn into it.
    Bytes pixels(static_cast<size_t>(decoder.BitmapStride()) * decoder.BitmapHeight(), 0x01);
    DecodedFrame frame{pixels.data(), decoder.BitmapWidth(), decoder.BitmapHeight(), decoder.BitmapStride()};
    EXPECT_GE(stream.DecodeNextPicture(&frame, nullptr, false, false, nullptr, nullptr), 0);
    EXPECT_NE(pixels[0], 0x01);
    EXPECT_TRUE(stream.CloseRawStream());
    EXPECT_FALSE(stream.RewindRawStream());
}

TEST_F(RawStreamPictureTest, RefusedHeadersLeaveNothingToDecode) {
    // Profile 0x08 is refused, so the open returns 0 even though the file is over a kilobyte long.
    Bits bits = StreamHeaders(0x08);
    IntraVop(bits);
    bits.Raw(Bytes(1100, 0x00));
    std::string path = Write(bits.bytes);
    EXPECT_EQ(stream.OpenRawStream(path), 0);
    EXPECT_EQ(stream.HeaderEndOffset(), 0u);
    EXPECT_FALSE(stream.RewindRawStream());
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
    EXPECT_TRUE(stream.CloseRawStream());
    EXPECT_FALSE(stream.IsOpen());

    // The same layer with an accepted profile opens, and a later refused
    // open leaves no picture to decode from the earlier stream.
    Bits good = StreamHeaders(0xF0);
    IntraVop(good);
    good.Raw(Bytes(1100, 0x00));
    ASSERT_GT(stream.OpenRawStream(Write(good.bytes, "-good")), 0);
    // The refused open replaces the good stream rather than leaving it decodable.
    EXPECT_EQ(stream.OpenRawStream(path), 0);
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, true, true, nullptr, nullptr), -1);
}

TEST_F(RawStreamPictureTest, FirstPictureFoundByTheKeyPictureSearch) {
    Bits bits = StreamHeaders();
    // Pads up to a kilobyte boundary one kilobyte beyond the headers' kilobyte. For example, 30
    // bytes of headers get 2018 zeros, and the packet starts at 2048.
    bits.Raw(Bytes(2048 - bits.Size() % 1024, 0x00));
    const size_t packetAt = bits.Size();
    bits.Raw({0x00, 0x00, 0x01, 0xB2, 0x06, 0x00, 0x82, 0x01, 0x00, 0x00, 0x40, 0x42, 0x0F, 0x00});
    IntraVop(bits, 5);
    bits.Raw(Bytes(1100, 0x00));
    std::string path = Write(bits.bytes);
    ASSERT_GT(stream.OpenRawStream(path), 0);
    // The forward search lands on the elapsed-time packet in front of the intra picture, so the
    // decode that follows reads that packet.
    ASSERT_EQ(stream.SeekKeyPicture(1, 1, 1), static_cast<int32_t>(packetAt / 1024));
    EXPECT_EQ(stream.FilePosition(), packetAt);
    uint32_t elapsed = 0;
    int32_t quant = 0;
    EXPECT_GT(stream.DecodeNextPicture(nullptr, nullptr, true, true, &elapsed, &quant), 0);
    EXPECT_EQ(elapsed, 24016u);  // shift 1
    EXPECT_EQ(quant, 5);
}

}  // namespace
}  // namespace ardeno
