// Stream headers, VOP decoding and reconstruction of the MPEG-4 decoder, on
// hand-assembled bit strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Mpeg4TestStream.h"
#include "imaging/RangeLimit.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/Mpeg4Idct.h"
#include "stream/RawStream.h"

namespace ardeno {
namespace {

using test::BitWriter;
using test::VopFields;

// Samples of one block from its dequantised coefficients (raster order),
// with mismatch control, as reconstruction computes them.
std::vector<int16_t> BlockResidual(std::vector<std::pair<int, int32_t>> f) {
    // Each coefficient enters the reference IDCT multiplied by 8. If the coefficient sum is even,
    // F[63] has its lowest bit toggled: DC 1024 alone sums to 1024, so in[63] becomes 1 * 8 = 8.
    int32_t sum = 0, f63 = 0;
    alignas(16) int16_t in[64] = {};
    for (auto [i, v] : f) {
        in[i] = static_cast<int16_t>(v * 8);
        sum += v;
        if (i == 63) f63 = v;
    }
    // f63 is already counted in sum, so only the parity of all coefficients together decides the
    // toggle.
    if ((sum & 1) == 0) in[63] = static_cast<int16_t>((f63 ^ 1) * 8);
    std::vector<int16_t> out(64);
    mpeg4::InverseDctReference(in, out.data());
    return out;
}

uint8_t Sample(const uint8_t* plane, int32_t stride, int x, int y) {
    return plane[static_cast<size_t>(y) * stride + x];
}

// Expects the 8x8 block at (x0, y0) of a plane to be base + residual, clamped.
void ExpectBlock(const uint8_t* plane, int32_t stride, int x0, int y0, const std::vector<int16_t>& residual,
                 const uint8_t* base = nullptr, int32_t baseStride = 0) {
    // Each sample must equal the base sample (0 when no base is given) plus the residual, clamped
    // by RangeLimit.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int b = base != nullptr ? Sample(base, baseStride, x0 + x, y0 + y) : 0;
            ASSERT_EQ(Sample(plane, stride, x0 + x, y0 + y), RangeLimit(b + residual[8 * y + x]))
                << "block at " << x0 << "," << y0 << " sample " << x << "," << y;
        }
}

const int kZeroDc[6] = {0, 0, 0, 0, 0, 0};

// An I-VOP of DC-only macroblocks; macroblock m gets dcDiff(m) on block 0.
std::vector<uint8_t> DcOnlyIVop(int mbCount, int quant, int firstDiffStep = 0) {
    BitWriter w;
    VopFields f;
    f.quant = quant;
    test::WriteVopHeader(w, f);
    for (int m = 0; m < mbCount; ++m) {
        int diff[6] = {firstDiffStep * ((m % 5) - 2), 0, 0, 0, firstDiffStep * ((m % 3) - 1), 0};
        test::WriteIntraDcMacroblock(w, false, diff);
    }
    return w.Finish();
}

std::vector<uint8_t> Snapshot(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
}

TEST(Mpeg4Vop, IntraDcFromTheDefaultPredictor) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 30));
    auto vop = DcOnlyIVop(1, 4);
    int32_t quant = -1;
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), &quant));
    // The decoder reports the VOP's quantiser through the out parameter.
    EXPECT_EQ(quant, 4);
    // Predictor 1024 / scaler 8 = level 128: F[0] = 1024, and the even sum sets F[63] = 1.
    auto expected = BlockResidual({{0, 1024}});
    // Block b of the macroblock lies at x = (b & 1) * 8, y = (b >> 1) * 8: blocks 0 and 1 on top,
    // 2 and 3 below.
    for (int b = 0; b < 4; ++b) ExpectBlock(d.PictureY(), 16, (b & 1) * 8, (b >> 1) * 8, expected);
    ExpectBlock(d.PictureCb(), 8, 0, 0, expected);
    ExpectBlock(d.PictureCr(), 8, 0, 0, expected);
}

TEST(Mpeg4Vop, DcSizeNineAndPredictionFromTheLeftBlock) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 30));
    BitWriter w;
    test::WriteVopHeader(w, VopFields{});
    // Block 0: +300 (level 428, all white); block 1 predicts 428 from its left
    // neighbour and adds -300 (size 9, leading bit 0: v - 511).
    const int diff[6] = {300, -300, 0, 0, 0, 0};
    test::WriteIntraDcMacroblock(w, false, diff);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // Level 428 times 8 gives F[0] = 3424. Block 1 gets 428 - 300 = 128, so F[0] = 1024.
    ExpectBlock(d.PictureY(), 16, 0, 0, BlockResidual({{0, 428 * 8}}));
    ExpectBlock(d.PictureY(), 16, 8, 0, BlockResidual({{0, 1024}}));
    // Block 2: A = 1024 (left border), B = 1024, C = block 0 (3424): |A-B| < |B-C| picks C.
    ExpectBlock(d.PictureY(), 16, 0, 8, BlockResidual({{0, 428 * 8}}));
}

