/*
 * Checks the JPEG frame decoder against a reference decoder from the test helpers. It covers the
 * inverse-DCT kernels at each SIMD level the processor offers, and whole decodes of random,
 * damaged, truncated and marker-bearing frames. It also covers the conversion of Y/Cb/Cr planes to
 * a three-byte-per-pixel bitmap, the end-of-image check and tables kept from earlier frames. A Rig
 * owns one decoder, its padded planes and a bitmap pre-filled with a sentinel byte. Reference runs
 * RefDecoder and RefConvert on copies of a rig's starting buffers, and ExpectSame then compares
 * the rig's error byte, planes and bitmap with them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "JpgTestFrames.h"
#include "imaging/JpegIdct.h"
#include "imaging/Jpgfuncs.h"
#include "imaging/SimdLevel.h"

using namespace ardeno;
using namespace jpgtest;

namespace {

// A decoder with planes and a bitmap of one recording geometry.
struct Rig {
    JpegDecoder decoder;
    // pw and ph round the picture up to whole 16-sample macroblocks, so 40x23 becomes 48x32 and
    // 16x16 stays 16x16.
    int width, height, pw, ph;
    // The luma plane holds pw*ph samples and each chroma plane a quarter of that, all zero at
    // first.
    std::vector<int32_t> y, cb, cr;
    std::vector<uint8_t> pixels;
    DecodedFrame bitmap;

    Rig(int w, int h, SimdLevel simd = DefaultSimdLevel())
        : decoder(nullptr, simd), width(w), height(h), pw((w + 15) & ~15), ph((h + 15) & ~15) {
        y.assign(static_cast<size_t>(pw) * ph, 0);
        cb.assign(y.size() / 4, 0);
        cr.assign(y.size() / 4, 0);
        // Every bitmap byte starts as 0xAB, so any byte the decoder does not write, such as the
        // row padding past 3*width, stays recognisable.
        pixels.assign(static_cast<size_t>(DecodedFrame::StrideFor(w)) * h, 0xAB);
        bitmap = DecodedFrame{pixels.data(), w, h, DecodedFrame::StrideFor(w)};
        // Tables are prepared and planes attached here, so each test can call Decode straight
        // away.
        decoder.PrepareDecoderTables();
        decoder.AttachPlanes(w, h, y.data(), cb.data(), cr.data());
    }

    // Decodes from an exact-size heap copy so any read past the end is caught.
    int Decode(const std::vector<uint8_t>& data) {
        // At least one byte is allocated so that Decode({}) still has a buffer to point at, while
        // the length passed stays zero.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size() ? data.size() : 1]);
        std::copy(data.begin(), data.end(), copy.get());
        // The decoder's return value is passed through: 0 on success, a positive count when
        // decoding stopped partway (the tests bound it by the entropy length plus one), or an
        // error constant such as kJpegBadHeaders.
        return decoder.DecodeFrameToBitmap(copy.get(), data.size(), bitmap);
    }
};

// The reference decode of the same bytes into planes that start as `rig`'s do.
struct Expected {
    // Copies of the rig's buffers as they were before decoding, so any area the reference leaves
    // untouched must also be left untouched by the rig.
    std::vector<int32_t> y, cb, cr;
    std::vector<uint8_t> pixels;
    // RefDecoder's return value, compared by callers with the rig's Decode result.
    int result = 0;
    // RefDecoder's error byte, which ExpectSame compares with the decoder's LastErrorByte().
    int errorByte = 0;
};

// RefDecoder only sees the bytes from entropyStart on, while the rig decodes the whole file with
// its headers. RefConvert writes with the rig's stride into a copy of the rig's pixels, so the
// padding bytes keep their sentinel in both.
Expected Reference(const Frame& f, const std::vector<uint8_t>& bytes, size_t entropyStart, const Rig& rig,
                   bool grey = false) {
    Expected e{rig.y, rig.cb, rig.cr, rig.pixels};
    RefDecoder ref(f);
    e.result = ref.Decode(bytes.data() + entropyStart, bytes.size() - entropyStart, e.y.data(), e.cb.data(),
                          e.cr.data(), rig.pw, rig.ph);
    e.errorByte = ref.errorByte;
    RefConvert(e.y.data(), e.cb.data(), e.cr.data(), rig.width, rig.height, grey, e.pixels.data(), rig.bitmap.stride);
    return e;
}

void ExpectSame(const Rig& rig, const Expected& e) {
    EXPECT_EQ(rig.decoder.LastErrorByte(), e.errorByte);
    // Planes are compared whole, padding included, so writes outside the picture also show up.
    EXPECT_TRUE(rig.y == e.y) << "luma plane differs";
    EXPECT_TRUE(rig.cb == e.cb) << "Cb plane differs";
    EXPECT_TRUE(rig.cr == e.cr) << "Cr plane differs";
    EXPECT_TRUE(rig.pixels == e.pixels) << "bitmap differs";
}

}  // namespace

TEST(JpgIdct, MatchesTheShiftAddTransformOnRandomBlocks) {
    // A fixed seed makes every iteration reproducible from the number printed on failure.
    std::mt19937 rng(7);
    alignas(32) int32_t coef[64];
    // Output rows are 12 wide while the block is 8, so columns 8 to 11 of each row act as a guard
    // that the kernel must not touch.
    int32_t out[8 * 12], expected[64];
    for (int iter = 0; iter < 4000; ++iter) {
        int32_t natural[64] = {};
        // Sparse and dense blocks, some rows holding x0 only, up to 2^22 in size.
        const int terms = static_cast<int>(iter % 5 == 0 ? 64 : rng() % 12);
        // last ends as the highest zig-zag index drawn and is passed to the kernel as its
        // last-coefficient hint. It stays 0 when terms is 0.
        int last = 0;
        for (int i = 0; i < terms; ++i) {
            const int z = static_cast<int>(rng() % 64);
            natural[kZigZag[z]] = static_cast<int32_t>(rng() % (1 << 23)) - (1 << 22);
            if (z > last) last = z;
        }
        // Iterations divisible by both 5 and 7, such as 0 and 35, first draw a dense block and
        // then clear it to DC only.
        if (iter % 7 == 0) {  // DC only
            std::fill(natural + 1, natural + 64, 0);
            last = 0;
        }
        // The luma flag alternates and is passed identically to RefIdct and to the kernel.
        const bool luma = iter % 2 == 0;
        RefIdct(natural, expected, luma);
        // Every path this processor offers.
        for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2, SimdLevel::kAvx2}) {
            const jpeg::Kernels kernels = jpeg::SelectKernels(level);
            // SelectKernels returns a lower level when the processor lacks the requested one; that
            // level is then skipped here rather than tested twice.
            if (kernels.level != level) continue;
            // natural is in raster order, and each value is stored at the kernel's own input
            // position given by IdctInputIndex.
            for (int n = 0; n < 64; ++n) coef[jpeg::IdctInputIndex(n)] = natural[n];
            // -7 marks every output cell, so the checks below can see exactly which cells the
            // kernel wrote.
            std::fill(out, out + 96, -7);
            kernels.inverseDct(coef, last, out, 12, luma);
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(out[(i / 8) * 12 + i % 8], expected[i])
                    << "iteration " << iter << " level " << static_cast<int>(level);
            }
            for (int r = 0; r < 8; ++r) ASSERT_EQ(out[r * 12 + 8], -7);  // nothing beyond the block
            // The kernel zeroes its input, so coef must be refilled before each level, as the copy
            // above does.
            for (int i = 0; i < 64; ++i) ASSERT_EQ(coef[i], 0);          // cleared for the next block
        }
    }
    // A row that holds only x0 gives x0 everywhere; a flat block is DC / 8.
    std::fill(coef, coef + 64, 0);
    // With only coefficient 0 set to 204800 and last 0, the plain kernel must write 200 into all
    // 64 cells.
    coef[0] = 100 * 128 * 16;
    jpeg::SelectKernels(SimdLevel::kPlain).inverseDct(coef, 0, out, 8, false);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 200);
    // The plain kernel set provides no convertPixels function.
    EXPECT_EQ(jpeg::SelectKernels(SimdLevel::kPlain).convertPixels, nullptr);
}

TEST(JpgDecode, PlainDecoderMatchesTheDefaultOneByteForByte) {
    std::mt19937 rng(41);
    // Most sizes are not multiples of 16, so the padded planes and partial bitmap rows are
    // compared too.
    const int sizes[][2] = {{16, 16}, {40, 23}, {100, 36}, {33, 70}};
    for (auto [w, h] : sizes) {
        for (int iter = 0; iter < 6; ++iter) {
            Frame f = RandomFrame(rng, w, h, iter % 2 != 0);
            size_t start = 0;
            auto bytes = EncodeFrame(f, &start);
            // Iterations 4 and 5 XOR one random entropy byte with 0x24, so error paths must also
            // agree between the two decoders.
            if (iter >= 4) bytes[start + rng() % (bytes.size() - start)] ^= 0x24;  // damaged
            Rig plain(w, h, SimdLevel::kPlain), fast(w, h);
            ASSERT_EQ(plain.decoder.Simd(), SimdLevel::kPlain);
            // Both rigs decode the same bytes twice, colour and then grey, with their planes
            // carried over between the passes in the same way.
            for (int grey = 0; grey < 2; ++grey) {
                plain.decoder.forceGrey = fast.decoder.forceGrey = grey != 0;
                EXPECT_EQ(plain.Decode(bytes), fast.Decode(bytes)) << w << "x" << h << " frame " << iter;
                EXPECT_EQ(plain.decoder.LastErrorByte(), fast.decoder.LastErrorByte());
                EXPECT_TRUE(plain.y == fast.y && plain.cb == fast.cb && plain.cr == fast.cr) << "planes differ";
                EXPECT_TRUE(plain.pixels == fast.pixels) << "bitmaps differ";
            }
        }
    }
}

TEST(JpgDecode, RandomFramesMatchTheReferenceBitForBit) {
    std::mt19937 rng(11);
    const int sizes[][2] = {{16, 16}, {48, 32}, {40, 23}, {128, 64}, {100, 36}, {24, 17}};
    for (auto [w, h] : sizes) {
        for (int sparse = 0; sparse < 2; ++sparse) {
            Frame f = RandomFrame(rng, w, h, sparse != 0);
            size_t start = 0;
            const auto bytes = EncodeFrame(f, &start);
            Rig rig(w, h);
            // With checkEoi on, the bytes after the scan must also pass the end-of-image check for
            // Decode to return 0.
            rig.decoder.checkEoi = true;
            const Expected e = Reference(f, bytes, start, rig);
            // The reference must succeed, or the comparison below would not prove a correct
            // decode.
            ASSERT_EQ(e.result, 0);
            EXPECT_EQ(rig.Decode(bytes), 0) << w << "x" << h;
            ExpectSame(rig, e);
        }
    }
}

TEST(JpgDecode, DamagedFramesMatchTheReference) {
    std::mt19937 rng(5);
    Frame f = RandomFrame(rng, 64, 48);
    size_t start = 0;
    const auto good = EncodeFrame(f, &start);
    for (int iter = 0; iter < 300; ++iter) {
        auto bytes = good;
        // The span that damage may fall in excludes the final two bytes of the file.
        const size_t entropy = good.size() - 2 - start;
        switch (iter % 4) {
            case 0:  // cut anywhere in the scan
                // Truncation keeps between 0 and entropy-1 bytes of the scan, so the file always
                // ends early.
                bytes.resize(start + rng() % entropy);
                break;
            case 1:  // flipped bits
                // One to three single-bit flips, cycling with the iteration number.
                for (int i = 0; i < 1 + iter % 3; ++i) bytes[start + rng() % entropy] ^= 1 << (rng() % 8);
                break;
            case 2: {  // a marker inside the entropy-coded data
                const size_t at = start + rng() % entropy;
                bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at),
                             {0xFF, static_cast<uint8_t>(0xD0 + rng() % 8)});
                break;
            }
            default:  // garbage, including 0xFF bytes
                // Everything from a random point to the end is overwritten, about a third of it
                // with 0xFF, so marker-like pairs appear at random.
                for (size_t i = start + rng() % entropy; i < bytes.size(); ++i) {
                    bytes[i] = static_cast<uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
                }
                break;
        }
        Rig rig(64, 48);
        // The luma plane holds non-zero values as if an earlier frame had been decoded, so any
        // area a failed decode leaves untouched must keep them in both the rig and the reference.
        for (size_t i = 0; i < rig.y.size(); ++i) rig.y[i] = static_cast<int32_t>(i % 251);  // earlier frame
        const Expected e = Reference(f, bytes, start, rig);
        const int result = rig.Decode(bytes);
        ASSERT_EQ(result, e.result) << "iteration " << iter;
        ExpectSame(rig, e);
        // A stopped decode must report a positive result together with a non-zero error byte.
        if (result != 0) {
            EXPECT_GT(result, 0);
            EXPECT_NE(rig.decoder.LastErrorByte(), 0);
        }
        // Stops at the first failing iteration instead of repeating similar failures 300 times.
        if (HasFailure()) break;
    }
}

TEST(JpgDecode, DataEndingBeforeTheLastMacroblockIsAnEndOfImage) {
    std::mt19937 rng(3);
    Frame f = RandomFrame(rng, 32, 32);
    // Nothing follows the scan, so the halved data ends without any marker.
    f.afterScan.clear();
    size_t start = 0;
    auto bytes = EncodeFrame(f, &start);
    bytes.resize(start + (bytes.size() - start) / 2);
    Rig rig(32, 32);
    const int result = rig.Decode(bytes);
    EXPECT_GT(result, 0);
    // The result can be at most one more than the number of entropy bytes actually present.
    EXPECT_LE(static_cast<size_t>(result), bytes.size() - start + 1);
    // Running out of data is reported with the end-of-image byte, although no FF D9 appears in the
    // input.
    EXPECT_EQ(rig.decoder.LastErrorByte(), 0xD9);
}

TEST(JpgDecode, WithoutStartOfImageTheBitmapIsLeftAlone) {
    std::mt19937 rng(1);
    Frame f = RandomFrame(rng, 16, 16);
    auto bytes = EncodeFrame(f);
    // The second byte no longer holds the start-of-image marker.
    bytes[1] = 0xD9;
    Rig rig(16, 16);
    const auto before = rig.pixels;
    EXPECT_EQ(rig.Decode(bytes), kJpegBadHeaders);
    EXPECT_TRUE(rig.pixels == before);
    // Empty input, a lone 0xFF and a bare start-of-image marker all fail the same way, and none of
    // them touches the bitmap.
    EXPECT_EQ(rig.Decode({}), kJpegBadHeaders);
    EXPECT_EQ(rig.Decode({0xFF}), kJpegBadHeaders);
    EXPECT_EQ(rig.Decode({0xFF, 0xD8}), kJpegBadHeaders);  // no scan reached
    EXPECT_TRUE(rig.pixels == before);
    // Without planes there is nothing to decode into.
    bytes[1] = 0xD8;
    // Null planes make an otherwise valid file fail with kJpegBadHeaders, before anything is
    // drawn.
    rig.decoder.AttachPlanes(16, 16, nullptr, nullptr, nullptr);
    EXPECT_EQ(rig.Decode(bytes), kJpegBadHeaders);
    EXPECT_TRUE(rig.pixels == before);
}

TEST(JpgDecode, RestartIntervalIgnoredAndRestartMarkerStopsTheFrame) {
    std::mt19937 rng(9);
    Frame f = RandomFrame(rng, 32, 16);
    const auto plain = EncodeFrame(f);
    // A DRI segment with an interval of 1. The decoder ignores it, so the frame must decode
    // exactly as it does without the segment.
    f.extraSegments.push_back(Segment(0xDD, {0, 1}));  // DRI: restart every macroblock
    size_t start = 0;
    auto bytes = EncodeFrame(f, &start);
    Rig a(32, 16), b(32, 16);
    EXPECT_EQ(a.Decode(plain), 0);
    EXPECT_EQ(b.Decode(bytes), 0);
    EXPECT_TRUE(a.pixels == b.pixels);

    // An RST marker where the restart would be: the frame stops there.
    const size_t at = start + 30;
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), {0xFF, 0xD0});
    const int result = b.Decode(bytes);
    EXPECT_GT(result, 0);
    EXPECT_EQ(b.decoder.LastErrorByte(), 0xD0);
    // The reported position can be no later than the inserted marker plus one.
    EXPECT_LE(static_cast<size_t>(result), at - start + 1);
}

TEST(JpgDecode, AcRunPastCoefficient63IsAnError) {
    std::mt19937 rng(2);
    Frame f = RandomFrame(rng, 16, 16, true);
    // Three runs of 16 zeros and then a run of 15 before a coefficient: index 64.
    f.blocks[2].rawAc = {{0x11, 1}, {0xF0, 0}, {0xF0, 0}, {0xF0, 0}, {0xF1, 1}};
    Rig rig(16, 16);
    const int result = rig.Decode(EncodeFrame(f));
    EXPECT_GT(result, 0);
    EXPECT_EQ(rig.decoder.LastErrorByte(), 255);
    // The first two blocks were decoded; the third one is not drawn.
    Frame first = f;
    first.blocks[2].rawAc.clear();
    Rig good(16, 16);
    ASSERT_EQ(good.Decode(EncodeFrame(first)), 0);
    // Blocks 0 and 1 cover luma rows 0 to 7 of the 16-wide plane, so these rows must match the
    // clean decode.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c) EXPECT_EQ(rig.y[r * 16 + c], good.y[r * 16 + c]);
    // Rows 8 to 15 begin at block 2, which was not drawn, so column 0 there keeps its initial 0.
    for (int r = 8; r < 16; ++r) EXPECT_EQ(rig.y[r * 16], 0);
}

TEST(JpgDecode, ForceGreyWritesTheLumaSample) {
    std::mt19937 rng(4);
    Frame f = RandomFrame(rng, 48, 32);
    size_t start = 0;
    const auto bytes = EncodeFrame(f, &start);
    // The planes are padded to 48x32, which holds the encoded 48x32 picture, while the bitmap
    // shows only its top-left 40x30.
    Rig rig(40, 30);  // the picture is cut from the padded planes
    rig.decoder.forceGrey = true;
    ASSERT_EQ(rig.Decode(bytes), 0);
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) {
            const uint8_t* p = rig.bitmap.Row(r) + 3 * c;
            // The luma plane's row stride is pw, here 48, while the bitmap has three bytes per
            // pixel.
            ASSERT_EQ(p[0], rig.y[r * 48 + c]);
            ASSERT_EQ(p[1], p[0]);
            ASSERT_EQ(p[2], p[0]);
        }
        // The row padding after the picture is not the decoder's.
        for (ptrdiff_t i = 3 * 40; i < rig.bitmap.stride; ++i) ASSERT_EQ(rig.bitmap.Row(r)[i], 0xAB);
    }
}

TEST(JpgConvert, ChromaIsClampedBeforeTheTables) {
    Rig rig(32, 16);
    std::fill(rig.y.begin(), rig.y.end(), 100);
    // Values below -128 and above 127 check clamping on both sides, and -129 and 127 check the
    // edges.
    const int32_t cbValues[] = {-200, -128, -129, 127, 5000, 0, -100000, 40};
    for (size_t i = 0; i < rig.cb.size(); ++i) {
        rig.cb[i] = cbValues[i % 8];
        // Cr uses the same list shifted by three, so every Cb value meets a different Cr value.
        rig.cr[i] = cbValues[(i + 3) % 8];
    }
    // Converts directly from the planes without decoding anything.
    rig.decoder.ConvertPlanesToBitmap(rig.bitmap, rig.y.data(), rig.cb.data(), rig.cr.data(), 32, 16);
    Expected e{rig.y, rig.cb, rig.cr, rig.pixels};
    RefConvert(rig.y.data(), rig.cb.data(), rig.cr.data(), 32, 16, false, e.pixels.data(), rig.bitmap.stride);
    EXPECT_TRUE(rig.pixels == e.pixels);
    // Cb -200 -> byte 0: G = 100 + 90240/2048 = 144, B = 100 - 226 -> 0, R with Cr 0 (byte 128) = 100.
    const int32_t y1 = 100;
    std::vector<int32_t> cb1(64, -200), cr1(64, 0), luma(256, y1);
    Rig one(16, 16);
    one.decoder.ConvertPlanesToBitmap(one.bitmap, luma.data(), cb1.data(), cr1.data(), 16, 16);
    // Bytes 9 to 11 are pixel 3 of the row, in blue, green, red order, matching the worked values
    // above.
    EXPECT_EQ(one.bitmap.Row(5)[9], 0);
    EXPECT_EQ(one.bitmap.Row(5)[10], 144);
    EXPECT_EQ(one.bitmap.Row(5)[11], 100);
}

TEST(JpgConvert, AnyPlaneValuesMatchTheReference) {
    std::mt19937 rng(8);
    Rig rig(50, 20);
    // A quarter of the luma samples are full 32-bit values, which can be far negative, and the
    // rest lie in 0 to 299.
    for (auto& v : rig.y) v = static_cast<int32_t>(rng() % 4 == 0 ? rng() : rng() % 300);
    // A quarter of the chroma samples lie in -2000 to 1999, well outside a byte, and the rest lie
    // in -128 to 127.
    for (auto& v : rig.cb) v = static_cast<int32_t>(rng() % 4 == 0 ? rng() % 4000 - 2000 : rng() % 256 - 128);
    for (auto& v : rig.cr) v = static_cast<int32_t>(rng() % 4 == 0 ? rng() % 4000 - 2000 : rng() % 256 - 128);
    for (int grey = 0; grey < 2; ++grey) {
        rig.decoder.forceGrey = grey != 0;
        rig.decoder.ConvertPlanesToBitmap(rig.bitmap, rig.y.data(), rig.cb.data(), rig.cr.data(), 50, 20);
        // The expected bitmap starts with the same fill as the rig's, so the padding bytes compare
        // equal.
        std::vector<uint8_t> expected(rig.pixels.size(), 0xAB);
        // Luma far outside 0...255 clamps like any other sum.
        std::vector<int32_t> bounded = rig.y;
        // Limiting luma to ±2048 must not change the result, because any sum that far out already
        // clamps to 0 or 255.
        for (auto& v : bounded) v = v < -2048 ? -2048 : v > 2048 ? 2048 : v;
        RefConvert(bounded.data(), rig.cb.data(), rig.cr.data(), 50, 20, grey != 0, expected.data(), rig.bitmap.stride);
        EXPECT_TRUE(rig.pixels == expected);
    }
}

TEST(JpgDecode, EndOfImageCheck) {
    std::mt19937 rng(6);
    Frame f = RandomFrame(rng, 16, 16);
    Rig rig(16, 16);
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), 0);  // check off
    rig.decoder.checkEoi = true;
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), 0);  // FF D9 right after the scan

    f.afterScan.assign(128, 0x11);
    f.afterScan.insert(f.afterScan.end(), {0xFF, 0xD9});
    // An FF D9 that appears only after 128 other bytes is not found, so the check reports
    // kJpegNoEoi.
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), kJpegNoEoi);  // D9 only after 128 bytes
    f.afterScan = {0x00, 0xD9, 0xFF, 0xD9};
    // A D9 with no FF in front of it, ahead of the real marker, gives kJpegEoiBeforeFf.
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), kJpegEoiBeforeFf);
    f.afterScan = {0x00, 0x00, 0xFF, 0xD9};
    // Zero bytes ahead of FF D9 are accepted.
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), 0);
    f.afterScan.clear();
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), kJpegNoEoi);  // nothing after the scan at all
    rig.decoder.checkEoi = false;
    EXPECT_EQ(rig.Decode(EncodeFrame(f)), 0);
}

TEST(JpgDecode, TablesCarryOverToFramesWithoutThem) {
    std::mt19937 rng(13);
    Frame f = RandomFrame(rng, 32, 32);
    Rig a(32, 32), b(32, 32);
    ASSERT_EQ(a.Decode(EncodeFrame(f)), 0);
    Frame other = RandomFrame(rng, 32, 32);
    // Decoding another frame replaces b's quantisation and Huffman tables with that frame's.
    ASSERT_EQ(b.Decode(EncodeFrame(other)), 0);  // b now holds other's tables
    Frame bare = f;
    // Without DQT, b dequantises f with the other frame's tables, so its pixels differ from a's.
    bare.writeDqt = false;
    ASSERT_EQ(b.Decode(EncodeFrame(bare)), 0);
    EXPECT_FALSE(a.pixels == b.pixels);  // other's quantisers
    // A full decode of f gives b f's tables again.
    ASSERT_EQ(b.Decode(EncodeFrame(f)), 0);
    // With both DQT and DHT left out, b reuses f's tables from the previous decode, so its pixels
    // equal a's.
    bare.writeDht = false;
    ASSERT_EQ(b.Decode(EncodeFrame(bare)), 0);
    EXPECT_TRUE(a.pixels == b.pixels);
}
