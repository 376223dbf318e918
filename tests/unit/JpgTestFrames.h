/*
 * Builds JPEG test frames and decodes them back with a slow reference. EncodeFrame lays out the
 * segments and calls EncodeEntropy, which walks Frame::blocks six at a time and emits Huffman
 * codes from MakeCodes through BitWriter. RandomFrame fills a Frame so that its quantised terms
 * stay within the transform's range. On the reference side, RefDecoder is built from the same
 * Frame so its dequantisation matches what was written. It decodes blocks with RefReader,
 * RefHuffman and RefAcTable and runs RefIdct into padded planes, and RefConvert turns those planes
 * into three-byte pixels.
 */
#pragma once
// Test support for the frame decoder: a tiny baseline encoder that writes
// chosen quantised coefficients in the camera's layout, and a plain
// transcription of the documented decode (one-byte bit reader, bit-by-bit DC
// codes, 16-bit AC look-up, shift-add transform, table colour conversion)
// that the decoder's fast paths must match bit for bit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/JpegTables.h"

namespace jpgtest {

using ardeno::kZigZag;
using ardeno::jpeg::kScaleFactors;

// Standard DC tables (luminance, chrominance) as the camera writes them.
inline constexpr uint8_t kDcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Each table names 12 codes (1 + 5 + 6 and 3 + 9), one for every DC size from 0 to 11, so both
// share kDcSymbols.
inline constexpr uint8_t kDcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
inline constexpr uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// A code's bits, right-aligned, and its length; length 0 marks a symbol the table does not
// contain.
struct Code {
    uint32_t code = 0;
    int length = 0;
};

// Assigns canonical codes: within a length, codes count up in symbol order, and moving to the next
// length doubles the next free code. For the luma DC counts, symbol 0 gets 00, symbols 1 to 5 get
// 010 to 110, and symbol 6 gets 1110.
inline std::array<Code, 256> MakeCodes(const uint8_t* counts, const uint8_t* symbols) {
    std::array<Code, 256> codes{};
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i) codes[symbols[k++]] = {code++, length};
        code <<= 1;
    }
    return codes;
}

// Packs bits most significant first into bytes appended to out.
class BitWriter {
public:
    std::vector<uint8_t> out;
    void Put(uint32_t bits, int length) {
        for (int i = length - 1; i >= 0; --i) {
            acc_ = acc_ << 1 | ((bits >> i) & 1);
            // Each full byte is emitted at once, so acc_ never holds more than 8 bits.
            if (++n_ == 8) Emit();
        }
    }
    // Pads the last partial byte with 1 bits; with nothing pending it adds nothing.
    void Flush() {
        while (n_ != 0) Put(1, 1);
    }

private:
    void Emit() {
        out.push_back(static_cast<uint8_t>(acc_));
        // A stuffed zero after every 0xFF keeps entropy data from reading as a marker.
        if (acc_ == 0xFF) out.push_back(0);
        acc_ = 0;
        n_ = 0;
    }
    uint32_t acc_ = 0;
    int n_ = 0;
};

// One block: quantised coefficients in zig-zag order (c[0] is the absolute
// DC value), or raw AC symbols written as given.
struct Block {
    int32_t c[64] = {};
    // When rawAc is not empty, c[1..63] are ignored and exactly these symbols are written, with no
    // end-of-block added, so a test can write sequences the run-length path never produces.
    std::vector<std::pair<uint8_t, int32_t>> rawAc;  // (run/size, value); used when not empty
};

struct Frame {
    int width = 16, height = 16;
    uint8_t quant[2][64] = {};
    std::vector<Block> blocks;                        // decode order: per macroblock 4 Y, Cb, Cr
    std::vector<std::vector<uint8_t>> extraSegments;  // whole segments (FF xx ...) before the scan
    // Bytes appended after the entropy data; EOI by default.
    std::vector<uint8_t> afterScan = {0xFF, 0xD9};
    // Clearing these drops the frame's own DQT or DHT segments, leaving only what extraSegments
    // supplies.
    bool writeDqt = true, writeDht = true;

    // Rounds both sides up to 16: 48x48 gives 9 macroblocks, 20x20 gives 4.
    int MacroblockCount() const { return ((width + 15) / 16) * ((height + 15) / 16); }
};