TEST(Mpeg4Vop, EscapesOfTheTcoefCodes) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 30));
    BitWriter w;
    VopFields f;  // quant 4: intra weights matrix * 4 / 8
    test::WriteVopHeader(w, f);
    w.Code(mpeg4::kMcbpcIntraCodes, 1);
    w.Bit(0);
    w.Code(mpeg4::kCbpyCodes, 8 | 4);  // blocks 0 and 1 coded
    // Block 0: level escape on (0, 1, 2): level 2 + LMAX 10 = 12 at scan 2, then (1, 0, 1) at scan 3.
    test::WriteDcDifference(w, 0, 0);
    w.Bits("0000011 0");
    w.Tcoef(true, 0, 1, 2);
    w.Tcoef(true, 1, 0, 1);
    // Block 1: fixed-length escape, last 1, run 4, level -300 at scan 5.
    test::WriteDcDifference(w, 1, 0);
    w.TcoefFixed(1, 4, -300);
    for (int b = 2; b < 6; ++b) test::WriteDcDifference(w, b, 0);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // Scan 2 is raster 8 (matrix 17 -> weight 8); scan 3 is raster 16 (matrix 20 -> 10).
    ExpectBlock(d.PictureY(), 16, 0, 0, BlockResidual({{0, 1024}, {8, 12 * 8}, {16, 1 * 10}}));
    // Scan 5 is raster 2 (matrix 18 -> weight 9).
    ExpectBlock(d.PictureY(), 16, 8, 0, BlockResidual({{0, 1024}, {2, -300 * 9}}));
}

TEST(Mpeg4Vop, RunEscapeInAnInterBlock) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 30));
    auto intra = DcOnlyIVop(1, 4);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    auto reference = Snapshot(d.PictureY(), 256);
    BitWriter w;
    VopFields f;
    // Coding type 1 is a P-VOP, predicted from the picture decoded before it.
    f.type = 1;
    test::WriteVopHeader(w, f);
    w.Bit(0);
    w.Code(mpeg4::kMcbpcInterCodes, 0);
    // Inter CBPY is written as 15 - 8 = 7, the complement of block 0's bit, and still means that
    // only block 0 is coded.
    w.Code(mpeg4::kCbpyCodes, 15 - 8);  // block 0 coded
    // Both components of the motion vector are zero, so the prediction is the co-located reference
    // block.
    w.VectorComponent(0, 0);
    w.VectorComponent(0, 0);
    // Run escape on (0, 0, 1): run 0 + RMAX 26 + 1 = 27, then (1, 0, -1) at scan 28.
    w.Bits("0000011 10");
    w.Tcoef(false, 0, 0, 1);
    w.Tcoef(false, 1, 0, -1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // Scan 27 is raster 6, scan 28 raster 7 (inter matrix 22, 23 at quant 4: weights 11, 11).
    auto residual = BlockResidual({{6, mpeg4::DequantInter(1, 11)}, {7, mpeg4::DequantInter(-1, 11)}});
    ExpectBlock(d.PictureY(), 16, 0, 0, residual, reference.data(), 16);
    // Blocks without levels still get the mismatch bit: F[63] = 1.
    ExpectBlock(d.PictureY(), 16, 8, 0, BlockResidual({}), reference.data(), 16);
}

TEST(Mpeg4Vop, IntraDcThroughTheAcTableWhenTheThresholdSaysSo) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 30));
    BitWriter w;
    VopFields f;
    f.dcThreshold = 7;  // never the DC VLC
    test::WriteVopHeader(w, f);
    w.Code(mpeg4::kMcbpcIntraCodes, 1);
    w.Bit(0);
    w.Code(mpeg4::kCbpyCodes, 8);
    w.Tcoef(true, 1, 0, 5);  // DC level 5 at scan 0
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // The default DC level 128 plus 5 gives 133, so F[0] = 1064.
    ExpectBlock(d.PictureY(), 16, 0, 0, BlockResidual({{0, 133 * 8}}));
    // Block 1 has no coded difference, so its DC equals the 133 it predicts from block 0.
    ExpectBlock(d.PictureY(), 16, 8, 0, BlockResidual({{0, 133 * 8}}));  // predicted from block 0
}

