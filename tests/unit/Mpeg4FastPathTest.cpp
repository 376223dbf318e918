// The coefficient reader keeps its bits in registers far from the end of the
// data and reads bit by bit near it; both must decode, and fail, alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Mpeg4TestStream.h"
#include "stream/Mpeg4Decoder.h"
#include "stream/Mpeg4Idct.h"

namespace ardeno {
namespace {

using test::BitWriter;

// One random coefficient block: table codes, all three escapes, last set on the final one.
void WriteRandomBlock(BitWriter& w, bool intra, std::mt19937& rng) {
    const auto& table = intra ? mpeg4::kIntraTcoefCodes : mpeg4::kInterTcoefCodes;
    int pos = intra ? 1 : 0;
    for (;;) {
        int left = 63 - pos;
        bool last = rng() % 6 == 0 || left < 8;
        int kind = static_cast<int>(rng() % 10);
        int sign = rng() % 2 ? -1 : 1;
        if (kind == 0) {
            int run = static_cast<int>(rng() % 4);
            w.TcoefFixed(last, run, sign * static_cast<int>(1 + rng() % 2000));
            pos += run + 1;
        } else {
            // A table code of the wanted last flag with a short run.
            const mpeg4::TcoefCode* c;
            do c = &table[rng() % 102];
            while (c->last != (last ? 1 : 0) || c->run > 3);
            if (kind == 1) w.Bits("0000011 0");   // level escape
            if (kind == 2) w.Bits("0000011 10");  // run escape (run grows by RMAX + 1)
            w.Tcoef(intra, c->last, c->run, sign * c->level);
            pos += c->run + 1;
        }
        if (last) return;
    }
}

std::vector<uint8_t> RandomVop(bool pVop, int macroblocks, std::mt19937& rng) {
    BitWriter w;
    test::VopFields f;
    f.type = pVop ? 1 : 0;
    f.quant = 3;
    f.dcThreshold = 0;
    test::WriteVopHeader(w, f);
    for (int mb = 0; mb < macroblocks; ++mb) {
        bool intra = !pVop || rng() % 4 == 0;
        if (pVop) w.Bit(0);
        int cbpc = static_cast<int>(rng() % 4);
        if (pVop)
            w.Code(mpeg4::kMcbpcInterCodes, cbpc * 8 + (intra ? 3 : 0));
        else
            w.Code(mpeg4::kMcbpcIntraCodes, cbpc * 4 + 1);
        if (intra) w.Bit(0);
        int cbpy = static_cast<int>(rng() % 16);
        w.Code(mpeg4::kCbpyCodes, intra ? cbpy : 15 - cbpy);
        if (!intra) {
            w.VectorComponent(0, 0);
            w.VectorComponent(0, 0);
        }
        for (int b = 0; b < 6; ++b) {
            if (intra) test::WriteDcDifference(w, b, static_cast<int>(rng() % 41) - 20);
            bool coded = b < 4 ? ((cbpy >> (3 - b)) & 1) != 0 : ((cbpc >> (5 - b)) & 1) != 0;
            if (coded) WriteRandomBlock(w, intra, rng);
        }
    }
    return w.Finish();
}

struct Decoded {
    bool ok;
    int32_t quant;
    std::vector<uint8_t> planes;
};

Decoded Decode(const std::vector<std::vector<uint8_t>>& vops, size_t padding) {
    Mpeg4Decoder d;
    EXPECT_TRUE(d.SetLayerForTesting(96, 64, 30));
    Decoded out{true, 0, {}};
    for (const auto& vop : vops) {
        std::vector<uint8_t> data(vop);
        data.resize(vop.size() + padding, 0xFF);
        out.ok = d.DecodeVopFromBuffer(data.data(), vop.size() + padding, &out.quant);
        if (!out.ok) break;
    }
    out.planes.assign(d.PictureY(), d.PictureY() + 96 * 64);
    out.planes.insert(out.planes.end(), d.PictureCb(), d.PictureCb() + 48 * 32);
    out.planes.insert(out.planes.end(), d.PictureCr(), d.PictureCr() + 48 * 32);
    return out;
}

TEST(Mpeg4FastPath, RegisterCacheAndExactReadsDecodeAndFailAlike) {
    std::mt19937 rng(5);
    int failures = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<std::vector<uint8_t>> vops = {RandomVop(false, 24, rng), RandomVop(true, 24, rng)};
        if (trial > 0) {
            // Damage the tail of the last VOP, where the unpadded decode reads bit by bit.
            auto& v = vops.back();
            for (int k = 0; k < 1 + trial % 4; ++k) {
                size_t at = v.size() - 1 - rng() % std::min<size_t>(200, v.size() - 40);
                v[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
        }
        // Without padding the last few hundred bytes of each VOP take the exact
        // path; with it every block takes the register cache.
        Decoded exact = Decode(vops, 0);
        Decoded cached = Decode(vops, 1024);
        if (trial == 0) {
            ASSERT_TRUE(exact.ok);
        }
        ASSERT_EQ(exact.ok, cached.ok) << "trial " << trial;
        ASSERT_EQ(exact.quant, cached.quant) << "trial " << trial;
        ASSERT_TRUE(exact.planes == cached.planes) << "trial " << trial;
        failures += exact.ok ? 0 : 1;
    }
    // The damage must have made some VOPs fail and left others decodable.
    EXPECT_GT(failures, 10);
    EXPECT_LT(failures, 59);
}

// The transform written into a picture agrees with the plain transform for
// the shortcut shapes (empty, DC-only, DC with the mismatch bit, few AC rows)
// and for hints that claim more rows than hold values.
TEST(Mpeg4FastPath, TransformIntoThePictureMatchesThePlainTransform) {
    std::mt19937 rng(3);
    for (int iter = 0; iter < 6000; ++iter) {
        alignas(16) int16_t in[64] = {};
        auto value = [&] { return static_cast<int16_t>(iter % 7 == 0 ? rng() : (rng() % 4096) - 2048); };
        switch (iter % 5) {
            case 0:
                in[0] = value();
                break;
            case 1:
                in[0] = value(), in[63] = 8;
                break;
            case 2:
                for (int r = 0; r < 8; ++r)
                    if (rng() % 2) in[8 * r] = value();
                break;
            case 3:
                for (int k = 0; k < 1 + static_cast<int>(rng() % 3); ++k) in[rng() % 64] = value();
                in[63] = rng() % 2 ? 8 : 0;
                break;
            default:
                for (int i = 0; i < 64; ++i)
                    if (rng() % 3 == 0) in[i] = value();
        }
        int16_t plain[64];
        mpeg4::InverseDctReference(in, plain);
        unsigned nz, ac;
        mpeg4::RowHints(in, nz, ac);
        if (iter % 3 == 0) {
            nz |= rng() & 0xFF;
            ac |= rng() & nz;
        }
        uint8_t pred[8 * 11], put[8 * 10], add[8 * 12];
        for (auto& p : pred) p = static_cast<uint8_t>(rng());
        for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
            const mpeg4::IdctKernels idct = mpeg4::SelectIdct(level);
            idct.put(in, nz, ac, put, 10);
            idct.add(in, nz, ac, pred, 11, add, 12);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    ASSERT_EQ(put[10 * r + c], std::clamp<int>(plain[8 * r + c], 0, 255)) << iter;
                    ASSERT_EQ(add[12 * r + c], std::clamp<int>(pred[11 * r + c] + plain[8 * r + c], 0, 255)) << iter;
                }
        }
    }
}

}  // namespace
}  // namespace ardeno