// Number of bits in |v|, the JPEG size category: 0 gives 0, 5 gives 3, -1023 gives 10.
inline int Magnitude(int32_t v) {
    int s = 0;
    for (uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v); a; a >>= 1) ++s;
    return s;
}

// Low size bits of v, with negatives stored as v + 2^size - 1: -5 at size 3 becomes 2 (010), which
// RefExtend maps back to -5.
inline uint32_t ValueBits(int32_t v, int size) {
    return static_cast<uint32_t>(v < 0 ? v + (1 << size) - 1 : v) & ((1u << size) - 1);
}

// Marker, then the big-endian length counting itself (payload + 2), then the payload.
inline std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> s = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8),
                              static_cast<uint8_t>((payload.size() + 2) & 0xFF)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// Class in the high nibble and identifier in the low one, then 16 counts, then as many symbols as
// the counts add up to; symbols must hold at least that many.
inline std::vector<uint8_t> DhtSegment(int cls, int id, const uint8_t* counts, const uint8_t* symbols) {
    std::vector<uint8_t> p = {static_cast<uint8_t>(cls << 4 | id)};
    int total = 0;
    for (int i = 0; i < 16; ++i) {
        p.push_back(counts[i]);
        total += counts[i];
    }
    p.insert(p.end(), symbols, symbols + total);
    return Segment(0xC4, p);
}

// Writes one scan's entropy data: every six blocks form a macroblock, DC terms are coded as
// differences from the previous block of the same component, and AC terms as run/size symbols.
// Predictors start at 0 and are never reset.
inline std::vector<uint8_t> EncodeEntropy(const Frame& f) {
    using namespace ardeno::jpeg;
    const auto dcLuma = MakeCodes(kDcLumaCounts, kDcSymbols), dcChroma = MakeCodes(kDcChromaCounts, kDcSymbols);
    const auto acLuma = MakeCodes(kLumaAcCounts, kLumaAcSymbols),
               acChroma = MakeCodes(kChromaAcCounts, kChromaAcSymbols);
    BitWriter w;
    int32_t pred[3] = {};
    for (size_t i = 0; i < f.blocks.size(); ++i) {
        // Positions 0 to 3 are luma, 4 is Cb and 5 is Cr, so comp is 0, 1 or 2.
        const int b = static_cast<int>(i % 6);
        const int comp = b < 4 ? 0 : b - 3;
        const auto& dc = comp == 0 ? dcLuma : dcChroma;
        const auto& ac = comp == 0 ? acLuma : acChroma;
        const Block& blk = f.blocks[i];
        const int32_t diff = blk.c[0] - pred[comp];
        pred[comp] = blk.c[0];
        const int s = Magnitude(diff);
        w.Put(dc[s].code, dc[s].length);
        // A zero difference (size 0) has no extra bits.
        if (s) w.Put(ValueBits(diff, s), s);
        auto put = [&](uint8_t rs, int32_t v) {
            w.Put(ac[rs].code, ac[rs].length);
            // Only the low nibble (size) adds value bits, so ZRL (0xF0) and EOB (0x00) write just
            // their code.
            if (rs & 15) w.Put(ValueBits(v, rs & 15), rs & 15);
        };
        if (!blk.rawAc.empty()) {
            for (auto [rs, v] : blk.rawAc) put(rs, v);
            continue;
        }
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            if (blk.c[k] == 0) {
                ++run;
                continue;
            }
            // Runs of 16 or more zeros before a nonzero term are split off as ZRL symbols; with
            // only c[20] set, the run of 19 becomes one ZRL and then a symbol with run 3.
            while (run > 15) {
                put(0xF0, 0);
                run -= 16;
            }
            put(static_cast<uint8_t>(run << 4 | Magnitude(blk.c[k])), blk.c[k]);
            run = 0;
        }
        // Trailing zeros end with one EOB; a block whose c[63] is nonzero needs none.
        if (run > 0) put(0x00, 0);
    }
    // Pads so the decoder sees a whole last byte.
    w.Flush();
    return w.out;
}