TEST(Mpeg4Vop, NotCodedMacroblocksKeepTheReferenceAndPredictAsZero) {
    Mpeg4Decoder d;
    // 48x32 gives three macroblock columns and two rows, six macroblocks in all.
    ASSERT_TRUE(d.SetLayerForTesting(48, 32, 30));
    auto intra = DcOnlyIVop(6, 4, 40);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    auto refY = Snapshot(d.PictureY(), 48 * 32);
    BitWriter w;
    VopFields f;
    f.type = 1;
    test::WriteVopHeader(w, f);
    test::WriteInterMacroblock(w, 4, 4, 0);  // (4, 4)
    w.Bit(1);                                // not coded
    test::WriteInterMacroblock(w, 0, 0, 0);
    // Row 1, column 0: left unavailable, above (4, 4), above-right the not-coded (0, 0): median 0.
    test::WriteInterMacroblock(w, 0, 0, 0);
    w.Bit(1);
    w.Bit(1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    int32_t x, y;
    // Macroblock 0 has no neighbours, so its decoded vector equals the written (4, 4).
    d.LastVector(0, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    d.LastVector(3, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Macroblock 1 covers columns 16 to 31 of rows 0 to 15; it was not coded, so it must equal the
    // reference.
    for (int row = 0; row < 16; ++row)
        for (int col = 16; col < 32; ++col)
            ASSERT_EQ(Sample(d.PictureY(), 48, col, row), refY[row * 48 + col]) << col << "," << row;
}

TEST(Mpeg4Vop, VectorsDoNotWrapIntoTheFcodeRange) {
    Mpeg4Decoder d;
    // 48x16 gives one row of three macroblocks.
    ASSERT_TRUE(d.SetLayerForTesting(48, 16, 30));
    auto intra = DcOnlyIVop(3, 4);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    BitWriter w;
    VopFields f;
    f.type = 1;  // f_code 1: the standard's range is -32 ... 31
    test::WriteVopHeader(w, f);
    test::WriteInterMacroblock(w, 30, -30, 0);
    test::WriteInterMacroblock(w, 4, -4, 0);
    w.Bit(1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    int32_t x, y;
    d.LastVector(1, x, y);
    // Macroblock 1 predicts (30, -30) and adds (4, -4). The sum, (34, -34), stays outside -32 to
    // 31 rather than wrapping back into that range.
    EXPECT_EQ(x, 34);
    EXPECT_EQ(y, -34);
}

TEST(Mpeg4Vop, ReadsOutsideTheReferenceAreClampedAndTheBorderRuleApplies) {
    Mpeg4Decoder d;
    // 48x48 gives 3x3 macroblocks, and a DC step of 60 makes the reference vary from block to
    // block.
    ASSERT_TRUE(d.SetLayerForTesting(48, 48, 30));
    auto intra = DcOnlyIVop(9, 4, 60);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    auto refY = Snapshot(d.PictureY(), 48 * 48);
    auto refCb = Snapshot(d.PictureCb(), 24 * 24);
    BitWriter w;
    VopFields f;
    f.type = 1;
    f.fcode = 3;  // r_size 2
    test::WriteVopHeader(w, f);
    w.Bit(1);
    w.Bit(1);
    test::WriteInterMacroblock(w, 8, 0, 2);  // last column, vector right: taken as 0
    w.Bit(1);
    // All three neighbours of macroblock 4 are not coded or forced to zero, so the predictor is 0
    // and the vector is the written (80, 80). It moves the block from (16, 16) to (56, 56), wholly
    // past the 48-sample edge.
    test::WriteInterMacroblock(w, 80, 80, 2);  // interior, 40 samples down-right: all outside
    for (int m = 5; m < 9; ++m) w.Bit(1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    auto zero = BlockResidual({});
    // Macroblock 2 (x 32 to 47, y 0 to 15) must match the reference, as its vector is treated as
    // zero.
    for (int b = 0; b < 4; ++b) ExpectBlock(d.PictureY(), 48, 32 + (b & 1) * 8, (b >> 1) * 8, zero, refY.data(), 48);
    // Every read beyond the picture clamps to the bottom-right sample, so the expected block is
    // that corner value throughout.
    std::vector<uint8_t> cornerY(48 * 48, refY[47 * 48 + 47]);
    std::vector<uint8_t> cornerCb(24 * 24, refCb[23 * 24 + 23]);
    for (int b = 0; b < 4; ++b)
        ExpectBlock(d.PictureY(), 48, 16 + (b & 1) * 8, 16 + (b >> 1) * 8, zero, cornerY.data(), 48);
    // Macroblock 4's Cb block sits at (8, 8) in the 24x24 chroma plane and likewise takes the
    // chroma corner sample.
    ExpectBlock(d.PictureCb(), 24, 8, 8, zero, cornerCb.data(), 24);
}

TEST(Mpeg4Vop, ChromaHalfSamplesAverageWithoutRounding) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(48, 48, 30));
    auto intra = DcOnlyIVop(9, 4, 60);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    auto refCb = Snapshot(d.PictureCb(), 24 * 24);
    BitWriter w;
    VopFields f;
    f.type = 1;
    test::WriteVopHeader(w, f);
    // Macroblocks 0 to 3 are not coded, so the vector of centre macroblock 4 is predicted as zero.
    for (int m = 0; m < 4; ++m) w.Bit(1);
    // Centre macroblock, vector (-3, 5) half samples: luma (-1, 2); chroma integer
    // part (-1, 1) with the horizontal half flag.
    test::WriteInterMacroblock(w, -3, 5, 0);
    for (int m = 5; m < 9; ++m) w.Bit(1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    std::vector<uint8_t> pred(24 * 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            int sx = 8 + x - 1, sy = 8 + y + 1;
            // Integer average truncates: neighbours 100 and 101 give 100, not 101.
            pred[(8 + y) * 24 + 8 + x] = static_cast<uint8_t>((refCb[sy * 24 + sx] + refCb[sy * 24 + sx + 1]) >> 1);
        }
    ExpectBlock(d.PictureCb(), 24, 8, 8, BlockResidual({}), pred.data(), 24);
}

TEST(Mpeg4Vop, StuffingBetweenMacroblocksChangesNothing) {
    auto decode = [](bool stuffing) {
        Mpeg4Decoder d;
        EXPECT_TRUE(d.SetLayerForTesting(32, 16, 30));
        auto intra = DcOnlyIVop(2, 4, 30);
        EXPECT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
        BitWriter w;
        VopFields f;
        f.type = 1;
        test::WriteVopHeader(w, f);
        w.Bit(0);
        // A stuffing code before the real MCBPC must be skipped without changing any decoding
        // state.
        if (stuffing) w.Code(mpeg4::kMcbpcInterCodes, mpeg4::kMcbpcStuffingInter);
        w.Code(mpeg4::kMcbpcInterCodes, 0);
        // Inter CBPY 15 is the complement of 0, so no block carries coefficients.
        w.Code(mpeg4::kCbpyCodes, 15);
        w.VectorComponent(2, 0);
        w.VectorComponent(0, 0);
        w.Bit(1);
        auto vop = w.Finish();
        EXPECT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
        return Snapshot(d.PictureY(), 32 * 16);
    };
    EXPECT_EQ(decode(false), decode(true));
}

TEST(Mpeg4Vop, PicturesNotMultiplesOfSixteenStayInsideTheirPlanes) {
    // The planes are separate allocations, so the sanitizer sees any stray write.
    const int sizes[][2] = {{20, 18}, {17, 9}, {1, 1}, {8, 40}, {33, 47}, {2, 30}};
    for (auto [width, height] : sizes) {
        Mpeg4Decoder d;
        ASSERT_TRUE(d.SetLayerForTesting(width, height, 30));
        int mbs = d.MacroblockColumns() * d.MacroblockRows();
        auto intra = DcOnlyIVop(mbs, 6, 25);
        ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr)) << width << "x" << height;
        BitWriter w;
        VopFields f;
        f.type = 1;
        f.fcode = 4;
        test::WriteVopHeader(w, f);
        // Every third macroblock is intra and the others are inter. Their vectors vary widely:
        // macroblock 0 gets (-17, 23) and macroblock 1 gets (57, -7). The last argument, 3,
        // follows f_code 4 as in the r_size example above.
        for (int m = 0; m < mbs; ++m) {
            if (m % 3 == 2) {
                test::WriteIntraDcMacroblock(w, true, kZeroDc);
            } else {
                test::WriteInterMacroblock(w, (m % 2 ? 1 : -1) * (17 + 40 * (m % 5)), 23 - 30 * (m % 4), 3);
            }
        }
        auto vop = w.Finish();
        ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr)) << width << "x" << height;
        std::vector<uint8_t> bits(static_cast<size_t>(d.BitmapStride()) * d.BitmapHeight());
        DecodedFrame bm{bits.data(), d.BitmapWidth(), d.BitmapHeight(), d.BitmapStride()};
        // Conversion to the bitmap must also stay inside its buffer. Nothing is compared; the
        // check is the sanitizer's.
        d.deblockMethod = 0;
        d.ConvertToBitmap(bm);
    }
}

