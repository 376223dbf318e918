/*
 * Exercises the decoder's header walk, its table parsing, its segment sink, its camera-metadata
 * capture and its DC-only preview path, using byte strings built with the helpers from
 * JpgTestFrames.h. Join puts an SOI in front of hand-made segments. Walk copies them into a buffer
 * of exactly their size and runs ParseFrameHeaders, so any read past the end leaves the
 * allocation. The full-frame tests use EncodeFrame output from RandomFrame content, and compute
 * expected pixels with RefClamp and the integer formulas the reference conversion uses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "JpgTestFrames.h"
#include "imaging/Jpgfuncs.h"
#include "recording/FrameMetadata.h"

using namespace ardeno;
using namespace jpgtest;

namespace {

// Runs the header walk over an exact-size heap copy.
struct Walk {
    FrameMetadata metadata;
    // Holds a pointer to metadata, which is declared first, so metadata is built before the
    // decoder and destroyed after it; camera values found by the walk are written there.
    JpegDecoder decoder{&metadata};
    JpegFrameHeader frame;
    JpegScanHeader scan;
    // Keeps the most recent copy allocated until the next Run replaces it or the Walk is
    // destroyed.
    std::unique_ptr<uint8_t[]> copy;

    int Run(const std::vector<uint8_t>& bytes) {
        // Left from an earlier frame: every walk clears them.
        metadata.timestamp = 99;
        metadata.eventFlagsPresent = true;
        // An empty vector still gets a one-byte block, but the size passed on stays 0, so that
        // byte is never in range.
        copy.reset(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        // The tests below pin the result: -1 when the data does not start with FF D8, 0 when the
        // headers are unusable or no scan header is found, otherwise the offset just past the SOS
        // segment.
        return decoder.ParseFrameHeaders(copy.get(), bytes.size(), &frame, &scan);
    }
};

// Prefixes SOI (FF D8) and appends each part in order; a part may be a whole segment or raw bytes.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// SOF0: 8-bit samples, height 48, width 64, three components; component 1 is sampled 2x2 on
// quantisation table 0, and components 2 and 3 are 1x1 on table 1, the same layout EncodeFrame
// writes.
const std::vector<uint8_t> kSof = Segment(0xC0, {8, 0, 48, 0, 64, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
// SOS for all three components: component 1 uses DC/AC tables 0/0, components 2 and 3 use 1/1,
// spectral range 0 to 63, no successive approximation.
const std::vector<uint8_t> kSos = Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});

}  // namespace

TEST(JpgHeaders, WalkStoresHeadersAndReturnsTheScanStart) {
    Walk w;
    // APP0, a DRI with interval 4, the frame and scan headers, then two bytes of entropy data; the
    // expected start is the offset of the 0x12, two bytes before the end.
    const auto bytes = Join({Segment(0xE0, {'J', 'F', 'I', 'F', 0}), Segment(0xDD, {0, 4}), kSof, kSos, {0x12, 0x34}});
    const int start = w.Run(bytes);
    EXPECT_EQ(start, static_cast<int>(bytes.size()) - 2);
    EXPECT_EQ(w.frame.height, 48);
    EXPECT_EQ(w.frame.width, 64);
    EXPECT_EQ(w.frame.componentCount, 3);
    EXPECT_EQ(w.frame.components[0].h, 2);
    EXPECT_EQ(w.frame.components[0].v, 2);
    EXPECT_EQ(w.frame.components[2].tq, 1);
    EXPECT_EQ(w.scan.componentCount, 3);
    EXPECT_EQ(w.scan.components[1].dcTable, 1);
    EXPECT_EQ(w.scan.components[1].acTable, 1);
    EXPECT_EQ(w.scan.se, 63);
    EXPECT_EQ(w.metadata.timestamp, 0u);         // cleared: no timestamp block
    EXPECT_FALSE(w.metadata.eventFlagsPresent);  // cleared: no event flags
}

TEST(JpgHeaders, ResultsForBadOrUnsupportedHeaders) {
    Walk w;
    // Fewer than two bytes, or a first byte that is not FF, is no frame at all and gives -1; a
    // bare SOI gives 0.
    EXPECT_EQ(w.Run({}), -1);
    EXPECT_EQ(w.Run({0xFF}), -1);
    EXPECT_EQ(w.Run({0xD8, 0xFF}), -1);
    EXPECT_EQ(w.Run({0xFF, 0xD8}), 0);
    EXPECT_EQ(w.Run(Join({kSof})), 0);                                     // no scan
    EXPECT_EQ(w.Run(Join({Segment(0xC2, {8, 0, 8, 0, 8, 1}), kSos})), 0);  // progressive
    EXPECT_EQ(w.Run(Join({Segment(0xCC, {0}), kSos})), 0);                 // DAC
    // A second SOI where a segment is expected stops the walk.
    EXPECT_EQ(w.Run(Join({Segment(0xD8, {}), kSos})), 0);
    EXPECT_EQ(w.Run(Join({{0x00}, kSos})), 0);                             // no marker where one is due
    EXPECT_EQ(w.Run(Join({Segment(0xC0, {8, 0, 8, 0, 8, 5}), kSos})), 0);  // more than 4 components
    // Restart and end markers carry a length like any other segment here.
    EXPECT_GT(w.Run(Join({Segment(0xD0, {}), Segment(0xD9, {}), Segment(0xDC, {0, 0}), kSos})), 0);

    // Segment lengths running past the data.
    auto cut = Join({kSof, kSos});
    // The SOS segment is 14 bytes (marker, length 12, ten payload bytes); dropping 3 leaves its
    // length claiming more than is there.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(w.Run(cut), 0);  // the scan header is cut off
    auto longSeg = Join({Segment(0xE1, {1, 2, 3})});
    // Index 4 is the high length byte, so the length becomes 0x4005 while only three payload bytes
    // follow.
    longSeg[longSeg.size() - 5] = 0x40;  // claims 16 KiB
    EXPECT_EQ(w.Run(longSeg), 0);
    // Only the high byte of the SOS length is present.
    EXPECT_EQ(w.Run({0xFF, 0xD8, 0xFF, 0xDA, 0x00}), 0);  // length field cut
}

TEST(JpgHeaders, TheWalkEndsAt4096Bytes) {
    Walk w;
    // SOI (2) plus a COM segment of 4 + 4080 bytes puts the SOS marker at 4086, and its 14 bytes
    // end at 4100.
    std::vector<uint8_t> filler(4080, 0x20);
    const auto near = Join({Segment(0xFE, filler), kSos});  // scan header at 4086
    EXPECT_GT(w.Run(near), 4096);                           // begins below the limit: found
    std::vector<uint8_t> more(4100, 0x20);
    // With 4100 filler bytes the SOS marker sits at 4106, past the limit, so the walk gives up and
    // returns 0.
    EXPECT_EQ(w.Run(Join({Segment(0xFE, more), kSos})), 0);
}

TEST(JpgHeaders, DamagedTablesAreIgnored) {
    std::mt19937 rng(21);
    Frame f = RandomFrame(rng, 16, 16);
    const auto good = EncodeFrame(f);
    JpegDecoder decoder;
    // Planes for one 16x16 macroblock: 256 luma samples and an 8x8 plane per chroma component; y2
    // keeps the luma result of the good frame.
    std::vector<int32_t> y(256), cb(64), cr(64), y2(256);
    std::vector<uint8_t> px(16 * 16 * 3);
    // 16 pixels at 3 bytes each gives a row stride of 48.
    DecodedFrame bmp{px.data(), 16, 16, 48};
    decoder.AttachPlanes(16, 16, y.data(), cb.data(), cr.data());
    // This first decode loads the frame's valid DQT and DHT tables into the decoder.
    ASSERT_EQ(decoder.DecodeFrameToBitmap(good.data(), good.size(), bmp), 0);
    y2 = y;

    // A frame whose own tables are damaged decodes with the previous ones.
    uint8_t tooMany[16];
    // Sixteen counts of 17 add up to more codes than there are one-byte symbols.
    std::fill(tooMany, tooMany + 16, 17);  // 272 symbols
    std::vector<uint8_t> tooManySymbols(272, 0);
    Frame damaged = f;
    // Without its own DQT and DHT the frame carries only the damaged segments below, which
    // EncodeFrame places straight after SOI.
    damaged.writeDht = false;
    damaged.writeDqt = false;
    damaged.extraSegments = {
        DhtSegment(0, 0, tooMany, tooManySymbols.data()),
        DhtSegment(0, 2, kDcLumaCounts, kDcSymbols),                               // identifier above 1
        DhtSegment(2, 0, kDcLumaCounts, kDcSymbols),                               // class above 1
        Segment(0xC4, {0x00, 0, 1, 5}),                                            // counts cut short
        Segment(0xC4, {0x00, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),  // symbols cut short
        Segment(0xDB, std::vector<uint8_t>(65, 3)),                                // slot 3
        Segment(0xDB, {0x00, 1, 2, 3}),                                            // table cut short
    };
    // Zeroing y makes the comparison show that this decode rewrote every luma sample.
    std::fill(y.begin(), y.end(), 0);
    const auto bytes = EncodeFrame(damaged);
    ASSERT_EQ(decoder.DecodeFrameToBitmap(bytes.data(), bytes.size(), bmp), 0);
    // Equal output means every damaged segment left the tables from the first decode in place.
    EXPECT_TRUE(y == y2);
}

TEST(JpgHeaders, TheSinkGetsEveryApplicationAndCommentSegmentWithItsBounds) {
    // One record per reported segment: marker, a copy of the payload, the offset of the length's
    // low byte from the buffer start, and the byte count the decoder reports as available from
    // there.
    struct Seen {
        uint8_t marker;
        std::vector<uint8_t> payload;
        size_t lengthLowAt, available;
    };
    struct Recorder : JpegSegmentSink {
        const uint8_t* base = nullptr;
        int walks = 0;
        std::vector<Seen> seen;
        // Called at the start of every walk, so seen only ever holds the segments of the latest
        // walk.
        void BeginHeaders() override {
            ++walks;
            seen.clear();
        }
        void OnSegment(const JpegSegment& s) override {
            seen.push_back({s.marker,
                            {s.payload, s.payload + s.payloadSize},
                            static_cast<size_t>(s.lengthLowByte - base),
                            s.available});
        }
    } sink;
    JpegDecoder decoder(&sink);
    // APP0, DRI, COM, APP15, the frame and scan headers, then APP3 after the scan.
    auto bytes = Join({Segment(0xE0, {1, 2}), Segment(0xDD, {0, 4}), Segment(0xFE, {'a', 'b', 'c'}), Segment(0xEF, {9}),
                       kSof, kSos, Segment(0xE3, {7})});
    sink.base = bytes.data();
    ASSERT_GT(decoder.ParseFrameHeaders(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(sink.walks, 1);
    ASSERT_EQ(sink.seen.size(), 3u);  // nothing after the scan header, no DRI
    EXPECT_EQ(sink.seen[0].marker, 0xE0);
    EXPECT_EQ(sink.seen[0].payload, (std::vector<uint8_t>{1, 2}));
    // APP0's marker sits at offsets 2 and 3 and its length at 4 and 5, so the low length byte is
    // at 5 and everything from there to the end counts as available.
    EXPECT_EQ(sink.seen[0].lengthLowAt, 5u);
    EXPECT_EQ(sink.seen[0].available, bytes.size() - 5);
    EXPECT_EQ(sink.seen[1].marker, 0xFE);
    EXPECT_EQ(sink.seen[1].payload, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(sink.seen[2].marker, 0xEF);

    // A segment whose length runs past the data hands over only the bytes there.
    std::vector<uint8_t> cut = {0xFF, 0xD8, 0xFF, 0xE4, 0x01, 0x00, 5, 6, 7};
    sink.base = cut.data();
    EXPECT_EQ(decoder.ParseFrameHeaders(cut.data(), cut.size()), 0);
    EXPECT_EQ(sink.walks, 2);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].payload, (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_EQ(sink.seen[0].available, 4u);
    // Data that is no frame still starts a walk, and reports nothing.
    EXPECT_EQ(decoder.ParseFrameHeaders(cut.data(), 1), -1);
    EXPECT_EQ(sink.walks, 3);
    EXPECT_TRUE(sink.seen.empty());
}

TEST(JpgHeaders, CameraSegmentsReachTheMetadata) {
    Walk w;
    std::vector<uint8_t> expo(32);
    for (int i = 0; i < 32; ++i) expo[i] = static_cast<uint8_t>(i);
    // A 43-byte APP15 date record: the tag 'ts' at 31 and 32, then fields from 33 on, with the
    // year stored low byte first at 39 and 40.
    std::vector<uint8_t> date(43, 0);
    date[31] = 't';
    date[32] = 's';
    date[33 + 3] = 1;  // 2005-01-01
    date[33 + 4] = 1;
    date[33 + 6] = 2005 & 0xFF;
    date[33 + 7] = 2005 >> 8;
    const std::string sig = "Tavoke MAC";
    // The signature text begins with 'T' too, so it is also read as a
    // timestamp block; the camera writes it first, where later segments win.
    const auto bytes =
        Join({Segment(0xFE, std::vector<uint8_t>(sig.begin(), sig.end())), Segment(0xFE, {'T', 0x10, 0x27, 0, 0, 0, 0}),
              Segment(0xE4, expo), Segment(0xE5, {0x81, 0, 0, 0}), Segment(0xEF, date), kSof, kSos});
    // Set before the walk; the test expects this walk to clear it.
    w.metadata.showCaptureInterval = true;
    ASSERT_GT(w.Run(bytes), 0);
    EXPECT_TRUE(w.metadata.exposurePresent);
    // Byte i of the APP4 payload holds i, so the expected 2 | 3 << 8 = 770 can only come from
    // bytes 2 and 3, low byte first.
    EXPECT_EQ(w.metadata.exposure.Expo(), 2 | 3 << 8);
    ASSERT_TRUE(w.metadata.eventFlagsPresent);
    // The first APP5 payload byte becomes the event flags.
    EXPECT_EQ(w.metadata.eventFlags, 0x81);
    EXPECT_TRUE(w.metadata.dateRecordSeen);
    EXPECT_EQ(w.metadata.timestamp, 100ull * 86400 * 366);  // the date record came after the timestamp block
    EXPECT_FALSE(w.metadata.showCaptureInterval);

    // The next walk clears the per-frame values.
    ASSERT_GT(w.Run(Join({kSof, kSos})), 0);
    EXPECT_FALSE(w.metadata.exposurePresent);
    EXPECT_FALSE(w.metadata.eventFlagsPresent);
    EXPECT_EQ(w.metadata.timestamp, 0u);

    // An empty APP5 gives no flags; a timestamp block after the date record wins.
    ASSERT_GT(w.Run(Join({Segment(0xE5, {}), Segment(0xEF, date), Segment(0xFE, {'T', 7, 0, 0, 0, 0, 0}), kSos})), 0);
    EXPECT_FALSE(w.metadata.eventFlagsPresent);
    EXPECT_EQ(w.metadata.timestamp, 7u);
}

TEST(JpgHeaders, TruncatedAndGarbageHeadersStayInBounds) {
    std::mt19937 rng(17);
    Frame f = RandomFrame(rng, 32, 16);
    f.extraSegments = {Segment(0xFE, {'T', 1, 2, 3, 4, 5, 6, 'R', 'T', 'C', 'D'}), Segment(0xE4, {1, 2, 3})};
    const auto bytes = EncodeFrame(f);
    Walk w;
    // Every prefix of a real frame, from empty to whole: the result may be -1 but never points
    // past the data it was given.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
        const int r = w.Run(cut);
        EXPECT_LE(r, static_cast<int>(n));
        EXPECT_GE(r, -1);
    }
    for (int iter = 0; iter < 2000; ++iter) {
        std::vector<uint8_t> junk(2 + rng() % 300);
        // About one byte in four is FF, so markers and marker-like pairs turn up often; the first
        // two bytes are then forced to SOI so every walk gets started.
        for (auto& b : junk) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
        junk[0] = 0xFF;
        junk[1] = 0xD8;
        const int r = w.Run(junk);
        EXPECT_LE(r, static_cast<int>(junk.size()));
    }
}

TEST(JpgDcImage, MatchesTheFullDecodesDcTerms) {
    std::mt19937 rng(31);
    Frame f = RandomFrame(rng, 64, 32);
    const auto bytes = EncodeFrame(f);
    JpegDecoder decoder;
    // A 64x32 frame is 4x2 macroblocks, so the DC image has 8x4 luma cells, one per 8x8 block, and
    // one Cb and one Cr cell per macroblock.
    const int perRow = 8, rows = 4;
    std::vector<int32_t> luma(perRow * rows, -1), cb(8, -1), cr(8, -1);
    ASSERT_EQ(decoder.DecodeFrameDCImage(bytes.data(), bytes.size(), luma.data(), cb.data(), cr.data(), perRow, rows),
              0);
    for (int m = 0; m < 8; ++m) {
        const int mx = m % 4, my = m / 4;
        for (int b = 0; b < 4; ++b) {
            // c[0] is the absolute DC term, so each luma cell should equal the dequantised DC
            // divided by 8, plus 128, clamped; chroma gets neither the offset nor the clamp.
            const int32_t dc = f.blocks[m * 6 + b].c[0];
            const int expected = RefClamp(f.quant[0][0] * dc / 8 + 128);
            // Block b of a macroblock sits at row b / 2 and column b % 2 of its 2x2 group; for m =
            // 5, b = 3 that is row 3, column 3, cell 27.
            EXPECT_EQ(luma[(my * 2 + b / 2) * perRow + mx * 2 + b % 2], expected);
        }
        EXPECT_EQ(cb[my * 4 + mx], f.quant[1][0] * f.blocks[m * 6 + 4].c[0] / 8);
        EXPECT_EQ(cr[my * 4 + mx], f.quant[1][0] * f.blocks[m * 6 + 5].c[0] / 8);
    }
    // One byte is no frame, so -1.
    EXPECT_EQ(decoder.DecodeFrameDCImage(bytes.data(), 1, luma.data(), nullptr, nullptr, perRow, rows), -1);
}

TEST(JpgDcImage, OddGridsAndErrorsStayInsideTheGrid) {
    std::mt19937 rng(32);
    Frame f = RandomFrame(rng, 48, 48);
    auto bytes = EncodeFrame(f);
    JpegDecoder decoder;
    // 5 x 3 blocks: the last macroblock column and row hang over the grid.
    const int perRow = 5, rows = 3;
    // The 48x48 frame has 3x3 macroblocks; the grid keeps 5x3 luma cells and 3x2 chroma cells.
    std::vector<int32_t> luma(perRow * rows, -1), cb(3 * 2, -1), cr(3 * 2, -1);
    ASSERT_EQ(decoder.DecodeFrameDCImage(bytes.data(), bytes.size(), luma.data(), cb.data(), cr.data(), perRow, rows),
              0);
    // The cell at row 2, column 4 is block 0 of the macroblock at mx 2, my 1, index 1 * 3 + 2 = 5.
    EXPECT_EQ(luma[2 * perRow + 4], RefClamp(f.quant[0][0] * f.blocks[(1 * 3 + 2) * 6].c[0] / 8 + 128));
    for (int32_t v : luma) EXPECT_NE(v, -1);
    for (int32_t v : cb) EXPECT_NE(v, -1);

    // Cut data: decoding stops, still 0, nothing beyond what was decoded changes.
    bytes.resize(bytes.size() / 2);
    std::fill(luma.begin(), luma.end(), -1);
    EXPECT_EQ(decoder.DecodeFrameDCImage(bytes.data(), bytes.size(), luma.data(), nullptr, nullptr, perRow, rows), 0);
    EXPECT_NE(decoder.LastErrorByte(), 0);
    // That cell's macroblock lies beyond the half that remains, so it keeps its -1.
    EXPECT_EQ(luma[2 * perRow + 4], -1);
}

TEST(JpgDcImage, PreviewUsesTheColourConversion) {
    JpegDecoder decoder;
    const int perRow = 3, rows = 3;
    const std::vector<int32_t> luma = {0, 50, 100, 150, 200, 250, 255, 10, 20};
    const std::vector<int32_t> cb = {-200, 0, 60, 127}, cr = {0, 100, -60, -128};
    const ptrdiff_t stride = 12;  // 9 bytes rounded up to 4
    std::vector<uint8_t> preview(stride * rows, 0xEE);
    decoder.ConvertDCImageToPreview(preview.data(), luma.data(), cb.data(), cr.data(), perRow, rows, stride);
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < perRow; ++bx) {
            // Each chroma cell covers 2x2 luma cells; on a 3x3 grid the last column and row use
            // chroma cells of their own, so ci runs from 0 to 3.
            const int ci = (by / 2) * 2 + bx / 2;
            const int cbb = RefClamp(cb[ci] + 128), crb = RefClamp(cr[ci] + 128);
            const int yv = luma[by * perRow + bx];
            const uint8_t* p = preview.data() + by * stride + 3 * bx;
            // Bytes go out blue, green, red, the order RefConvert writes, with divisions
            // truncating toward zero.
            EXPECT_EQ(p[0], RefClamp(yv + (cbb - 128) * 3629 / 2048));
            EXPECT_EQ(p[1], RefClamp(yv + ((cbb - 128) * -705 + (crb - 128) * -1463) / 2048));
            EXPECT_EQ(p[2], RefClamp(yv + (crb - 128) * 2871 / 2048));
        }
        // The 3 bytes between the 9 used ones and the 12-byte stride keep their 0xEE fill.
        for (int i = 9; i < 12; ++i) EXPECT_EQ(preview[by * stride + i], 0xEE);
    }
    decoder.forceGrey = true;
    decoder.ConvertDCImageToPreview(preview.data(), luma.data(), cb.data(), cr.data(), perRow, rows, stride);
    // With forceGrey every channel holds the luma value: row 1, column 1 holds luma[4] = 200 in
    // both its first and third byte.
    EXPECT_EQ(preview[stride + 3], 200);
    EXPECT_EQ(preview[stride + 5], 200);
}