// SOI, extra segments, DQT 0/1, DHT DC 0/1, SOF0, SOS; returns the frame and
// where its entropy-coded data begins.
inline std::vector<uint8_t> EncodeFrame(const Frame& f, size_t* entropyStart = nullptr) {
    // Extra segments go straight after SOI, before the frame's own tables and headers.
    std::vector<uint8_t> out = {0xFF, 0xD8};
    auto append = [&](const std::vector<uint8_t>& s) { out.insert(out.end(), s.begin(), s.end()); };
    for (const auto& s : f.extraSegments) append(s);
    if (f.writeDqt) {
        for (int t = 0; t < 2; ++t) {
            // Payload byte 0 is precision 0 (8-bit) and table t, followed by the 64 entries in the
            // order stored in quant, which is zig-zag.
            std::vector<uint8_t> p = {static_cast<uint8_t>(t)};
            p.insert(p.end(), f.quant[t], f.quant[t] + 64);
            append(Segment(0xDB, p));
        }
    }
    if (f.writeDht) {
        // Only DC tables are written; the AC codes come from the fixed tables in JpegTables.h,
        // which RefDecoder uses too.
        append(DhtSegment(0, 0, kDcLumaCounts, kDcSymbols));
        append(DhtSegment(0, 1, kDcChromaCounts, kDcSymbols));
    }
    // SOF0 with the frame's size and the component layout of kSof: luma 2x2 on table 0, both
    // chroma components 1x1 on table 1.
    append(Segment(0xC0, {8, static_cast<uint8_t>(f.height >> 8), static_cast<uint8_t>(f.height),
                          static_cast<uint8_t>(f.width >> 8), static_cast<uint8_t>(f.width), 3, 1, 0x22, 0, 2, 0x11, 1,
                          3, 0x11, 1}));
    append(Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
    // Offset of the first entropy byte, just after the SOS segment.
    if (entropyStart) *entropyStart = out.size();
    append(EncodeEntropy(f));
    append(f.afterScan);
    return out;
}

// Random but realistic content: small AC terms, sparser at high frequencies;
// dequantised terms stay below 2^22 so the transform never nears 32 bits.
inline Frame RandomFrame(std::mt19937& rng, int width, int height, bool sparse = false) {
    Frame f;
    f.width = width;
    f.height = height;
    for (int t = 0; t < 2; ++t)
        for (int z = 0; z < 64; ++z) f.quant[t][z] = static_cast<uint8_t>(1 + rng() % (z < 10 ? 16 : 60));
    std::uniform_int_distribution<int> dc(-120, 120);
    for (int m = 0; m < f.MacroblockCount(); ++m) {
        for (int b = 0; b < 6; ++b) {
            Block blk;
            const int t = b < 4 ? 0 : 1;
            blk.c[0] = dc(rng);
            // Up to 39 nonzero terms per block, or 0 to 2 when sparse; a position drawn twice
            // keeps the later value.
            const int terms = sparse ? static_cast<int>(rng() % 3) : static_cast<int>(rng() % 40);
            for (int i = 0; i < terms; ++i) {
                // Positions are mostly 1..20; one draw in four spans 1..63.
                const uint32_t span = rng() % 4 == 0 ? 63 : 20;
                const int k = 1 + static_cast<int>(rng() % span);
                const bool large = rng() % 8 == 0;
                // Magnitudes are mostly 1..12; one in eight reaches up to 1023.
                int32_t v = static_cast<int32_t>(large ? rng() % 1023 : rng() % 12) + 1;
                // Caps v so that v times the quantiser times the scale factor of its natural
                // position stays at or below 2^22; a cap of 0 is raised to 1.
                const int32_t limit = (1 << 22) / (f.quant[t][k] * kScaleFactors[kZigZag[k]]);
                if (v > limit) v = limit > 0 ? limit : 1;
                blk.c[k] = rng() % 2 ? v : -v;
            }
            f.blocks.push_back(blk);
        }
    }
    return f;
}

// ---------------------------------------------------------------------------
// Reference decode, written straight from the description.

struct RefHuffman {
    // Per-length limits indexed 1 to 16: maxCode is -1 where a length has no codes, and minCode
    // and valPtr are set only for lengths that have some.
    int32_t maxCode[17], minCode[17], valPtr[17];
    std::vector<uint8_t> values;
    void Build(const uint8_t* counts, const uint8_t* symbols) {
        int total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i];
        values.assign(symbols, symbols + total);
        int32_t code = 0, k = 0;
        // Same canonical counting as MakeCodes; a code of length l is valid when it is at most
        // maxCode[l], and its symbol is values[valPtr[l] + code - minCode[l]].
        for (int l = 1; l <= 16; ++l) {
            if (counts[l - 1] == 0) {
                maxCode[l] = -1;
            } else {
                valPtr[l] = k;
                minCode[l] = code;
                code += counts[l - 1];
                k += counts[l - 1];
                maxCode[l] = code - 1;
            }
            code <<= 1;
        }
    }
};