TEST(Mpeg4Vop, RefusedPictures) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(32, 16, 30));
    // Each case decodes into the same decoder, after the intra VOP above has given it a reference.
    auto decode = [&d](const std::vector<uint8_t>& v) { return d.DecodeVopFromBuffer(v.data(), v.size(), nullptr); };
    auto intra = DcOnlyIVop(2, 4);
    ASSERT_TRUE(decode(intra));
    {  // B-VOP: no macroblock syntax.
        BitWriter w;
        VopFields f;
        f.type = 2;
        test::WriteVopHeader(w, f);
        EXPECT_FALSE(decode(w.Finish()));
    }
    {  // Four-vector macroblock.
        BitWriter w;
        VopFields f;
        f.type = 1;
        test::WriteVopHeader(w, f);
        w.Bit(0);
        // Inter MCBPC value 2 selects four vectors, which is why eight vector components follow.
        w.Code(mpeg4::kMcbpcInterCodes, 2);
        w.Code(mpeg4::kCbpyCodes, 15);
        for (int i = 0; i < 8; ++i) w.VectorComponent(0, 0);
        w.Bit(1);
        EXPECT_FALSE(decode(w.Finish()));
    }
    {  // f_code 0.
        BitWriter w;
        VopFields f;
        f.type = 1;
        f.fcode = 0;
        test::WriteVopHeader(w, f);
        // These bits are one not-coded macroblock per 16x16 of the 32x16 picture.
        w.Bit(1);
        w.Bit(1);
        EXPECT_FALSE(decode(w.Finish()));
    }
    {  // Coding type 3, and a VOP not coded.
        BitWriter w;
        // 0x1B6 is the MPEG-4 VOP start code.
        w.Put(0x1B6, 32);
        // After the two coding-type bits come modulo_time_base 0, a marker, the 5-bit time
        // increment that resolution 30 needs, a marker, and vop_coded 0. This first string sets
        // coding type 3.
        w.Bits("11 0 1 00000 1 0");
        EXPECT_FALSE(decode(w.Finish()));
        BitWriter n;
        n.Put(0x1B6, 32);
        // Coding type 0 with vop_coded 0.
        n.Bits("00 0 1 00000 1 0");
        EXPECT_FALSE(decode(n.Finish()));
    }
    {  // A run past position 63.
        BitWriter w;
        test::WriteVopHeader(w, VopFields{});
        w.Code(mpeg4::kMcbpcIntraCodes, 1);
        w.Bit(0);
        w.Code(mpeg4::kCbpyCodes, 8);
        test::WriteDcDifference(w, 0, 0);
        // DC takes position 0, so a run of 63 would put the level at position 64.
        w.TcoefFixed(1, 63, 1);
        EXPECT_FALSE(decode(w.Finish()));
    }
    {  // A level escape must be followed by a table code, not another ESCAPE.
        BitWriter w;
        test::WriteVopHeader(w, VopFields{});
        w.Code(mpeg4::kMcbpcIntraCodes, 1);
        w.Bit(0);
        w.Code(mpeg4::kCbpyCodes, 8);
        test::WriteDcDifference(w, 0, 0);
        w.Bits("0000011 0");
        w.TcoefFixed(1, 0, 1);  // an ESCAPE where a table code must stand
        EXPECT_FALSE(decode(w.Finish()));
    }
    // 81 macroblock columns: refused at the first VOP.
    Mpeg4Decoder wide;
    wide.SetLayerForTesting(81 * 16, 16, 30);
    auto wideVop = DcOnlyIVop(81, 4);
    EXPECT_FALSE(wide.DecodeVopFromBuffer(wideVop.data(), wideVop.size(), nullptr));
    Mpeg4Decoder eighty;
    ASSERT_TRUE(eighty.SetLayerForTesting(80 * 16, 16, 30));
    auto eightyVop = DcOnlyIVop(80, 4);
    EXPECT_TRUE(eighty.DecodeVopFromBuffer(eightyVop.data(), eightyVop.size(), nullptr));
}

