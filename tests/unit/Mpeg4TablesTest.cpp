// VLC tables, the bit reader, dequantisation, the inverse DCT and the colour
// conversion of the MPEG-4 decoder, without a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "Mpeg4TestStream.h"
#include "stream/Mpeg4BitReader.h"
#include "stream/Mpeg4Idct.h"
#include "stream/Mpeg4Picture.h"
#include "stream/Mpeg4Vlc.h"

namespace ardeno {
namespace {

using namespace mpeg4;

// A code word held in the low `length` bits of `code`, so the word 0b10 of length 2 is {2, 2}.
// Both VlcCode and TcoefCode tables are flattened into this shape so that one prefix check serves
// them all.
struct Code {
    uint32_t code;
    int length;
};

// No code is a prefix of another, and the lengths fit a binary tree.
void ExpectPrefixFree(const std::vector<Code>& codes) {
    // Each code of length L adds 2^-L. A sum above 1 means the lengths cannot all be leaves of one
    // binary tree; for example, three codes of length 1 give 1.5.
    double kraft = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        kraft += 1.0 / (1u << codes[i].length);
        for (size_t j = 0; j < codes.size(); ++j) {
            // Only a code at least as long as code i can have it as a prefix. Equal lengths are
            // still compared, so a duplicated code word is reported as a prefix too.
            if (i == j || codes[j].length < codes[i].length) continue;
            // Shifting right by the length difference keeps the top bits of code j. For j = 0b1110
            // (length 4) and i = 0b11 (length 2), the shift by 2 gives 0b11, which equals code i.
            uint32_t prefix = codes[j].code >> (codes[j].length - codes[i].length);
            EXPECT_NE(prefix, codes[i].code) << "code " << i << " is a prefix of code " << j;
        }
    }
    EXPECT_LE(kraft, 1.0);
}

// The array size comes from the parameter type, so each table is passed whole without a separate
// count.
template <size_t N>
std::vector<Code> Codes(const VlcCode (&table)[N]) {
    std::vector<Code> v;
    for (const auto& c : table) v.push_back({c.code, c.length});
    return v;
}

// The escape code shares the code space with the 102 table words. It is added as an extra entry so
// that a clash between the escape and a table code is caught.
std::vector<Code> Codes(const TcoefCode (&table)[102]) {
    std::vector<Code> v{{kTcoefEscape, kTcoefEscapeLength}};
    for (const auto& c : table) v.push_back({c.code, c.length});
    return v;
}

TEST(Mpeg4Vlc, TablesArePrefixFree) {
    ExpectPrefixFree(Codes(kMcbpcIntraCodes));
    ExpectPrefixFree(Codes(kMcbpcInterCodes));
    ExpectPrefixFree(Codes(kCbpyCodes));
    ExpectPrefixFree(Codes(kMotionCodes));
    ExpectPrefixFree(Codes(kDcSizeLumaCodes));
    ExpectPrefixFree(Codes(kDcSizeChromaCodes));
    ExpectPrefixFree(Codes(kIntraTcoefCodes));
    ExpectPrefixFree(Codes(kInterTcoefCodes));
}

TEST(Mpeg4Vlc, TcoefTablesShareOneCodeSetWithDifferentSymbols) {
    // The intra and inter TCOEF tables use the same 102 code words; only the
    // (last, run, level) each stands for differs.
    auto key = [](const TcoefCode& c) { return c.length << 16 | c.code; };
    // The key puts the length above the 16 code bits, so the same bits at different lengths stay
    // distinct. Equal sorted vectors mean both tables hold the same set of code words.
    std::vector<int> intra, inter;
    for (const auto& c : kIntraTcoefCodes) intra.push_back(key(c));
    for (const auto& c : kInterTcoefCodes) inter.push_back(key(c));
    std::sort(intra.begin(), intra.end());
    std::sort(inter.begin(), inter.end());
    EXPECT_EQ(intra, inter);
    // Counts per length: 1, 1, 3, 3, 10, 8, 13, 21, 14, 12, 16 for lengths 2 ... 12.
    const int expected[13] = {0, 0, 1, 1, 3, 3, 10, 8, 13, 21, 14, 12, 16};
    // Counts are indexed directly by code length. The expected counts for lengths 2 to 12 add up
    // to 102, one per table entry.
    int counts[13] = {};
    for (const auto& c : kInterTcoefCodes) ++counts[c.length];
    for (int len = 0; len < 13; ++len) EXPECT_EQ(counts[len], expected[len]) << "length " << len;
}

TEST(Mpeg4Vlc, EscapeLimitsMatchTheTables) {
    // Each array gives the largest level the table codes directly at each run, for last = 0 or 1.
    // Runs past the end of an array must have a limit of 0.
    const int intraL0[15] = {27, 10, 5, 4, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1};
    const int intraL1[21] = {8, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int interL0[27] = {12, 6, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int r = 0; r < 64; ++r) {
        EXPECT_EQ(kIntraTcoefLimits.maxLevel[0][r], r < 15 ? intraL0[r] : 0) << r;
        EXPECT_EQ(kIntraTcoefLimits.maxLevel[1][r], r < 21 ? intraL1[r] : 0) << r;
        EXPECT_EQ(kInterTcoefLimits.maxLevel[0][r], r < 27 ? interL0[r] : 0) << r;
        // Inter codes with last set reach level 3 at run 0, level 2 at run 1, and level 1 up to
        // run 40.
        EXPECT_EQ(kInterTcoefLimits.maxLevel[1][r], r == 0 ? 3 : r == 1 ? 2 : r <= 40 ? 1 : 0) << r;
    }
    // RMAX (stored + 1).
    const int intraR0[11] = {0, 14, 9, 7, 3, 2, 1, 1, 1, 1, 1};
    // maxRun is stored one above the largest run, so a stored 0 can mark a level with no code at
    // all. The test subtracts 1 before comparing.
    for (int l = 1; l <= 10; ++l) EXPECT_EQ(kIntraTcoefLimits.maxRun[0][l] - 1, intraR0[l]) << l;
    for (int l = 11; l <= 27; ++l) EXPECT_EQ(kIntraTcoefLimits.maxRun[0][l] - 1, 0) << l;
    EXPECT_EQ(kIntraTcoefLimits.maxRun[1][1] - 1, 20);
    EXPECT_EQ(kIntraTcoefLimits.maxRun[1][2] - 1, 6);
    EXPECT_EQ(kIntraTcoefLimits.maxRun[1][3] - 1, 1);
    EXPECT_EQ(kIntraTcoefLimits.maxRun[1][8] - 1, 0);
    EXPECT_EQ(kIntraTcoefLimits.maxRun[1][9], 0);  // no such level
    // Levels 7 to 12 appear only at run 0, so their largest run is 0 and their stored value is 1.
    const int interR0[13] = {0, 26, 10, 6, 2, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int l = 1; l <= 12; ++l) EXPECT_EQ(kInterTcoefLimits.maxRun[0][l] - 1, interR0[l]) << l;
    EXPECT_EQ(kInterTcoefLimits.maxRun[1][1] - 1, 40);
    EXPECT_EQ(kInterTcoefLimits.maxRun[1][2] - 1, 1);
    EXPECT_EQ(kInterTcoefLimits.maxRun[1][3] - 1, 0);
}

TEST(Mpeg4Vlc, KnownCodesOfTheStandard) {
    // A few entries spelled out, from both ends of each table.
    auto find = [](const TcoefCode(&t)[102], int last, int run, int level) {
        for (const auto& c : t)
            if (c.last == last && c.run == run && c.level == level) return Code{c.code, c.length};
        // A symbol that is not found yields length 0. No expectation below has length 0, so a
        // missing entry fails instead of matching by accident.
        return Code{0, 0};
    };
    auto eq = [](Code c, uint32_t code, int length) { return c.code == code && c.length == length; };
    // The binary literals keep their leading zeros, so the digit count equals the code length.
    EXPECT_TRUE(eq(find(kIntraTcoefCodes, 0, 0, 1), 0b10, 2));
    EXPECT_TRUE(eq(find(kIntraTcoefCodes, 0, 0, 27), 0b000001010010, 12));
    EXPECT_TRUE(eq(find(kIntraTcoefCodes, 0, 1, 1), 0b1110, 4));
    EXPECT_TRUE(eq(find(kIntraTcoefCodes, 1, 0, 1), 0b0111, 4));
    EXPECT_TRUE(eq(find(kInterTcoefCodes, 0, 0, 12), 0b00000100000, 11));
    EXPECT_TRUE(eq(find(kInterTcoefCodes, 0, 26, 1), 0b000001010111, 12));
    EXPECT_TRUE(eq(find(kInterTcoefCodes, 1, 40, 1), 0b000001011111, 12));
    EXPECT_TRUE(eq(find(kInterTcoefCodes, 1, 0, 3), 0b00000000101, 11));
    // motion_code magnitudes (the sign bit is not part of the code).
    auto motion = [](int symbol) {
        for (const auto& c : kMotionCodes)
            if (c.symbol == symbol) return Code{c.code, c.length};
        return Code{0, 0};
    };
    EXPECT_TRUE(eq(motion(4), 0b000011, 6));
    EXPECT_TRUE(eq(motion(20), 0b0000001000, 10));
    EXPECT_TRUE(eq(motion(24), 0b0000000100, 10));
    EXPECT_TRUE(eq(motion(25), 0b00000000111, 11));
    EXPECT_TRUE(eq(motion(32), 0b000000000010, 12));
}

// Every code of a table decodes to its symbol through the lookup, on the
// fast path and on the exact bit-by-bit path alike.
TEST(Mpeg4Vlc, LookupDecodesEveryCodeOnBothPaths) {
    // Each code is followed by a known 32-bit pattern. Reading that pattern back after the lookup
    // proves the reader consumed exactly the code's length, no more and no fewer bits.
    auto check = [](const auto& table, const auto& lut, int maxLength) {
        for (const auto& c : table) {
            for (bool slow : {false, true}) {
                test::BitWriter w;
                w.Put(c.code, c.length);
                w.Put(0x5A5A5A5A, 32);
                // This trailing byte lets the 32-bit read finish before the end of the buffer; the
                // end-of-data test below shows the final bit of a buffer cannot be read.
                w.Put(0xFF, 8);
                Mpeg4BitReader r(w.Bytes().data(), w.Bytes().size());
                // This makes the reader take the exact bit-by-bit path even though the data is far
                // from the end.
                if (slow) r.ForceSlowPath();
                uint16_t e = 0;
                ASSERT_TRUE(r.Vlc(lut.data(), maxLength, e));
                // A lookup entry packs the code length in its low four bits and the symbol above
                // them. For example, symbol 3 of length 5 is stored as 3 << 4 | 5 = 53.
                EXPECT_EQ(e & 15, c.length);
                EXPECT_EQ(e >> 4, c.symbol);
                uint32_t next;
                ASSERT_TRUE(r.Read(32, next));
                EXPECT_EQ(next, 0x5A5A5A5Au);
            }
        }
    };
    check(kMcbpcIntraCodes, kMcbpcIntraLookup, kMcbpcMaxLength);
    check(kMcbpcInterCodes, kMcbpcInterLookup, kMcbpcMaxLength);
    check(kCbpyCodes, kCbpyLookup, kCbpyMaxLength);
    check(kMotionCodes, kMotionLookup, kMotionMaxLength);
    check(kDcSizeLumaCodes, kDcSizeLumaLookup, kDcSizeMaxLength);
    check(kDcSizeChromaCodes, kDcSizeChromaLookup, kDcSizeMaxLength);
}

TEST(Mpeg4BitReader, FastAndExactPathsAgreeOnRandomBits) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(4096);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Bias towards zero bits so that long and invalid codes occur.
    for (size_t i = 0; i < data.size(); i += 3) data[i] &= static_cast<uint8_t>(rng());
    Mpeg4BitReader fast(data.data(), data.size());
    Mpeg4BitReader slow(data.data(), data.size());
    slow.ForceSlowPath();
    // The lookup tables and the lengths array are parallel, indexed by t from 0 to 4; t = 5
    // selects a raw Read instead.
    const uint16_t* luts[] = {kMcbpcInterLookup.data(), kCbpyLookup.data(), kMotionLookup.data(),
                              kDcSizeChromaLookup.data(), kInterTcoefLookup.data()};
    const int lengths[] = {kMcbpcMaxLength, kCbpyMaxLength, kMotionMaxLength, kDcSizeMaxLength, kTcoefMaxLength};
    for (int i = 0; i < 5000; ++i) {
        int t = static_cast<int>(rng() % 6);
        if (t == 5) {
            // n ranges from 0 to 32 inclusive, which covers an empty read and a full 32-bit read.
            int n = static_cast<int>(rng() % 33);
            uint32_t a = 0, b = 0;
            bool okA = fast.Read(n, a), okB = slow.Read(n, b);
            ASSERT_EQ(okA, okB);
            // Once a read fails, the test stops, because nothing is compared about the readers'
            // state after a failure.
            if (!okA) break;
            ASSERT_EQ(a, b);
        } else {
            uint16_t a = 0, b = 0;
            bool okA = fast.Vlc(luts[t], lengths[t], a), okB = slow.Vlc(luts[t], lengths[t], b);
            ASSERT_EQ(okA, okB) << i;
            // The decoded values are compared only on success; a failed lookup may leave any value
            // in its output.
            if (okA) {
                ASSERT_EQ(a, b);
            }
        }
        // Peeking 8 bits after every step checks that both readers stand at the same bit position,
        // not merely that they returned the same values.
        uint32_t pa = 0, pb = 0;
        ASSERT_EQ(fast.Peek(8, pa), slow.Peek(8, pb));
        ASSERT_EQ(pa, pb) << i;
    }
}

TEST(Mpeg4BitReader, TheLastBitOfTheFileCannotBeRead) {
    // As with NextByte: finishing the last byte steps onto the end and fails.
    const uint8_t data[2] = {0xA5, 0x3C};
    Mpeg4BitReader r(data, 2);
    uint32_t v;
    ASSERT_TRUE(r.Read(15, v));
    // 0xA53C >> 1 = 0x529E, the first 15 bits of the buffer. One bit is still unread, yet the next
    // read fails.
    EXPECT_EQ(v, 0xA53Cu >> 1);
    EXPECT_FALSE(r.Read(1, v));
}

// --- Dequantisation -----------------------------------------------------------

TEST(Mpeg4Quant, DcScalersAndWeights) {
    // The rows probe both ends of each piece. Luma is 8 up to q 4, then 2q up to 8, q + 8 up to
    // 24, and 2q - 16 beyond. Chroma is 8, then (q + 13) / 2 up to 24, and q - 6 beyond.
    struct Row {
        int q, luma, chroma;
    } rows[] = {{1, 8, 8}, {4, 8, 8}, {5, 10, 9}, {8, 16, 10}, {9, 17, 11}, {24, 32, 18}, {25, 34, 19}, {31, 46, 25}};
    for (const auto& row : rows) {
        QuantTables t;
        ComputeQuantTables(row.q, t);
        EXPECT_EQ(t.lumaDcScaler, row.luma) << row.q;
        EXPECT_EQ(t.chromaDcScaler, row.chroma) << row.q;
    }
    QuantTables t;
    // Each weight is the matrix value times q times 100 / 800, truncated. For example, 17 * 7 *
    // 100 / 800 = 14.875 becomes 14, and 45 * 7 * 100 / 800 = 39.375 becomes 39.
    ComputeQuantTables(7, t);
    EXPECT_EQ(t.intraWeight[1], 17 * 7 * 100 / 800);  // 14
    EXPECT_EQ(t.intraWeight[63], 45 * 7 * 100 / 800);
    EXPECT_EQ(t.interWeight[0], 16 * 7 * 100 / 800);  // 14
    EXPECT_EQ(t.interWeight[63], 33 * 7 * 100 / 800);
    // Inter levels move away from zero by one half step; shifts are arithmetic.
    EXPECT_EQ(DequantInter(1, 14), 21);
    // The result is (2 * 1 + 1) * 14 >> 1 = 21, and the negative level gives the mirror value -21.
    EXPECT_EQ(DequantInter(-1, 14), -21);
    EXPECT_EQ(DequantInter(-2, 5), -13);  // (-5 * 5) >> 1
    // Intra levels are a plain product of level and weight: -3 * 17 = -51.
    EXPECT_EQ(DequantIntra(-3, 17), -51);
}

// --- Inverse DCT ----------------------------------------------------------------

int16_t W(int64_t v) {
    // Keeps the low 16 bits as two's complement, so 32768 becomes -32768 and 65536 becomes 0.
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}
int16_t R(int64_t p) {
    // Rounds a product scaled by 2^14 to the nearest integer by adding half a step before the
    // arithmetic shift. For example, -8192 gives 0 and -8193 gives -1; the result is then wrapped.
    return W((p + 8192) >> 14);
}

// The transform as written, every intermediate wrapped to 16 bits.
void Direct1d(const int16_t* x, int16_t* y, int step) {
    int16_t e0 = W(x[0] + x[4 * step]), e1 = W(x[0] - x[4 * step]);
    int16_t a = R(8866LL * x[2 * step] - 21406LL * x[6 * step]);
    int16_t b = R(21406LL * x[2 * step] + 8866LL * x[6 * step]);
    int16_t c = R(11585LL * x[1 * step] - 11585LL * x[7 * step]);
    int16_t d = R(11585LL * x[1 * step] + 11585LL * x[7 * step]);
    int16_t f0 = W(e0 + b), f3 = W(e0 - b), f1 = W(e1 + a), f2 = W(e1 - a);
    int16_t g0 = W(c + x[5 * step]), g1 = W(c - x[5 * step]), g2 = W(d + x[3 * step]), g3 = W(d - x[3 * step]);
    int16_t h0 = R(19265LL * g0 - 12872LL * g2), h1 = R(12872LL * g0 + 19265LL * g2);
    int16_t h2 = R(22725LL * g3 - 4520LL * g1), h3 = R(4520LL * g3 + 22725LL * g1);
    int16_t out[8] = {W(f0 + h1), W(f1 + h3), W(f2 + h2), W(f3 + h0), W(f3 - h0), W(f2 - h2), W(f1 - h3), W(f0 - h1)};
    for (int i = 0; i < 8; ++i) y[i * step] = out[i];
}

void DirectIdct(const int16_t* in, int16_t* out) {
    int16_t t[64], u[64];
    for (int r = 0; r < 8; ++r) Direct1d(in + 8 * r, t + 8 * r, 1);
    for (int c = 0; c < 8; ++c) Direct1d(t + c, u + c, 8);
    // All rows are transformed before any column. (u + 32) >> 6 then rounds a division by 64, and
    // the result is clamped to -256..255.
    for (int i = 0; i < 64; ++i) out[i] = static_cast<int16_t>(std::clamp((u[i] + 32) >> 6, -256, 255));
}

TEST(Mpeg4Idct, MatchesTheDirectTranscriptionIncludingWrapAround) {
    std::mt19937 rng(11);
    for (int iter = 0; iter < 20000; ++iter) {
        alignas(16) int16_t in[64] = {};
        int kind = iter % 4;
        for (int i = 0; i < 64; ++i) {
            if (kind == 0 && rng() % 6 != 0) continue;  // sparse, typical
            // Kind 3 uses the whole int16 range and kind 2 scales values by 8, so that
            // intermediates overflow and wrap.
            int32_t v = kind == 3 ? static_cast<int16_t>(rng()) : static_cast<int32_t>(rng() % 2048) - 1024;
            in[i] = static_cast<int16_t>(v * (kind == 2 ? 8 : 1));
        }
        // Every 50th block is filled with an extreme value, so that every stage wraps around.
        if (iter % 50 == 0) std::fill(in, in + 64, static_cast<int16_t>(iter & 1 ? 32767 : -32768));
        int16_t expected[64], fast[64], reference[64];
        DirectIdct(in, expected);
        InverseDctReference(in, reference);
        // The reference is first checked against the transcription; each SIMD level is then
        // checked against that same transcription.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(reference[i], expected[i]) << "iteration " << iter << " sample " << i;
        for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
            SelectIdct(level).inverseDct(in, fast);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(fast[i], expected[i]) << "iteration " << iter << " sample " << i << " level " << int(level);
        }
    }
}