// Maps every 16-bit window of upcoming bits to (length << 8) | symbol of the code that prefixes
// it, so a length-l code fills 2^(16 - l) entries. Entries no code reaches stay 0, and no real
// entry is 0 because length is at least 1.
inline std::vector<uint16_t> RefAcTable(const uint8_t* counts, const uint8_t* symbols) {
    std::vector<uint16_t> t(65536, 0);
    const auto codes = MakeCodes(counts, symbols);
    int total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    for (int i = 0; i < total; ++i) {
        const Code c = codes[symbols[i]];
        for (uint32_t j = 0; j < (1u << (16 - c.length)); ++j)
            t[(c.code << (16 - c.length)) + j] = static_cast<uint16_t>(c.length << 8 | symbols[i]);
    }
    return t;
}

// The one-byte bit reader; the data is followed by FF D9 as far as it is
// concerned, and decoding stops at the first error.
struct RefReader {
    const uint8_t* d;
    size_t size;
    size_t pos = 0;
    uint32_t buffer = 0;
    int left = 0;
    // count is bytes consumed including stuffed zeros; error holds the marker byte that stopped
    // reading, or 255 for a code error set by RefDecoder::Block.
    size_t count = 0;
    int error = 0;

    int Byte(size_t i) const { return i < size ? d[i] : i == size ? 0xFF : i == size + 1 ? 0xD9 : 0; }
    // Loads a new byte only when the last one is used up; FF 00 yields FF and skips the zero,
    // while FF followed by anything else still yields FF but records that byte in error.
    int Get1Bit() {
        if (left == 0) {
            const int b = Byte(pos++);
            ++count;
            if (b == 0xFF) {
                const int n = Byte(pos);
                if (n == 0) {
                    ++pos;
                    ++count;
                } else {
                    error = n;
                }
            }
            buffer = static_cast<uint32_t>(b);
            left = 8;
        }
        --left;
        return (buffer >> left) & 1;
    }
    uint32_t GetBits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = v << 1 | static_cast<uint32_t>(Get1Bit());
            if (error) return 0;
        }
        return v;
    }
    // Looks ahead without consuming: the bits left in the current byte followed by the next two
    // bytes, skipping one stuffed zero after the first, shifted right by left so the top 16 bits
    // remain. With left = 0 it is simply the next two bytes.
    uint32_t Peek16() const {
        const uint32_t bits = buffer & ((1u << left) - 1);
        const int b1 = Byte(pos);
        const size_t p2 = (b1 == 0xFF && Byte(pos + 1) == 0) ? pos + 2 : pos + 1;
        const uint32_t next = static_cast<uint32_t>(b1 << 8 | Byte(p2));
        return ((bits << 16 | next) >> left) & 0xFFFF;
    }
};

// JPEG sign extension: values below 2^(s-1) are negative, so s = 3, v = 2 gives 2 - 8 + 1 = -5; s
// must be at least 1.
inline int32_t RefExtend(uint32_t v, int s) {
    return v < (1u << (s - 1)) ? static_cast<int32_t>(v) - (1 << s) + 1 : static_cast<int32_t>(v);
}