TEST(Mpeg4Vop, ForceMonochromeWritesGreyChroma) {
    Mpeg4Decoder d;
    d.forceMonochrome = true;
    ASSERT_TRUE(d.SetLayerForTesting(32, 32, 30));
    auto intra = DcOnlyIVop(4, 4, 70);
    ASSERT_TRUE(d.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    // A 32x32 picture has 16x16 chroma planes, which must stay at 128 despite the non-zero DC
    // differences on block 4.
    for (int i = 0; i < 16 * 16; ++i) {
        ASSERT_EQ(d.PictureCb()[i], 128);
        ASSERT_EQ(d.PictureCr()[i], 128);
    }
    BitWriter w;
    VopFields f;
    f.type = 1;
    test::WriteVopHeader(w, f);
    test::WriteInterMacroblock(w, 6, 2, 0);
    for (int m = 1; m < 4; ++m) w.Bit(1);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // The P-VOP's chroma prediction must also leave the chroma at 128.
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(d.PictureCb()[i], 128);
}

TEST(Mpeg4Vop, ModuloTimeBaseAndTimeIncrement) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(16, 16, 1000));
    // 10 bits are the fewest that can hold 1000.
    EXPECT_EQ(d.TimeIncrementBits(), 10);
    BitWriter w;
    VopFields f;
    f.moduloBits = 2;  // 1 1 0
    f.timeIncrementBits = 10;
    f.timeIncrement = 999;
    test::WriteVopHeader(w, f);
    test::WriteIntraDcMacroblock(w, false, kZeroDc);
    auto vop = w.Finish();
    ASSERT_TRUE(d.DecodeVopFromBuffer(vop.data(), vop.size(), nullptr));
    // Two 1 bits followed by the terminating 0 count as three bits.
    EXPECT_EQ(d.ModuloTimeBaseBits(), 3);
    EXPECT_EQ(d.VopTimeIncrement(), 999);
}