TEST(Mpeg4Idct, DcOnlyAndMismatchBit) {
    for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
        const InverseDctFunction idct = SelectIdct(level).inverseDct;
        alignas(16) int16_t in[64] = {};
        int16_t out[64];
        // The row pass spreads 8192 across row 0 and the column pass across all rows. (8192 + 32)
        // >> 6 then gives 128 in every sample.
        in[0] = 8 * 1024;
        idct(in, out);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 128);
        // F[63] = 1 after mismatch control leaves a small fixed pattern.
        in[63] = 8;
        idct(in, out);
        int16_t expected[64];
        DirectIdct(in, expected);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], expected[i]);
        // A large F[63] reaches every sample, with signs alternating like the basis function.
        std::fill(in, in + 64, int16_t{0});
        in[63] = 8 * 400;
        idct(in, out);
        DirectIdct(in, expected);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], expected[i]);
        // The signs alternate along both the row and the column, so the diagonal neighbour is
        // positive again.
        EXPECT_GT(out[0], 0);
        EXPECT_LT(out[1], 0);
        EXPECT_LT(out[8], 0);
        EXPECT_GT(out[9], 0);
    }
}

// --- Colour conversion ------------------------------------------------------------

TEST(Mpeg4Picture, ColourConversionExamples) {
    // Four columns of 2x2 pictures: Y = 16, 235, 255 with grey chroma, then a colour.
    const uint8_t y[2 * 8] = {16, 16, 235, 235, 255, 255, 81, 81, 16, 16, 235, 235, 255, 255, 81, 81};
    // One chroma sample covers each 2x2 luma block, giving four chroma columns for eight luma
    // columns.
    const uint8_t cb[4] = {128, 128, 128, 90};
    const uint8_t cr[4] = {128, 128, 128, 240};
    // The bitmap has three rows while the picture has only two. Every byte starts as 0xEE, so
    // writes to the extra row can be detected.
    std::vector<uint8_t> bits(static_cast<size_t>(DecodedFrame::StrideFor(8)) * 3, 0xEE);
    DecodedFrame bm{bits.data(), 8, 3, DecodedFrame::StrideFor(8)};
    mpeg4::ConvertYuvToBitmap(y, cb, cr, 8, 2, 4, 1, bm);
    const uint8_t* p = bm.Row(1);
    // Pixels take three bytes in blue, green, red order, as the colour case below shows. Y 16 maps
    // to black.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[6], 254);  // 1192 * 219 / 1024
    EXPECT_EQ(p[7], 254);
    EXPECT_EQ(p[8], 254);
    // Y 255 gives 1192 * 239 / 1024 ≈ 278, which is clamped to 255.
    EXPECT_EQ(p[12], 255);
    // Y 81, U 90, V 240: y' = 77480; blue (77480 - 78470) / 1024 -> 0 (truncated toward zero, -0.97),
    // green (77480 - 93296 + 15238) / 1024 = -0.56 -> 0, red (77480 + 183008) / 1024 = 254.4 -> 254.
    EXPECT_EQ(p[18], 0);
    EXPECT_EQ(p[19], 0);
    EXPECT_EQ(p[20], 254);
    // Rows beyond the picture (the timestamp band) are left to their owner.
    EXPECT_EQ(bm.Row(2)[0], 0xEE);
}