// Operators and 1-D transform as written (plain int arithmetic, arithmetic shifts).
inline int64_t RA(int64_t v) {
    int64_t t = (v >> 2) + v;
    t = (t >> 2) + v;
    t = (t >> 1) + v;
    t = (t >> 2) + v;
    return t >> 1;
}
inline int64_t RB(int64_t v) {
    int64_t t = (v >> 4) + v;
    t = (t >> 1) + v;
    return t >> 2;
}
inline int64_t RC(int64_t v) {
    int64_t t = (v >> 2) + v;
    t = (t >> 2) + v;
    t = (t >> 4) + v;
    return t >> 1;
}
inline int64_t RD(int64_t v) {
    int64_t t = (v >> 2) + v;
    t = (t >> 1) + v;
    t = (t >> 1) + v;
    t = (t >> 1) + v;
    t = (t >> 3) + v;
    return (t >> 2) + v;
}
// Even outputs come from inputs 0, 2, 4, 6 and odd ones from 1, 3, 5, 7; the last step pairs them,
// so out[i] and out[7 - i] are a sum and a difference of the same two terms.
inline void Ref1D(const int64_t* x, int64_t* out) {
    const int64_t a0 = x[0] + x[4], a1 = x[0] - x[4], s = x[2] + x[6], c = RA(x[2] - x[6]);
    const int64_t e0 = a0 + s + c, e3 = a0 - s - c, e1 = a1 + c, e2 = a1 - c;
    const int64_t p = x[1] + x[7] + x[5] + x[3], q = x[1] + x[7] - x[5] - x[3], m = x[5] - x[3], o = x[1] - x[7];
    const int64_t t = RB(-(m + o)), u = RC(-m) + t, v = RA(q), g = RD(o) + t;
    const int64_t h = p + g, g2 = g + v, f = v - u;
    const int64_t y[8] = {e0 + h, e1 + g2, e2 + f, e3 - u, e3 + u, e2 - f, e1 - g2, e0 - h};
    std::memcpy(out, y, sizeof(y));
}
// Natural-order dequantised block -> 64 samples (luma: +128, clamped).
inline void RefIdct(const int32_t* in, int32_t* out, bool luma) {
    int64_t tmp[64];
    for (int r = 0; r < 8; ++r) {
        int64_t x[8];
        for (int c = 0; c < 8; ++c) x[c] = in[r * 8 + c];
        Ref1D(x, tmp + r * 8);
    }
    for (int c = 0; c < 8; ++c) {
        int64_t x[8], y[8];
        for (int r = 0; r < 8; ++r) x[r] = tmp[r * 8 + c];
        Ref1D(x, y);
        for (int r = 0; r < 8; ++r) {
            // Dropping 10 bits after both passes removes the transform's fixed-point scale; chroma
            // samples stay signed and unclamped.
            int64_t v = y[r] >> 10;
            if (luma) v = v + 128 < 0 ? 0 : v + 128 > 255 ? 255 : v + 128;
            out[r * 8 + c] = static_cast<int32_t>(v);
        }
    }
}

// Reference decoder for frames built by EncodeFrame: fixed DC and AC tables, and quantisers
// premultiplied by the scale factor of each zig-zag position's natural index.
struct RefDecoder {
    RefHuffman dc[2];
    std::vector<uint16_t> ac[2];
    int32_t quant[2][64];
    int dcQuant[2];
    int errorByte = 0;
    size_t consumed = 0;

    explicit RefDecoder(const Frame& f) {
        using namespace ardeno::jpeg;
        dc[0].Build(kDcLumaCounts, kDcSymbols);
        dc[1].Build(kDcChromaCounts, kDcSymbols);
        ac[0] = RefAcTable(kLumaAcCounts, kLumaAcSymbols);
        ac[1] = RefAcTable(kChromaAcCounts, kChromaAcSymbols);
        for (int t = 0; t < 2; ++t) {
            for (int z = 0; z < 64; ++z) quant[t][z] = f.quant[t][z] * kScaleFactors[kZigZag[z]];
            dcQuant[t] = f.quant[t][0];
        }
    }

    // Decodes one block into zig-zag coefficients; false on an error.
    bool Block(RefReader& r, int table, int32_t& pred, int32_t* coef, int& last) {
        std::memset(coef, 0, 64 * sizeof(int32_t));
        const RefHuffman& h = dc[table];
        int32_t code = 0;
        int s = -1;
        // The DC size is decoded bit by bit, up to 16 bits; if no length matches, s stays -1 and
        // the block fails with 255.
        for (int l = 1; l <= 16; ++l) {
            code = code << 1 | r.Get1Bit();
            if (r.error) return false;
            if (code <= h.maxCode[l]) {
                s = h.values[static_cast<size_t>(h.valPtr[l] + code - h.minCode[l])];
                break;
            }
        }
        if (s < 0 || s > 16) {
            r.error = 255;
            return false;
        }
        int32_t diff = 0;
        if (s) {
            const uint32_t v = r.GetBits(s);
            if (r.error) return false;
            // Sizes up to 11 are sign-extended; larger ones are taken as unsigned bits.
            diff = s <= 11 ? RefExtend(v, s) : static_cast<int32_t>(v);
        }
        pred += diff;
        coef[0] = pred;
        last = 0;
        for (int k = 1; k < 64;) {
            const uint16_t e = ac[table][r.Peek16()];
            // A window that no code prefixes ends the block as an end-of-block would, without an
            // error.
            if (e == 0) break;
            r.GetBits(e >> 8);
            if (r.error) return false;
            const int run = (e >> 4) & 15, size = e & 15;
            if (size) {
                k += run;
                // A run that moves past position 63 is an error.
                if (k > 63) {
                    r.error = 255;
                    return false;
                }
                const uint32_t v = r.GetBits(size);
                if (r.error) return false;
                coef[k] = RefExtend(v, size);
                last = k;
                ++k;
            } else if (run == 15) {
                k += 16;
            } else {
                break;
            }
        }
        return true;
    }