TEST(Mpeg4Vop, BitmapGeometry) {
    Mpeg4Decoder d;
    ASSERT_TRUE(d.SetLayerForTesting(50, 30, 30));
    EXPECT_EQ(d.BitmapWidth(), 50);
    EXPECT_EQ(d.BitmapHeight(), 30);
    // 50 pixels of three bytes make 150 bytes, which round up to a stride of 152.
    EXPECT_EQ(d.BitmapStride(), 152);
    d.embedTime = true;
    // embedTime adds 16 rows to the bitmap's height, 30 to 46.
    EXPECT_EQ(d.BitmapHeight(), 46);
    EXPECT_EQ(d.PictureY(), nullptr);  // nothing decoded yet
}

// --- Stream headers through the reader -----------------------------------------

struct Headers {
    // The defaults form the one layout the reader accepts; each field in RefusesEverythingElse
    // changes one of them.
    uint32_t firstCode = 0x1B0;
    uint32_t profile = 0x01;
    bool userDataAfterSequence = false;
    uint32_t visualObjectId = 0, visualObjectType = 1, videoSignalType = 0;
    uint32_t voCode = 0x100, volCode = 0x120;
    uint32_t objectType = 0x01;
    bool layerId = false;
    uint32_t aspect = 1;
    bool volControl = false, vbv = false;
    uint32_t shape = 0, resolution = 30, fixedRate = 0, width = 64, height = 48;
    uint32_t interlaced = 0, sprite = 0, not8Bit = 0, quantType = 0, complexity = 1, resync = 1;
    uint32_t partitioned = 0, scalability = 0;
};