TEST(Mpeg4Picture, OddSizesUseTheLastChromaSampleAndNeverReadPastIt) {
    // 3 x 3 luma has 1 x 1 chroma: column 2 and row 2 reuse it.
    const uint8_t y[9] = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    const uint8_t cb[1] = {200};
    const uint8_t cr[1] = {60};
    // The picture is 3 x 3, with a stride covering three bytes per pixel.
    std::vector<uint8_t> bits(static_cast<size_t>(DecodedFrame::StrideFor(3)) * 3);
    DecodedFrame bm{bits.data(), 3, 3, DecodedFrame::StrideFor(3)};
    mpeg4::ConvertYuvToBitmap(y, cb, cr, 3, 3, 1, 1, bm);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Every pixel repeats the first pixel's blue and red, because all nine share the one
            // chroma sample.
            EXPECT_EQ(bm.Row(i)[3 * j], bm.Row(0)[0]);
            EXPECT_EQ(bm.Row(i)[3 * j + 2], bm.Row(0)[2]);
        }
    // A picture one sample wide has no chroma: grey.
    mpeg4::ConvertYuvToBitmap(y, nullptr, nullptr, 1, 3, 0, 1, bm);
    // Equal channels mean grey.
    EXPECT_EQ(bm.Row(0)[0], bm.Row(0)[1]);
    EXPECT_EQ(bm.Row(0)[1], bm.Row(0)[2]);
}

}  // namespace
}  // namespace ardeno