    // Returns 0 or the consumed count at the error; planes as the decoder's.
    int Decode(const uint8_t* data, size_t size, int32_t* y, int32_t* cb, int32_t* cr, int pw, int ph) {
        RefReader r{data, size};
        int32_t pred[3] = {};
        for (int my = 0; my < ph / 16; ++my) {
            for (int mx = 0; mx < pw / 16; ++mx) {
                for (int b = 0; b < 6; ++b) {
                    const int comp = b < 4 ? 0 : b - 3, table = b < 4 ? 0 : 1;
                    int32_t coef[64], natural[64] = {}, samples[64];
                    int last = 0;
                    if (!Block(r, table, pred[comp], coef, last)) {
                        errorByte = r.error;
                        consumed = r.count;
                        return static_cast<int>(r.count);
                    }
                    // Only positions up to last can be nonzero, so dequantisation stops there;
                    // kZigZag gives each term's natural index.
                    for (int z = 0; z <= last; ++z) natural[kZigZag[z]] = coef[z] * quant[table][z];
                    RefIdct(natural, samples, comp == 0);
                    int32_t* out;
                    int stride;
                    if (comp == 0) {
                        stride = pw;
                        // Luma block b goes to row b >> 1 and column b & 1 of its 16x16
                        // macroblock; with pw = 32, mx = 1, my = 0, b = 3 it starts at row 8,
                        // column 24.
                        out = y + (my * 16 + (b >> 1) * 8) * pw + mx * 16 + (b & 1) * 8;
                    } else {
                        stride = pw / 2;
                        // Chroma planes are half the width and height, one 8x8 block per
                        // macroblock.
                        out = (comp == 1 ? cb : cr) + my * 8 * stride + mx * 8;
                    }
                    for (int i = 0; i < 64; ++i) out[(i / 8) * stride + i % 8] = samples[i];
                }
            }
        }
        errorByte = 0;
        consumed = r.count;
        return 0;
    }
};

// Clamps to 0..255.
inline uint8_t RefClamp(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Colour conversion through the four tables, truncating divisions.
inline void RefConvert(const int32_t* y, const int32_t* cb, const int32_t* cr, int width, int height, bool grey,
                       uint8_t* bits, ptrdiff_t stride) {
    // Planes are padded to a multiple of 16 wide, and each chroma sample covers 2x2 pixels.
    const int pw = (width + 15) & ~15;
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const int yv = y[row * pw + x];
            const int ci = (row / 2) * (pw / 2) + x / 2;
            const int cbb = RefClamp(cb[ci] + 128), crb = RefClamp(cr[ci] + 128);
            uint8_t* p = bits + row * stride + 3 * x;
            if (grey) {
                p[0] = p[1] = p[2] = RefClamp(yv);
                continue;
            }
            // C++ division truncates toward zero: crb = 200 gives 72 * 2871 / 2048 = 100, and crb
            // = 0 gives -179.
            const int r = yv + (crb - 128) * 2871 / 2048;
            const int g = yv + ((cbb - 128) * -705 + (crb - 128) * -1463) / 2048;
            const int b = yv + (cbb - 128) * 3629 / 2048;
            // Pixels are written blue, green, red.
            p[0] = RefClamp(b);
            p[1] = RefClamp(g);
            p[2] = RefClamp(r);
        }
    }
}

}  // namespace jpgtest