std::vector<uint8_t> WriteHeadersOnly(const Headers& h) {
    BitWriter w;
    // 0x1B0 is the visual object sequence start code, followed by the 8-bit profile.
    w.Put(h.firstCode, 32);
    w.Put(h.profile, 8);
    if (h.userDataAfterSequence) {
        // User data (0x1B2) between the sequence header and the visual object.
        w.StartCode(0x1B2);
        w.Put(0x1234, 16);
    }
    // 0x1B5 starts the visual object; its optional identifier adds 7 bits.
    w.StartCode(0x1B5);
    w.Put(h.visualObjectId, 1);
    if (h.visualObjectId) w.Put(0x11, 7);
    w.Put(h.visualObjectType, 4);
    w.Put(h.videoSignalType, 1);
    w.StartCode(h.voCode);
    w.StartCode(h.volCode);
    w.Put(0, 1);
    w.Put(h.objectType, 8);
    w.Put(h.layerId, 1);
    if (h.layerId) w.Put(0b0010'001, 7);  // verid 2, priority 1
    w.Put(h.aspect, 4);
    w.Put(h.volControl, 1);
    if (h.volControl) {
        w.Put(1, 2);
        w.Put(1, 1);
        w.Put(h.vbv, 1);
        if (h.vbv) {
            // Fields of 1 bit are markers written as 1, and every wider field holds 5.
            for (int n : {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1}) w.Put(n == 1 ? 1 : 5, n);
        }
    }
    w.Put(h.shape, 2);
    w.Put(1, 1);
    w.Put(h.resolution, 16);
    w.Put(0, 1);  // marker bit: any value is accepted
    w.Put(h.fixedRate, 1);
    w.Put(1, 1);
    w.Put(h.width, 13);
    w.Put(1, 1);
    w.Put(h.height, 13);
    w.Put(1, 1);
    // The fixed 1 sits between the interlaced and sprite fields; every other value comes from
    // Headers.
    for (uint32_t v :
         {h.interlaced, 1u, h.sprite, h.not8Bit, h.quantType, h.complexity, h.resync, h.partitioned, h.scalability})
        w.Put(v, 1);
    w.Stuff();
    return w.Bytes();
}

std::vector<uint8_t> WriteHeaders(const Headers& h) {
    std::vector<uint8_t> bytes = WriteHeadersOnly(h);
    bytes.resize(2048, 0xFF);  // the reader reports sizes in KB
    return bytes;
}

class Mpeg4HeaderTest : public ::testing::Test {
protected:
    // OpenRawStream's result with these headers, and the decoder that read them.
    int32_t Open(const Headers& h) {
        std::filesystem::create_directories(ARDENO_TEST_WORK);
        std::string path = std::string(ARDENO_TEST_WORK) + "/mpeg4_headers.m4v";
        auto bytes = WriteHeaders(h);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return stream.OpenRawStream(path);
    }
    Mpeg4Decoder decoder;
    RawStream stream{decoder};
};

TEST_F(Mpeg4HeaderTest, AcceptsTheCameraLayout) {
    Headers h;
    // A positive return means the stream opened.
    EXPECT_GT(Open(h), 0);
    EXPECT_EQ(decoder.Width(), 64);
    EXPECT_EQ(decoder.Height(), 48);
    EXPECT_EQ(decoder.MacroblockColumns(), 4);
    EXPECT_EQ(decoder.MacroblockRows(), 3);
    // Resolution 30 (11110 in binary) needs 5 bits; 32 (100000) needs 6, as checked below.
    EXPECT_EQ(decoder.TimeIncrementBits(), 5);
    h.profile = 0xF0;
    h.resolution = 32;
    h.objectType = 0x11;
    h.volControl = h.vbv = true;
    h.layerId = true;  // verid 2, still read in the version-1 layout
    h.width = 1000;
    h.height = 600;
    EXPECT_GT(Open(h), 0);
    EXPECT_EQ(decoder.TimeIncrementBits(), 6);
    EXPECT_EQ(decoder.Width(), 1000);
    // 1000 / 16 = 62.5 rounds up to 63 columns, and 600 / 16 = 37.5 rounds up to 38 rows.
    EXPECT_EQ(decoder.MacroblockColumns(), 63);
    EXPECT_EQ(decoder.MacroblockRows(), 38);
}

TEST_F(Mpeg4HeaderTest, RefusesEverythingElse) {
    auto refused = [this](auto change) {
        Headers h;
        change(h);
        // OpenRawStream returns 0 when it refuses the headers.
        return Open(h) == 0;
    };
    EXPECT_TRUE(refused([](Headers& h) { h.firstCode = 0x1B5; }));
    EXPECT_TRUE(refused([](Headers& h) { h.userDataAfterSequence = true; }));
    EXPECT_TRUE(refused([](Headers& h) { h.profile = 0x08; }));
    EXPECT_TRUE(refused([](Headers& h) { h.visualObjectId = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.visualObjectType = 2; }));
    EXPECT_TRUE(refused([](Headers& h) { h.videoSignalType = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.voCode = 0x120; }));
    EXPECT_TRUE(refused([](Headers& h) { h.volCode = 0x130; }));
    EXPECT_TRUE(refused([](Headers& h) { h.objectType = 0x04; }));
    EXPECT_TRUE(refused([](Headers& h) { h.aspect = 2; }));
    EXPECT_TRUE(refused([](Headers& h) { h.shape = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.fixedRate = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.interlaced = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.sprite = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.not8Bit = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.quantType = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.complexity = 0; }));
    EXPECT_TRUE(refused([](Headers& h) { h.resync = 0; }));
    EXPECT_TRUE(refused([](Headers& h) { h.partitioned = 1; }));
    EXPECT_TRUE(refused([](Headers& h) { h.scalability = 1; }));
    // 0x11F is still a video object code and 0x12F still a video object layer code, while 0x120 as
    // a VO code and 0x130 as a VOL code are refused.
    EXPECT_FALSE(refused([](Headers& h) { h.voCode = 0x11F; }));
    EXPECT_FALSE(refused([](Headers& h) { h.volCode = 0x12F; }));
}

TEST_F(Mpeg4HeaderTest, PicturesDecodeThroughTheReader) {
    Headers h;
    h.width = 32;
    h.height = 16;
    auto bytes = WriteHeadersOnly(h);
    auto intra = DcOnlyIVop(2, 4, 20);
    for (int i = 0; i < 3; ++i)
        bytes.insert(bytes.end(), intra.begin(), intra.end() - 4);  // without the next start code
    // Zero padding brings the file to 4 KB.
    bytes.resize(4096, 0);
    std::filesystem::create_directories(ARDENO_TEST_WORK);
    std::string path = std::string(ARDENO_TEST_WORK) + "/mpeg4_pictures.m4v";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_GT(stream.OpenRawStream(path), 0);
    Mpeg4Decoder reference;
    ASSERT_TRUE(reference.SetLayerForTesting(32, 16, 30));
    // The same VOP decoded directly gives the expected luma for each picture read through the
    // stream.
    ASSERT_TRUE(reference.DecodeVopFromBuffer(intra.data(), intra.size(), nullptr));
    for (int i = 0; i < 3; ++i) {
        int32_t quant = 0;
        EXPECT_GE(stream.DecodeNextPicture(nullptr, nullptr, false, false, nullptr, &quant), 0) << i;
        EXPECT_EQ(quant, 4);
        EXPECT_EQ(Snapshot(decoder.PictureY(), 32 * 16), Snapshot(reference.PictureY(), 32 * 16));
    }
    // After the third picture, the reader returns -1.
    EXPECT_EQ(stream.DecodeNextPicture(nullptr, nullptr, false, false, nullptr, nullptr), -1);
}

// The plain paths (what a build without SSE2 runs) against the default ones,
// picture by picture on streams of both encoders, half-sample chroma included.
TEST(Mpeg4Simd, PlainDecoderGivesTheSamePicturesAsTheDefaultOne) {
    std::filesystem::create_directories(ARDENO_TEST_WORK);
    const std::string own = std::string(ARDENO_TEST_WORK) + "/mpeg4_simd_own.m4v";
    const std::string ffmpeg = std::string(ARDENO_TEST_WORK) + "/mpeg4_simd_ffmpeg.m4v";
    const std::string tool = ARDENO_FIXTURE_TOOL;
    // The first stream comes from the fixture tool's own encoder, with moving content, a 6-frame
    // GOP, dquant and any chroma vectors, so half-sample chroma occurs.
    ASSERT_EQ(std::system((tool + " m4v " + own +
                           " --encoder own --width 96 --height 64 --frames 12 --gop 6 --qscale 3 --fcode 2 --search 6"
                           " --dquant --chroma-vectors any --scene moving > /dev/null")
                              .c_str()),
              0);
    // The second stream comes from the tool's other encoder, with a detailed scene.
    ASSERT_EQ(std::system(
                  (tool + " m4v " + ffmpeg + " --width 80 --height 48 --frames 12 --scene detail > /dev/null").c_str()),
              0);
    for (const std::string& path : {own, ffmpeg}) {
        Mpeg4Decoder plain(SimdLevel::kPlain), fast;
        ASSERT_EQ(plain.Simd(), SimdLevel::kPlain);
        RawStream plainStream{plain}, fastStream{fast};
        ASSERT_GT(plainStream.OpenRawStream(path), 0);
        ASSERT_GT(fastStream.OpenRawStream(path), 0);
        // Width and height come from the plain decoder; both decoders read the same headers.
        const int32_t w = plain.Width(), h = plain.Height();
        std::vector<uint8_t> plainBits(static_cast<size_t>(plain.BitmapStride()) * h);
        std::vector<uint8_t> fastBits(plainBits.size());
        DecodedFrame plainFrame{plainBits.data(), w, h, plain.BitmapStride()};
        DecodedFrame fastFrame{fastBits.data(), w, h, fast.BitmapStride()};
        int pictures = 0;
        for (;;) {
            const int32_t a = plainStream.DecodeNextPicture(&plainFrame, nullptr, false, false, nullptr, nullptr);
            const int32_t b = fastStream.DecodeNextPicture(&fastFrame, nullptr, false, false, nullptr, nullptr);
            // Both readers must return the same value for each picture; a negative value ends the
            // stream for both.
            ASSERT_EQ(a, b);
            if (a < 0) break;
            ++pictures;
            EXPECT_EQ(Snapshot(plain.PictureY(), static_cast<size_t>(w) * h),
                      Snapshot(fast.PictureY(), static_cast<size_t>(w) * h))
                << path << " picture " << pictures;
            EXPECT_EQ(Snapshot(plain.PictureCb(), static_cast<size_t>(w / 2) * (h / 2)),
                      Snapshot(fast.PictureCb(), static_cast<size_t>(w / 2) * (h / 2)));
            EXPECT_EQ(Snapshot(plain.PictureCr(), static_cast<size_t>(w / 2) * (h / 2)),
                      Snapshot(fast.PictureCr(), static_cast<size_t>(w / 2) * (h / 2)));
            EXPECT_TRUE(plainBits == fastBits) << path << " bitmap " << pictures;
        }
        // Each stream must give all 12 frames the tool was asked for.
        EXPECT_EQ(pictures, 12) << path;
    }
}

}  // namespace
}  // namespace ardeno
