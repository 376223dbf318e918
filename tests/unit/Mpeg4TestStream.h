#pragma once
// Hand assembly of MPEG-4 Visual bit strings for the decoder tests.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "stream/Mpeg4Vlc.h"

namespace ardeno::test {

class BitWriter {
public:
    void Bit(int b) {
        if (bit_ == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> bit_);
        bit_ = (bit_ + 1) & 7;
    }
    void Put(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) Bit((value >> i) & 1);
    }
    // "0101 1" style; spaces ignored.
    void Bits(const char* text) {
        for (; *text; ++text)
            if (*text == '0' || *text == '1') Bit(*text == '1');
    }
    // Stuffing to the byte boundary: a 0, then 1s.
    void Stuff() {
        if (bit_ == 0) return;
        Bit(0);
        while (bit_ != 0) Bit(1);
    }
    void StartCode(uint32_t code) {
        Stuff();
        Put(code, 32);
    }
    template <size_t N>
    void Code(const mpeg4::VlcCode (&table)[N], int symbol) {
        for (const auto& c : table)
            if (c.symbol == symbol) return Put(c.code, c.length);
        throw std::logic_error("no such symbol");
    }
    void Tcoef(bool intra, int last, int run, int level) {
        const auto& table = intra ? mpeg4::kIntraTcoefCodes : mpeg4::kInterTcoefCodes;
        int magnitude = level < 0 ? -level : level;
        for (const auto& c : table)
            if (c.last == last && c.run == run && c.level == magnitude) {
                Put(c.code, c.length);
                Bit(level < 0);
                return;
            }
        throw std::logic_error("no such TCOEF");
    }
    // Escape 3: fixed-length last, run, level.
    void TcoefFixed(int last, int run, int level) {
        Bits("0000011 11");
        Put(last, 1);
        Put(run, 6);
        Bit(1);
        Put(static_cast<uint32_t>(level) & 0xFFF, 12);
        Bit(1);
    }
    // One motion vector component with r_size bits of residual.
    void VectorComponent(int diff, int rsize) {
        if (diff == 0) return Code(mpeg4::kMotionCodes, 0);
        int magnitude = diff < 0 ? -diff : diff;
        int code = rsize == 0 ? magnitude : (magnitude - 1) / (1 << rsize) + 1;
        int residual = rsize == 0 ? 0 : (magnitude - 1) % (1 << rsize);
        Code(mpeg4::kMotionCodes, code);
        Bit(diff < 0);
        if (rsize > 0) Put(residual, rsize);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Finish() {
        Stuff();
        // A following start code, as in a stream.
        Put(0x1B6, 32);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    int bit_ = 0;
};

// VOP header after the start code.
struct VopFields {
    int type = 0;  // 0 I, 1 P, 2 B
    int moduloBits = 0;
    int timeIncrementBits = 5;
    int timeIncrement = 0;
    int dcThreshold = 0;
    int quant = 4;
    int fcode = 1;
};

inline void WriteVopHeader(BitWriter& w, const VopFields& f) {
    w.Put(0x1B6, 32);
    w.Put(f.type, 2);
    for (int i = 0; i < f.moduloBits; ++i) w.Bit(1);
    w.Bit(0);
    w.Bit(1);
    w.Put(f.timeIncrement, f.timeIncrementBits);
    w.Bit(1);
    w.Bit(1);  // coded
    if (f.type == 1) w.Bit(0);
    w.Put(f.dcThreshold, 3);
    w.Put(f.quant, 5);
    if (f.type != 0) w.Put(f.fcode, 3);
    if (f.type == 2) w.Put(1, 3);
}

// An intra macroblock of an I-VOP whose blocks carry only DC differences
// (intra DC VLC in use); `dcDiff` of 0 writes size 0.
inline void WriteDcDifference(BitWriter& w, int block, int diff) {
    const auto& table = block < 4 ? mpeg4::kDcSizeLumaCodes : mpeg4::kDcSizeChromaCodes;
    int magnitude = diff < 0 ? -diff : diff;
    int size = 0;
    while ((1 << size) <= magnitude) ++size;
    w.Code(table, size);
    if (size > 0) w.Put(diff < 0 ? static_cast<uint32_t>(diff + (1 << size) - 1) : static_cast<uint32_t>(diff), size);
    if (size > 8) w.Bit(1);
}

inline void WriteIntraDcMacroblock(BitWriter& w, bool pVop, const int dcDiff[6]) {
    if (pVop) {
        w.Bit(0);                            // coded
        w.Code(mpeg4::kMcbpcInterCodes, 3);  // intra, cbpc 0
    } else {
        w.Code(mpeg4::kMcbpcIntraCodes, 1);  // intra, cbpc 0
    }
    w.Bit(0);                      // ac_pred_flag
    w.Code(mpeg4::kCbpyCodes, 0);  // no coded blocks
    for (int b = 0; b < 6; ++b) WriteDcDifference(w, b, dcDiff[b]);
}

// An inter macroblock (type 0) with one vector and no coded blocks.
inline void WriteInterMacroblock(BitWriter& w, int dx, int dy, int rsize) {
    w.Bit(0);
    w.Code(mpeg4::kMcbpcInterCodes, 0);
    w.Code(mpeg4::kCbpyCodes, 15);  // inter cbpy 0
    w.VectorComponent(dx, rsize);
    w.VectorComponent(dy, rsize);
}

}  // namespace ardeno::test
